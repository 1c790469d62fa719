/*
 * Common behaviour of the window's sections: it finds controls by ID, changes them only when they
 * differ from what is asked, and moves them as a group. Init has to come first, because lookups
 * and coordinate mapping use m_window. Moves are relative to m_x and m_y, so these must match
 * where the controls really are.
 */
#include "window/ViewSection.h"

#include <cstring>

BOOL CViewSection::Init(HWND window, HMODULE module, const SViewSettings&) {
    m_window = window;
    m_module = module;
    return window != nullptr;
}

BOOL CViewSection::Enable(BOOL flag) {
    BOOL previous = m_enabled;
    m_enabled = flag ? TRUE : FALSE;
    return previous;
}

BOOL CViewSection::Show(BOOL flag) {
    BOOL previous = m_shown;
    m_shown = flag ? TRUE : FALSE;
    return previous;
}

HWND CViewSection::Item(int id) const {
    // Handles belong to one window, so the cache is dropped when m_window changes. A failed lookup
    // isn't cached and is tried again on the next call.
    if (m_itemsOf != m_window) {
        m_items.clear();
        m_itemsOf = m_window;
    }
    for (const auto& item : m_items)
        if (item.first == id) return item.second;
    HWND control = ::GetDlgItem(m_window, id);
    if (control) m_items.emplace_back(id, control);
    return control;
}

void CViewSection::ShowItem(int id, bool show) const {
    HWND h = Item(id);
    if (!h) return;
    // The control's own flag: IsWindowVisible also answers false for every control of a
    // hidden window.
    const bool visible = (::GetWindowLongA(h, GWL_STYLE) & WS_VISIBLE) != 0;
    if (visible != show) ::ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
}

void CViewSection::EnableItem(int id, bool enable) const {
    HWND h = Item(id);
    if (h && (::IsWindowEnabled(h) != FALSE) != enable) ::EnableWindow(h, enable ? TRUE : FALSE);
}

void CViewSection::SetItemText(HWND control, const char* text) {
    if (!control) return;
    if (!text) text = "";
    char current[1024];
    const int n = ::GetWindowTextA(control, current, sizeof current);
    // A full buffer may hold a cut-off text, so only texts of up to 1022 characters are compared;
    // longer ones are set every time.
    if (n >= 0 && static_cast<size_t>(n) < sizeof current - 1 && std::strcmp(current, text) == 0) return;
    ::SetWindowTextA(control, text);
}

void CViewSection::MoveChild(HWND control, int dx, int dy) {
    RECT child;
    if (!control || !::GetWindowRect(control, &child)) return;
    // Mapped to the client area rather than computed from the frame metrics, so that a
    // frame of another width cannot make the controls drift with every move.
    POINT at{child.left, child.top};
    ::ScreenToClient(m_window, &at);
    ::SetWindowPos(control, nullptr, at.x + dx, at.y + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CViewSection::MoveItems(const int* ids, int count, int x, int y) {
    // A section at y 40 sent to y 100 shifts each listed control by 60, which keeps their layout
    // relative to each other.
    int dx = x - m_x, dy = y - m_y;
    if (dx != 0 || dy != 0) {
        for (int i = 0; i < count; ++i) MoveChild(Item(ids[i]), dx, dy);
    }
    m_x = x;
    m_y = y;
}

void CViewSection::SizeFromRect(int* width, int* height) const {
    if (width) *width = m_rect.right - m_rect.left;
    if (height) *height = m_rect.bottom - m_rect.top;
}

// Only the stored figures change here: from 96 to 144 DPI, an m_y of 40 becomes 60. Without this
// the next MoveItems would compute its shift from the old scale.
void CViewSection::ChangeDpi(int newDpi, int oldDpi) {
    if (newDpi <= 0 || oldDpi <= 0 || newDpi == oldDpi) return;
    m_rect.left = ::MulDiv(m_rect.left, newDpi, oldDpi);
    m_rect.top = ::MulDiv(m_rect.top, newDpi, oldDpi);
    m_rect.right = ::MulDiv(m_rect.right, newDpi, oldDpi);
    m_rect.bottom = ::MulDiv(m_rect.bottom, newDpi, oldDpi);
    m_x = ::MulDiv(m_x, newDpi, oldDpi);
    m_y = ::MulDiv(m_y, newDpi, oldDpi);
}
