/*
 * Puts an object in front of a control's window procedure and resizes controls. Attach stores the
 * object in the window and installs Procedure, which finds the object again for each message and
 * calls its virtual OnMessage. What OnMessage does not handle goes on through CallPrevious.
 */
#include "ui/Subclass.h"

BOOL CSubclassedControl::Attach(HWND control) {
    if (m_control || !control || !::IsWindow(control)) return FALSE;
    auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(control, GWLP_WNDPROC));
    if (!previous) return FALSE;
    m_control = control;
    // Both members and the user data are set before the procedure is swapped, so the first message
    // through Procedure already finds a complete object.
    m_previous = previous;
    ::SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSubclassedControl::Procedure));
    return TRUE;
}

void CSubclassedControl::Detach() {
    if (!m_control || !m_previous || !::IsWindow(m_control)) return;
    // This also makes a second call harmless, since the control then has its own procedure again.
    if (::GetWindowLongPtrA(m_control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&CSubclassedControl::Procedure))
        return;
    ::SetWindowLongPtrA(m_control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    ::SetWindowLongPtrA(m_control, GWLP_USERDATA, 0);
}

LRESULT CSubclassedControl::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallPrevious(window, message, wParam, lParam);
}

LRESULT CALLBACK CSubclassedControl::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CSubclassedControl*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self || !self->m_previous) return ::DefWindowProcA(window, message, wParam, lParam);
    // Nothing may unwind through user32; the control's own procedure takes the message then.
    WNDPROC previous = self->m_previous;
    // The previous procedure was copied beforehand, so the catch path reads nothing from the
    // object.
    try {
        return self->OnMessage(window, message, wParam, lParam);
    } catch (...) {
        return ::CallWindowProcA(previous, window, message, wParam, lParam);
    }
}

void SetClientSize(HWND control, int width, int height) {
    // The wanted client area is widened by the frame its styles call for. With a border of 1 pixel
    // all round, 100 x 20 becomes a window of 102 x 22.
    RECT rc{0, 0, width, height};
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(control, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrA(control, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    ::SetWindowPos(control, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GrowAboutCentre(HWND control, int width, int height) {
    RECT rc{};
    if (!control || !::GetWindowRect(control, &rc)) return;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w >= width && h >= height) return;
    POINT at = {rc.left, rc.top};
    ::ScreenToClient(::GetParent(control), &at);
    // Each dimension grows on its own and the corner moves back by half the growth. A 20 x 20
    // control asked for 32 x 16 becomes 32 x 20 and moves 6 pixels left. The corner is in the
    // parent's client coordinates, as SetWindowPos expects for a child.
    const int newW = w < width ? width : w, newH = h < height ? height : h;
    ::SetWindowPos(control, nullptr, at.x - (newW - w) / 2, at.y - (newH - h) / 2, newW, newH,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}
