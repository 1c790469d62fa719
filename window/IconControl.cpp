/*
 * Shows an icon in a static control and, given several, cycles through them with a timer on that
 * control. Attach subclasses the control so that WindowProc receives its timer and show messages.
 * SetIcons starts the cycle, a tick in a hidden window stops it and Resume starts it again from
 * the icon it had reached. The object owns the icon it loaded last and destroys it once the
 * control has another or is gone.
 */
#include "window/IconControl.h"

#include "window/ModelessDialog.h"
#include "window/PrinterPicture.h"
#include "window/Subclass.h"

CIconControl::~CIconControl() {
    // The timer and the subclassing end first, so that no further message works on an object being
    // destroyed.
    Stop();
    UnsubclassControl(m_control, WindowProc, m_previous);
    // The control may still show the icon while the dialog is torn down; it is only
    // destroyed once the control is gone or no longer holds it.
    if (m_shown && (!m_control || !::IsWindow(m_control))) ::DestroyIcon(m_shown);
    else if (m_shown) {
        ::SendMessageA(m_control, STM_SETICON, 0, 0);
        ::DestroyIcon(m_shown);
    }
}

BOOL CIconControl::Attach(HWND control) {
    // One object serves one control for its whole life; a second Attach is refused.
    if (m_control) return FALSE;
    WNDPROC previous = SubclassControl(control, this, WindowProc);
    if (!previous) return FALSE;
    m_control = control;
    m_previous = previous;
    return TRUE;
}

void CIconControl::Stop() {
    if (m_timer && m_control) ::KillTimer(m_control, m_timer);
    m_timer = 0;
}

void CIconControl::SetIcons(const DWORD* entries, int count, int width, int height) {
    m_icons.clear();
    if (entries && count > 0) m_icons.assign(entries, entries + count);
    m_width = width;
    m_height = height;
    // Stopped even when a new cycle follows, so that a single icon or an empty list ends the
    // blinking.
    Stop();
    // Before Attach only the list is stored: no timer starts and nothing is drawn, and Attach does
    // not catch up on it.
    if (m_icons.size() > 1 && m_control) {
        if (::SetTimer(m_control, PICTURE_TIMER_ID, PICTURE_TIMER_MS, nullptr)) m_timer = PICTURE_TIMER_ID;
    }
    m_index = 0;
    if (!m_icons.empty()) ShowIndex();
}

void CIconControl::Resume() {
    // A running timer is left alone, so repeated calls do not delay the next blink.
    if (m_icons.size() > 1 && m_control && !m_timer &&
        ::SetTimer(m_control, PICTURE_TIMER_ID, PICTURE_TIMER_MS, nullptr))
        m_timer = PICTURE_TIMER_ID;
}

void CIconControl::SetIconPair(WORD icon, WORD other, bool alternate) {
    DWORD entries[2] = {icon, other};
    SetIcons(entries, alternate ? 2 : 1, m_pairWidth, m_pairHeight);
}

void CIconControl::SetIconSize(int width, int height) {
    // Compared before the pair size is overwritten. Icons set at another size through SetIcons do
    // not match and keep their size.
    const bool pairShown = !m_icons.empty() && m_width == m_pairWidth && m_height == m_pairHeight;
    m_pairWidth = width;
    m_pairHeight = height;
    if (pairShown && (m_width != width || m_height != height)) {
        m_width = width;
        m_height = height;
        ShowIndex();
    }
}

void CIconControl::ShowIndex() {
    if (!m_control || m_index >= GetCount()) return;
    HMODULE module = m_module ? m_module : LanguageModule();
    // Only the low word of an entry is the resource id: 0x20065 loads icon 0x65.
    HICON icon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(LOWORD(m_icons[m_index])), IMAGE_ICON,
                                                 m_width, m_height, LR_DEFAULTCOLOR));
    if (!icon) return;  // the current icon stays
    ::SendMessageA(m_control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The control holds the new icon by now, so the old one can go.
    if (m_shown) ::DestroyIcon(m_shown);
    m_shown = icon;
}

LRESULT CALLBACK CIconControl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CIconControl* self = SubclassObject<CIconControl>(window);
    // Messages that arrive before Attach has stored the original procedure get the default
    // handling.
    if (!self || !self->m_previous) return ::DefWindowProcA(window, message, wParam, lParam);
    // This message tells of the control itself being shown. When only its parent window is shown
    // again, the owner has to call Resume.
    if (message == WM_SHOWWINDOW && wParam) self->Resume();
    // A tick still queued after Stop finds m_timer at 0 and goes to the original procedure without
    // changing the icon.
    if (message == WM_TIMER && self->m_timer && wParam == self->m_timer) {
        // Nobody sees a blink in a hidden window; the cycle waits until it shows again.
        if (!::IsWindowVisible(window)) {
            self->Stop();
            return 0;
        }
        if (self->GetCount() >= 2) {
            // Wraps to the start: with two icons, index 1 is followed by (1 + 1) % 2 = 0.
            self->m_index = (self->m_index + 1) % self->GetCount();
            self->ShowIndex();
            ::InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    }
    return ::CallWindowProcA(self->m_previous, window, message, wParam, lParam);
}
