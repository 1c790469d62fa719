// CArrowButton: the owner-drawn detail button, a raised button with a small downward
// arrow before its text.
#pragma once
#include <windows.h>

#include "foundation/Text.h"
#include "ui/Subclass.h"

class CArrowButton : public CSubclassedControl {
public:
    CArrowButton() = default;
    ~CArrowButton();
    CArrowButton(const CArrowButton&) = delete;
    CArrowButton& operator=(const CArrowButton&) = delete;

    void SetModule(HMODULE module) { m_module = module; }
    void SetText(UINT stringId);
    void SetGeometry(int arrowWidth, int arrowHeight, int leftMargin);
    void Draw(const DRAWITEMSTRUCT* item);

private:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_leftMargin = 0;
    int m_arrowHeight = 0;
    int m_arrowWidth = 0;
    CText m_text;
    HMODULE m_module = nullptr;
};
