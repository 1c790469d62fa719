// The exporter's metrics: every family with its help text in one table, and the
// exposition of a set of printer samples. Pure.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/pwtexport/PrinterSample.h"

struct ExporterFigures {
    // Polls that failed or timed out since the exporter started, by printer.
    std::map<std::string, unsigned long> pollFailures;
    bool hasScrape = false;
    double scrapeSeconds = 0;   // the whole scrape, all printers side by side
};

// The exposition of the samples (in their order) and the exporter's own figures.
std::string RenderMetrics(const std::vector<PrinterSample>& samples, const ExporterFigures* figures);
