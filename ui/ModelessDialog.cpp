/*
 * Runs a dialog with its own message loop and, on double-byte systems, swaps a dialog's font for
 * one based on the stock GUI font. Run disables the owner, creates the dialog, pumps messages
 * until WM_QUIT, then enables the owner and destroys the window, in that order.
 */
#include "ui/ModelessDialog.h"

#include "foundation/Trace.h"
#include "ui/Gdi.h"
#include "ui/Geometry.h"

CModelessDialog::CModelessDialog(WORD templateId, HWND owner) : CDialog(templateId, owner) {
    m_replaceFont = true;
    m_centreOnScreen = true;
}

BOOL CModelessDialog::PreTranslateMessage(MSG*) { return FALSE; }

int CModelessDialog::Run() {
    if (m_templateId == 0) return -1;
    if (!m_module) m_module = LanguageModule();
    if (!m_module) return -1;

    // Only an owner that was enabled is disabled and later enabled again. One that an outer loop
    // had already disabled stays so when this loop ends.
    bool ownerDisabled = false;
    if (m_owner && ::IsWindow(m_owner) && ::IsWindowEnabled(m_owner)) {
        ::EnableWindow(m_owner, FALSE);
        ownerDisabled = true;
    }
    ::CreateDialogParamA(m_module, MAKEINTRESOURCEA(m_templateId), m_owner, DialogThunk,
                         reinterpret_cast<LPARAM>(this));

    MSG msg;
    int quitCode = 0;
    for (;;) {
        // The null window takes messages for every window of the thread, so other windows keep
        // painting while this loop runs. PostQuitMessage(2) makes Run return 2; an error (-1) ends
        // the loop with code 0.
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) { quitCode = static_cast<int>(msg.wParam); break; }
        if (got == -1) break;
        if (PreTranslateMessage(&msg)) continue;
        // IsDialogMessage has already dispatched what it accepts, so translating and dispatching
        // it again would handle it twice.
        if (m_window && ::IsDialogMessageA(m_window, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // The owner is enabled before the dialog goes, so that activation returns to it
    // rather than to another program's window.
    if (ownerDisabled && ::IsWindow(m_owner)) ::EnableWindow(m_owner, TRUE);
    if (m_window) ::DestroyWindow(m_window);
    return quitCode;
}

HFONT ReplaceDialogFont(HWND dialog) {
    return ReplaceDialogFontIf(dialog, ::GetSystemMetrics(SM_DBCSENABLED) != 0);
}

HFONT ReplaceDialogFontIf(HWND dialog, bool doubleByteSystem) {
    if (!doubleByteSystem || !dialog) return nullptr;
    HFONT current = reinterpret_cast<HFONT>(::SendMessageA(dialog, WM_GETFONT, 0, 0));
    // A null answer means the window uses the system font, and nothing is replaced.
    if (!current) return nullptr;
    LOGFONTA lf{};
    if (!::GetObjectA(current, sizeof lf, &lf)) return nullptr;

    const int dpi = LogPixelsY(dialog, 1);
    HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
    if (!stock) stock = ::GetStockObject(SYSTEM_FONT);
    if (!stock) return nullptr;
    LOGFONTA stockFont{};
    if (!::GetObjectA(stock, sizeof stockFont, &stockFont)) return nullptr;

    SFontChoice choice = ChooseReplacementFont(lf.lfFaceName, lf.lfHeight, dpi, stockFont.lfHeight);
    if (!choice.replace) return nullptr;
    // Face, character set and the other attributes come from the stock font; only the height is
    // the chosen one.
    stockFont.lfHeight = choice.height;
    HFONT font = ::CreateFontIndirectA(&stockFont);
    if (font) ::SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // A support engineer reading the log of a double-byte system sees which face the
    // dialog got; another process cannot read a window's font.
    CTraceScope trace("ReplaceDialogFont");
    trace.Write("%s %ld -> %s %ld%s\n", lf.lfFaceName, lf.lfHeight, stockFont.lfFaceName, stockFont.lfHeight,
                font ? "" : " (not created)");
    // WM_SETFONT does not hand over ownership, so the caller must keep the font until the dialog
    // no longer uses it.
    return font;
}
