// KXAPI.DLL: the driver's bidirectional communication library. It reaches each printer at
// the endpoint recorded for its printer or port name, speaks the frames of KxWire.h over
// TCP and sends network-channel commands as SNMP datagrams. No call waits on the network
// for longer than kTimeoutMs in total; a connection that broke is made again by the next
// call on the channel.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "comm/KxApiTypes.h"
#include "driver/kxapi/KxEndpoint.h"
#include "driver/kxapi/KxWire.h"

// Turns exported C calls into framed request/response exchanges with a printer, and serves
// version, environment and agent settings from the registry. Each exported call holds one lock to
// its end, so the helpers in the unnamed namespace take it as held and share the channel table
// freely. KXInitialize has to come first for anything that reaches a printer; KXOpenChannel then
// fills a table slot, and the handle it returns leads the later calls back to that slot. Answers
// to KXSend wait in the slot's inbox until KXReceive takes them, while a status reply is kept
// apart from them. The last KXRelease empties the whole table.
#define KXAPI_EXPORT extern "C" __declspec(dllexport)

namespace {

const DWORD kTimeoutMs = 2000;
const int kMaxChannels = 32;

// Guards g_initCount, g_winsock and g_channels. It is held during network waits too, so a slow
// printer delays callers on other channels as well.
CRITICAL_SECTION g_lock;
int g_initCount = 0;
bool g_winsock = false;

class CGuard {
public:
    CGuard() { ::EnterCriticalSection(&g_lock); }
    ~CGuard() { ::LeaveCriticalSection(&g_lock); }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;
};

// A time budget shared by all steps of one call: connecting, sending and receiving draw on the
// same object, so a slow connect leaves less time for the reply.
class CDeadline {
public:
    explicit CDeadline(DWORD ms) : m_start(::GetTickCount()), m_ms(ms) {}
    // Milliseconds left, 0 when the time is up.
    DWORD Left() const {
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000100 gives 0x200, so 512 ms are spent and 1488 of 2000 are left.
        const DWORD spent = ::GetTickCount() - m_start;
        return spent >= m_ms ? 0 : m_ms - spent;
    }

private:
    DWORD m_start;
    DWORD m_ms;
};

// Marks the variable as closed as well, so a second call on it does nothing and ChannelExchange
// can see that it has to connect again.
void CloseSocket(SOCKET& s) {
    if (s != INVALID_SOCKET) ::closesocket(s);
    s = INVALID_SOCKET;
}

// Finds the endpoint text stored under the printer's or port's name. False covers a wrong kind, an
// empty name, a missing value, one that is not REG_SZ or is too long for the buffer, and text that
// ParseEndpoint refuses.
bool LookupEndpoint(int kind, const char* name, KxEndpoint& ep) {
    if ((kind != KX_KIND_PORT && kind != KX_KIND_PRINTER) || !name || !*name) return false;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, KX_ENDPOINTS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char text[300] = "";
    // One byte is held back because a REG_SZ value may be stored without its terminator; the zero
    // is then written behind the bytes that were read.
    DWORD size = sizeof text - 1, type = 0;
    const LONG r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return false;
    text[size < sizeof text ? size : sizeof text - 1] = '\0';
    return ParseEndpoint(text, ep);
}

bool ResolveHost(const std::string& host, sockaddr_in& addr, unsigned short port) {
    std::memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    const char* h = host == "localhost" ? "127.0.0.1" : host.c_str();
    unsigned long a = ::inet_addr(h);
    // Not a dotted address, so the name is looked up. Both ways leave the address in network byte
    // order, which is why it is stored without htonl.
    if (a == INADDR_NONE) {
        hostent* he = ::gethostbyname(h);
        if (!he || he->h_addrtype != AF_INET || !he->h_addr_list[0]) return false;
        std::memcpy(&a, he->h_addr_list[0], 4);
    }
    addr.sin_addr.s_addr = a;
    return true;
}

// Waits until the socket can be read (or written); false when the time ran out.
bool WaitSocket(SOCKET s, bool write, const CDeadline& d) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // Winsock reports a failed non-blocking connect in the error set, not the write set. Watching
    // it ends the wait at once; the result is still false because the socket is not in `set`.
    // Callers tell the two cases apart by Left(): 0 means the time ran out, anything else means
    // the socket failed.
    fd_set errors;
    FD_ZERO(&errors);
    FD_SET(s, &errors);
    const DWORD left = d.Left();
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. With
    // nothing left, select only polls, so data that is already there is still found.
    timeval tv = {static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    const int r = ::select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
    return r > 0 && FD_ISSET(s, &set);
}

// Returns a connected, non-blocking socket with code 0, or INVALID_SOCKET with a negative code.
// The caller owns the socket.
SOCKET Connect(const KxEndpoint& ep, const CDeadline& d, int& code) {
    sockaddr_in addr;
    if (!ResolveHost(ep.host, addr, ep.port)) {
        code = KX_ERR_CONNECT;
        return INVALID_SOCKET;
    }
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        code = KX_ERR_CONNECT;
        return s;
    }
    // Has to come before connect, or connect itself would block past the deadline. The socket
    // stays non-blocking, so SendAll and Exchange wait through WaitSocket before each transfer.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    // Requests are small and each waits for its response, so holding back short segments to merge
    // them would only add delay.
    BOOL noDelay = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int e = ::WSAGetLastError();
        if (e != WSAEWOULDBLOCK && e != WSAEINPROGRESS) {
            CloseSocket(s);
            code = KX_ERR_CONNECT;
            return s;
        }
        if (!WaitSocket(s, true, d)) {
            // Read before the socket is closed, so the code reflects the moment the wait ended.
            const bool timedOut = d.Left() == 0;
            CloseSocket(s);
            code = timedOut ? KX_ERR_TIMEOUT : KX_ERR_CONNECT;
            return s;
        }
        // A finished wait does not by itself prove the connection was made; SO_ERROR holds the
        // result of the pending connect.
        int err = 0, len = sizeof err;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
        if (err != 0) {
            CloseSocket(s);
            code = KX_ERR_CONNECT;
            return s;
        }
    }
    code = 0;
    return s;
}

int SendAll(SOCKET s, const std::vector<uint8_t>& bytes, const CDeadline& d) {
    size_t done = 0;
    while (done < bytes.size()) {
        if (!WaitSocket(s, true, d)) return d.Left() == 0 ? KX_ERR_TIMEOUT : KX_ERR_CLOSED;
        const int n = ::send(s, reinterpret_cast<const char*>(bytes.data() + done), static_cast<int>(bytes.size() - done), 0);
        if (n <= 0) {
            // The socket was reported writable but took nothing; go back to waiting, still under
            // the same deadline. A partial send also comes round again, with `done` moved on by
            // the bytes accepted.
            if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
            return KX_ERR_CLOSED;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

// One request and its response. 0 with the response's code and payload, or a negative
// code; after a failure the connection must not be used again.
int Exchange(SOCKET s, uint8_t op, const void* payload, size_t length, const CDeadline& d, int32_t& code,
             std::vector<uint8_t>& reply) {
    // A return of 0 only means that a well-formed response came. The printer's own verdict is in
    // `code`, which may be negative, so callers check both.
    int r = SendAll(s, KxRequest(op, payload, length), d);
    if (r < 0) return r;
    std::vector<uint8_t> got;
    char chunk[4096];
    for (;;) {
        KxFrame frame;
        size_t used = 0;
        // Parses everything received so far after each chunk, since TCP may split a response
        // anywhere: negative is malformed, 0 needs more bytes, positive is a whole frame. A
        // 5000-byte response takes at least two rounds with the 4096-byte chunk.
        const int p = KxParseResponse(got.data(), got.size(), frame, &used);
        if (p < 0) return KX_ERR_PROTOCOL;
        if (p > 0) {
            // One response is expected per request, so a different op or bytes left over mean that
            // the two sides are out of step. The callers then close the connection, as the
            // leftovers would be taken for the next answer.
            if (frame.op != op || used != got.size()) return KX_ERR_PROTOCOL;
            code = frame.code;
            reply.assign(frame.payload, frame.payload + frame.length);
            return 0;
        }
        if (!WaitSocket(s, false, d)) return d.Left() == 0 ? KX_ERR_TIMEOUT : KX_ERR_CLOSED;
        const int n = ::recv(s, chunk, sizeof chunk, 0);
        // The peer closed before a whole response arrived. ChannelExchange relies on this code to
        // tell a dropped connection from other failures.
        if (n == 0) return KX_ERR_CLOSED;
        if (n < 0) {
            if (::WSAGetLastError() == WSAEWOULDBLOCK) continue;
            return KX_ERR_CLOSED;
        }
        got.insert(got.end(), chunk, chunk + n);
    }
}

// A request on a connection of its own, for the calls that name a printer.
int NamedExchange(int kind, const char* name, uint8_t op, int32_t& code, std::vector<uint8_t>& reply) {
    KxEndpoint ep;
    if (!LookupEndpoint(kind, name, ep)) return KX_ERR_NO_ENDPOINT;
    // One deadline for connecting and for the exchange together; the registry lookup before it
    // does not count.
    CDeadline d(kTimeoutMs);
    int r = 0;
    SOCKET s = Connect(ep, d, r);
    if (s == INVALID_SOCKET) return r;
    r = Exchange(s, op, nullptr, 0, d, code, reply);
    CloseSocket(s);
    return r;
}

// One open channel. A slot with `used` false is free, and its other fields then have their
// defaults.
struct Channel {
    bool used = false;
    int kind = 0;
    std::string name;
    unsigned number = 0;
    KxEndpoint ep;
    // May be INVALID_SOCKET while the channel is in use: a failed exchange closes it, and the next
    // ChannelExchange connects again.
    SOCKET tcp = INVALID_SOCKET;
    SOCKET udp = INVALID_SOCKET;
    HWND notify = nullptr;
    // True while `status` holds a reply that was fetched but not yet copied out to a caller.
    bool statusPending = false;
    std::vector<uint8_t> status;
    // Whole answers in order of arrival, one per KXReceive. Deliver keeps empty ones out, so a
    // result of 0 from KXReceive means that nothing is waiting.
    std::deque<std::vector<uint8_t>> inbox;
};

Channel g_channels[kMaxChannels];

// Handles are 1 and up: callers take 0 for "no channel".
Channel* FromHandle(int handle) {
    // Handle 1 is slot 0 and handle 32 is slot 31; 0, 33 and the handle of a closed channel give
    // null. A used slot exists only between KXInitialize and the last KXRelease, so calls that
    // take a handle need no check of their own for initialisation.
    if (handle < 1 || handle > kMaxChannels || !g_channels[handle - 1].used) return nullptr;
    return &g_channels[handle - 1];
}

void ResetChannel(Channel& c) {
    // The sockets must be closed before the assignment, which overwrites their handles and would
    // leak them.
    CloseSocket(c.tcp);
    CloseSocket(c.udp);
    c = Channel();
}

// A request on the channel's own connection. A connection that the printer closed since
// the last call (it was restarted) is made again once, within the same time limit.
int ChannelExchange(Channel& c, uint8_t op, const void* payload, size_t length, int32_t& code,
                    std::vector<uint8_t>& reply) {
    CDeadline d(kTimeoutMs);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool fresh = false;
        int r = 0;
        if (c.tcp == INVALID_SOCKET) {
            fresh = true;
            c.tcp = Connect(c.ep, d, r);
            if (c.tcp == INVALID_SOCKET) return r;
            uint8_t number[4];
            // The channel number goes out low byte first whatever the host's byte order: 0x0102 is
            // sent as 02 01 00 00. A new connection must name its channel before any other
            // request.
            for (int i = 0; i < 4; ++i) number[i] = static_cast<uint8_t>(c.number >> (8 * i));
            int32_t openCode = 0;
            std::vector<uint8_t> ignored;
            r = Exchange(c.tcp, KXOP_OPEN, number, 4, d, openCode, ignored);
            if (r == 0 && openCode < 0) r = openCode;
            if (r < 0) {
                CloseSocket(c.tcp);
                return r;
            }
        }
        r = Exchange(c.tcp, op, payload, length, d, code, reply);
        if (r == 0) return 0;
        // After any failure the stream may hold half a response, so the connection is dropped even
        // when the call gives up here.
        CloseSocket(c.tcp);
        // Only a connection kept from an earlier call is worth a second try: the printer may have
        // closed it while it was idle. One made in this pass and closed again is a real failure,
        // and so is a timeout or a protocol error. The second pass always starts without a socket
        // and is therefore fresh.
        if (r != KX_ERR_CLOSED || fresh) return r;
    }
    return KX_ERR_CLOSED;
}

// Queues first and announces after, so the data is there when the window reacts. The message is
// posted, not sent: sending would make this thread wait for the window while it holds g_lock,
// which the window needs for KXReceive.
void Deliver(Channel& c, int handle, std::vector<uint8_t>&& data) {
    if (data.empty()) return;
    c.inbox.push_back(std::move(data));
    if (c.notify) ::PostMessageA(c.notify, WM_KXAPI_READ, 0, static_cast<LPARAM>(handle));
}

// Network-channel commands are SNMP datagrams; the answer is awaited here, so it is in
// the inbox (and the window told) when KXSend returns.
int SendDatagram(Channel& c, int handle, const void* data, int length) {
    sockaddr_in to;
    if (!ResolveHost(c.ep.host, to, c.ep.snmpPort)) return KX_ERR_CONNECT;
    // The socket is made on first use and kept for later commands, so the local port stays the
    // same while the channel is open.
    if (c.udp == INVALID_SOCKET) {
        c.udp = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (c.udp == INVALID_SOCKET) return KX_ERR_CONNECT;
    }
    if (::sendto(c.udp, static_cast<const char*>(data), length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != length) {
        CloseSocket(c.udp);
        return KX_ERR_CLOSED;
    }
    CDeadline d(kTimeoutMs);
    std::vector<uint8_t> buffer(kKxMaxPayload);
    while (WaitSocket(c.udp, false, d)) {
        sockaddr_in from;
        int fromLen = sizeof from;
        const int n = ::recvfrom(c.udp, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            // An unreachable port comes back as an error on the next receive.
            CloseSocket(c.udp);
            return length;
        }
        // Only the printer's own answer counts; anything else on the port is dropped.
        if (from.sin_addr.s_addr != to.sin_addr.s_addr || from.sin_port != to.sin_port) continue;
        Deliver(c, handle, std::vector<uint8_t>(buffer.begin(), buffer.begin() + n));
        return length;
    }
    return length;
}

// Leaves `value` untouched on failure, so callers set their default first and may ignore the
// result.
bool ReadKeyNumber(const char* subkey, const char* name, DWORD& value) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + "\\" + subkey;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof value, v = 0;
    const LONG r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD) return false;
    value = v;
    return true;
}

bool ReadKeyText(const char* subkey, const char* name, char* out, DWORD size) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + (subkey ? std::string("\\") + subkey : std::string());
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, got = size - 1;
    const LONG r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &got);
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return false;
    // A value that fills the buffer still ends in a zero: at most size - 1 bytes were asked for.
    out[got < size ? got : size - 1] = '\0';
    return true;
}

bool WriteKeyNumber(const char* subkey, const char* name, DWORD value) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + "\\" + subkey;
    // Opens the key or creates it when missing, so the first write needs no prepared registry.
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool WriteKeyText(const char* subkey, const char* name, const char* text) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + "\\" + subkey;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                    static_cast<DWORD>(std::strlen(text) + 1));
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// Component versions: "MAJOR.MINOR" texts under HKLM KXAPIInfo\Versions, named after the
// component; an empty text means the component is not installed. Without a value this
// library answers 3.00 for itself and its bidirectional part, and the sharing
// components are not installed.
int GetVersion(const char* name, void* buf, int* size) {
    const char* known[] = {"KXAPI4", "KXPBIDI", "RELAY4", "KXPSHRE4"};
    bool isKnown = false;
    for (const char* k : known) isKnown = isKnown || std::strcmp(k, name) == 0;
    if (!isKnown) return KX_ERR_ARGUMENT;
    if (!buf || *size < 8) {
        *size = 8;
        return KX_ERR_BUFFER_SMALL;
    }
    char text[32] = "";
    if (!ReadKeyText("Versions", name, text, sizeof text)) {
        if (std::strcmp(name, "KXAPI4") != 0 && std::strcmp(name, "KXPBIDI") != 0) return KX_ERR_GENERAL;
        std::snprintf(text, sizeof text, "3.00");
    }
    unsigned major = 0, minor = 0;
    // The minor part may be missing: "4" counts as 4.0. Text without a leading number is refused.
    if (!text[0] || std::sscanf(text, "%u.%u", &major, &minor) < 1) return KX_ERR_GENERAL;
    // Major in the high half, minor in the low half: "3.00" gives 0x00030000 and "4.12" gives
    // 0x0004000C. The second word is always 0.
    uint32_t words[2] = {((major & 0xFFFF) << 16) | (minor & 0xFFFF), 0};
    std::memcpy(buf, words, 8);
    *size = 8;
    return 0;
}

bool IsEnvValueName(const char* name) {
    return std::strcmp(name, "NotUseMailSlot") == 0 || std::strcmp(name, "OverRouter") == 0;
}

int EnvValue(bool set, const char* name, void* buf, int* size) {
    // Only the listed names get through, so a caller cannot read or create other values under the
    // Environment key.
    if (!IsEnvValueName(name)) return KX_ERR_ARGUMENT;
    if (!buf || *size < static_cast<int>(sizeof(KxEnvValue))) {
        *size = sizeof(KxEnvValue);
        return KX_ERR_BUFFER_SMALL;
    }
    KxEnvValue* record = static_cast<KxEnvValue*>(buf);
    *size = sizeof(KxEnvValue);
    // Success is 1 here, for reading and writing alike, while GetVersion and Agent return 0.
    // Writing uses only the record's value; its name field is not looked at.
    if (set) return WriteKeyNumber("Environment", name, static_cast<DWORD>(record->value)) ? 1 : KX_ERR_GENERAL;
    DWORD v = 0;
    // A value that was never written reads as 0, because v keeps its start value.
    ReadKeyNumber("Environment", name, v);
    std::memset(record->name, 0, sizeof record->name);
    std::snprintf(record->name, sizeof record->name, "%s", name);
    record->value = static_cast<int32_t>(v);
    return 1;
}

int Agent(bool set, void* buf, int* size) {
    if (!buf || *size < static_cast<int>(sizeof(KxAgentInfo))) {
        *size = sizeof(KxAgentInfo);
        return KX_ERR_BUFFER_SMALL;
    }
    KxAgentInfo* a = static_cast<KxAgentInfo*>(buf);
    *size = sizeof(KxAgentInfo);
    if (set) {
        // The record's name field may be full and then has no terminator. The copy is one byte
        // longer and starts zeroed, so it always ends.
        char name[sizeof a->name + 1] = "";
        std::memcpy(name, a->name, sizeof a->name);
        // The writes stop at the first failure, and the values written before it stay in the
        // registry.
        return WriteKeyText("Agent", "Name", name) && WriteKeyNumber("Agent", "WorkingType", a->workingType) &&
                       WriteKeyNumber("Agent", "AgentData", a->agentData)
                   ? 0
                   : KX_ERR_GENERAL;
    }
    char name[64] = "";
    if (!ReadKeyText("Agent", "Name", name, sizeof name)) std::snprintf(name, sizeof name, "KXRELAY");
    DWORD type = 0, data = 0;
    ReadKeyNumber("Agent", "WorkingType", type);
    ReadKeyNumber("Agent", "AgentData", data);
    std::memset(a, 0, sizeof *a);
    // Cuts a longer name to the field; a name that fills it exactly is left without a terminator,
    // which the set branch allows for.
    std::memcpy(a->name, name, std::min(std::strlen(name), sizeof a->name));
    a->workingType = static_cast<int32_t>(type);
    a->agentData = static_cast<int32_t>(data);
    return 0;
}

int EnvInfo(bool set, int cls, const char* name, void* buf, int* size) {
    // The helpers below read through both pointers without testing them. A null buf is allowed and
    // is how a caller asks for the size.
    if (!name || !size) return KX_ERR_ARGUMENT;
    switch (cls) {
    case KX_ENV_VERSION: return set ? KX_ERR_ARGUMENT : GetVersion(name, buf, size);
    case KX_ENV_VALUE: return EnvValue(set, name, buf, size);
    case KX_ENV_AGENT: return std::strcmp(name, "Agent") == 0 ? Agent(set, buf, size) : KX_ERR_ARGUMENT;
    default: return KX_ERR_ARGUMENT;
    }
}

// Option 3's value: callers hand over the window handle itself or a pointer to it. A
// window handle is recognised as such first, so the value is only read through when it
// is no window.
HWND NotifyWindowOf(void* value) {
    if (!value) return nullptr;
    HWND direct = static_cast<HWND>(value);
    if (::IsWindow(direct)) return direct;
    if (::IsBadReadPtr(value, sizeof(HWND))) return nullptr;
    HWND pointed = *static_cast<HWND*>(value);
    return ::IsWindow(pointed) ? pointed : nullptr;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Every exported call enters this lock, so it has to exist before the first one. Winsock is
    // started in KXInitialize because WSAStartup must not be called from DllMain.
    if (reason == DLL_PROCESS_ATTACH) ::InitializeCriticalSection(&g_lock);
    if (reason == DLL_PROCESS_DETACH) ::DeleteCriticalSection(&g_lock);
    return TRUE;
}

KXAPI_EXPORT int KXAPI_CALL KXInitialize() {
    CGuard guard;
    // Winsock is started once however many callers initialise. When it fails the count stays as it
    // was, so no KXRelease is due for that call.
    if (!g_winsock) {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return KX_ERR_GENERAL;
        g_winsock = true;
    }
    ++g_initCount;
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXRelease() {
    CGuard guard;
    if (g_initCount <= 0) return KX_ERR_NOT_INITIALIZED;
    if (--g_initCount == 0) {
        // Closes the channels of all callers while Winsock is still up, as closesocket fails after
        // WSACleanup. Handles from before are refused from then on.
        for (Channel& c : g_channels) ResetChannel(c);
        if (g_winsock) ::WSACleanup();
        g_winsock = false;
    }
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXGetDeviceID(int kind, const char* name, char* buf, int* size) {
    CGuard guard;
    if (!g_winsock) return KX_ERR_NOT_INITIALIZED;
    if (!size) return KX_ERR_ARGUMENT;
    int32_t code = 0;
    std::vector<uint8_t> text;
    int r = NamedExchange(kind, name, KXOP_DEVICE_ID, code, text);
    if (r < 0) return r;
    if (code < 0) return KX_ERR_PRINTER;
    // The printer's text may hold anything; the caller gets it cut at the first zero and
    // always terminated.
    const size_t len = std::strlen(std::string(text.begin(), text.end()).c_str());
    // The size counts the terminator but the return value does not: a 40-character ID needs 41
    // bytes and returns 40. Nothing is kept between calls, so a size call and the data call each
    // ask the printer, and the text may have grown in between.
    const int need = static_cast<int>(len + 1);
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, text.data(), len);
    buf[len] = '\0';
    *size = need;
    return static_cast<int>(len);
}

KXAPI_EXPORT int KXAPI_CALL KXGetAvailableChannel(int kind, const char* name, void* buf, int* size) {
    CGuard guard;
    if (!g_winsock) return KX_ERR_NOT_INITIALIZED;
    if (!size) return KX_ERR_ARGUMENT;
    int32_t code = 0;
    std::vector<uint8_t> list;
    int r = NamedExchange(kind, name, KXOP_CHANNELS, code, list);
    if (r < 0) return r;
    // The list is made of 8-byte records, so 24 bytes are 3 channels, and a length such as 20
    // cannot be a list.
    if (code < 0 || list.size() % 8 != 0) return KX_ERR_PROTOCOL;
    const int need = static_cast<int>(list.size());
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, list.data(), list.size());
    *size = need;
    return need / 8;
}

KXAPI_EXPORT int KXAPI_CALL KXOpenChannel(int kind, const char* name, unsigned channel) {
    CGuard guard;
    if (!g_winsock) return KX_ERR_NOT_INITIALIZED;
    KxEndpoint ep;
    if (!LookupEndpoint(kind, name, ep)) return KX_ERR_NO_ENDPOINT;
    int slot = -1;
    for (int i = 0; i < kMaxChannels && slot < 0; ++i)
        if (!g_channels[i].used) slot = i;
    if (slot < 0) return KX_ERR_GENERAL;
    Channel& c = g_channels[slot];
    // Starts from a clean slot so that no inbox, window or pending status of an earlier channel
    // shows up in this one.
    c = Channel();
    c.used = true;
    c.kind = kind;
    c.name = name;
    c.number = channel;
    c.ep = ep;
    // Opening reaches the printer at once, so a channel it does not have is refused here.
    int32_t code = 0;
    std::vector<uint8_t> ignored;
    CDeadline d(kTimeoutMs);
    int r = 0;
    c.tcp = Connect(ep, d, r);
    if (c.tcp != INVALID_SOCKET) {
        uint8_t number[4];
        for (int i = 0; i < 4; ++i) number[i] = static_cast<uint8_t>(channel >> (8 * i));
        r = Exchange(c.tcp, KXOP_OPEN, number, 4, d, code, ignored);
        // A well-formed refusal by the printer, as opposed to a failure to reach it, which keeps
        // its own code.
        if (r == 0 && code < 0) r = KX_ERR_NO_CHANNEL;
    }
    if (r < 0) {
        // Frees the slot again; without this each failed open would use up one of the 32 for good.
        ResetChannel(c);
        return r;
    }
    return slot + 1;
}

KXAPI_EXPORT int KXAPI_CALL KXCloseChannel(int handle) {
    CGuard guard;
    Channel* c = FromHandle(handle);
    if (!c) return KX_ERR_HANDLE;
    ResetChannel(*c);
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXSetOption(int handle, int option, void* value) {
    CGuard guard;
    Channel* c = FromHandle(handle);
    if (!c) return KX_ERR_HANDLE;
    if (option != KX_OPTION_NOTIFY_WINDOW) return KX_ERR_ARGUMENT;
    // A null value, or one that leads to no window, turns the notification off; answers are still
    // queued.
    c->notify = NotifyWindowOf(value);
    // Data that came before the window asked is announced now.
    if (c->notify && !c->inbox.empty()) ::PostMessageA(c->notify, WM_KXAPI_READ, 0, static_cast<LPARAM>(handle));
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXGetOption(int handle, int option, void* value) {
    CGuard guard;
    Channel* c = FromHandle(handle);
    if (!c) return KX_ERR_HANDLE;
    if (option != KX_OPTION_NOTIFY_WINDOW || !value) return KX_ERR_ARGUMENT;
    *static_cast<HWND*>(value) = c->notify;
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXReceiveCancel(int handle) {
    CGuard guard;
    Channel* c = FromHandle(handle);
    if (!c) return KX_ERR_HANDLE;
    // Messages already posted for these answers stay in the window's queue; KXReceive then finds
    // nothing and returns 0.
    c->inbox.clear();
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXGetStatus(int handle, void* buf, int* size) {
    CGuard guard;
    Channel* c = FromHandle(handle);
    if (!c) return KX_ERR_HANDLE;
    if (!size) return KX_ERR_ARGUMENT;
    // The size call fetches the reply and keeps it for the data call that follows, so
    // both describe the same reply.
    if (!buf || !c->statusPending) {
        int32_t code = 0;
        std::vector<uint8_t> reply;
        const int r = ChannelExchange(*c, KXOP_STATUS, nullptr, 0, code, reply);
        // Cleared before the checks, so that after a failure or an empty answer no older reply can
        // pass for the current one.
        c->statusPending = false;
        if (r < 0) return r;
        if (code < 0) return KX_ERR_PRINTER;
        if (reply.empty()) return 0;
        c->status = std::move(reply);
        c->statusPending = true;
    }
    const int need = static_cast<int>(c->status.size());
    // statusPending stays set here. For a 200-byte reply the size call stores 200 and returns
    // KX_ERR_BUFFER_SMALL; the next call with 200 bytes copies that same reply, returns 1 and
    // clears the flag.
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, c->status.data(), c->status.size());
    *size = need;
    c->statusPending = false;
    return 1;
}

KXAPI_EXPORT int KXAPI_CALL KXReceive(int handle, void* buf, int* size, int flags) {
    CGuard guard;
    Channel* c = FromHandle(handle);
    if (!c) return KX_ERR_HANDLE;
    if (!size) return KX_ERR_ARGUMENT;
    if (c->inbox.empty()) {
        *size = 0;
        return 0;
    }
    const std::vector<uint8_t>& front = c->inbox.front();
    const int need = static_cast<int>(front.size());
    // The answer stays at the front of the inbox, so the caller can come back with a larger buffer
    // without losing it.
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, front.data(), front.size());
    *size = need;
    // Ends the life of `front`; only `need`, copied earlier, may be used after this.
    c->inbox.pop_front();
    return need;
}

KXAPI_EXPORT int KXAPI_CALL KXSend(int handle, const void* data, int length) {
    CGuard guard;
    Channel* c = FromHandle(handle);
    if (!c) return KX_ERR_HANDLE;
    if (!data || length <= 0 || length > kKxMaxPayload) return KX_ERR_ARGUMENT;
    // An endpoint without an SNMP port sends network-channel commands over the channel's TCP
    // connection like any other.
    if (c->number == KX_CHANNEL_NETWORK && c->ep.snmpPort != 0) return SendDatagram(*c, handle, data, length);
    int32_t code = 0;
    std::vector<uint8_t> reply;
    const int r = ChannelExchange(*c, KXOP_SEND, data, static_cast<size_t>(length), code, reply);
    if (r < 0) return r;
    if (code < 0) return KX_ERR_PRINTER;
    // The printer's answer goes to the inbox and not to the caller, who gets the number of bytes
    // sent. An empty answer is neither queued nor announced.
    Deliver(*c, handle, std::move(reply));
    return length;
}

KXAPI_EXPORT int KXAPI_CALL KXGetEnvInfo(int cls, const char* name, void* buf, int* size) {
    CGuard guard;
    // Works without KXInitialize, as these settings come from the registry and need no Winsock.
    return EnvInfo(false, cls, name, buf, size);
}

KXAPI_EXPORT int KXAPI_CALL KXSetEnvInfo(int cls, const char* name, void* buf, int* size) {
    CGuard guard;
    return EnvInfo(true, cls, name, buf, size);
}
