// pwttray: the status icon program of the driver. Every start writes its block of the
// journal (TrayJournal.h). The first start of a user session keeps the icons
// (TrayApp.h); a later one hands its request to that copy with WM_COPYDATA and ends.
#include <windows.h>

#include "driver/trayicon/TrayApp.h"
#include "driver/trayicon/TrayJournal.h"
#include "driver/trayicon/TrayProtocol.h"
#include "foundation/CommandLine.h"

namespace {

// Hands the request to the running copy; false when none took it.
bool HandOver(const TrayRequest& request) {
    HWND running = ::FindWindowA(TRAY_WINDOW_CLASS, nullptr);
    if (!running) return false;
    COPYDATASTRUCT data = {};
    data.dwData = TRAY_REQUEST_MARK;
    data.cbData = sizeof request;
    data.lpData = const_cast<TrayRequest*>(&request);
    DWORD_PTR answer = 0;
    return ::SendMessageTimeoutA(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000,
                                 &answer) != 0 &&
           answer == TRUE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CCommandLine options;
    JournalStart(::GetCommandLineA(), options);
    TrayRequest request = {};
    request.mark = TRAY_REQUEST_MARK;
    request.remove = options.remove ? 1 : 0;
    request.uninstall = options.uninstall ? 1 : 0;
    SetTrayField(request.printer, sizeof request.printer, options.printer);
    SetTrayField(request.port, sizeof request.port, options.port);
    SetTrayField(request.model, sizeof request.model, options.model);

    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, TRAY_MUTEX_NAME);
    if (!mutex) return 1;
    // The copy that holds the mutex keeps the icons. One that is ending gives it back
    // after its window is gone, so a start that cannot hand over waits for it and takes
    // its place.
    int result = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const DWORD wait = ::WaitForSingleObject(mutex, 0);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
            CTrayApp app;
            result = app.Run(request);
            ::ReleaseMutex(mutex);
            ::CloseHandle(mutex);
            return result;
        }
        if (HandOver(request)) break;
        ::Sleep(100);
    }
    ::CloseHandle(mutex);
    return result;
}
