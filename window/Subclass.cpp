/*
 * Swaps a control's window procedure, keeps the handling object in the control's user data, and
 * resizes controls. SubclassControl returns the previous procedure without storing it, so the
 * caller has to keep it for UnsubclassControl.
 */
#include "window/Subclass.h"

WNDPROC SubclassControl(HWND control, void* object, WNDPROC proc) {
    if (!control || !::IsWindow(control)) return nullptr;
    // Read before anything is written, so a failure leaves the control untouched. The object is
    // then stored before the procedure, so the first message reaching proc already finds it.
    auto previous = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(control, GWLP_WNDPROC));
    if (!previous) return nullptr;
    ::SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    ::SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return previous;
}

void UnsubclassControl(HWND control, WNDPROC proc, WNDPROC previous) {
    if (!control || !previous || !::IsWindow(control)) return;
    // If something else has subclassed the control since, restoring here would cut it out of the
    // chain.
    if (::GetWindowLongPtrA(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(proc)) return;
    ::SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    ::SetWindowLongPtrA(control, GWLP_USERDATA, 0);
}

void GrowAboutCentre(HWND control, int width, int height) {
    RECT rc{};
    if (!control || !::GetWindowRect(control, &rc)) return;
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    if (w >= width && h >= height) return;
    POINT at = {rc.left, rc.top};
    ::ScreenToClient(::GetParent(control), &at);
    // Growing 20x20 to at least 32x16 gives 32x20: x moves left by 6, y stays.
    const int newW = w < width ? width : w, newH = h < height ? height : h;
    ::SetWindowPos(control, nullptr, at.x - (newW - w) / 2, at.y - (newH - h) / 2, newW, newH,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetClientSize(HWND control, int width, int height) {
    RECT rc{0, 0, width, height};
    DWORD style = static_cast<DWORD>(::GetWindowLongPtrA(control, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrA(control, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&rc, style, FALSE, exStyle);
    ::SetWindowPos(control, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
