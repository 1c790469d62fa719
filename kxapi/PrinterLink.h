// One printer as the exports of KXAPI.DLL see it, whatever protocol reaches it. Each
// kind of endpoint has its link; the exports never learn which one answered. Every call
// returns 0 or a negative KX_ERR_* code and waits on the network at most kKxTimeoutMs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "kxapi/KxEndpoint.h"
#include "kxapi/KxStream.h"

class CPrinterLink {
public:
    virtual ~CPrinterLink() = default;
    // The IEEE 1284 device ID text ("MFG:...;MDL:...;").
    virtual int DeviceId(std::string& text) = 0;
    // 8-byte entries: channel number, attributes (u32 little-endian each).
    virtual int Channels(std::vector<uint8_t>& entries) = 0;
    // Binds the link to one channel; KX_ERR_NO_CHANNEL for a channel the printer lacks.
    virtual int Open(unsigned channel) = 0;
    // The status reply of the open channel; empty when the printer has none to give.
    virtual int Status(std::vector<uint8_t>& reply) = 0;
    // A command packet on the open channel and the printer's answer (possibly none).
    virtual int Send(const uint8_t* data, size_t length, std::vector<uint8_t>& answer) = 0;
    // Lets go of every connection; the next call makes them again.
    virtual void Close() = 0;
    // Every supply the last successful Status told of (class 103 of KXGetEnvInfo); none
    // for a protocol that tells only the status reply's levels.
    const std::vector<KxSupplyRecord>& Supplies() const { return m_supplies; }
    // The active alerts of the same poll (class 104); none for a protocol without them.
    const std::vector<KxAlertRecord>& Alerts() const { return m_alerts; }

    // Why the last call failed, as a fixed text of the library ("" after a success); never
    // a secret such as a community.
    const char* LastFailure() const { return m_failure; }

protected:
    void KeepSupplies(std::vector<KxSupplyRecord> supplies) { m_supplies = std::move(supplies); }
    void KeepAlerts(std::vector<KxAlertRecord> alerts) { m_alerts = std::move(alerts); }
    // The call's result, with the cause kept when it is a failure.
    int Done(int r, const char* failure) {
        m_failure = r < 0 ? failure : "";
        return r;
    }

private:
    std::vector<KxSupplyRecord> m_supplies;
    std::vector<KxAlertRecord> m_alerts;
    const char* m_failure = "";
};

// Where a link gets a new stream each time it connects: the system's sockets, or in a
// unit test a scripted peer.
struct KxStreams {
    std::function<std::unique_ptr<CKxStream>()> tcp = CreateTcpStream;
    std::function<std::unique_ptr<CKxStream>()> udp = CreateUdpStream;
};

// The link for an endpoint, or a negative code (and no link).
int CreatePrinterLink(const KxEndpoint& ep, std::unique_ptr<CPrinterLink>& out,
                      const KxStreams& streams = KxStreams());

// One factory per kind.
int CreateNativeLink(const KxEndpoint& ep, const KxStreams& streams, std::unique_ptr<CPrinterLink>& out);
int CreateIppLink(const KxEndpoint& ep, const KxStreams& streams, std::unique_ptr<CPrinterLink>& out);
int CreateSnmpLink(const KxEndpoint& ep, const KxStreams& streams, std::unique_ptr<CPrinterLink>& out);
