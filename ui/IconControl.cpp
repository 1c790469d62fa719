/*
 * Shows icons from a resource module in a control and cycles through them when the list holds more
 * than one. SetIcons restarts the list at its first entry, WM_TIMER advances the index, and
 * ShowIndex loads the icon and keeps ownership of it in m_shown. The timer stops when a tick finds
 * the window hidden, and WM_SHOWWINDOW starts it again at the same index.
 */
#include "ui/IconControl.h"

#include "ui/ModelessDialog.h"
#include "ui/Subclass.h"

CIconControl::~CIconControl() {
    // The timer goes before the control is detached, so no tick is left without its handler.
    Stop();
    Detach();
    // The control may still show the icon while the dialog is torn down; it is only
    // destroyed once the control is gone or no longer holds it.
    if (m_shown && (!m_control || !::IsWindow(m_control))) ::DestroyIcon(m_shown);
    else if (m_shown) {
        ::SendMessageA(m_control, STM_SETICON, 0, 0);
        ::DestroyIcon(m_shown);
    }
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
    Stop();
    // Stop has already run, so a list of one icon or none leaves no timer from the previous list.
    if (m_icons.size() > 1 && m_control) {
        if (::SetTimer(m_control, ICON_CYCLE_TIMER_ID, ICON_CYCLE_MS, nullptr)) m_timer = ICON_CYCLE_TIMER_ID;
    }
    m_index = 0;
    if (!m_icons.empty()) ShowIndex();
}

void CIconControl::Resume() {
    // The m_timer check matters: setting a running timer again would restart its interval.
    if (m_icons.size() > 1 && m_control && !m_timer &&
        ::SetTimer(m_control, ICON_CYCLE_TIMER_ID, ICON_CYCLE_MS, nullptr))
        m_timer = ICON_CYCLE_TIMER_ID;
}

void CIconControl::SetIconPair(WORD icon, WORD other, bool alternate) {
    DWORD entries[2] = {icon, other};
    SetIcons(entries, alternate ? 2 : 1, m_pairWidth, m_pairHeight);
}

void CIconControl::SetIconSize(int width, int height) {
    // This must be worked out before the pair size changes. A list set with a different size
    // through SetIcons keeps that size.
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
    HICON icon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(LOWORD(m_icons[m_index])), IMAGE_ICON,
                                                 m_width, m_height, LR_DEFAULTCOLOR));
    if (!icon) return;  // the current icon stays
    ::SendMessageA(m_control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // The old icon is destroyed only after the control has the new one, so the control never holds
    // a dead handle.
    if (m_shown) ::DestroyIcon(m_shown);
    m_shown = icon;
}

LRESULT CIconControl::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && wParam) Resume();
    if (message == WM_TIMER && m_timer && wParam == m_timer) {
        // Nobody sees a blink in a hidden window; the cycle waits until it shows again.
        if (!::IsWindowVisible(window)) {
            Stop();
            return 0;
        }
        if (GetCount() >= 2) {
            // Three icons run 0, 1, 2, 0.
            m_index = (m_index + 1) % GetCount();
            ShowIndex();
            ::InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    }
    return CallPrevious(window, message, wParam, lParam);
}
