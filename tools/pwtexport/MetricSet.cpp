/*
 * Turns printer samples into exposition text by adding one value at a time to a CExposition and
 * returning its text. RenderMetrics goes through the samples in order: each printer first gets the
 * figures that hold whether or not it answered, then either the cause of its failure or its full
 * status. A second pass adds the exporter's own figures when the caller supplies them. Nothing is
 * kept between calls, so running totals have to come in through the figures. Every family except
 * the scrape duration carries a printer label, which keeps the printers' series apart.
 */
#include "tools/pwtexport/MetricSet.h"

#include "tools/pwtexport/Exposition.h"

namespace {

// Names and label keys identify a series in Prometheus, so changing one starts a new series and
// breaks the queries and alerts that use the old one.
const MetricFamily kUp = {"printwatch_up", MetricType::Gauge,
                          "1 when the printer answered a status poll within the scrape's time, else 0."};
const MetricFamily kInfo = {"printwatch_printer_info", MetricType::Gauge,
                            "The printer's model and the protocol it is reached by; always 1."};
const MetricFamily kStatus = {"printwatch_status_code", MetricType::Gauge,
                              "The status number the status monitor shows for the printer (1000 ready, 20 no connection)."};
const MetricFamily kSeverity = {"printwatch_severity", MetricType::Gauge,
                                "The severity of the printer's status as a state set: 1 for the current one."};
const MetricFamily kCondition = {"printwatch_condition", MetricType::Gauge,
                                 "1 while the condition holds, else 0; every condition the decoding knows is emitted."};
const MetricFamily kSupplyRatio = {"printwatch_supply_level_ratio", MetricType::Gauge,
                                   "A supply's level as a share of its capacity, 0 to 1; absent when unknown."};
const MetricFamily kSupplyState = {"printwatch_supply_level_state", MetricType::Gauge,
                                   "A supply's state as a state set (ok, low, empty, unknown): 1 for the current one."};
const MetricFamily kTrayRatio = {"printwatch_tray_level_ratio", MetricType::Gauge,
                                 "The paper in a tray as a share of its capacity, 0 to 1; absent when unknown."};
const MetricFamily kJob = {"printwatch_job_active", MetricType::Gauge,
                           "1 while the printer prints a job, labelled with the computer it came from (empty when unnamed)."};
const MetricFamily kAlert = {"printwatch_alert_active", MetricType::Gauge,
                             "1 for each alert the printer lists as active, in its alert table's words."};
// Differs by one letter from kFailures below: this gauge gives the present cause, the other counts
// failed polls.
const MetricFamily kFailure = {"printwatch_connection_failure", MetricType::Gauge,
                                "Why a printer that is down could not be read; 1 for the cause, only while it is down."};
const MetricFamily kDuration = {"printwatch_probe_duration_seconds", MetricType::Gauge,
                                "How long the printer's poll took, or the time waited for it."};
// The one counter here, hence the _total ending; its value should only grow while the exporter
// runs.
const MetricFamily kFailures = {"printwatch_exporter_poll_failures_total", MetricType::Counter,
                                "Polls of the printer that failed or did not end in time since the exporter started."};
const MetricFamily kScrape = {"printwatch_exporter_scrape_duration_seconds", MetricType::Gauge,
                              "How long the whole scrape took, every printer polled side by side."};

// Indexed by the SAMPLE_SEVERITY_ values 0, 1 and 2, so the order must follow that enum, and the
// loop bound in RenderMetrics must follow the length.
const char* const kSeverities[] = {"ok", "warning", "error"};
// Compared as text with SupplySample::state; a state missing from this list would come out as 0 on
// all four series.
const char* const kSupplyStates[] = {"ok", "low", "empty", "unknown"};

}  // namespace

std::string RenderMetrics(const std::vector<PrinterSample>& samples, const ExporterFigures* figures) {
    CExposition e;
    for (const PrinterSample& s : samples) {
        const std::string& p = s.printer;
        e.Add(kUp, {{"printer", p}}, s.up ? 1 : 0);
        // The facts are in the labels and the value is a constant, so queries can join them to
        // other series by printer. It is added for a printer that is down as well.
        e.Add(kInfo, {{"printer", p}, {"model", s.model}, {"protocol", s.protocol}}, 1);
        e.Add(kDuration, {{"printer", p}}, s.durationSeconds);
        // A printer that did not answer has no status of its own to tell: the monitor's
        // "no connection" would only repeat printwatch_up.
        if (!s.up) {
            // timedOut takes precedence over whatever failure says. The continue then leaves out
            // status, supplies, trays, job and alerts, whose fields would hold only defaults or
            // leftovers.
            e.Add(kFailure, {{"printer", p}, {"cause", s.timedOut ? "timeout" : s.failure}}, 1);
            continue;
        }
        e.Add(kStatus, {{"printer", p}}, s.statusCode);
        // Severity 1 gives ok 0, warning 1, error 0. The zeros are sent too, so a series drops to
        // 0 on a change instead of vanishing.
        for (int i = 0; i < 3; ++i) e.Add(kSeverity, {{"printer", p}, {"severity", kSeverities[i]}}, s.severity == i);
        for (const auto& c : s.conditions) e.Add(kCondition, {{"printer", p}, {"condition", c.first}}, c.second);
        for (const SupplySample& u : s.supplies) {
            // Shared by the ratio and the state series so that the two can be matched label for
            // label.
            const MetricLabels labels = {{"printer", p}, {"supply", u.supply}, {"kind", u.kind}, {"colorant", u.colorant}};
            // An unknown level sends no ratio, since 0 would read as an empty supply; the state
            // series still shows the supply exists.
            if (u.levelKnown) e.Add(kSupplyRatio, labels, u.ratio);
            for (const char* state : kSupplyStates) {
                MetricLabels withState = labels;
                withState.emplace_back("state", state);
                e.Add(kSupplyState, withState, u.state == state);
            }
        }
        // Trays have no state family, so one with an unknown level does not appear at all.
        for (const TraySample& t : s.trays)
            if (t.levelKnown) e.Add(kTrayRatio, {{"printer", p}, {"tray", t.tray}, {"media", t.media}}, t.ratio);
        // Sent for an idle printer too, as 0 with an empty origin_host. The host is blanked when
        // no job is active, so a leftover jobHost cannot label an idle series.
        e.Add(kJob, {{"printer", p}, {"origin_host", s.jobActive ? s.jobHost : std::string()}}, s.jobActive);
        // Only active alerts are listed, so a cleared one disappears rather than going to 0. The
        // index keeps apart two alerts with otherwise equal labels.
        for (const AlertSample& a : s.alerts)
            e.Add(kAlert,
                  {{"printer", p}, {"index", a.index}, {"code", a.code}, {"severity", a.severity}, {"group", a.group}}, 1);
    }
    if (figures) {
        // A pass of its own, because the continue above skips printers that are down, the very
        // ones with failures to count. A printer without an entry gets 0, so its first failure
        // shows as an increase from 0 to 1.
        for (const PrinterSample& s : samples) {
            const auto it = figures->pollFailures.find(s.printer);
            e.Add(kFailures, {{"printer", s.printer}}, it == figures->pollFailures.end() ? 0 : it->second);
        }
        if (figures->hasScrape) e.Add(kScrape, {}, figures->scrapeSeconds);
    }
    return e.Text();
}
