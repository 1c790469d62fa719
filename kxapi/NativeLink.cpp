// The printer's own protocol: the frames of KxWire.h over TCP, and network-channel
// commands as SNMP datagrams to the printer's SNMP port. Named calls (device ID, channel
// list) use a connection of their own; an open channel keeps its connection and makes it
// again, within the same time limit, when the printer closed it since the last call (for
// a command only before the command went out).
#include "kxapi/KxApiTypes.h"
#include "kxapi/KxStream.h"
#include "kxapi/KxWire.h"
#include "kxapi/PrinterLink.h"
#include "wire/Snmp.h"

namespace {

const char kNoFrame[] = "the printer's answer is not a frame of its protocol";
const char kRefusedRequest[] = "the printer refused the request";
const char kClosed[] = "the printer closed the connection";

// One request and its response. 0 with the response's code and payload, or a negative
// code and why; after a failure the connection must not be used again.
int Exchange(CKxStream& s, uint8_t op, const void* payload, size_t length, const CDeadline& d, int32_t& code,
             std::vector<uint8_t>& reply, const char*& why) {
    const std::vector<uint8_t> request = KxRequest(op, payload, length);
    int r = s.Send(request.data(), request.size(), d);
    why = s.LastFailure();
    if (r < 0) return r;
    std::vector<uint8_t> got;
    for (;;) {
        KxFrame frame;
        size_t used = 0;
        const int p = KxParseResponse(got.data(), got.size(), frame, &used);
        why = kNoFrame;
        if (p < 0) return KX_ERR_PROTOCOL;
        if (p > 0) {
            if (frame.op != op || used != got.size()) return KX_ERR_PROTOCOL;
            code = frame.code;
            reply.assign(frame.payload, frame.payload + frame.length);
            why = "";
            return 0;
        }
        r = s.Receive(got, d);
        why = r == 0 ? kClosed : s.LastFailure();
        if (r == 0) return KX_ERR_CLOSED;
        if (r < 0) return r;
    }
}

class CNativeLink : public CPrinterLink {
public:
    CNativeLink(const KxEndpoint& ep, const KxStreams& streams) : m_ep(ep), m_streams(streams) {}
    ~CNativeLink() override { Close(); }

    int DeviceId(std::string& text) override {
        int32_t code = 0;
        std::vector<uint8_t> bytes;
        const int r = NamedExchange(KXOP_DEVICE_ID, code, bytes);
        if (r < 0) return Done(r, m_why);
        if (code < 0) return Done(KX_ERR_PRINTER, kRefusedRequest);
        text.assign(bytes.begin(), bytes.end());
        return Done(0, "");
    }

    int Channels(std::vector<uint8_t>& entries) override {
        int32_t code = 0;
        const int r = NamedExchange(KXOP_CHANNELS, code, entries);
        if (r < 0) return Done(r, m_why);
        if (code < 0 || entries.size() % 8 != 0) return Done(KX_ERR_PROTOCOL, "the printer's channel list is not one");
        return Done(0, "");
    }

    // Opening reaches the printer at once, so a channel it does not have is refused here.
    int Open(unsigned channel) override {
        Close();
        m_number = channel;
        CDeadline d(kKxTimeoutMs);
        m_tcp = m_streams.tcp();
        int r = m_tcp->Connect(m_ep.host, m_ep.port, d);
        if (r < 0) return Done(r, m_tcp->LastFailure());
        int32_t code = 0;
        r = OpenOnConnection(d, code);
        if (r == 0 && code < 0) {
            r = KX_ERR_NO_CHANNEL;
            m_why = "the printer has no such channel";
        }
        if (r < 0) m_tcp->Close();
        return Done(r, m_why);
    }

    int Status(std::vector<uint8_t>& reply) override {
        int32_t code = 0;
        const int r = ChannelExchange(KXOP_STATUS, nullptr, 0, code, reply);
        if (r < 0) return Done(r, m_why);
        return Done(code < 0 ? KX_ERR_PRINTER : 0, kRefusedRequest);
    }

    int Send(const uint8_t* data, size_t length, std::vector<uint8_t>& answer) override {
        if (m_number == KX_CHANNEL_NETWORK && m_ep.snmpPort != 0) {
            const int r = SendDatagram(data, length, answer);
            return Done(r, m_why);
        }
        int32_t code = 0;
        const int r = ChannelExchange(KXOP_SEND, data, length, code, answer);
        if (r < 0) return Done(r, m_why);
        return Done(code < 0 ? KX_ERR_PRINTER : 0, kRefusedRequest);
    }

    void Close() override {
        m_tcp.reset();
        m_udp.reset();
    }

private:
    int NamedExchange(uint8_t op, int32_t& code, std::vector<uint8_t>& reply) {
        CDeadline d(kKxTimeoutMs);
        std::unique_ptr<CKxStream> s = m_streams.tcp();
        const int r = s->Connect(m_ep.host, m_ep.port, d);
        m_why = s->LastFailure();
        if (r < 0) return r;
        return Exchange(*s, op, nullptr, 0, d, code, reply, m_why);
    }

    int OpenOnConnection(const CDeadline& d, int32_t& code) {
        uint8_t number[4];
        for (int i = 0; i < 4; ++i) number[i] = static_cast<uint8_t>(m_number >> (8 * i));
        std::vector<uint8_t> ignored;
        return Exchange(*m_tcp, KXOP_OPEN, number, 4, d, code, ignored, m_why);
    }

    // A poll may go out again on a new connection when the printer closed the kept one
    // under it; a command never does: the printer may have carried it out before it
    // closed, and Cancel run twice could cancel the next job. Whatever waits on a kept
    // connection before a request (a close, an error, bytes of no request) ends it first,
    // so an idle close is seen before a command goes out.
    int ChannelExchange(uint8_t op, const void* payload, size_t length, int32_t& code, std::vector<uint8_t>& reply) {
        CDeadline d(kKxTimeoutMs);
        const bool mayRepeat = op != KXOP_SEND;
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool fresh = false;
            int r = 0;
            if (m_tcp && m_tcp->IsOpen() && m_tcp->Pending()) m_tcp->Close();
            if (!m_tcp || !m_tcp->IsOpen()) {
                fresh = true;
                m_tcp = m_streams.tcp();
                r = m_tcp->Connect(m_ep.host, m_ep.port, d);
                m_why = m_tcp->LastFailure();
                if (r < 0) return r;
                int32_t openCode = 0;
                r = OpenOnConnection(d, openCode);
                if (r == 0 && openCode < 0) {
                    r = KX_ERR_NO_CHANNEL;
                    m_why = "the printer has no such channel";
                }
                if (r < 0) {
                    m_tcp->Close();
                    return r;
                }
            }
            r = Exchange(*m_tcp, op, payload, length, d, code, reply, m_why);
            if (r == 0) return 0;
            m_tcp->Close();
            if (r != KX_ERR_CLOSED || fresh || !mayRepeat) return r;
        }
        m_why = kClosed;
        return KX_ERR_CLOSED;
    }

    // The answer is awaited here, so it is in hand when the send returns; "sent, no
    // answer" is a success, a definite error (the port refused) is not. The socket is kept
    // between commands, so datagrams left on it (a late answer to an earlier command) are
    // dropped first, and of what comes after only the answer to this request counts.
    int SendDatagram(const uint8_t* data, size_t length, std::vector<uint8_t>& answer) {
        CDeadline d(kKxTimeoutMs);
        DropStaleDatagrams();
        if (!m_udp || !m_udp->IsOpen()) {
            m_udp = m_streams.udp();
            const int r = m_udp->Connect(m_ep.host, m_ep.snmpPort, d);
            m_why = m_udp->LastFailure();
            if (r < 0) return r;
        }
        int r = m_udp->Send(data, length, d);
        m_why = m_udp->LastFailure();
        if (r < 0) return r;
        SnmpMessage request;
        const bool isSnmp = SnmpDecodeMessage(data, length, request) == 0;
        for (;;) {
            std::vector<uint8_t> got;
            r = m_udp->Receive(got, d);
            if (r == KX_ERR_TIMEOUT) return 0;
            m_why = m_udp->LastFailure();
            if (r < 0) return r;
            SnmpMessage m;
            if (isSnmp && (SnmpDecodeMessage(got.data(), got.size(), m) != 0 ||
                           !SnmpIsAnswerTo(m, request.version, request.community, request.requestId)))
                continue;
            answer = std::move(got);
            return 0;
        }
    }

    void DropStaleDatagrams() {
        if (!m_udp) return;
        const CDeadline now(0);
        for (int i = 0; i < 64 && m_udp->IsOpen() && m_udp->Pending(); ++i) {
            std::vector<uint8_t> stale;
            // An error left from an earlier datagram belongs to that one: a new socket.
            if (m_udp->Receive(stale, now) < 0) m_udp->Close();
        }
    }

    KxEndpoint m_ep;
    KxStreams m_streams;
    unsigned m_number = 0;
    std::unique_ptr<CKxStream> m_tcp;
    std::unique_ptr<CKxStream> m_udp;
    const char* m_why = "";  // the cause of the failure the helpers above return
};

}  // namespace

int CreateNativeLink(const KxEndpoint& ep, const KxStreams& streams, std::unique_ptr<CPrinterLink>& out) {
    out.reset(new CNativeLink(ep, streams));
    return 0;
}
