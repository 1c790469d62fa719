// CIconPicker: the owner-painted icon list in which the user picks the status icon. It
// draws a highlight frame round the chosen icon (and more frames while it has the focus),
// and has a flat, greyed look with no icons while the status icon is switched off.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "prefs/IconPickerLayout.h"
#include "ui/Subclass.h"

class CIconPicker : public CSubclassedControl {
public:
    CIconPicker() = default;
    ~CIconPicker();
    CIconPicker(const CIconPicker&) = delete;
    CIconPicker& operator=(const CIconPicker&) = delete;

    // Takes over the list view control; false when there is none.
    bool Attach(HWND control);
    // Icon view, the image list of the module's icons 700 to 702, then the look that
    // matches the enabled flag.
    bool SetUp(HMODULE module);
    void ShowEnabledLook();
    void ShowDisabledLook();
    void SetFocusFlag(bool focused);
    // Frees the image list (the control shares it, so it never frees it itself).
    void DestroyImages();

    void SetEnabledFlag(int enabled) { m_enabled = enabled; }
    int GetEnabledFlag() const { return m_enabled; }
    void SetSelectedIndex(int index) { m_selected = index; }
    int GetSelectedIndex() const { return m_selected; }
    bool HasFocusFlag() const { return m_focus != 0; }
    HWND GetWindow() const { return m_control; }
    int IconCount() const;

    // Draws the frames and icons into dc; nothing unless enabled.
    void Paint(HDC dc);

private:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Refresh();
    void ApplyPlaces();
    bool PlacesLost() const;

    HIMAGELIST m_images = nullptr;
    int m_enabled = 0;
    int m_selected = 0;
    int m_focus = 0;
    PickerPoint m_places[PICKER_SPREAD_LIMIT] = {};  // where the spread look puts the icons
    int m_placeCount = 0;
};
