// Polling printers for a scrape: the installed printers that have an endpoint, or one
// endpoint given to /probe, each polled once through the communication library and
// decoded by the status code, side by side and within the scrape's time.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/PrinterInfo.h"
#include "kxapi/KxEndpoint.h"
#include "tools/pwtexport/PrinterSample.h"

struct ScrapeTarget {
    std::string label;     // the printer label (UTF-8): the printer's name, or the endpoint shown
    std::string model;     // the model the printer must report; empty: whatever it reports
    std::string protocol;  // "native", "ipp", "snmp"
    int kind = 0;          // the library's name kind and name
    std::string name;
    std::unique_ptr<CPrinterInfo> info;  // an installed printer's record, else null
};

// The printers of this machine's spooler that are installed for the driver and have a
// usable endpoint, in the spooler's order. What the driver's keys say of a printer is
// read again once a minute; what was kept of a printer no longer listed (its open
// channel) goes.
std::vector<std::shared_ptr<ScrapeTarget>> InstalledTargets();
// A target for an endpoint that is not installed. The library is given the endpoint
// text itself; the label never holds the community.
std::shared_ptr<ScrapeTarget> EndpointTarget(const std::string& text, const KxEndpoint& ep);

struct ScrapeLimits {
    DWORD budgetMs = 9500;   // the scrape answers by then, with what came in
    HANDLE cancel = nullptr; // when signalled, the scrape answers at once with what came in
};

// One sample per target, in the targets' order, polled on the process's few poll threads
// (shared by every scrape); a target whose poll has not ended by the budget is up 0 and
// timed out. A poll still running then finishes in the background, within the library's
// own limit per call, and until it has, that printer is not polled again.
std::vector<PrinterSample> ScrapeTargets(const std::vector<std::shared_ptr<ScrapeTarget>>& targets,
                                         const ScrapeLimits& limits);

// The texts the labels take paper size names from: the English language module beside
// the exporter, so that labels stay the same whatever the printer's language.
void SetLabelTextModule(HMODULE module);
