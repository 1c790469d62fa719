#include "ui/Dialog.h"

#include "foundation/PrinterInfo.h"
#include "foundation/Text.h"
#include "ui/Geometry.h"
#include "ui/ModelessDialog.h"

HMODULE LanguageModule() {
    CPrinterInfo* info = GetPrinterInfo();
    if (info && info->resourceModule) return info->resourceModule;
    return CText::DefaultModule();
}

void CentreWindow(HWND window, CentreArea area, UINT extraFlags) {
    RECT rc;
    if (!window || !::GetWindowRect(window, &rc)) return;
    SRect screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    RECT work;
    // If the work area cannot be read, the full primary screen set above stays in use.
    if (area == CENTRE_ON_WORK_AREA && ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        screen = {work.left, work.top, work.right, work.bottom};
    SPoint at = CentreInArea(screen, rc.right - rc.left, rc.bottom - rc.top);
    ::SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | extraFlags);
}

CDialog::CDialog(WORD templateId, HWND owner) : m_owner(owner), m_templateId(templateId) {}

CDialog::~CDialog() {
    // By now the derived part of the object is gone, so the slot is cleared first; the messages
    // that DestroyWindow sends then find no object. m_font is destroyed after this body, hence
    // after the window.
    if (m_window && ::IsWindow(m_window)) {
        ::SetWindowLongPtrA(m_window, DWLP_USER, 0);
        ::DestroyWindow(m_window);
    }
}

INT_PTR CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND: return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        return header && OnNotify(header);
    }
    case WM_TIMER: return OnTimer(wParam);
    case WM_CLOSE: return OnClose();
    case WM_DESTROY: OnDestroy(); return FALSE;
    case WM_DRAWITEM: return OnDrawItem(static_cast<UINT>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_SYSCOMMAND: return OnSysCommand(static_cast<UINT>(wParam), lParam);
    case WM_HELP: return OnHelp(reinterpret_cast<const HELPINFO*>(lParam));
    case WM_CONTEXTMENU: return OnContextMenu(reinterpret_cast<HWND>(wParam), lParam);
    case WM_COPYDATA:
        // The answer of a dialog procedure only says whether it handled the message; the
        // sender's result goes through DWLP_MSGRESULT.
        if (!OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam))) return FALSE;
        ::SetWindowLongPtrA(window, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_SHOWWINDOW: return OnShowWindow(wParam != 0, static_cast<UINT>(lParam));
    case WM_MOVE: return OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    case WM_DPICHANGED: return OnDpiChanged(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
    default: return OnMessage(message, wParam, lParam);
    }
}

BOOL CDialog::OnInitDialog() { return TRUE; }
bool CDialog::OnCommand(UINT, UINT, HWND) { return false; }
bool CDialog::OnNotify(const NMHDR*) { return false; }
bool CDialog::OnTimer(UINT_PTR) { return false; }
bool CDialog::OnClose() { return false; }
void CDialog::OnDestroy() {}
bool CDialog::OnDrawItem(UINT, const DRAWITEMSTRUCT*) { return false; }
bool CDialog::OnSysCommand(UINT, LPARAM) { return false; }
bool CDialog::OnHelp(const HELPINFO*) { return false; }
bool CDialog::OnContextMenu(HWND, LPARAM) { return false; }
bool CDialog::OnCopyData(HWND, const COPYDATASTRUCT*) { return false; }
bool CDialog::OnShowWindow(bool, UINT) { return false; }
bool CDialog::OnMove(int, int) { return false; }
bool CDialog::OnDpiChanged(int, const RECT*) { return false; }
bool CDialog::OnMessage(UINT, WPARAM, LPARAM) { return false; }
void CDialog::OnAttach(HWND) {}
INT_PTR CDialog::OnDialogFailure(HWND) { return 0; }

INT_PTR CDialog::RunModal() {
    if (m_templateId == 0) return -1;
    // The module found is kept, so a later run uses the same one.
    if (!m_module) m_module = LanguageModule();
    if (!m_module) return -1;
    return ::DialogBoxParamA(m_module, MAKEINTRESOURCEA(m_templateId), m_owner, DialogThunk,
                             reinterpret_cast<LPARAM>(this));
}

namespace {
BOOL CALLBACK SetFontOnChild(HWND child, LPARAM font) {
    ::SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}
}  // namespace

INT_PTR CALLBACK CDialog::DialogThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* dialog;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        if (!dialog) return FALSE;
        dialog->m_window = window;
        // A failing OnAttach does not stop the dialog; setup carries on below.
        try {
            dialog->OnAttach(window);
        } catch (...) {
        }
        ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
        if (dialog->m_replaceFont) {
            // WM_SETFONT does not hand over ownership, so m_font must keep the font while the
            // children use it.
            dialog->m_font.Reset(ReplaceDialogFont(window));
            if (dialog->m_font)
                ::EnumChildWindows(window, SetFontOnChild, reinterpret_cast<LPARAM>(dialog->m_font.Get()));
        }
        if (dialog->m_centreOnScreen) CentreWindow(window);
    } else {
        dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
        if (!dialog) return FALSE;
    }
    // This runs before DialogProc sees WM_DESTROY, so a handler must use its window argument;
    // GetWindow already returns null.
    if (message == WM_DESTROY) {
        dialog->m_font.Reset();
        dialog->m_window = nullptr;
    }
    INT_PTR result;
    try {
        result = dialog->DialogProc(window, message, wParam, lParam);
    } catch (...) {
        result = dialog->OnDialogFailure(window);
    }
    // Later messages (WM_NCDESTROY) must not reach an object that may be gone by then.
    if (message == WM_DESTROY) ::SetWindowLongPtrA(window, DWLP_USER, 0);
    return result;
}
