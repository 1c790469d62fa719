// The exporter itself, apart from how it was started: `serve` on the console and the
// service both call RunExporter, and so can a test, in-process.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "tools/pwtexport/ProbeTarget.h"

enum { kDefaultExporterPort = 9863 };

struct ExportOptions {
    std::string host = "127.0.0.1";
    unsigned short port = kDefaultExporterPort;
    std::vector<std::string> allowTargets;   // as given, for the service's command line
    std::vector<AllowPattern> allowed;
    int workers = 4;
};

// Reads --listen HOST:PORT and --allow-target PATTERN (repeatable) from argv[first..];
// false with a one-line reason for anything else.
bool ParseExportOptions(int argc, char** argv, int first, ExportOptions& o, std::string& why);

// What the exporter tells whoever started it: its address once it listens, and failures.
class IExportReport {
public:
    virtual ~IExportReport() = default;
    virtual void Listening(const std::string& host, unsigned short port) = 0;
    virtual void Failed(const std::string& why) = 0;
};

// Serves until `stop` is signalled: 0 after a stop, 1 when it could not start.
int RunExporter(const ExportOptions& o, HANDLE stop, IExportReport* report);

// The exposition of every installed printer, as /metrics answers it, polled within
// budgetMs (cancel, if given, ends the wait early).
std::string CollectInstalledMetrics(DWORD budgetMs, HANDLE cancel);

// Loads the English language module beside the exporter for the labels' texts.
void LoadLabelTexts();
