// The floor of watching a printer: one status fetched through the communication library
// at a fixed interval, and nothing done with it.
// Usage: bench_poller PRINTER [SECONDS]
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "kxapi/KxApiTypes.h"

namespace {

template <typename T>
T Export(HMODULE library, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(::GetProcAddress(library, name)));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc < 2) return 2;
    const DWORD interval = (__argc > 2 ? static_cast<DWORD>(std::atoi(__argv[2])) : 1) * 1000;
    HMODULE library = ::LoadLibraryA("KXAPI.DLL");
    if (!library) return 3;
    auto initialize = Export<PFN_KXInitialize>(library, "KXInitialize");
    auto open = Export<PFN_KXOpenChannel>(library, "KXOpenChannel");
    auto getStatus = Export<PFN_KXGetStatus>(library, "KXGetStatus");
    if (!initialize || !open || !getStatus || initialize() < 0) return 4;
    int channel = -1;
    std::vector<unsigned char> reply;
    for (;;) {
        if (channel <= 0) channel = open(KX_KIND_PRINTER, __argv[1], KX_CHANNEL_STATUS);
        if (channel > 0) {
            int size = 0;
            if (getStatus(channel, nullptr, &size) == KX_ERR_BUFFER_SMALL && size > 0) {
                reply.resize(static_cast<size_t>(size));
                getStatus(channel, reply.data(), &size);
            }
        }
        ::Sleep(interval);
    }
}
