// CIconControl: a static control that shows one icon of the language module, or cycles
// through a list of them every 500 ms (a blinking status icon is a list of two).
#pragma once
#include <windows.h>

#include <vector>

#include "ui/Subclass.h"

enum { ICON_CYCLE_TIMER_ID = 20, ICON_CYCLE_MS = 500 };

class CIconControl : public CSubclassedControl {
public:
    CIconControl() = default;
    ~CIconControl();
    CIconControl(const CIconControl&) = delete;
    CIconControl& operator=(const CIconControl&) = delete;

    void SetModule(HMODULE module) { m_module = module; }
    // The low 16 bits of each entry are an icon ID. Width and height 0: the icon's own size.
    void SetIcons(const DWORD* entries, int count, int width = 0, int height = 0);
    // One icon alone, or that icon alternating with `other`, at the size SetIconSize gave
    // (the icons' own size until then).
    void SetIconPair(WORD icon, WORD other, bool alternate);
    // A new size also reloads the icons of a pair already shown.
    void SetIconSize(int width, int height);

    int GetCount() const { return static_cast<int>(m_icons.size()); }
    WORD IconAt(int index) const { return index >= 0 && index < GetCount() ? LOWORD(m_icons[index]) : 0; }
    int GetIndex() const { return m_index; }
    bool IsCycling() const { return m_timer != 0; }
    // Starts the cycle again after it stopped itself in a hidden window.
    void Resume();

private:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void ShowIndex();
    void Stop();

    UINT_PTR m_timer = 0;
    HMODULE m_module = nullptr;
    std::vector<DWORD> m_icons;
    int m_index = 0;
    int m_width = 0;
    int m_height = 0;
    int m_pairWidth = 0;
    int m_pairHeight = 0;
    HICON m_shown = nullptr;  // the icon this control set last; destroyed when replaced
};
