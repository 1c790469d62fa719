// A stand-in for a copy of the monitor program: it starts the way that program does
// (CMonitor::Startup, then a window registered in the instance table, then the start
// mutex released) and journals what happens to it, so that tests can run several real
// copies against each other.
//
//   instancehost.exe LOG MODEL PRINTER USER ROLE [PORT]
//
// Journal lines: "startup=N", "registered=N window=HEX", "ready", "request tag=T size=S
// byte=B", "refused tag=T size=S", "closed".
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/PrinterInfo.h"
#include "monitor/InstanceTable.h"
#include "monitor/Monitor.h"
#include "monitor/RequestPacket.h"

namespace {

// These are globals because HostProc gets no context pointer. main sets the log and the printer
// data before it creates the window.
std::string g_log;
HANDLE g_table = nullptr;
CPrinterInfo* g_info = nullptr;

// Opens and closes the file for each line, so a test can read the journal while the host runs and
// a killed host loses nothing already written.
void Journal(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 2, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length it wanted, which may exceed the buffer. The text is cut to 509
    // characters, so with the line end at 509 and 510 a line has at most 511 of the 512 bytes.
    if (n > static_cast<int>(sizeof line) - 3) n = sizeof line - 3;
    line[n++] = '\r';
    line[n++] = '\n';
    // Opening can fail while another process has the file open, so it is tried for about a second
    // (100 times 10 ms); after that the line is dropped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        HANDLE f = ::CreateFileA(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(f, line, static_cast<DWORD>(n), &written, nullptr);
            ::CloseHandle(f);
            return;
        }
        ::Sleep(10);
    }
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        CRequestPacket packet;
        // CopyFrom checks the packet against the number of bytes that really arrived. The return
        // value goes back to the sender as the result of its message.
        if (!packet.CopyFrom(cds->lpData, cds->cbData)) {
            Journal("refused tag=%lu size=%lu", static_cast<unsigned long>(cds->dwData),
                    static_cast<unsigned long>(cds->cbData));
            return FALSE;
        }
        Journal("request tag=%lu size=%lu byte=%d", static_cast<unsigned long>(cds->dwData),
                static_cast<unsigned long>(cds->cbData), packet.FirstRequest());
        return TRUE;
    }
    case WM_CLOSE:
        // The record goes first, while the window still exists, so the table does not point other
        // copies to a destroyed window.
        RemoveInstance(g_table, g_info->printer, g_info->port, g_info->userName, INSTANCE_KIND_STATUS);
        Journal("closed");
        ::DestroyWindow(window);
        return 0;
    // The timer is set to 90 seconds. This way out writes no "closed" line, so a test can tell it
    // from WM_CLOSE.
    case WM_TIMER:  // a forgotten host ends by itself
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) return 2;
    g_log = argv[1];
    CPrinterInfo info;
    // `info` lives in main until the message loop has ended, so the pointer stays valid for
    // HostProc.
    g_info = &info;
    std::snprintf(info.model, sizeof info.model, "%s", argv[2]);
    std::snprintf(info.printer, sizeof info.printer, "%s", argv[3]);
    std::snprintf(info.userName, sizeof info.userName, "%s", argv[4]);
    std::snprintf(info.port, sizeof info.port, "%s", argc > 6 ? argv[6] : "HOST1:");
    info.instance = ::GetModuleHandleA(nullptr);
    const int role = std::atoi(argv[5]);

    CMonitor monitor(&info);
    const int started = monitor.Startup(role);
    Journal("startup=%d", started);
    // The request was handed over or the start was refused. Both end with exit code 0 and without
    // a window; setup failures return 2, 3 or 4.
    if (!started) return 0;

    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = info.instance;
    wc.lpszClassName = "InstanceHostWindow";
    if (!::RegisterClassA(&wc)) return 3;
    // The window is never shown; it exists to receive messages and to be named in the table.
    HWND window = ::CreateWindowExA(0, wc.lpszClassName, "instance host", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, info.instance, nullptr);
    if (!window) return 4;
    HWND live = nullptr;
    // Also hands back the table handle, which must stay open until the loop ends because WM_CLOSE
    // removes the record through it.
    const int r = RegisterInstance(info.printer, info.port, info.userName, info.model, INSTANCE_KIND_STATUS, window,
                                   &live, &g_table);
    Journal("registered=%d window=%lx", r, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    // Released only after registering: a start waiting on the mutex then finds the record and
    // hands over instead of adding a second one.
    monitor.ReleaseInitMutex();
    Journal("ready");
    ::SetTimer(window, 1, 90000, nullptr);
    MSG msg;
    // Ends on WM_QUIT (0) and also on an error (-1), which a plain truth test would take for a
    // message.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    if (g_table) ::CloseHandle(g_table);
    return 0;
}
