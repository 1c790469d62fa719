// What the exporter knows of one printer after one poll: the plain record between the
// status decoding (ExportStatus.cpp, the one place that reads a status object) and the
// exposition (MetricSet.h). Pure.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct SupplySample {
    std::string supply, kind, colorant;
    bool levelKnown = false;
    double ratio = 0;           // 0 to 1 when known
    std::string state;          // "ok", "low", "empty" or "unknown"
};

struct TraySample {
    std::string tray, media;
    bool levelKnown = false;
    double ratio = 0;
};

// One of the printer's active alerts, in the Printer MIB's words ("coverOpen",
// "critical", "cover"); a value the library has no name for is its number, one it was
// not told is empty.
struct AlertSample {
    std::string index, code, severity, group;
};

enum { SAMPLE_SEVERITY_OK = 0, SAMPLE_SEVERITY_WARNING = 1, SAMPLE_SEVERITY_ERROR = 2 };

struct PrinterSample {
    std::string printer;        // the installed printer's name, or the probed target as shown
    std::string model, protocol;
    bool up = false;            // the printer answered a status in time
    bool timedOut = false;      // no answer before the scrape's deadline
    std::string failure;        // why it is down: "timeout", "no_answer", "wrong_model", ...
    double durationSeconds = 0;
    int statusCode = 0;         // the status number the monitor shows
    int severity = SAMPLE_SEVERITY_OK;
    // Every condition the decoding knows, in one fixed order, each present or not.
    std::vector<std::pair<const char*, bool>> conditions;
    std::vector<SupplySample> supplies;
    std::vector<TraySample> trays;
    std::vector<AlertSample> alerts;  // only for printers that list alerts
    bool jobActive = false;
    std::string jobHost;
};
