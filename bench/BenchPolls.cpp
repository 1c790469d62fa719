// CPU of polls through the communication library, whatever protocol reaches the printer:
// after one poll to warm up it prints "ready", waits for a line, makes COUNT polls back to
// back, prints "done MILLISECONDS FAILURES" and ends at the next line. The caller reads
// the process's CPU from outside around the polls.
// Usage: bench_polls PRINTER COUNT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "comm/KxApiTypes.h"

namespace {

template <typename T>
T Export(HMODULE library, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

bool WaitLine() {
    char line[64];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int count = std::atoi(argv[2]);
    HMODULE library = ::LoadLibraryA("KXAPI.DLL");
    if (!library) return 3;
    auto initialize = Export<PFN_KXInitialize>(library, "KXInitialize");
    auto open = Export<PFN_KXOpenChannel>(library, "KXOpenChannel");
    auto getStatus = Export<PFN_KXGetStatus>(library, "KXGetStatus");
    if (!initialize || !open || !getStatus || initialize() < 0) return 4;
    const int channel = open(KX_KIND_PRINTER, argv[1], KX_CHANNEL_STATUS);
    if (channel <= 0) return 5;
    std::vector<unsigned char> reply;
    auto poll = [&]() {
        int size = 0;
        if (getStatus(channel, nullptr, &size) != KX_ERR_BUFFER_SMALL || size <= 0) return false;
        reply.resize(static_cast<size_t>(size));
        return getStatus(channel, reply.data(), &size) > 0;
    };
    if (!poll()) return 6;
    std::printf("ready\n");
    std::fflush(stdout);
    if (!WaitLine()) return 7;
    int failures = 0;
    const DWORD start = ::GetTickCount();
    for (int i = 0; i < count; ++i) failures += poll() ? 0 : 1;
    std::printf("done %lu %d\n", static_cast<unsigned long>(::GetTickCount() - start), failures);
    std::fflush(stdout);
    WaitLine();
    return 0;
}
