// CViewSection: one part of the status window (the status above the divider, the
// consumables below it). A section owns the controls of its part of the dialog template:
// it shows, enables and moves them together and fills them from each status.
#pragma once
#include <windows.h>

#include <utility>
#include <vector>

#include "window/ViewStatus.h"

// Sent by the view when the buttons it offers allow or forbid closing the window.
#ifndef WM_ENABLE_CLOSEBUTTON
#define WM_ENABLE_CLOSEBUTTON (WM_USER + 150)
#endif

struct SViewSettings {
    const char* profile;   // the model's profile file
    const char* section;   // the model's section in it
};

class CViewSection {
public:
    CViewSection() = default;
    virtual ~CViewSection() = default;
    CViewSection(const CViewSection&) = delete;
    CViewSection& operator=(const CViewSection&) = delete;

    virtual BOOL Init(HWND window, HMODULE module, const SViewSettings& settings);
    virtual void Release() {}
    virtual BOOL IsEnabled() const { return m_enabled; }
    virtual BOOL Enable(BOOL flag);
    virtual BOOL IsShown() const { return m_shown; }
    virtual BOOL Show(BOOL flag);
    virtual BOOL SetDefaultFocus() { return FALSE; }
    virtual void GetSize(int* width, int* height) = 0;
    virtual void Move(int x, int y) = 0;
    virtual void Update(const SViewStatus& status) = 0;
    virtual void DrawItem(UINT id, const DRAWITEMSTRUCT* item) {}
    // Sets the text only when it differs from the control's.
    static void SetItemText(HWND control, const char* text);
    // Moves one control by (dx, dy) in the dialog's client area.
    virtual void MoveChild(HWND control, int dx, int dy);
    // The window moved to a screen of another DPI, and the system scaled its controls:
    // the section's rectangle and position scale with them, its pixel figures follow.
    virtual void ChangeDpi(int newDpi, int oldDpi);

protected:
    // The template's controls live as long as the window: each is looked up once.
    HWND Item(int id) const;
    // These change a control only when it is not already as asked: every status comes
    // through them, and most statuses change nothing.
    void ShowItem(int id, bool show) const;
    void EnableItem(int id, bool enable) const;
    void MoveItems(const int* ids, int count, int x, int y);
    void SizeFromRect(int* width, int* height) const;

    BOOL m_enabled = TRUE;
    BOOL m_shown = TRUE;
    HWND m_window = nullptr;
    HMODULE m_module = nullptr;
    RECT m_rect{};   // window-relative, from the template at Init
    int m_x = 0;     // current top-left, window-relative
    int m_y = 0;

private:
    mutable std::vector<std::pair<int, HWND>> m_items;
    mutable HWND m_itemsOf = nullptr;
};
