/*
 * Runs a dialog created modeless as if it were modal: Run disables the owner, pumps the thread's
 * messages until a quit message arrives, then enables the owner and destroys the window. The
 * static dialog procedure finds its object through DWLP_USER, which is filled during WM_INITDIALOG
 * and cleared at WM_DESTROY, and hands messages on to DialogProc. On a double-byte system the
 * dialog may get another font, which the object owns for as long as the window lives.
 */
#include "window/ModelessDialog.h"

#include "foundation/PrinterInfo.h"
#include "foundation/Text.h"
#include "foundation/Trace.h"
#include "window/Geometry.h"

HMODULE LanguageModule() {
    CPrinterInfo* info = GetPrinterInfo();
    if (info && info->resourceModule) return info->resourceModule;
    return CText::DefaultModule();
}

CModelessDialog::CModelessDialog(WORD templateId, HWND owner) : m_owner(owner), m_templateId(templateId) {}

CModelessDialog::~CModelessDialog() {
    // The pointer in DWLP_USER is cleared first, so the messages DestroyWindow sends no longer
    // reach an object half destroyed. WM_DESTROY then does not free the font either, which is why
    // it is deleted below.
    if (m_window && ::IsWindow(m_window)) {
        ::SetWindowLongPtrA(m_window, DWLP_USER, 0);
        ::DestroyWindow(m_window);
    }
    if (m_font) ::DeleteObject(m_font);
}

INT_PTR CModelessDialog::DialogProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
void CModelessDialog::OnAttach(HWND) {}
BOOL CModelessDialog::PreTranslateMessage(MSG*) { return FALSE; }

int CModelessDialog::Run() {
    if (m_templateId == 0) return -1;
    if (!m_module) m_module = LanguageModule();
    if (!m_module) return -1;

    bool ownerDisabled = false;
    // Noted only if this call did the disabling: an owner that was already disabled stays so
    // afterwards.
    if (m_owner && ::IsWindow(m_owner) && ::IsWindowEnabled(m_owner)) {
        ::EnableWindow(m_owner, FALSE);
        ownerDisabled = true;
    }
    ::CreateDialogParamA(m_module, MAKEINTRESOURCEA(m_templateId), m_owner, ToolkitDialogProc,
                         reinterpret_cast<LPARAM>(this));

    MSG msg;
    int quitCode = 0;
    for (;;) {
        // No window filter: this loop stands in for the thread's main loop and has to serve its
        // other windows as well.
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        // The quit message ends here and is not posted again, so an outer loop does not see it;
        // its wParam becomes the result.
        if (got == 0) { quitCode = static_cast<int>(msg.wParam); break; }
        // -1 is an error and leaves msg without a usable message, so it must not be dispatched.
        if (got == -1) break;
        if (PreTranslateMessage(&msg)) continue;
        // IsDialogMessage handles Tab, arrows, Enter and Esc and dispatches what it takes;
        // dispatching again would deliver the message twice.
        if (m_window && ::IsDialogMessageA(m_window, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // The owner is enabled before the dialog goes, so that activation returns to it
    // rather than to another program's window.
    if (ownerDisabled && ::IsWindow(m_owner)) ::EnableWindow(m_owner, TRUE);
    // WM_DESTROY sets m_window to null, so a dialog that has closed itself is not destroyed a
    // second time.
    if (m_window) ::DestroyWindow(m_window);
    return quitCode;
}

namespace {
BOOL CALLBACK SetFontOnChild(HWND child, LPARAM font) {
    ::SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

INT_PTR SafeDialogProc(CModelessDialog* dialog, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing may unwind through user32.
    try {
        return dialog->DialogProc(window, message, wParam, lParam);
    } catch (...) {
        // 0 reports the message as not handled, and the dialog manager does its default
        // processing.
        return 0;
    }
}
}  // namespace

INT_PTR CALLBACK CModelessDialog::ToolkitDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CModelessDialog*>(lParam);
        if (!dialog) return FALSE;
        dialog->m_window = window;
        // DWLP_USER is still zero while OnAttach runs, so messages it sends to the dialog are
        // answered with FALSE and do not reach DialogProc. An exception is swallowed and the
        // dialog goes on.
        try {
            dialog->OnAttach(window);
        } catch (...) {
        }
        ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
        dialog->m_font = ReplaceDialogFont(window);
        // A dialog does not pass WM_SETFONT on to its controls, so each child is told separately.
        if (dialog->m_font) ::EnumChildWindows(window, SetFontOnChild, reinterpret_cast<LPARAM>(dialog->m_font));
        RECT rc;
        if (::GetWindowRect(window, &rc)) {
            SPoint at = CentreOnScreen(::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                                       rc.right - rc.left, rc.bottom - rc.top);
            ::SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // DialogProc sees WM_INITDIALOG last, with the font and position settled. Its result tells
        // Windows whether to set the default focus.
        return SafeDialogProc(dialog, window, message, wParam, lParam);
    }

    auto* dialog = reinterpret_cast<CModelessDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
    // Messages before WM_INITDIALOG, such as WM_SETFONT, and after WM_DESTROY find no object.
    if (!dialog) return FALSE;
    if (message == WM_DESTROY) {
        if (dialog->m_font) {
            ::DeleteObject(dialog->m_font);
            dialog->m_font = nullptr;
        }
        // Cleared before the handler runs: during WM_DESTROY it has to use the window it is
        // passed, not m_window.
        dialog->m_window = nullptr;
        INT_PTR result = SafeDialogProc(dialog, window, message, wParam, lParam);
        // Later messages (WM_NCDESTROY) must not reach an object that may be gone by then.
        ::SetWindowLongPtrA(window, DWLP_USER, 0);
        return result;
    }
    return SafeDialogProc(dialog, window, message, wParam, lParam);
}

HFONT ReplaceDialogFont(HWND dialog) {
    return ReplaceDialogFontIf(dialog, ::GetSystemMetrics(SM_DBCSENABLED) != 0);
}

// Returns a new font that the caller must delete once the dialog is done with it, or null if the
// dialog keeps its own.
HFONT ReplaceDialogFontIf(HWND dialog, bool doubleByteSystem) {
    if (!doubleByteSystem || !dialog) return nullptr;
    HFONT current = reinterpret_cast<HFONT>(::SendMessageA(dialog, WM_GETFONT, 0, 0));
    if (!current) return nullptr;
    LOGFONTA lf{};
    if (!::GetObjectA(current, sizeof lf, &lf)) return nullptr;

    int dpi = 1;
    if (HDC dc = ::GetDC(dialog)) {
        dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(dialog, dc);
    }
    HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
    if (!stock) stock = ::GetStockObject(SYSTEM_FONT);
    if (!stock) return nullptr;
    LOGFONTA stockFont{};
    if (!::GetObjectA(stock, sizeof stockFont, &stockFont)) return nullptr;

    SFontChoice choice = ChooseReplacementFont(lf.lfFaceName, lf.lfHeight, dpi, stockFont.lfHeight);
    if (!choice.replace) return nullptr;
    // Only the height is changed; face, weight and character set remain those of the stock font.
    stockFont.lfHeight = choice.height;
    HFONT font = ::CreateFontIndirectA(&stockFont);
    if (font) ::SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // A support engineer reading the log of a double-byte system sees which face the
    // dialog got; another process cannot read a window's font.
    CTraceScope trace("ReplaceDialogFont");
    trace.Write("%s %ld -> %s %ld%s\n", lf.lfFaceName, lf.lfHeight, stockFont.lfFaceName, stockFont.lfHeight,
                font ? "" : " (not created)");
    return font;
}
