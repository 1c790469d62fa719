// Printers reached through the standard Printer MIB alone: SNMPv2c (v1 for agents that
// answer only that) GetRequest / GetNextRequest datagrams to the printer's agent, the
// walk of MibWalk.h and the state of PrinterMib.h, turned into the status reply by the
// library's one reply builder. The standard MIB has no commands: every command is
// refused. No call waits longer than kKxTimeoutMs in total.
#include "kxapi/SnmpLink.h"

#include <winsock2.h>
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "kxapi/KxStatusReply.h"
#include "kxapi/KxStream.h"
#include "kxapi/KxWire.h"
#include "kxapi/MibWalk.h"
#include "kxapi/PrinterLink.h"
#include "kxapi/AlertList.h"
#include "kxapi/SupplyList.h"
#include "foundation/ConfigStore.h"
#include "foundation/Spooler.h"
#include "foundation/Trace.h"
#include "wire/Snmp.h"

namespace {

// An unanswered request goes out again after this long, with the other version too
// while the agent's version is not known yet.
const DWORD kResendMs = 600;

// The driver of a printer (name kind 1) or of the printer on a port (name kind 0).
std::string DriverOf(int kind, const char* name) {
    if (kind == KX_KIND_PRINTER) {
        SPrinterDetails details;
        return ReadPrinterDetails(name, details) == SpoolerAnswer::Read ? details.driver : std::string();
    }
    DWORD need = 0, count = 0;
    ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &need, &count);
    if (need == 0) return std::string();
    std::vector<BYTE> buffer(need);
    if (!::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), need, &need, &count)) return std::string();
    const PRINTER_INFO_2A* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (printers[i].pPortName && lstrcmpiA(printers[i].pPortName, name) == 0 && printers[i].pDriverName)
            return printers[i].pDriverName;
    return std::string();
}

class CSnmpLink : public CPrinterLink {
public:
    CSnmpLink(const KxEndpoint& ep, const KxStreams& streams) : m_ep(ep), m_streams(streams) {
        m_community = ep.community.empty() ? std::string(KX_DEFAULT_COMMUNITY) : ep.community;
        // Request IDs start somewhere else in every link, so that a late answer to an
        // earlier link's request is never taken for this one's.
        m_nextId = static_cast<int32_t>((::GetTickCount() ^ (::GetCurrentProcessId() << 16)) & 0x3FFFFFFF);
    }
    ~CSnmpLink() override { Close(); }

    int DeviceId(std::string& text) override {
        CMibWalk walk(CMibWalk::kGoalDeviceId);
        const int r = Run(walk, "CSnmpLink::DeviceId");
        if (r < 0) return Done(r, m_why);
        text = MibDeviceId(walk.Answers(), walk.Device());
        return Done(0, "");
    }

    // One status channel, of a printer on the network; no command channel of its own
    // (the monitor sends its commands on the status channel, and they are refused).
    int Channels(std::vector<uint8_t>& entries) override {
        entries.clear();
        KxPut32(entries, KX_CHANNEL_STATUS);
        KxPut32(entries, KX_CAP_STATUS | KX_CAP_NETWORK);
        return Done(0, "");
    }

    int Open(unsigned channel) override {
        return Done(channel == KX_CHANNEL_STATUS ? 0 : KX_ERR_NO_CHANNEL,
                    "a Printer MIB printer has only its status channel");
    }

    int Status(std::vector<uint8_t>& reply) override {
        // The printer's row is looked for once; later polls check that it still is.
        CMibWalk walk(CMibWalk::kGoalStatus, m_device);
        const int r = Run(walk, "CSnmpLink::Status");
        m_device = r < 0 ? 0 : walk.Device();
        if (r < 0) return Done(r, m_why);
        const MibPoll poll = MibPrinterState(walk.Answers(), walk.Device());
        CTraceScope trace("CSnmpLink::Status", TRACE_LEVEL_POLL);
        trace.Write("device %u, conditions %08x, status %u\n", walk.Device(), poll.conditions, poll.state.status);
        reply = BuildStatusReply(poll.state);
        KeepSupplies(PackSupplies(ReadMibSupplies(walk.Answers(), walk.Device())));
        KeepAlerts(PackAlerts(ReadMibAlerts(walk.Answers(), walk.Device())));
        return Done(0, "");
    }

    int Send(const uint8_t*, size_t, std::vector<uint8_t>& answer) override {
        answer.clear();
        CTraceScope trace("CSnmpLink::Send", TRACE_LEVEL_POLL);
        trace.Write("the standard Printer MIB has no commands: refused\n");
        return Done(KX_ERR_PRINTER, "the standard Printer MIB has no commands");
    }

    void Close() override { m_udp.reset(); }

private:
    int Run(CMibWalk& walk, const char* scope) {
        CTraceScope trace(scope, TRACE_LEVEL_POLL);
        CDeadline d(kKxTimeoutMs);
        int r = Prepare(d);
        m_why = m_udp->LastFailure();
        uint8_t pdu = 0;
        std::vector<COid> oids;
        int32_t repetitions = 0, nonRepeaters = 0;
        int requests = 0;
        for (;;) {
            walk.AllowBulk(m_version == kSnmpV2c);
            if (r != 0 || !walk.NextRequest(pdu, oids, &repetitions, &nonRepeaters)) break;
            SnmpMessage answer;
            r = Exchange(pdu, oids, repetitions, nonRepeaters, d, answer, trace);
            // Silence before any answer is the agent's (a wrong community among the
            // likely causes); silence after answers is a walk that ran out of time.
            if (r == KX_ERR_TIMEOUT && requests == 0) {
                r = KX_ERR_NO_AGENT_ANSWER;
                m_why = "no answer from the SNMP agent: the printer is off or out of reach, or does not know the "
                        "community";
            }
            ++requests;
            if (r == 0 && !walk.TakeAnswer(answer)) {
                r = KX_ERR_PROTOCOL;
                m_why = "the agent's answers make no printer";
            }
        }
        if (r == 0 && !walk.Done()) {
            r = KX_ERR_PROTOCOL;
            m_why = "the agent's answers make no printer";
        }
        if (walk.Failed()) trace.Write("the agent's answers make no printer: %s\n", walk.Failure());
        if (r < 0) trace.Write("%s\n", m_why);
        // The socket stays for the next poll (a failed stream closes its own): an agent
        // that is off costs no new socket and no new look-up of its name every poll.
        if (r < 0) trace.Write("failed with %d after %d requests\n", r, requests);
        return r;
    }

    int Prepare(const CDeadline& d) {
        if (m_udp && m_udp->IsOpen()) return 0;
        m_udp = m_streams.udp();
        return m_udp->Connect(m_ep.host, m_ep.port, d);
    }

    // 0 or the code, with why.
    int SendRequest(int version, uint8_t pdu, const std::vector<COid>& oids, int32_t repetitions,
                    int32_t nonRepeaters, int32_t id) {
        const std::vector<uint8_t> bytes =
            SnmpEncodeRequest(version, m_community, pdu, id, oids, repetitions, nonRepeaters);
        if (bytes.empty()) {
            m_why = "the request could not be encoded";
            return KX_ERR_ARGUMENT;
        }
        const CDeadline now(0);
        const int r = m_udp->Send(bytes.data(), bytes.size(), now);
        m_why = m_udp->LastFailure();
        return r;
    }

    // One request and its answer. Datagrams from elsewhere, or answers to other request
    // IDs (a late answer to an earlier request), are passed over; a datagram from the
    // agent that is no SNMP message fails at once.
    int Exchange(uint8_t pdu, const std::vector<COid>& oids, int32_t repetitions, int32_t nonRepeaters,
                 const CDeadline& d, SnmpMessage& answer, CTraceScope& trace) {
        struct Sent {
            int version;
            int32_t id;
        };
        std::vector<Sent> sent;
        auto send = [&](int version) {
            const int32_t id = m_nextId++;
            if (m_nextId < 0) m_nextId = 1;
            const int r = SendRequest(version, pdu, oids, repetitions, nonRepeaters, id);
            if (r == 0) sent.push_back({version, id});
            return r;
        };
        const int primary = m_version >= 0 ? m_version : kSnmpV2c;
        int r = send(primary);
        if (r < 0) return r;
        int round = 0;
        while (d.Left() > 0) {
            CDeadline step(d.Left() < kResendMs ? d.Left() : kResendMs);
            std::vector<uint8_t> datagram;
            const int got = m_udp->Receive(datagram, step);
            if (got == KX_ERR_TIMEOUT) {
                if (d.Left() == 0) break;
                ++round;
                if ((r = send(primary)) < 0 || (m_version < 0 && (r = send(kSnmpV1)) < 0)) return r;
                continue;
            }
            if (got < 0) {
                m_why = m_udp->LastFailure();
                return got;
            }
            SnmpMessage m;
            if (SnmpDecodeMessage(datagram.data(), datagram.size(), m) != 0) {
                trace.Write("the agent sent %d bytes that are no SNMP message\n", got);
                m_why = "the agent's answer is no SNMP message";
                return KX_ERR_PROTOCOL;
            }
            for (const Sent& s : sent) {
                if (!SnmpIsAnswerTo(m, s.version, m_community, s.id)) continue;
                m_version = s.version;
                answer = std::move(m);
                return 0;
            }
            trace.Write("an answer to no request of this poll was passed over\n");
        }
        // Agents drop requests with a community they do not know without a word, so
        // silence from a printer that answered before is most often a wrong community.
        trace.Write("no answer from the SNMP agent at %s within %lu ms (%d tries): the printer is off or out of "
                    "reach, or the SNMP community may be wrong\n",
                    DescribeEndpoint(m_ep).c_str(), static_cast<unsigned long>(kKxTimeoutMs), round + 1);
        m_why = "the SNMP agent stopped answering within the time limit";
        return KX_ERR_TIMEOUT;
    }

    KxEndpoint m_ep;
    KxStreams m_streams;
    std::string m_community;
    std::unique_ptr<CKxStream> m_udp;
    int m_version = -1;  // the version the agent answered, -1 until it did
    uint32_t m_device = 0;  // the printer's hrDeviceIndex, 0 until a poll found it
    int32_t m_nextId = 1;
    const char* m_why = "";  // the cause of the failure Run returns
};

}  // namespace

KxCommunitySource ResolveSnmpCommunity(int kind, const char* name, KxEndpoint& ep) {
    if (ep.kind != KxEndpointKind::Snmp) return KxCommunitySource::Endpoint;
    // The library's own calls trace at the polling thread's level when "log" asks.
    ApplyTraceMaskSetting(false);
    if (!ep.community.empty()) return KxCommunitySource::Endpoint;
    CTraceScope trace("ResolveSnmpCommunity", TRACE_LEVEL_POLL);
    const std::string driver = name ? DriverOf(kind, name) : std::string();
    char path[MAX_PATH] = "";
    if (!driver.empty() && std::snprintf(path, sizeof path, "%s\\%s", PWT_KEY_DRIVERS, driver.c_str()) > 0) {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            char value[kMaxCommunity + 2] = "";
            DWORD size = sizeof value - 1, type = 0;
            const LONG r = ::RegQueryValueExA(key, "SnmpCommunity", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
            ::RegCloseKey(key);
            if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && type == REG_SZ && std::strlen(value) > kMaxCommunity)) {
                trace.Write("the SnmpCommunity setting is longer than %d bytes: refused\n", kMaxCommunity);
                return KxCommunitySource::SettingTooLong;
            }
            if (r == ERROR_SUCCESS && type == REG_SZ && value[0]) {
                ep.community = value;
                trace.Write("community: the SnmpCommunity setting\n");
                return KxCommunitySource::Setting;
            }
        }
    }
    trace.Write("community: the default\n");
    return KxCommunitySource::Default;
}

int CreateSnmpLink(const KxEndpoint& ep, const KxStreams& streams, std::unique_ptr<CPrinterLink>& out) {
    out.reset(new CSnmpLink(ep, streams));
    return 0;
}
