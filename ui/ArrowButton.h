// CArrowButton: the owner-drawn detail button, a raised button with a small downward
// arrow before its text.
#pragma once
#include <windows.h>

#include "foundation/Text.h"

class CArrowButton {
public:
    CArrowButton() = default;
    ~CArrowButton();
    CArrowButton(const CArrowButton&) = delete;
    CArrowButton& operator=(const CArrowButton&) = delete;

    BOOL Attach(HWND control);
    HWND GetControl() const { return m_control; }
    void SetModule(HMODULE module) { m_module = module; }
    void SetText(UINT stringId);
    void SetGeometry(int arrowWidth, int arrowHeight, int leftMargin);
    void Draw(const DRAWITEMSTRUCT* item);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_control = nullptr;
    int m_leftMargin = 0;
    int m_arrowHeight = 0;
    int m_arrowWidth = 0;
    CText m_text;
    HMODULE m_module = nullptr;
    WNDPROC m_previous = nullptr;
};
