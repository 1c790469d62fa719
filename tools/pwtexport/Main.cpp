// pwtexport: the status of this computer's printers for Prometheus. `serve` answers
// /metrics and /probe over HTTP, `write` leaves the same exposition in a file for a
// textfile collector, `service` installs, removes and runs it as a Windows service.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/Handles.h"
#include "tools/pwtexport/ExportRun.h"
#include "tools/pwtexport/ExportService.h"

namespace {

// Returns 2 so that a caller can pass a bad command line straight on as the exit code; Write uses
// 1 for a file it could not write.
int Usage() {
    std::fprintf(stderr,
                 "usage: pwtexport serve [--listen HOST:PORT] [--allow-target PATTERN]...\n"
                 "       pwtexport write --file PATH [--timeout SECONDS]\n"
                 "       pwtexport service install [--listen HOST:PORT] [--allow-target PATTERN]...\n"
                 "       pwtexport service uninstall\n"
                 "HOST:PORT is 127.0.0.1:%d unless given. PATTERN: *, NAME, *.SUFFIX, A.B.C.D[/BITS] or an IPv6\n"
                 "address; /probe answers only for targets a pattern allows.\n",
                 kDefaultExporterPort);
    return 2;
}

// A console handler is given no context pointer, so the event reaches it through this global.
// Serve fills it before registering OnBreak; in the other order an early Ctrl+C would signal a
// null handle.
HANDLE g_stop = nullptr;
BOOL WINAPI OnBreak(DWORD) {
    ::SetEvent(g_stop);
    // TRUE marks the event as handled; after FALSE the default handler would end the process on
    // Ctrl+C before Serve could return.
    return TRUE;
}

class CConsoleReport : public IExportReport {
public:
    void Listening(const std::string& host, unsigned short port) override {
        // Flushed because stdout is buffered when it goes to a file or pipe, where the line would
        // otherwise sit while the server runs.
        std::printf("listening on http://%s:%u/\n", host.c_str(), static_cast<unsigned>(port));
        std::fflush(stdout);
    }
    void Failed(const std::string& why) override { std::fprintf(stderr, "pwtexport: %s\n", why.c_str()); }
};

int Serve(int argc, char** argv) {
    ExportOptions o;
    std::string why;
    if (!ParseExportOptions(argc, argv, 1, o, why)) {
        std::fprintf(stderr, "pwtexport: %s\n", why.c_str());
        return Usage();
    }
    // Manual reset, initially clear: once signalled it stays so, and each later wait sees the
    // stop. An auto-reset event would be cleared by the first wait.
    CHandle stop(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    g_stop = stop.Get();
    ::SetConsoleCtrlHandler(OnBreak, TRUE);
    CConsoleReport report;
    return RunExporter(o, stop.Get(), &report);
}

// The exposition in a temporary file beside PATH, then renamed over it: a collector that
// reads PATH sees the old file or the new one, never half of one.
int Write(int argc, char** argv) {
    std::string path;
    long seconds = 10;
    for (int i = 1; i < argc; ++i) {
        // An option in last place has no value after it, fails the i + 1 < argc test and ends in
        // the usage text. A repeated option keeps its last value.
        if (std::strcmp(argv[i], "--file") == 0 && i + 1 < argc) path = argv[++i];
        else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtol(argv[++i], &end, 10);
            // *end catches trailing text, as in "10s". An empty value reads as 0 and an
            // overflowing one as LONG_MAX, and the range refuses both.
            if (*end || seconds < 1 || seconds > 300) {
                std::fprintf(stderr, "pwtexport: --timeout takes whole seconds from 1 to 300\n");
                return 2;
            }
        } else return Usage();
    }
    if (path.empty()) return Usage();
    LoadLabelTexts();
    // Half a second less than asked for: the default 10 gives 9500 ms. The lower bound of 1 second
    // keeps the result positive, at 500 ms.
    const std::string text = CollectInstalledMetrics(static_cast<DWORD>(seconds * 1000 - 500), nullptr);
    // The process id keeps two runs writing the same PATH out of each other's temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(::GetCurrentProcessId());
    HANDLE f = ::CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "pwtexport: cannot write %s (error %lu)\n", temporary.c_str(), ::GetLastError());
        return 1;
    }
    DWORD written = 0;
    // A short write counts as a failure too. The data is flushed before the rename, so PATH does
    // not come to name a file whose contents have yet to reach the disk.
    const bool ok = ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size() && ::FlushFileBuffers(f);
    ::CloseHandle(f);
    if (!ok || !::MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::fprintf(stderr, "pwtexport: cannot write %s (error %lu)\n", path.c_str(), ::GetLastError());
        ::DeleteFileA(temporary.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    // Each command gets itself as argv[0], which is why option parsing starts at index 1.
    if (std::strcmp(argv[1], "serve") == 0) return Serve(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "write") == 0) return Write(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "service") == 0) return ServiceCommand(argc - 1, argv + 1);
    return Usage();
}
