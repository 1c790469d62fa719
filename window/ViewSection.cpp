#include "window/ViewSection.h"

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

void CViewSection::ShowItem(int id, bool show) const {
    if (HWND h = Item(id)) ::ShowWindow(h, show ? SW_SHOWNA : SW_HIDE);
}

void CViewSection::EnableItem(int id, bool enable) const {
    if (HWND h = Item(id)) ::EnableWindow(h, enable ? TRUE : FALSE);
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

void CViewSection::ChangeDpi(int newDpi, int oldDpi) {
    if (newDpi <= 0 || oldDpi <= 0 || newDpi == oldDpi) return;
    m_rect.left = ::MulDiv(m_rect.left, newDpi, oldDpi);
    m_rect.top = ::MulDiv(m_rect.top, newDpi, oldDpi);
    m_rect.right = ::MulDiv(m_rect.right, newDpi, oldDpi);
    m_rect.bottom = ::MulDiv(m_rect.bottom, newDpi, oldDpi);
    m_x = ::MulDiv(m_x, newDpi, oldDpi);
    m_y = ::MulDiv(m_y, newDpi, oldDpi);
}
