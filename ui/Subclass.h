// Taking over a dialog control: the object lives in the control's GWLP_USERDATA and its
// OnMessage runs before the control's own procedure. Every custom control of the toolkit
// (and of the dialogs above it) derives from CSubclassedControl.
#pragma once
#include <windows.h>

class CSubclassedControl {
public:
    CSubclassedControl() = default;
    virtual ~CSubclassedControl() { Detach(); }
    CSubclassedControl(const CSubclassedControl&) = delete;
    CSubclassedControl& operator=(const CSubclassedControl&) = delete;

    // Refused when attached already, or when the control is missing or has no procedure.
    BOOL Attach(HWND control);
    // Gives the control its procedure back if it still has ours (the dialog may be gone,
    // or another procedure may sit on top of ours, which is then left alone).
    void Detach();
    HWND GetControl() const { return m_control; }

protected:
    // Every message of the control; the default hands it to the control's own procedure.
    virtual LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT CallPrevious(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
        return ::CallWindowProcA(m_previous, window, message, wParam, lParam);
    }

    HWND m_control = nullptr;
    WNDPROC m_previous = nullptr;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Resizes a control so that its client area is width x height, keeping its position.
void SetClientSize(HWND control, int width, int height);

// Grows a control that is smaller than width x height to at least that size, about its
// own centre; a control large enough is left alone. The dialog template sizes controls in
// units of its font, which grows less than a picture drawn for the DPI may.
void GrowAboutCentre(HWND control, int width, int height);
