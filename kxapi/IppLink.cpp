// Printers that answer IPP/1.1 over HTTP. A poll is one Get-Printer-Attributes and, while
// the printer prints, one Get-Jobs for the processing job, both within the call's time
// limit; what they say becomes the printer's own status reply (IppStatus.h). The printer
// offers one status channel of the local kind, which also takes the window's local
// command packets: Cancel Job becomes Cancel-Job, Resume becomes Resume-Printer where the
// printer supports it, and every other command is refused.
#include "kxapi/KxApiTypes.h"
#include "kxapi/HttpConnection.h"
#include "kxapi/HttpMessage.h"
#include "kxapi/IppCodec.h"
#include "kxapi/IppStatus.h"
#include "kxapi/KxStatusReply.h"
#include "kxapi/PrinterLink.h"
#include "kxapi/AlertList.h"
#include "kxapi/SupplyList.h"
#include "kxapi/TlsStream.h"
#include "foundation/Trace.h"

namespace {

const char* const kStatusAttributes[] = {
    "printer-state", "printer-state-reasons", "printer-state-message", "printer-supply", "printer-supply-description",
    "marker-levels", "marker-types", "marker-names", "media-ready", "media-col-ready", "printer-input-tray",
    "printer-make-and-model", "printer-device-id", "marker-colors", "marker-low-levels", "marker-high-levels",
    "printer-alert",
};

std::string ThisComputer() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof name;
    return ::GetComputerNameA(name, &size) ? std::string(name) : std::string();
}

std::string ThisUser() {
    char name[257] = "";
    DWORD size = sizeof name;
    return ::GetUserNameA(name, &size) && name[0] ? std::string(name) : std::string("pwtmon");
}

// client-error-not-found: the printer answers, but there is no queue at the URI's path.
const uint16_t kIppNotFound = 0x0406;

// Local command packets: FF id C3 code, and the reset packet FF FF C4 00.
enum Command { CMD_OTHER, CMD_CANCEL, CMD_RESUME };
Command CommandOf(const uint8_t* p, size_t n) {
    if (n == 4 && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xC4 && p[3] == 0x00) return CMD_CANCEL;
    if (n == 4 && p[0] == 0xFF && p[2] == 0xC3) {
        if (p[3] == 1) return CMD_CANCEL;
        if (p[3] == 0) return CMD_RESUME;
    }
    return CMD_OTHER;
}

// An ipps:// printer's connections are TLS over the TCP streams the link is given.
std::function<std::unique_ptr<CKxStream>()> HttpStreams(const KxEndpoint& ep, const KxStreams& streams) {
    if (!ep.tls) return streams.tcp;
    const std::function<std::unique_ptr<CKxStream>()> tcp = streams.tcp;
    const KxTlsMode mode = ep.noFirstUse ? KxTlsMode::EnforceNoFirstUse : KxTlsMode::Enforce;
    return [tcp, mode]() -> std::unique_ptr<CKxStream> { return CreateTlsStream(tcp(), mode); };
}

class CIppLink : public CPrinterLink {
public:
    CIppLink(const KxEndpoint& ep, const KxStreams& streams)
        : m_ep(ep), m_http(HttpStreams(ep, streams), ep.host, ep.port) {
        m_uri = DescribeEndpoint(ep);
        // Request IDs only need to differ from one request to the next.
        m_requestId = (::GetTickCount() & 0xFFFF) + 1;
    }
    ~CIppLink() override { Close(); }

    int DeviceId(std::string& text) override {
        CDeadline d(kKxTimeoutMs);
        IppMessage m;
        const int r = Call(PrinterRequest({"printer-device-id", "printer-make-and-model"}), d, m);
        if (r < 0) return Done(r, m_why);
        text = IppDeviceId(ReadPrinterFacts(m));
        return Done(0, "");
    }

    int Channels(std::vector<uint8_t>& entries) override {
        entries.clear();
        for (uint32_t v : {static_cast<uint32_t>(KX_CHANNEL_STATUS), static_cast<uint32_t>(KX_CAP_STATUS)})
            for (int i = 0; i < 4; ++i) entries.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return Done(0, "");
    }

    int Open(unsigned channel) override {
        return Done(channel == KX_CHANNEL_STATUS ? 0 : KX_ERR_NO_CHANNEL, "an IPP printer has only its status channel");
    }

    int Status(std::vector<uint8_t>& reply) override {
        CDeadline d(kKxTimeoutMs);
        IppMessage m;
        int r = Call(PrinterRequest(std::vector<std::string>(std::begin(kStatusAttributes), std::end(kStatusAttributes))),
                     d, m);
        if (r < 0) return Done(r, m_why);
        const IppPrinterFacts facts = ReadPrinterFacts(m);
        if (facts.state < IPP_PRINTER_IDLE || facts.state > IPP_PRINTER_STOPPED)
            return Done(KX_ERR_PROTOCOL, "the printer's answer has no printer state");
        std::vector<IppJobFacts> jobs;
        if (facts.state == IPP_PRINTER_PROCESSING) {
            // A printer that will not list its jobs (some want a login for that) still
            // has a status: only the job host is missing then.
            r = Jobs(d, jobs);
            if (r == KX_ERR_PRINTER) jobs.clear();
            else if (r < 0) return Done(r, m_why);
        }
        reply = BuildStatusReply(MapPrinterState(facts, ProcessingJob(jobs), ThisComputer()));
        KeepSupplies(PackSupplies(ReadIppSupplies(m)));
        KeepAlerts(PackAlerts(ReadIppAlerts(m)));
        return Done(0, "");
    }

    int Send(const uint8_t* data, size_t length, std::vector<uint8_t>& answer) override {
        const Command command = CommandOf(data, length);
        if (command == CMD_OTHER) return Done(KX_ERR_PRINTER, "an IPP printer takes no such command");
        CDeadline d(kKxTimeoutMs);
        IppMessage m;
        int r = 0;
        if (command == CMD_CANCEL) {
            std::vector<IppJobFacts> jobs;
            r = Jobs(d, jobs);
            if (r < 0) return Done(r, m_why);
            const IppJobFacts* job = ProcessingJob(jobs);
            if (!job) return Done(KX_ERR_PRINTER, "no job is printing");
            CIppRequest q(IPP_OP_CANCEL_JOB, NextId());
            q.Add(IPP_TAG_URI, "printer-uri", m_uri).AddInteger("job-id", job->id);
            q.Add(IPP_TAG_NAME, "requesting-user-name", ThisUser());
            r = Call(q, d, m, kOnce);
        } else {
            r = Call(PrinterRequest({"operations-supported"}), d, m);
            if (r < 0) return Done(r, m_why);
            bool supported = false;
            for (int op : ReadPrinterFacts(m).operations) supported = supported || op == IPP_OP_RESUME_PRINTER;
            if (!supported) return Done(KX_ERR_PRINTER, "the printer does not offer Resume-Printer");
            CIppRequest q(IPP_OP_RESUME_PRINTER, NextId());
            q.Add(IPP_TAG_URI, "printer-uri", m_uri).Add(IPP_TAG_NAME, "requesting-user-name", ThisUser());
            r = Call(q, d, m, kOnce);
        }
        if (r < 0) return Done(r, m_why);
        // The answer a local printer gives: the command echoed, so the window sees that
        // its command was taken.
        answer.assign(20, 0);
        for (size_t i = 0; i < 4 && i < length; ++i) answer[i] = data[i];
        return Done(0, "");
    }

    void Close() override { m_http.Close(); }

private:
    uint32_t NextId() { return m_requestId++ & 0x7FFFFFFF; }

    CIppRequest PrinterRequest(const std::vector<std::string>& attributes) {
        CIppRequest q(IPP_OP_GET_PRINTER_ATTRIBUTES, NextId());
        q.Add(IPP_TAG_URI, "printer-uri", m_uri).AddKeywords("requested-attributes", attributes);
        return q;
    }

    int Jobs(const CDeadline& d, std::vector<IppJobFacts>& jobs) {
        CIppRequest q(IPP_OP_GET_JOBS, NextId());
        q.Add(IPP_TAG_URI, "printer-uri", m_uri).Add(IPP_TAG_KEYWORD, "which-jobs", "not-completed");
        q.AddKeywords("requested-attributes",
                      {"job-id", "job-state", "job-originating-host-name", "job-originating-user-name"});
        IppMessage m;
        const int r = Call(q, d, m);
        if (r < 0) return r;
        jobs = ReadJobs(m);
        return 0;
    }

    // A request that changes the printer goes out once: a printer that closed the
    // connection after taking it may have carried it out, and a Cancel-Job sent again
    // could cancel the next job. It goes on a connection of its own, since printers let
    // kept connections go when they please, and one let go just as the request went out
    // could not be told from one that took it.
    enum Repeat { kOnce, kMayRepeat };

    // One request and its response, checked: the printer's own status must be a success
    // and the response must answer this request. A response that does not ends the
    // connection, so that the next request is not answered by what is left of this one.
    int Call(const CIppRequest& request, const CDeadline& d, IppMessage& response, Repeat repeat = kMayRepeat) {
        const std::vector<uint8_t> body = request.Bytes();
        const uint32_t id = (static_cast<uint32_t>(body[4]) << 24) | (static_cast<uint32_t>(body[5]) << 16) |
                            (static_cast<uint32_t>(body[6]) << 8) | body[7];
        std::vector<uint8_t> got;
        const int r = Post(body, d, got, repeat);
        m_why = r == KX_ERR_TLS_REQUIRED ? "the printer requires TLS (HTTP 426): use its ipps:// address"
                                         : m_http.LastFailure();
        if (r < 0) return r;
        const bool decoded = DecodeIppMessage(got.data(), got.size(), response) == IPP_OK;
        if (!decoded || response.requestId != id || response.major < 1 || response.major > 2) {
            m_http.Close();
            m_why = !decoded ? "the printer's answer is no IPP message" : "the printer's answer was not to this request";
            return KX_ERR_PROTOCOL;
        }
        if (response.code < 0x0100) return 0;
        if (response.code == kIppNotFound) {
            m_why = "the printer has no queue at this path (IPP not-found)";
            return KX_ERR_NOT_FOUND;
        }
        m_why = "the printer refused the request";
        return KX_ERR_PRINTER;
    }

    // A connection kept from the last call may have been closed by the printer since; for
    // a request that may repeat it is made again once, within the same limit, if the
    // printer sent nothing on it.
    int Post(const std::vector<uint8_t>& body, const CDeadline& d, std::vector<uint8_t>& out, Repeat repeat) {
        const std::string header = HttpPostHeader(m_ep.host, m_ep.port, m_ep.path, body.size());
        std::vector<uint8_t> request(header.begin(), header.end());
        request.insert(request.end(), body.begin(), body.end());
        if (repeat == kOnce) m_http.Close();
        for (int attempt = 0; attempt < 2; ++attempt) {
            CHttpConnection::Outcome outcome;
            const int r = m_http.Exchange(request, d, out, outcome);
            // "Upgrade required" (RFC 2817): the printer talks only over TLS, which its
            // ipps:// address gives; the endpoint is not changed behind the administrator.
            if (r < 0 && outcome.httpStatus == 426) {
                CTraceScope trace("CIppLink::Post", TRACE_LEVEL_POLL);
                trace.Write("%s requires TLS (HTTP 426): it is reached at its ipps:// address\n", m_uri.c_str());
                return KX_ERR_TLS_REQUIRED;
            }
            const bool retry = repeat == kMayRepeat && outcome.reused && r == KX_ERR_CLOSED && !outcome.answered;
            if (!retry) return r;
        }
        return KX_ERR_CLOSED;
    }

    KxEndpoint m_ep;
    std::string m_uri;
    uint32_t m_requestId = 1;
    CHttpConnection m_http;
    const char* m_why = "";  // the cause of the failure Call returns
};

}  // namespace

int CreateIppLink(const KxEndpoint& ep, const KxStreams& streams, std::unique_ptr<CPrinterLink>& out) {
    out.reset(new CIppLink(ep, streams));
    return 0;
}
