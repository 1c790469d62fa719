// CLevelBar: a two-colour bar for a level from 0 to 100 drawn over a static control.
// CMaskedLevelBar: the same bar seen through the transparent parts of a picture.
#pragma once
#include <windows.h>

#include "ui/Gdi.h"
#include "ui/Geometry.h"
#include "ui/Subclass.h"

class CLevelBar : public CSubclassedControl {
public:
    CLevelBar();
    virtual ~CLevelBar();
    CLevelBar(const CLevelBar&) = delete;
    CLevelBar& operator=(const CLevelBar&) = delete;

    BOOL Attach(HWND control);
    void SetFillColor(COLORREF colour, BOOL redraw);
    void SetEmptyColor(COLORREF colour, BOOL redraw);
    void SetOrientation(int orientation, BOOL redraw);
    virtual void SetLevel(int level, BOOL redraw);

    COLORREF GetFillColor() const { return m_fill; }
    COLORREF GetEmptyColor() const { return m_emptyColour; }
    int GetLevel() const { return m_level; }
    int GetOrientation() const { return m_orientation; }
    bool IsEmpty() const { return m_empty; }
    const RECT& FilledRect() const { return m_filledRect; }

protected:
    virtual void Paint(HDC dc);
    virtual void Recompute();
    void Changed(BOOL redraw);
    bool TakeClientRect();
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_maximum = 100;
    int m_minimum = 0;
    int m_orientation = LEVEL_FROM_LEFT;
    COLORREF m_fill;
    COLORREF m_emptyColour;
    RECT m_filledRect{};
    RECT m_emptyRect{};
    RECT m_client{};
    int m_level = 0;
    bool m_empty = true;
};

class CMaskedLevelBar : public CLevelBar {
public:
    CMaskedLevelBar() = default;
    ~CMaskedLevelBar() override;

    // Takes the picture (the bar owns it from now on) and returns the one it replaces,
    // which the caller owns. Pixels of `transparent` show the bar; the control is resized
    // to the picture.
    HBITMAP SetImage(HBITMAP image, int width, int height, COLORREF transparent);
    void SetLevel(int level, BOOL redraw) override;

protected:
    void Paint(HDC dc) override;
    void Recompute() override;
    void Compose();

    int m_leftMargin = 0;
    int m_rightMargin = 0;
    int m_imageHeight = 0;
    int m_imageWidth = 0;
    CBitmap m_mask;
    CBitmap m_image;
    CBitmap m_composition;
    HGDIOBJ m_firstSelected = nullptr;  // what m_memory held before the composition
    CMemoryDC m_memory;  // after the bitmaps, so that it goes before they do
};
