// Holds the unit tests' Wine prefix open for a whole test run: one process of its own,
// started with its output going nowhere, so that the prefix's server and the system
// processes it starts (services, desktop, device hosts) neither stop between two tests
// nor start again from a test, whose output pipe they would then keep open until they end
// (CTest waits for that pipe, and such a test seemed to hang for a minute and a half).
//   prefixkeeper.exe READYFILE
// Writes READYFILE once the desktop and the service manager answer; runs until killed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "PwtPrefixKeeper";
    ::RegisterClassA(&wc);
    // A top-level window, never shown: it brings up the desktop process.
    HWND window = ::CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT)) ::CloseServiceHandle(manager);
    if (__argc > 1) {
        if (FILE* f = std::fopen(__argv[1], "w")) {
            std::fputs(window ? "ready\n" : "no window\n", f);
            std::fclose(f);
        }
    }
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
    return 0;
}
