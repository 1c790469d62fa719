// A name lookup that outlasts its call: the library that started it may be unloaded
// meanwhile (the status icon program reloads the library when a model is uninstalled),
// and a resolver slower than the poll must not gather one thread per poll.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "kxapi/KxApiTypes.h"

namespace {

typedef int(__stdcall* PFN_Resolve)(const char*, DWORD);
typedef int(__stdcall* PFN_Started)();

bool WaitUntil(bool (*done)(), DWORD ms) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > ms) return false;
        ::Sleep(10);
    }
    return true;
}

TEST(NameLookup, PinsItsLibraryAndRunsOncePerHost) {
    char name[64];
    std::snprintf(name, sizeof name, "KxLookupProbe-%lu", ::GetCurrentProcessId());
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, name);
    ASSERT_NE(release, nullptr);
    HMODULE probe = ::LoadLibraryA("kxlookup_probe.dll");
    ASSERT_NE(probe, nullptr);
    auto resolve = reinterpret_cast<PFN_Resolve>(reinterpret_cast<void*>(::GetProcAddress(probe, "ProbeResolve")));
    auto started =
        reinterpret_cast<PFN_Started>(reinterpret_cast<void*>(::GetProcAddress(probe, "ProbeLookupsStarted")));
    ASSERT_TRUE(resolve && started);

    // Three polls of one printer while its lookup hangs, and one of another printer.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(resolve("slow.printer.test", 100), KX_ERR_TIMEOUT);
    EXPECT_EQ(resolve("other.printer.test", 100), KX_ERR_TIMEOUT);
    static PFN_Started s_started;
    s_started = started;
    EXPECT_TRUE(WaitUntil([] { return s_started() >= 2; }, 2000));
    EXPECT_EQ(started(), 2) << "one lookup per host in flight";

    ::FreeLibrary(probe);
    // The lookups still run in its code: the library must stay until they are done. (If it
    // went, they are left waiting: letting them go would run unmapped code.)
    ASSERT_NE(::GetModuleHandleA("kxlookup_probe.dll"), nullptr) << "the library went under a running lookup";
    ::SetEvent(release);
    EXPECT_TRUE(WaitUntil([] { return ::GetModuleHandleA("kxlookup_probe.dll") == nullptr; }, 3000))
        << "the lookups let go of the library when done";
    ::CloseHandle(release);
}

}  // namespace
