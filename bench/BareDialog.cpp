// The floor for showing the status window: the same language module and system libraries
// as pwtmon (common controls, rich edit, sockets), one idle thread beside the window
// thread, and the status dialog with its message text set once. Nothing else.
// Usage: bench_dialog LANGUAGE_MODULE [TEXT]
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "resources/pwtres.h"

namespace {

HANDLE g_stop;

DWORD WINAPI IdleThread(LPVOID) {
    ::WaitForSingleObject(g_stop, INFINITE);
    return 0;
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) ::DestroyWindow(window);
        return TRUE;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc < 2) return 2;
    const char* text = __argc > 2 ? __argv[2] : "Ready";
    HMODULE language = ::LoadLibraryA(__argv[1]);
    if (!language) return 3;
    ::InitCommonControls();
    HMODULE richEdit = ::LoadLibraryA("RichEd32.Dll");
    HMODULE sockets = ::LoadLibraryA("WS2_32.DLL");
    g_stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE idle = ::CreateThread(nullptr, 0, IdleThread, nullptr, 0, nullptr);

    HWND dialog = ::CreateDialogParamA(language, MAKEINTRESOURCEA(IDD_STATUS), nullptr, DialogProc, 0);
    if (!dialog) return 4;
    ::SetDlgItemTextA(dialog, IDC_STATUS_MESSAGE, text);
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageA(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    ::SetEvent(g_stop);
    ::WaitForSingleObject(idle, INFINITE);
    ::CloseHandle(idle);
    ::CloseHandle(g_stop);
    if (sockets) ::FreeLibrary(sockets);
    if (richEdit) ::FreeLibrary(richEdit);
    ::FreeLibrary(language);
    return 0;
}
