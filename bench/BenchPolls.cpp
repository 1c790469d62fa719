// Polls of one printer back to back through the communication library, for measuring the
// CPU of a poll from outside: prints "ready" once the channel is open and warm, then waits
// for a line on stdin, makes COUNT polls, prints "done N" with the polls that succeeded
// and waits for stdin to close.
// Usage: bench_polls PRINTER COUNT
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kxapi/KxApiTypes.h"

namespace {

template <typename T>
T Export(HMODULE library, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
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
    // One status as the polling thread fetches it: the size, then the data.
    auto poll = [&]() {
        int size = 0;
        if (getStatus(channel, nullptr, &size) != KX_ERR_BUFFER_SMALL || size <= 0) return false;
        reply.resize(static_cast<size_t>(size));
        return getStatus(channel, reply.data(), &size) == 1;
    };
    if (!poll()) return 6;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) return 7;
    int good = 0;
    for (int i = 0; i < count; ++i) good += poll() ? 1 : 0;
    std::printf("done %d\n", good);
    std::fflush(stdout);
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return 0;
}
