/*
 * Serves printer status as Prometheus metrics over HTTP. RunExporter opens the listening socket
 * and passes each request to a CExporter shared by the server's workers. /metrics polls the
 * installed printers and /probe the one target named in the query; both give ScrapeTargets a time
 * budget and the stop event, then render the samples. Only the /metrics path touches the failure
 * counts, which are shared by all threads and guarded by g_figuresLock.
 */
#include "tools/pwtexport/ExportRun.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "foundation/Handles.h"
#include "tools/pwtexport/HttpServer.h"
#include "tools/pwtexport/MetricSet.h"
#include "tools/pwtexport/Scrape.h"

namespace {

const char kIndex[] =
    "pwtexport: printer status for Prometheus\n"
    "/metrics              every installed printer that has an endpoint\n"
    "/probe?target=TARGET  one printer: ipp://HOST[:PORT]/PATH, snmp://[COMMUNITY@]HOST[:PORT] or HOST:PORT\n";

const char kExpositionType[] = "text/plain; version=0.0.4; charset=utf-8";

// Failed polls of installed printers since the start. Probed targets are not counted:
// anyone who reaches /probe could make the table grow without end.
CCriticalSection g_figuresLock;
std::map<std::string, unsigned long> g_failures;

// The time the scrape may take: Prometheus's own timeout less a margin for the answer to
// travel, else 10 s.
DWORD ScrapeBudget(const HttpRequest& request) {
    double seconds = 10;
    if (const std::string* h = request.Header("x-prometheus-scrape-timeout-seconds")) {
        char* end = nullptr;
        const double v = std::strtod(h->c_str(), &end);
        // The header counts only if all of it is a number; isfinite is needed because strtod also
        // accepts "inf" and "nan". Values above 300 are cut to 300.
        if (end != h->c_str() && !*end && std::isfinite(v) && v > 0) seconds = v < 300 ? v : 300;
    }
    // A header of 15 gives 14500 ms and no header 9500 ms; 0.5 would leave 0, so the floor of 250
    // ms applies.
    const double ms = seconds * 1000 - 500;
    return static_cast<DWORD>(ms < 250 ? 250 : ms);
}

std::string CollectInstalled(DWORD budgetMs, HANDLE cancel) {
    const DWORD start = ::GetTickCount();
    // Reading what the spooler says of the printers is part of the scrape's time.
    const std::vector<std::shared_ptr<ScrapeTarget>> targets = InstalledTargets();
    // Unsigned subtraction stays right when the tick count wraps to 0 between the two readings.
    const DWORD spent = ::GetTickCount() - start;
    ScrapeLimits limits;
    // A listing that used up the budget leaves 0; a plain subtraction would wrap to a wait of
    // weeks.
    limits.budgetMs = spent < budgetMs ? budgetMs - spent : 0;
    limits.cancel = cancel;
    const std::vector<PrinterSample> samples = ScrapeTargets(targets, limits);
    ExporterFigures figures;
    {
        // Held only for the counting, not for the polls, so a slow printer in one scrape does not
        // block another. All failures are added before the totals are copied, so samples with the
        // same printer name show the same total. Reading with [] enters a printer that never
        // failed as 0.
        CLock lock(g_figuresLock);
        for (const PrinterSample& s : samples)
            if (!s.up) ++g_failures[s.printer];
        for (const PrinterSample& s : samples) figures.pollFailures[s.printer] = g_failures[s.printer];
    }
    figures.hasScrape = true;
    figures.scrapeSeconds = (::GetTickCount() - start) / 1000.0;
    return RenderMetrics(samples, &figures);
}

// Answers requests from several workers without a lock: its members are set in the constructor and
// Answer is const.
class CExporter {
public:
    // Keeps copies of the options and of the stop event: a worker still answering when
    // RunExporter returns uses its own.
    CExporter(const ExportOptions& o, HANDLE stop) : m_options(o) {
        HANDLE copy = nullptr;
        // The copy asks for SYNCHRONIZE alone: a worker can wait on the stop event but not set it.
        if (::DuplicateHandle(::GetCurrentProcess(), stop, ::GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
            m_stopCopy.Attach(copy);
        m_stop = m_stopCopy.Get();
    }

    HttpResponse Answer(const HttpRequest& request) const {
        if (request.path == "/metrics") {
            HttpResponse r;
            r.contentType = kExpositionType;
            r.body = CollectInstalled(ScrapeBudget(request), m_stop);
            return r;
        }
        if (request.path == "/probe") return Probe(request);
        if (request.path == "/") return TextResponse(200, kIndex);
        return TextResponse(404, "no such page: /metrics and /probe?target=... are served");
    }

private:
    HttpResponse Probe(const HttpRequest& request) const {
        std::string target, why;
        const int found = QueryParameter(request.query, "target", target);
        if (found < 0) return TextResponse(400, "the query is malformed or names target twice");
        KxEndpoint ep;
        // A missing target goes on as an empty text, so CheckProbeTarget rules on it and words the
        // refusal. This check against the allowed patterns must stay ahead of ScrapeTargets, which
        // contacts the printer.
        if (!CheckProbeTarget(found ? target : std::string(), m_options.allowed, ep, why))
            return TextResponse(400, why);
        ScrapeLimits limits;
        limits.budgetMs = ScrapeBudget(request);
        limits.cancel = m_stop;
        const std::vector<PrinterSample> samples = ScrapeTargets({EndpointTarget(target, ep)}, limits);
        HttpResponse r;
        r.contentType = kExpositionType;
        r.body = RenderMetrics(samples, nullptr);
        return r;
    }

    const ExportOptions m_options;
    CHandle m_stopCopy;
    HANDLE m_stop = nullptr;
};

}  // namespace

bool ParseExportOptions(int argc, char** argv, int first, ExportOptions& o, std::string& why) {
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // Tested before the branches below, which advance i and read the next argument unchecked.
        if ((a == "--listen" || a == "--allow-target") && i + 1 >= argc) {
            why = a + " needs a value";
            return false;
        }
        if (a == "--listen") {
            if (!ParseListenAddress(argv[++i], o.host, o.port, why)) return false;
        } else if (a == "--allow-target") {
            AllowPattern p;
            const std::string text = argv[++i];
            if (!ParseAllowPattern(text, p, why)) {
                why = "--allow-target " + text + ": " + why;
                return false;
            }
            // The text and its parsed pattern are added together, so the same index in both lists
            // is the same option.
            o.allowTargets.push_back(text);
            o.allowed.push_back(p);
        } else {
            why = "unknown option " + a;
            return false;
        }
    }
    return true;
}

void LoadLabelTexts() {
    static bool loaded = false;
    if (loaded) return;
    // Set before the work, so a failed attempt is not repeated. The flag has no lock; RunExporter
    // calls this before any worker runs.
    loaded = true;
    char path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    // A return equal to the buffer size means the path was cut off.
    if (n == 0 || n >= sizeof path) return;
    std::string p(path, n);
    // Keeps the backslash, so C:\Tools\pwtexport.exe gives C:\Tools\pwt3enu.dll, beside the
    // program.
    p = p.substr(0, p.find_last_of('\\') + 1) + "pwt3enu.dll";
    SetLabelTextModule(::LoadLibraryExA(p.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// Adds to the same failure counts as /metrics but does not load the label texts; a caller who
// wants them calls LoadLabelTexts first.
std::string CollectInstalledMetrics(DWORD budgetMs, HANDLE cancel) { return CollectInstalled(budgetMs, cancel); }

// Returns 1 if it cannot listen, and 0 once Serve has returned. report may be null.
int RunExporter(const ExportOptions& o, HANDLE stop, IExportReport* report) {
    LoadLabelTexts();
    CHttpServer server;
    std::string why;
    if (!server.Listen(o.host, o.port, why)) {
        if (report) report->Failed(why);
        return 1;
    }
    if (report) report->Listening(o.host, server.Port());
    // Shared with the workers, which may outlive this call by the one library call a poll
    // on a worker can wait on.
    auto exporter = std::make_shared<CExporter>(o, stop);
    HttpServerLimits limits;
    limits.workers = o.workers;
    server.Serve(stop, [exporter](const HttpRequest& r) { return exporter->Answer(r); }, limits);
    return 0;
}
