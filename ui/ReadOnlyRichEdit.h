// CReadOnlyRichEdit: the status window's detail text. The user can scroll, select all and
// copy it, but typing changes nothing; the control keeps its own caret and selection.
#pragma once
#include <windows.h>

class CReadOnlyRichEdit {
public:
    CReadOnlyRichEdit() = default;
    ~CReadOnlyRichEdit();
    CReadOnlyRichEdit(const CReadOnlyRichEdit&) = delete;
    CReadOnlyRichEdit& operator=(const CReadOnlyRichEdit&) = delete;

    // Refused when already attached, when the control is missing or has no procedure.
    BOOL Attach(HWND control);
    HWND GetControl() const { return m_control; }
    void SetBackground(COLORREF colour);
    // Null: the parent's font, or a 9 point font of the default face when the parent has
    // none (the wrapper then owns it).
    void SetDefaultFont(HFONT font);
    void SetCharFormat(const LOGFONTA& font);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_control = nullptr;
    WNDPROC m_previous = nullptr;
    HFONT m_font = nullptr;
};
