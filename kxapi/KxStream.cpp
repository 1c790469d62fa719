// TCP and UDP streams on the socket edge of KxSocket.h. A UDP stream connects its socket,
// so the system passes on only the peer's datagrams and reports its port's refusal.
#include "kxapi/KxStream.h"

#include "kxapi/KxApiTypes.h"

namespace {

const char kNoAnswer[] = "no answer within the time limit";
const char kPortRefused[] = "the printer's port refused the datagram";

// How a datagram socket hears that the port it sends to is closed.
bool IsRefusal(int error) { return error == WSAECONNRESET || error == WSAECONNREFUSED; }

class CSocketStream : public CKxStream {
public:
    ~CSocketStream() override { CloseSocket(m_socket); }

    bool Pending() override {
        if (m_socket == INVALID_SOCKET) return false;
        const CDeadline now(0);
        return WaitSocket(m_socket, false, now) == kSocketReady;
    }
    bool IsOpen() const override { return m_socket != INVALID_SOCKET; }
    void Close() override { CloseSocket(m_socket); }
    const char* LastFailure() const override { return m_failure; }

protected:
    int Succeed(int r) {
        m_failure = "";
        return r;
    }
    // Closes the stream: after a failure it must not be used again.
    int Fail(int code, const char* text) {
        m_failure = text;
        CloseSocket(m_socket);
        return code;
    }
    // A wait that ran out is told as such; any other failure with its own text.
    int FailOnTime(int code, const char* text) { return Fail(code, code == KX_ERR_TIMEOUT ? kNoAnswer : text); }

    SOCKET m_socket = INVALID_SOCKET;
    const char* m_failure = "";
};

const char* ConnectFailure(int code) {
    switch (code) {
    case KX_ERR_TIMEOUT: return kNoAnswer;
    case KX_ERR_RESOLVE: return "the host name does not resolve";
    case KX_ERR_REFUSED: return "the printer refused the connection";
    default: return "the connection could not be made";
    }
}

class CTcpStream : public CSocketStream {
public:
    int Connect(const std::string& host, unsigned short port, const CDeadline& d) override {
        CloseSocket(m_socket);
        int code = 0;
        m_socket = ConnectTcp(host, port, d, code);
        return m_socket == INVALID_SOCKET ? Fail(code, ConnectFailure(code)) : Succeed(0);
    }

    int Send(const uint8_t* data, size_t size, const CDeadline& d) override {
        if (m_socket == INVALID_SOCKET) return Fail(KX_ERR_CLOSED, "the connection was closed");
        const int r = SendAll(m_socket, data, size, d);
        return r < 0 ? FailOnTime(r, "the printer closed the connection") : Succeed(0);
    }

    int Receive(std::vector<uint8_t>& into, const CDeadline& d) override {
        if (m_socket == INVALID_SOCKET) return Fail(KX_ERR_CLOSED, "the connection was closed");
        const int r = ReceiveSome(m_socket, into, d);
        return r < 0 ? FailOnTime(r, "the connection broke") : Succeed(r);
    }
};

class CUdpStream : public CSocketStream {
public:
    int Connect(const std::string& host, unsigned short port, const CDeadline& d) override {
        CloseSocket(m_socket);
        CSocketAddress to;
        const int r = ResolveAddress(host, port, d, to);
        if (r < 0) return Fail(r, ConnectFailure(r));
        m_socket = ::socket(to.Family(), SOCK_DGRAM, IPPROTO_UDP);
        if (m_socket == INVALID_SOCKET || ::connect(m_socket, to.Get(), to.length) != 0)
            return Fail(KX_ERR_CONNECT, "no socket for the datagrams");
        return Succeed(0);
    }

    int Send(const uint8_t* data, size_t size, const CDeadline&) override {
        if (m_socket == INVALID_SOCKET) return Fail(KX_ERR_CLOSED, "the connection was closed");
        const int n = static_cast<int>(size);
        if (::send(m_socket, reinterpret_cast<const char*>(data), n, 0) != n) {
            // The refusal of an earlier datagram may come back here instead.
            if (IsRefusal(::WSAGetLastError())) return Fail(KX_ERR_REFUSED, kPortRefused);
            return Fail(KX_ERR_CLOSED, "the datagram could not be sent");
        }
        return Succeed(0);
    }

    int Receive(std::vector<uint8_t>& into, const CDeadline& d) override {
        if (m_socket == INVALID_SOCKET) return Fail(KX_ERR_CLOSED, "the connection was closed");
        // Silence leaves a datagram socket as it was: a late answer is told apart by the link.
        const SocketWait wait = WaitSocket(m_socket, false, d);
        if (wait != kSocketReady) {
            if (wait == kSocketTimedOut) {
                m_failure = kNoAnswer;
                return KX_ERR_TIMEOUT;
            }
            // A refusal may show as the socket's error rather than as something to read.
            int err = 0, len = sizeof err;
            ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
            if (IsRefusal(err)) return Fail(KX_ERR_REFUSED, kPortRefused);
            return Fail(KX_ERR_CLOSED, "the socket failed");
        }
        // One buffer for the stream's life: a datagram may be as large as UDP allows.
        if (m_buffer.empty()) m_buffer.resize(kMaxDatagram);
        std::vector<uint8_t>& buffer = m_buffer;
        const int got = ::recv(m_socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
        // A closed port comes back as an error on the next receive.
        if (got < 0) {
            if (IsRefusal(::WSAGetLastError())) return Fail(KX_ERR_REFUSED, kPortRefused);
            return Fail(KX_ERR_CLOSED, "the datagram could not be received");
        }
        into.insert(into.end(), buffer.begin(), buffer.begin() + got);
        return Succeed(got);
    }

private:
    enum { kMaxDatagram = 65536 };
    std::vector<uint8_t> m_buffer;
};

}  // namespace

std::unique_ptr<CKxStream> CreateTcpStream() { return std::unique_ptr<CKxStream>(new CTcpStream); }
std::unique_ptr<CKxStream> CreateUdpStream() { return std::unique_ptr<CKxStream>(new CUdpStream); }
