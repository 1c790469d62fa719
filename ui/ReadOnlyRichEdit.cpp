#include "ui/ReadOnlyRichEdit.h"

#include <richedit.h>

#include <cstring>

#include "ui/Gdi.h"
#include "ui/Geometry.h"

CReadOnlyRichEdit::~CReadOnlyRichEdit() { Detach(); }

LRESULT CReadOnlyRichEdit::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && !IsReadOnlyPassKey(static_cast<unsigned>(wParam))) return 0;
    // The characters a key-down would have typed are queued before the control sees the
    // key, and a template without the read-only style would take them; copying and
    // selecting all are done on key-down, so no character is needed.
    if (message == WM_CHAR || message == WM_PASTE || message == WM_CUT || message == WM_CLEAR || message == WM_UNDO)
        return 0;
    // Reaching the text with the keyboard must not select all of it, as the dialog
    // manager does for edit controls: a highlighted message reads like a pending action.
    if (message == WM_GETDLGCODE)
        return CallPrevious(window, message, wParam, lParam) & ~DLGC_HASSETSEL;
    // A caret in a window nobody sees only costs its blink: the focus can stay here while
    // the window hides (a monitor waiting in the background). The selection stays, so the
    // keyboard and screen readers find it when the window shows and takes the focus.
    if (message == WM_SETFOCUS) {
        LRESULT r = CallPrevious(window, message, wParam, lParam);
        if (!::IsWindowVisible(window)) ::DestroyCaret();
        return r;
    }
    return CallPrevious(window, message, wParam, lParam);
}

void CReadOnlyRichEdit::SetBackground(COLORREF colour) {
    if (m_control) ::SendMessageA(m_control, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour));
}

void CReadOnlyRichEdit::SetDefaultFont(HFONT font) {
    if (!m_control) return;
    if (!font) font = reinterpret_cast<HFONT>(::SendMessageA(::GetParent(m_control), WM_GETFONT, 0, 0));
    if (!font) {
        const int dpi = LogPixelsY(m_control);
        LOGFONTA lf{};
        lf.lfHeight = -MulDivRound(9, dpi, 72);
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = PROOF_QUALITY;
        lf.lfPitchAndFamily = FF_ROMAN;
        m_font.Reset(::CreateFontIndirectA(&lf));
        if (m_font) ::SendMessageA(m_control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Get()), FALSE);
        return;
    }
    LOGFONTA lf{};
    if (::GetObjectA(font, sizeof lf, &lf)) SetCharFormat(lf);
}

void CReadOnlyRichEdit::SetCharFormat(const LOGFONTA& font) {
    if (!m_control) return;
    CHARFORMATA cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_BOLD | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE;
    ::SendMessageA(m_control, EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&cf));
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_BOLD | CFM_CHARSET | CFM_FACE | CFM_COLOR | CFM_SIZE;
    cf.dwEffects &= ~CFE_BOLD;
    cf.bCharSet = font.lfCharSet;
    cf.bPitchAndFamily = font.lfPitchAndFamily;
    std::strncpy(cf.szFaceName, font.lfFaceName, LF_FACESIZE - 1);
    cf.szFaceName[LF_FACESIZE - 1] = '\0';
    const int dpi = LogPixelsY(m_control);
    cf.yHeight = HeightToTwips(font.lfHeight, dpi);
    ::SendMessageA(m_control, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));

    OSVERSIONINFOA vi{};
    vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    BOOL haveVersion = ::GetVersionExA(&vi);
#pragma GCC diagnostic pop
    if (haveVersion && vi.dwPlatformId == VER_PLATFORM_WIN32_NT && vi.dwMajorVersion >= 5) {
        // Lets the control pick a UI font for scripts the chosen face lacks.
        LRESULT options = ::SendMessageA(m_control, EM_GETLANGOPTIONS, 0, 0);
        ::SendMessageA(m_control, EM_SETLANGOPTIONS, 0, options | IMF_UIFONTS);
    }
}
