/*
 * Subclasses a control and draws a level in it as two solid rectangles, a filled part and an empty
 * part; the masked variant lays a picture with a transparent colour over them. Setters store a
 * value, have ComputeLevelRects split the client area again and, if asked, invalidate the control.
 * The plain bar fills straight into the paint DC. The masked one keeps a finished composition
 * selected in a memory DC and only copies it when painting. Attach has to succeed before SetImage,
 * which refuses a picture while there is no control.
 */
#include "window/LevelBar.h"

#include "window/Subclass.h"

namespace {
RECT ToRect(const SRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
SRect FromRect(const RECT& r) { return SRect{r.left, r.top, r.right, r.bottom}; }

void FillSolid(HDC dc, const RECT& rc, COLORREF colour) {
    // A part without area is skipped here, so callers pass both rectangles without testing them.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    HBRUSH brush = ::CreateSolidBrush(colour);
    if (!brush) return;
    ::FillRect(dc, &rc, brush);
    ::DeleteObject(brush);
}
}  // namespace

CLevelBar::CLevelBar() : m_fill(::GetSysColor(COLOR_WINDOWTEXT)), m_emptyColour(::GetSysColor(COLOR_WINDOW)) {}

CLevelBar::~CLevelBar() { UnsubclassControl(m_control, WindowProc, m_previous); }

BOOL CLevelBar::Attach(HWND control) {
    // One object serves one control: a second Attach fails and leaves the first in place.
    if (m_control) return FALSE;
    WNDPROC previous = SubclassControl(control, this, WindowProc);
    if (!previous) return FALSE;
    // Stored only once subclassing has worked, so a failed Attach leaves the object free for
    // another try.
    m_control = control;
    m_previous = previous;
    TakeClientRect();
    Recompute();
    return TRUE;
}

// True only if the size differs from the one kept, which lets callers skip recomputing. A failed
// GetClientRect counts as unchanged and keeps the last size.
bool CLevelBar::TakeClientRect() {
    RECT rc{};
    if (!m_control || !::GetClientRect(m_control, &rc)) return false;
    if (::EqualRect(&rc, &m_client)) return false;
    m_client = rc;
    return true;
}

void CLevelBar::Recompute() {
    // The two zeros stand where the masked bar passes its left and right margins.
    SLevelParams p{FromRect(m_client), m_orientation, m_level, m_minimum, m_maximum, 0, 0, false};
    SLevelRects r = ComputeLevelRects(p);
    m_filledRect = ToRect(r.filled);
    m_emptyRect = ToRect(r.empty);
    m_empty = r.isEmpty;
}

void CLevelBar::Changed(BOOL redraw) {
    // Done even without a redraw, so the rectangles already fit the new values when something else
    // causes the next paint.
    Recompute();
    if (redraw && m_control) ::InvalidateRect(m_control, nullptr, FALSE);
}

void CLevelBar::SetFillColor(COLORREF colour, BOOL redraw) { m_fill = colour; Changed(redraw); }
void CLevelBar::SetEmptyColor(COLORREF colour, BOOL redraw) { m_emptyColour = colour; Changed(redraw); }
// Keeping the low two bits brings every int into 0 to 3: 5 becomes 1, -1 becomes 3.
void CLevelBar::SetOrientation(int orientation, BOOL redraw) { m_orientation = orientation & 3; Changed(redraw); }
void CLevelBar::SetLevel(int level, BOOL redraw) { m_level = level; Changed(redraw); }

void CLevelBar::Paint(HDC dc) {
    // Catches a size change that WM_SIZE has not reported to this object, before the rectangles
    // are used.
    if (TakeClientRect()) Recompute();
    if (m_empty) {
        FillSolid(dc, m_client, m_emptyColour);
        return;
    }
    FillSolid(dc, m_emptyRect, m_emptyColour);
    FillSolid(dc, m_filledRect, m_fill);
}

LRESULT CALLBACK CLevelBar::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CLevelBar* self = SubclassObject<CLevelBar>(window);
    // Until Attach has stored m_previous there is no procedure to chain to, so messages arriving
    // in that gap get the default handling.
    if (!self || !self->m_previous) return ::DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region. The control's own procedure is therefore handed
        // this DC in wParam; a BeginPaint of its own would find nothing left to paint.
        HDC dc = ::BeginPaint(window, &ps);
        if (dc) {
            // The control draws its own frame first; the bar goes over its client area.
            ::CallWindowProcA(self->m_previous, window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            self->Paint(dc);
        }
        ::EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // Paint covers the whole client area
    case WM_SIZE:
        if (self->TakeClientRect()) self->Changed(TRUE);
        break;
    default:
        break;
    }
    return ::CallWindowProcA(self->m_previous, window, message, wParam, lParam);
}

CMaskedLevelBar::~CMaskedLevelBar() {
    // A bitmap cannot be deleted while a DC holds it, so the DC gets its first bitmap back and
    // goes before m_composition does.
    if (m_memory) {
        if (m_firstSelected) ::SelectObject(m_memory, m_firstSelected);
        ::DeleteDC(m_memory);
    }
    if (m_composition) ::DeleteObject(m_composition);
    if (m_mask) ::DeleteObject(m_mask);
    if (m_image) ::DeleteObject(m_image);
}

// On success the object owns the new image and the caller gets back the one it replaces, to delete
// or reuse. Null means either a refusal, in which case the image stays the caller's, or that there
// was no earlier image.
HBITMAP CMaskedLevelBar::SetImage(HBITMAP image, int width, int height, COLORREF transparent) {
    if (!m_control || !image || width <= 0 || height <= 0) return nullptr;
    if (!m_memory) {
        HDC screen = ::GetDC(m_control);
        if (!screen) return nullptr;
        m_memory = ::CreateCompatibleDC(screen);
        // Made from the window's DC, not from m_memory: a new memory DC holds a monochrome bitmap,
        // and anything compatible with it would be monochrome too.
        m_composition = ::CreateCompatibleBitmap(screen, width, height);
        ::ReleaseDC(m_control, screen);
        if (!m_memory || !m_composition) return nullptr;
        m_firstSelected = ::SelectObject(m_memory, m_composition);
    } else if (m_image && (width != m_imageWidth || height != m_imageHeight)) {
        // A picture of another size (the window's DPI changed) needs a composition of it.
        HDC screen = ::GetDC(m_control);
        // Created before the old one is given up, so a failure leaves the present picture and
        // composition intact. Selecting the new bitmap then frees the old one for deletion.
        HBITMAP composition = screen ? ::CreateCompatibleBitmap(screen, width, height) : nullptr;
        if (screen) ::ReleaseDC(m_control, screen);
        if (!composition) return nullptr;
        ::SelectObject(m_memory, composition);
        ::DeleteObject(m_composition);
        m_composition = composition;
    }
    HBITMAP previous = m_image;
    m_image = image;
    m_imageWidth = width;
    m_imageHeight = height;

    // Pixels of the transparent colour become white in the mask, all others black.
    if (m_mask) ::DeleteObject(m_mask);
    m_mask = ::CreateBitmap(width, height, 1, 1, nullptr);
    HDC maskDc = ::CreateCompatibleDC(m_memory);
    if (maskDc && m_mask) {
        CSelectObject selectMask(maskDc, m_mask);
        // A blit from colour to monochrome sets 1 where a pixel equals the source DC's background
        // colour and 0 elsewhere. That is why the picture is selected into m_memory for a moment
        // and the transparent colour set there.
        CSelectObject selectImage(m_memory, m_image);
        ::SetBkColor(m_memory, transparent);
        ::BitBlt(maskDc, 0, 0, width, height, m_memory, 0, 0, SRCCOPY);
    }
    if (maskDc) ::DeleteDC(maskDc);
    ::SelectObject(m_memory, m_composition);

    // The control takes the picture's size first, because the level rectangles come from the
    // client area and Compose fills them under the picture.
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
    // Painting only copies the composition and never measures the control, so a new client size
    // has to be taken in here.
    TakeClientRect();
    m_level = level < 0 ? 0 : (level > 100 ? 100 : level);
    Recompute();
    Compose();
    if (redraw && m_control) ::InvalidateRect(m_control, nullptr, FALSE);
}

void CMaskedLevelBar::Compose() {
    if (!m_memory || !m_composition || !m_image || !m_mask) return;
    // The empty flag is not looked at: even the lowest level shows one column.
    FillSolid(m_memory, m_filledRect, m_fill);
    FillSolid(m_memory, m_emptyRect, m_emptyColour);
    HDC source = ::CreateCompatibleDC(m_memory);
    if (!source) return;
    // A monochrome source is expanded with the destination's text (0) and background (1) colours.
    ::SetTextColor(m_memory, RGB(0, 0, 0));
    ::SetBkColor(m_memory, RGB(255, 255, 255));
    {
        // XOR, AND, XOR puts the picture over the bar without a second buffer. Take a bar byte F0
        // and a picture byte 3C: the first XOR gives CC. Where the mask is white CC stays, and the
        // second XOR restores F0, the bar. Where it is black the AND gives 00, and the XOR leaves
        // 3C, the picture.
        CSelectObject select(source, m_image);
        ::BitBlt(m_memory, 0, 0, m_imageWidth, m_imageHeight, source, 0, 0, SRCINVERT);
    }
    {
        CSelectObject select(source, m_mask);
        ::BitBlt(m_memory, 0, 0, m_imageWidth, m_imageHeight, source, 0, 0, SRCAND);
    }
    {
        CSelectObject select(source, m_image);
        ::BitBlt(m_memory, 0, 0, m_imageWidth, m_imageHeight, source, 0, 0, SRCINVERT);
    }
    ::DeleteDC(source);
}

void CMaskedLevelBar::Paint(HDC dc) {
    // Until SetImage has made the memory DC, the control looks like a plain bar.
    if (!m_memory) {
        CLevelBar::Paint(dc);
        return;
    }
    ::BitBlt(dc, 0, 0, m_imageWidth, m_imageHeight, m_memory, 0, 0, SRCCOPY);
}
