// A stand-in agent control library whose answers a test sets, and which records every
// call it gets (with the driver key name and the calling thread). Built twice: once
// complete, once without UninstallRelay.
#include <windows.h>

#include <cstdio>
#include <string>

#define FAKE_EXPORT extern "C" __declspec(dllexport)

namespace {
CRITICAL_SECTION g_lock;
std::string g_calls;
DWORD g_lastThread = 0;
int g_checkAnswer = 0, g_checkState = 0, g_startAnswer = 0, g_uninstallAnswer = 0;
DWORD g_delayMs = 0;

void Record(const char* call, const char* name) {
    ::EnterCriticalSection(&g_lock);
    g_calls += call;
    g_calls += '(';
    g_calls += name ? name : "<null>";
    g_calls += ");";
    g_lastThread = ::GetCurrentThreadId();
    ::LeaveCriticalSection(&g_lock);
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ::InitializeCriticalSection(&g_lock);
    if (reason == DLL_PROCESS_DETACH) ::DeleteCriticalSection(&g_lock);
    return TRUE;
}

FAKE_EXPORT void __cdecl FakeRelaySetup(int checkAnswer, int checkState, int startAnswer, int uninstallAnswer,
                                        DWORD delayMs) {
    ::EnterCriticalSection(&g_lock);
    g_calls.clear();
    g_checkAnswer = checkAnswer;
    g_checkState = checkState;
    g_startAnswer = startAnswer;
    g_uninstallAnswer = uninstallAnswer;
    g_delayMs = delayMs;
    ::LeaveCriticalSection(&g_lock);
}

// The calls so far, e.g. "InstallRelay(KEY);CheckRelay(KEY);", and the last caller's thread.
FAKE_EXPORT DWORD __cdecl FakeRelayCalls(char* out, int size) {
    ::EnterCriticalSection(&g_lock);
    std::snprintf(out, size, "%s", g_calls.c_str());
    const DWORD thread = g_lastThread;
    ::LeaveCriticalSection(&g_lock);
    return thread;
}

FAKE_EXPORT int __cdecl InstallRelay(const char* name) {
    ::Sleep(g_delayMs);
    Record("InstallRelay", name);
    return 5;
}

FAKE_EXPORT int __cdecl StartRelay(const char* name, int start) {
    Record(start == 1 ? "StartRelay1" : "StartRelay?", name);
    return g_startAnswer;
}

FAKE_EXPORT int __cdecl CheckRelay(const char* name, int* state) {
    Record("CheckRelay", name);
    *state = g_checkState;
    return g_checkAnswer;
}

#ifndef FAKE_RELAY_PARTIAL
FAKE_EXPORT int __cdecl UninstallRelay(const char* name) {
    ::Sleep(g_delayMs);
    Record("UninstallRelay", name);
    return g_uninstallAnswer;
}
#endif
