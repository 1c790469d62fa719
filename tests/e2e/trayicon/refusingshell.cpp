// A notification area that refuses every icon: a topmost window of the shell's tray class,
// which the system finds before the real one and whose answer to each request is FALSE,
// as from a shell that is not ready yet. It ends on WM_CLOSE.
#include <windows.h>

namespace {

LRESULT CALLBACK RefuseProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA: return FALSE;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default: return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RefuseProc;
    wc.hInstance = instance;
    wc.lpszClassName = "Shell_TrayWnd";
    if (!::RegisterClassA(&wc)) return 1;
    HWND window = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "refusing shell", WS_POPUP, 0,
                                    0, 0, 0, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
    return 0;
}
