// Taking over a dialog control: the object lives in the control's GWLP_USERDATA and its
// procedure runs before the control's own.
#pragma once
#include <windows.h>

// Installs `proc` with `object` on the control; returns the previous procedure, null when
// the control is missing (nothing is changed then).
WNDPROC SubclassControl(HWND control, void* object, WNDPROC proc);
// Gives the control its procedure back if it still has ours (the dialog may be gone).
void UnsubclassControl(HWND control, WNDPROC proc, WNDPROC previous);

template <class T>
T* SubclassObject(HWND control) {
    return reinterpret_cast<T*>(::GetWindowLongPtrA(control, GWLP_USERDATA));
}

// Selects a GDI object for the lifetime of the guard.
class CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(object ? ::SelectObject(dc, object) : nullptr) {}
    ~CSelectObject() { if (m_old) ::SelectObject(m_dc, m_old); }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;
private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// Resizes a control so that its client area is width x height, keeping its position.
void SetClientSize(HWND control, int width, int height);

// Grows a control that is smaller than width x height to at least that size, about its
// own centre; a control large enough is left alone. The dialog template sizes controls in
// units of its font, which grows less than a picture drawn for the DPI may.
void GrowAboutCentre(HWND control, int width, int height);
