// KXAPI.DLL against an SNMP agent of this test, on a thread of its own: an honest agent,
// and agents that answer with wrong request IDs, wrong types, broken BER, walks without
// end or not at all. Each call ends within the library's time limit with the failure
// code or a reply without made-up levels.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "tests/e2e/comm/SimHarness.h"
#include "wire/Ber.h"
#include "wire/Snmp.h"

namespace {

// Silent, WrongId, Truncated and Oversized act on the whole message, Endless and Stuck only on
// walks below 1.3.6.1.2.1.43. WrongTypes answers like Good, from a map with other tags.
enum class Mode { Good, WrongId, Truncated, Oversized, WrongTypes, Endless, Stuck, Silent };

// The result of ParseOidText is dropped, so pass only well-formed literals.
COid O(const std::string& text) {
    COid oid;
    ParseOidText(text.c_str(), oid);
    return oid;
}

// The value is the content alone, without tag and length. Nothing checks that it fits the tag,
// which lets an agent send mismatched types.
SnmpRawBinding Raw(const COid& oid, uint8_t tag, std::vector<uint8_t> value) {
    SnmpRawBinding b;
    EncodeOid(oid, b.oid);
    b.tag = tag;
    b.value = std::move(value);
    return b;
}

// Cuts the tag and the one length byte off a complete BER integer. For 250 the encoding is 02 02
// 00 FA and 00 FA remains; the leading zero keeps the number positive.
std::vector<uint8_t> IntBytes(int64_t v) {
    std::vector<uint8_t> e;
    AppendBerInteger(e, v);
    return std::vector<uint8_t>(e.begin() + 2, e.end());
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The printer's objects as tag and content, in the agent's order.
struct CObject {
    uint8_t tag;
    std::vector<uint8_t> value;
};
using CMib = std::map<COid, CObject>;

// The map sorts by identifier, so the order of the entries below is free and a walk can step
// through them with upper_bound. Toner stands at 80 of 100 and paper at 125 of 250, which the
// status test expects as 80 and 50 percent.
CMib PrinterObjects(bool wrongTypes) {
    const std::string dev = "1.3.6.1.2.1.25.3.2.1.", prt = "1.3.6.1.2.1.25.3.5.1.", sup = "1.3.6.1.2.1.43.11.1.1.",
                      inp = "1.3.6.1.2.1.43.8.2.1.";
    std::vector<uint8_t> printerType;
    EncodeOid(O("1.3.6.1.2.1.25.3.1.5"), printerType);
    // The explicit length 13 keeps two zero bytes after the 11 characters of the description; a
    // plain literal would end before them. The device ID expected from it has no trace of them.
    CMib mib = {
        {O(dev + "2.1"), {kTagOid, printerType}},
        {O(dev + "3.1"), {kTagOctetString, Text(std::string("Karvo LX-10\0\0", 13))}},
        {O(dev + "5.1"), {kTagInteger, IntBytes(2)}},
        {O(prt + "1.1"), {kTagInteger, IntBytes(3)}},
        {O(prt + "2.1"), {kTagOctetString, {0x00}}},
        {O(sup + "4.1.1"), {kTagInteger, IntBytes(3)}},
        {O(sup + "5.1.1"), {kTagInteger, IntBytes(3)}},
        {O(sup + "8.1.1"), {kTagInteger, IntBytes(100)}},
        {O(sup + "9.1.1"), {kTagInteger, IntBytes(80)}},
        {O(inp + "9.1.1"), {kTagInteger, IntBytes(250)}},
        {O(inp + "10.1.1"), {kTagInteger, IntBytes(125)}},
    };
    // Only existing entries are replaced, so both variants hold the same identifiers. Entries
    // 4.1.1 and 5.1.1 of the supply stay integers: the supply is still recognizable while its
    // level and maximum have wrong types.
    if (wrongTypes) {
        // What some agents send: a NULL for a string, counters and strings for integers.
        mib[O(prt + "1.1")] = {kTagNull, {}};
        mib[O(prt + "2.1")] = {kTagInteger, IntBytes(16)};
        mib[O(sup + "9.1.1")] = {kTagCounter32, IntBytes(80)};
        mib[O(sup + "8.1.1")] = {kTagOctetString, Text("100")};
        mib[O(inp + "10.1.1")] = {kTagGauge32, IntBytes(125)};
    }
    return mib;
}

// One agent on 127.0.0.1, answering until it is destroyed.
class CAgent {
public:
    explicit CAgent(Mode mode) : m_mode(mode), m_mib(PrinterObjects(mode == Mode::WrongTypes)) {
        StartWinsock();
        m_socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        // Port 0 lets the system choose a free port, which getsockname then reads back for the
        // endpoint text.
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        int len = sizeof a;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        // Started last, because Serve uses the socket, the objects and the stop flag at once.
        m_thread = std::thread([this] { Serve(); });
    }
    // The join comes before closesocket so that the thread never works on a closed socket. An idle
    // thread sees the flag after at most one select timeout of 50 ms.
    ~CAgent() {
        m_stop = true;
        m_thread.join();
        ::closesocket(m_socket);
    }

    int port = 0;
    // Atomic because the test thread reads it while the agent thread counts.
    std::atomic<int> requests{0};
    // Set before the answer goes out; the tests read it after a call that got its reply.
    std::string lastCommunity;

private:
    void Serve() {
        // Large enough for any UDP datagram.
        std::vector<uint8_t> buffer(65536);
        while (!m_stop) {
            // select changes the set, so it is filled anew in each round.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(m_socket, &set);
            timeval tv = {0, 50000};
            if (::select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
            sockaddr_in from = {};
            int fromLen = sizeof from;
            const int n = ::recvfrom(m_socket, reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0) continue;
            SnmpMessage request;
            // What does not decode as SNMP is neither counted nor answered.
            if (SnmpDecodeMessage(buffer.data(), static_cast<size_t>(n), request) != 0) continue;
            ++requests;
            lastCommunity = request.community;
            // Comes after the count, so a test can tell a silent agent from one that was never
            // asked.
            if (m_mode == Mode::Silent) continue;
            std::vector<uint8_t> answer = Answer(request);
            ::sendto(m_socket, reinterpret_cast<const char*>(answer.data()), static_cast<int>(answer.size()), 0,
                     reinterpret_cast<sockaddr*>(&from), fromLen);
        }
    }

    // Gives exactly one binding for each one asked. A Get needs the exact identifier; any other
    // request type is handled as a GetNext.
    std::vector<uint8_t> Answer(const SnmpMessage& request) {
        std::vector<SnmpRawBinding> out;
        for (const SnmpBinding& b : request.bindings) {
            if (request.pdu == kPduGet) {
                auto it = m_mib.find(b.oid);
                if (it == m_mib.end()) out.push_back(Raw(b.oid, kTagNoSuchInstance, {}));
                else out.push_back(Raw(b.oid, it->second.tag, it->second.value));
                continue;
            }
            const bool inTable = OidIsBelow(b.oid, O("1.3.6.1.2.1.43"));
            if (m_mode == Mode::Stuck && inTable) {
                // Identifiers of 13 or more parts come back unchanged. A walk from the column
                // 1.3.6.1.2.1.43.11.1.1.9 with 11 parts moves to 12, then 13, and from there
                // receives the same identifier again and again.
                out.push_back(Raw(b.oid.size() >= 13 ? b.oid : [&] { COid o = b.oid; o.push_back(1); return o; }(),
                                  kTagInteger, IntBytes(1)));
                continue;
            }
            if (m_mode == Mode::Endless && inTable) {
                // Pads to 13 parts and raises the last: 1.3.6.1.2.1.43.11.1.1.9 gives ...9.0.1,
                // then ...9.0.2 and so on. The identifiers grow properly and stay in the column,
                // so neither check ends the walk.
                COid next = b.oid;
                if (next.size() < 13) next.resize(13, 0);
                ++next.back();
                out.push_back(Raw(next, kTagInteger, IntBytes(1)));
                continue;
            }
            // The first object after the asked identifier, which need not exist itself: a bare
            // column sorts before its instances and so leads to the first of them.
            auto it = m_mib.upper_bound(b.oid);
            if (it == m_mib.end()) out.push_back(Raw(b.oid, kTagEndOfMibView, {}));
            else out.push_back(Raw(it->first, it->second.tag, it->second.value));
        }
        const int32_t id = m_mode == Mode::WrongId ? request.requestId + 1 : request.requestId;
        std::vector<uint8_t> bytes =
            SnmpEncodeMessage(request.version, request.community, kPduResponse, id, 0, 0, out);
        // The outer length still counts the three bytes cut off here.
        if (m_mode == Mode::Truncated) bytes.resize(bytes.size() - 3);
        // Byte 1 is the length of the outer sequence, made one larger than the content. Only the
        // short form is touched: 0x7F plus one would be 0x80, which marks the indefinite form
        // instead of a length.
        if (m_mode == Mode::Oversized && bytes[1] < 0x7F) bytes[1] = static_cast<uint8_t>(bytes[1] + 1);
        return bytes;
    }

    Mode m_mode;
    // Not changed after construction, so the agent thread reads it without a lock.
    CMib m_mib;
    SOCKET m_socket = INVALID_SOCKET;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class CLibrary {
public:
    CLibrary() {
        m_module = ::LoadLibraryA((BinFolder() + "\\KXAPI.DLL").c_str());
        if (!m_module) return;
        init = Get<PFN_KXInitialize>("KXInitialize");
        release = Get<PFN_KXRelease>("KXRelease");
        deviceId = Get<PFN_KXGetDeviceID>("KXGetDeviceID");
        channels = Get<PFN_KXGetAvailableChannel>("KXGetAvailableChannel");
        open = Get<PFN_KXOpenChannel>("KXOpenChannel");
        close = Get<PFN_KXCloseChannel>("KXCloseChannel");
        status = Get<PFN_KXGetStatus>("KXGetStatus");
        send = Get<PFN_KXSend>("KXSend");
        getEnv = Get<PFN_KXGetEnvInfo>("KXGetEnvInfo");
        if (init) init();
    }
    ~CLibrary() {
        if (release) release();
        if (m_module) ::FreeLibrary(m_module);
    }
    bool Ok() const {
        return m_module && init && release && deviceId && channels && open && close && status && send && getEnv;
    }

    PFN_KXInitialize init = nullptr;
    PFN_KXRelease release = nullptr;
    PFN_KXGetDeviceID deviceId = nullptr;
    PFN_KXGetAvailableChannel channels = nullptr;
    PFN_KXOpenChannel open = nullptr;
    PFN_KXCloseChannel close = nullptr;
    PFN_KXGetStatus status = nullptr;
    PFN_KXSend send = nullptr;
    PFN_KXGetEnvInfo getEnv = nullptr;

private:
    template <typename T>
    T Get(const char* name) {
        return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
    }
    HMODULE m_module = nullptr;
};

// A printer name whose endpoint is the agent, for the life of a test.
struct CPrinter {
    CPrinter(const char* what, const std::string& endpoint) : name(UniquePrinterName(what)) {
        SetEndpoint(name, endpoint);
    }
    ~CPrinter() { DeleteEndpoint(name); }
    std::string name;
};

TEST(KxApiSnmp, AnHonestAgentGivesDeviceIdChannelsAndStatus) {
    CLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CAgent agent(Mode::Good);
    CPrinter printer("snmp", "snmp://127.0.0.1:" + std::to_string(agent.port));

    // A null buffer with size 0 asks for the needed size; the second call then fetches the text.
    int size = 0;
    ASSERT_EQ(kx.deviceId(KX_KIND_PRINTER, printer.name.c_str(), nullptr, &size), KX_ERR_BUFFER_SMALL);
    std::string id(static_cast<size_t>(size), '\0');
    ASSERT_GT(kx.deviceId(KX_KIND_PRINTER, printer.name.c_str(), &id[0], &size), 0);
    EXPECT_STREQ(id.c_str(), "MFG:Karvo;MDL:LX-10;");
    EXPECT_EQ(agent.lastCommunity, "public") << "the default community without endpoint or setting";

    uint32_t list[4] = {};
    // The size is in bytes, 16 here. The one channel found fills two values, its number and its
    // capabilities, of which the test compares the low 16 bits.
    size = sizeof list;
    ASSERT_EQ(kx.channels(KX_KIND_PRINTER, printer.name.c_str(), list, &size), 1);
    EXPECT_EQ(list[0], static_cast<uint32_t>(KX_CHANNEL_STATUS));
    EXPECT_EQ(list[1] & 0xFFFF, static_cast<uint32_t>(KX_CAP_STATUS | KX_CAP_NETWORK));

    const int h = kx.open(KX_KIND_PRINTER, printer.name.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    size = 0;
    ASSERT_EQ(kx.status(h, nullptr, &size), KX_ERR_BUFFER_SMALL);
    std::vector<uint8_t> reply(static_cast<size_t>(size));
    ASSERT_EQ(kx.status(h, reply.data(), &size), 1);
    ASSERT_EQ(reply.size(), 256u);
    // Low byte first: 1000 is 0x03E8, so byte 18 holds 0xE8 and byte 19 holds 0x03.
    EXPECT_EQ(reply[18] | (reply[19] << 8), 1000);
    EXPECT_EQ(reply[122], 80);   // toner
    EXPECT_EQ(reply[125], 0xFF); // no drum unit in this printer
    EXPECT_EQ(reply[135], 50);   // paper

    // The standard MIB has no commands: refused, nothing sent.
    const int before = agent.requests;
    const uint8_t resume[] = {0xFF, 0x77, 0xC3, 0x03};
    EXPECT_LT(kx.send(h, resume, sizeof resume), 0);
    EXPECT_EQ(agent.requests, before);
    // The network capability belongs to the status channel; a network channel of its own is not
    // offered.
    EXPECT_EQ(kx.open(KX_KIND_PRINTER, printer.name.c_str(), KX_CHANNEL_NETWORK), KX_ERR_NO_CHANNEL);
    kx.close(h);
}

TEST(KxApiSnmp, TheEndpointsCommunityGoesToTheAgent) {
    CLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CAgent agent(Mode::Good);
    CPrinter printer("snmpc", "snmp://backyard@127.0.0.1:" + std::to_string(agent.port));
    char id[128];
    int size = sizeof id;
    ASSERT_GT(kx.deviceId(KX_KIND_PRINTER, printer.name.c_str(), id, &size), 0);
    EXPECT_EQ(agent.lastCommunity, "backyard");
}

TEST(KxApiSnmp, BadAgentsFailWithinTheTimeLimit) {
    CLibrary kx;
    ASSERT_TRUE(kx.Ok());
    struct Case {
        const char* what;
        Mode mode;
    } cases[] = {
        {"wrong request IDs", Mode::WrongId},   {"truncated BER", Mode::Truncated},
        {"oversized BER", Mode::Oversized},     {"a table without end", Mode::Endless},
        {"an identifier that does not grow", Mode::Stuck}, {"no answer", Mode::Silent},
    };
    for (const Case& c : cases) {
        // A new agent and printer for each case, so no state carries over from the one before.
        CAgent agent(c.mode);
        CPrinter printer("snmpbad", "snmp://127.0.0.1:" + std::to_string(agent.port));
        const int h = kx.open(KX_KIND_PRINTER, printer.name.c_str(), KX_CHANNEL_STATUS);
        // Opening succeeds even when the agent never answers; the failure shows only in the status
        // call.
        ASSERT_GT(h, 0) << c.what;
        const DWORD start = ::GetTickCount();
        int size = 0;
        const int r = kx.status(h, nullptr, &size);
        const DWORD took = ::GetTickCount() - start;
        EXPECT_LT(r, 0) << c.what;
        // With a usable reply this size query would give KX_ERR_BUFFER_SMALL, so that code would
        // mean the bad answers were accepted.
        EXPECT_NE(r, KX_ERR_BUFFER_SMALL) << c.what;
        // The limit covers the whole call. The Endless and Stuck agents answer every request
        // promptly, so a timeout for single requests would not end their walks.
        EXPECT_LE(took, 2300u) << c.what;
        // Shows that the failure came after asking the agent, not from an endpoint that was never
        // reached.
        EXPECT_GT(agent.requests, 0) << c.what;
        kx.close(h);
    }
}

// An agent that says nothing at all (the community is the likely cause) has a code of its
// own, and the cause the library keeps for the printer names no community.
TEST(KxApiSnmp, ASilentAgentIsToldApartWithoutTheCommunity) {
    CLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CAgent agent(Mode::Silent);
    CPrinter printer("snmpquiet", "snmp://backyard@127.0.0.1:" + std::to_string(agent.port));
    int size = 0;
    EXPECT_EQ(kx.deviceId(KX_KIND_PRINTER, printer.name.c_str(), nullptr, &size), KX_ERR_NO_AGENT_ANSWER);
    char cause[256] = "";
    size = sizeof cause;
    EXPECT_GT(kx.getEnv(KX_ENV_LAST_FAILURE, printer.name.c_str(), cause, &size), 0);
    EXPECT_NE(std::string(cause).find("community"), std::string::npos) << cause;
    EXPECT_EQ(std::string(cause).find("backyard"), std::string::npos) << cause;
}

TEST(KxApiSnmp, WrongTypesAreNoValueNotAFailure) {
    CLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CAgent agent(Mode::WrongTypes);
    CPrinter printer("snmptypes", "snmp://127.0.0.1:" + std::to_string(agent.port));
    const int h = kx.open(KX_KIND_PRINTER, printer.name.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    int size = 0;
    ASSERT_EQ(kx.status(h, nullptr, &size), KX_ERR_BUFFER_SMALL);
    std::vector<uint8_t> reply(static_cast<size_t>(size));
    ASSERT_EQ(kx.status(h, reply.data(), &size), 1);
    // The same value as from the honest agent, although both printer entries, 1.1 and 2.1, have
    // wrong types here.
    EXPECT_EQ(reply[18] | (reply[19] << 8), 1000);
    EXPECT_EQ(reply[122], 0xFE);  // a toner is there, its level is not told
    EXPECT_EQ(reply[135], 0xFF);  // nor the paper's
    kx.close(h);
}

}  // namespace
