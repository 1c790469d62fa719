/*
 * Draws a two-coloured bar over a subclassed control, either directly or seen through the
 * transparent parts of a picture. Recompute turns the level, the orientation and the cached client
 * rectangle into a filled and an empty rectangle, and drawing then only has to fill these two. The
 * masked bar keeps a finished image in a memory DC, which Compose rebuilds from SetLevel and
 * SetImage, so that its Paint is a single copy once a picture is set. Attach has to come before
 * SetImage, which refuses to work without a control.
 */
#include "ui/LevelBar.h"

#include "ui/Subclass.h"

namespace {
RECT ToRect(const SRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
SRect FromRect(const RECT& r) { return SRect{r.left, r.top, r.right, r.bottom}; }

void FillSolid(HDC dc, const RECT& rc, COLORREF colour) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    HBRUSH brush = ::CreateSolidBrush(colour);
    if (!brush) return;
    ::FillRect(dc, &rc, brush);
    ::DeleteObject(brush);
}
}  // namespace

CLevelBar::CLevelBar() : m_fill(::GetSysColor(COLOR_WINDOWTEXT)), m_emptyColour(::GetSysColor(COLOR_WINDOW)) {}

// Detaching while the object is still a CLevelBar keeps later messages from reaching it half
// destroyed. The base destructor calls Detach again, finds the procedure already given back and
// returns.
CLevelBar::~CLevelBar() { Detach(); }

// The rectangles are taken at once, so FilledRect and IsEmpty hold for the real size before the
// first paint.
BOOL CLevelBar::Attach(HWND control) {
    if (!CSubclassedControl::Attach(control)) return FALSE;
    TakeClientRect();
    Recompute();
    return TRUE;
}

// True only when the rectangle differs from the cached one, so callers can skip the recalculation.
// Without a control, or when the size cannot be read, the old rectangle stays.
bool CLevelBar::TakeClientRect() {
    RECT rc{};
    if (!m_control || !::GetClientRect(m_control, &rc)) return false;
    if (::EqualRect(&rc, &m_client)) return false;
    m_client = rc;
    return true;
}

void CLevelBar::Recompute() {
    SLevelParams p{FromRect(m_client), m_orientation, m_level, m_minimum, m_maximum, 0, 0, false};
    SLevelRects r = ComputeLevelRects(p);
    m_filledRect = ToRect(r.filled);
    m_emptyRect = ToRect(r.empty);
    m_empty = r.isEmpty;
}

void CLevelBar::Changed(BOOL redraw) {
    Recompute();
    if (redraw && m_control) ::InvalidateRect(m_control, nullptr, FALSE);
}

void CLevelBar::SetFillColor(COLORREF colour, BOOL redraw) { m_fill = colour; Changed(redraw); }
void CLevelBar::SetEmptyColor(COLORREF colour, BOOL redraw) { m_emptyColour = colour; Changed(redraw); }
// Only the two low bits are kept, which holds the value in 0 to 3: 5 becomes 1.
void CLevelBar::SetOrientation(int orientation, BOOL redraw) { m_orientation = orientation & 3; Changed(redraw); }
void CLevelBar::SetLevel(int level, BOOL redraw) { m_level = level; Changed(redraw); }

void CLevelBar::Paint(HDC dc) {
    // Measured again here, so that the bar fits even when no WM_SIZE has refreshed the cached
    // rectangle.
    if (TakeClientRect()) Recompute();
    if (m_empty) {
        FillSolid(dc, m_client, m_emptyColour);
        return;
    }
    FillSolid(dc, m_emptyRect, m_emptyColour);
    FillSolid(dc, m_filledRect, m_fill);
}

LRESULT CLevelBar::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region, so the previous procedure is handed this DC in
        // wParam rather than left to begin a paint of its own.
        HDC dc = ::BeginPaint(window, &ps);
        if (dc) {
            // The control draws its own frame first; the bar goes over its client area.
            CallPrevious(window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            Paint(dc);
        }
        ::EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // Paint covers the whole client area
    case WM_SIZE:
        if (TakeClientRect()) Changed(TRUE);
        break;
    default:
        break;
    }
    return CallPrevious(window, message, wParam, lParam);
}

// The DC gets its first bitmap back, because GDI does not delete a bitmap that is still selected
// and the composition is destroyed right after the DC.
CMaskedLevelBar::~CMaskedLevelBar() {
    if (m_memory && m_firstSelected) ::SelectObject(m_memory.Get(), m_firstSelected);
}

HBITMAP CMaskedLevelBar::SetImage(HBITMAP image, int width, int height, COLORREF transparent) {
    if (!m_control || !image || width <= 0 || height <= 0) return nullptr;
    if (!m_memory) {
        CWindowDC screen(m_control);
        if (!screen) return nullptr;
        m_memory.Reset(::CreateCompatibleDC(screen.Get()));
        m_composition.Reset(::CreateCompatibleBitmap(screen.Get(), width, height));
        if (!m_memory || !m_composition) return nullptr;
        m_firstSelected = ::SelectObject(m_memory.Get(), m_composition.Get());
    } else if (m_image && (width != m_imageWidth || height != m_imageHeight)) {
        // A picture of another size (the window's DPI changed) needs a composition of it.
        CWindowDC screen(m_control);
        // The new bitmap is created before anything changes, so a failure leaves the old picture
        // and composition in use. It is selected before Reset, which takes the old one out of the
        // DC first.
        HBITMAP composition = screen ? ::CreateCompatibleBitmap(screen.Get(), width, height) : nullptr;
        if (!composition) return nullptr;
        ::SelectObject(m_memory.Get(), composition);
        m_composition.Reset(composition);
    }
    // Ownership of the old picture passes to the caller; on the first call this is null.
    HBITMAP previous = m_image.Detach();
    m_image.Reset(image);
    m_imageWidth = width;
    m_imageHeight = height;

    // Pixels of the transparent colour become white in the mask, all others black.
    m_mask.Reset(::CreateBitmap(width, height, 1, 1, nullptr));
    {
        CMemoryDC maskDc(::CreateCompatibleDC(m_memory.Get()));
        if (maskDc && m_mask) {
            CSelectObject selectMask(maskDc.Get(), m_mask.Get());
            // A bitmap can be in only one DC at a time. The picture takes the place of the
            // composition in m_memory for this copy, and the composition is selected again
            // afterwards.
            CSelectObject selectImage(m_memory.Get(), m_image.Get());
            ::SetBkColor(m_memory.Get(), transparent);
            ::BitBlt(maskDc.Get(), 0, 0, width, height, m_memory.Get(), 0, 0, SRCCOPY);
        }
    }
    ::SelectObject(m_memory.Get(), m_composition.Get());

    // The resize can send WM_SIZE, which may already have refreshed the cached rectangle, so the
    // result of TakeClientRect is ignored. Recompute has to precede Compose, which fills the
    // rectangles it sets.
    SetClientSize(m_control, width, height);
    TakeClientRect();
    Recompute();
    Compose();
    return previous;
}

void CMaskedLevelBar::Recompute() {
    SLevelParams p{FromRect(m_client), m_orientation, m_level, m_minimum, m_maximum, m_leftMargin, m_rightMargin, true};
    SLevelRects r = ComputeLevelRects(p);
    m_filledRect = ToRect(r.filled);
    m_emptyRect = ToRect(r.empty);
    m_empty = r.isEmpty;
}

void CMaskedLevelBar::SetLevel(int level, BOOL redraw) {
    TakeClientRect();
    // Unlike the plain bar, this one clamps: -5 becomes 0 and 130 becomes 100.
    m_level = level < 0 ? 0 : (level > 100 ? 100 : level);
    Recompute();
    Compose();
    if (redraw && m_control) ::InvalidateRect(m_control, nullptr, FALSE);
}

// Lays the picture over the bar by XOR, AND with the mask, and XOR again. Where the mask is white
// the two XORs cancel and the bar stays; where it is black the AND gives 0 and the last XOR leaves
// the picture. With bar 00FF00 and picture 0000FF, the first step gives 00FFFF; white then leads
// back to 00FF00, black to 0000FF.
void CMaskedLevelBar::Compose() {
    if (!m_memory || !m_composition || !m_image || !m_mask) return;
    // The empty flag is not looked at: even the lowest level shows one column.
    HDC memory = m_memory.Get();
    FillSolid(memory, m_filledRect, m_fill);
    FillSolid(memory, m_emptyRect, m_emptyColour);
    CMemoryDC source(::CreateCompatibleDC(memory));
    if (!source) return;
    // A monochrome source is expanded with the destination's text (0) and background (1) colours.
    ::SetTextColor(memory, RGB(0, 0, 0));
    ::SetBkColor(memory, RGB(255, 255, 255));
    {
        CSelectObject select(source.Get(), m_image.Get());
        ::BitBlt(memory, 0, 0, m_imageWidth, m_imageHeight, source.Get(), 0, 0, SRCINVERT);
    }
    {
        CSelectObject select(source.Get(), m_mask.Get());
        ::BitBlt(memory, 0, 0, m_imageWidth, m_imageHeight, source.Get(), 0, 0, SRCAND);
    }
    {
        CSelectObject select(source.Get(), m_image.Get());
        ::BitBlt(memory, 0, 0, m_imageWidth, m_imageHeight, source.Get(), 0, 0, SRCINVERT);
    }
}

void CMaskedLevelBar::Paint(HDC dc) {
    // Until SetImage has created the memory DC there is nothing to copy, so the plain bar is
    // drawn.
    if (!m_memory) {
        CLevelBar::Paint(dc);
        return;
    }
    ::BitBlt(dc, 0, 0, m_imageWidth, m_imageHeight, m_memory.Get(), 0, 0, SRCCOPY);
}
