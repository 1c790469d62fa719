// A library that holds the library's name lookup, for the test that unloads it while a
// lookup is still running. Its lookup waits until the test sets the event named after
// the process, then fails.
#include <cstdio>

#include "kxapi/KxApiTypes.h"
#include "kxapi/KxSocket.h"

namespace {

volatile LONG g_started = 0;

int WSAAPI SlowLookup(const char*, const char*, const addrinfo*, addrinfo** result) {
    ::InterlockedIncrement(&g_started);
    char name[64];
    std::snprintf(name, sizeof name, "KxLookupProbe-%lu", ::GetCurrentProcessId());
    HANDLE release = ::OpenEventA(SYNCHRONIZE, FALSE, name);
    if (release) {
        ::WaitForSingleObject(release, INFINITE);
        ::CloseHandle(release);
    }
    *result = nullptr;
    return WSAHOST_NOT_FOUND;
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall ProbeResolve(const char* host, DWORD ms) {
    SetNameLookup(SlowLookup);
    CSocketAddress address;
    return ResolveAddress(host, 631, CDeadline(ms), address);
}

extern "C" __declspec(dllexport) int __stdcall ProbeLookupsStarted() { return g_started; }
