/*
 * Paints an owner-drawn push button: a raised, focused or pressed border, then a triangle when the
 * layout has one, then centred text. The caption and the arrow sizes are stored ahead of time and
 * read at each draw, where ComputeArrowParts turns them and the pressed state into rectangles.
 * Focus changes come in through the window procedure, which invalidates the parent so that a later
 * draw request shows the new state.
 */
#include "ui/ArrowButton.h"

#include "ui/Gdi.h"
#include "ui/Geometry.h"
#include "ui/ModelessDialog.h"
#include "ui/Subclass.h"

namespace {
void Frame(HDC dc, int l, int t, int r, int b, int sysColour) {
    RECT rc{l, t, r, b};
    // On a tiny button the inset rings meet: at width 6 the ring inset by 3 has left equal to
    // right and is skipped.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    ::FrameRect(dc, &rc, ::GetSysColorBrush(sysColour));
}

void Line(HDC dc, int x0, int y0, int x1, int y1, int sysColour) {
    // Declared before the selection, so destroyed after it: GDI does not delete a pen that is
    // still selected.
    CPen pen(::CreatePen(PS_SOLID, 1, ::GetSysColor(sysColour)));
    if (!pen) return;
    CSelectObject select(dc, pen.Get());
    ::MoveToEx(dc, x0, y0, nullptr);
    ::LineTo(dc, x1, y1);
}
}  // namespace

CArrowButton::~CArrowButton() { Detach(); }

void CArrowButton::SetText(UINT stringId) {
    CText text;
    text.LoadFromResource(stringId, m_module ? m_module : LanguageModule());
    m_text = text;
    // Keeps the button's accessible name and keyboard mnemonic in step with what it shows.
    if (m_control) ::SetWindowTextA(m_control, m_text);
}

// Only stores the sizes; a button already on screen keeps its layout until it is next drawn.
void CArrowButton::SetGeometry(int arrowWidth, int arrowHeight, int leftMargin) {
    m_arrowWidth = arrowWidth;
    m_arrowHeight = arrowHeight;
    m_leftMargin = leftMargin;
}

void CArrowButton::Draw(const DRAWITEMSTRUCT* item) {
    if (!item) return;
    HDC dc = item->hDC;
    const RECT& rc = item->rcItem;
    int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    bool pressed = (item->itemState & ODS_SELECTED) != 0;
    bool focus = (item->itemState & ODS_FOCUS) != 0;

    // Equality, not a bit test: a focus action combined with another goes on to the full drawing.
    if (item->itemAction == ODA_FOCUS) {
        if (focus) {
            RECT f{l + 4, t + 4, r - 4, b - 4};
            ::DrawFocusRect(dc, &f);
        }
        return;
    }

    // These rings wipe the borders of the previous state. The one inset by 4 also covers the old
    // focus rectangle, so the XOR of DrawFocusRect at the end starts from plain face colour.
    for (int i = 1; i <= 4; ++i) Frame(dc, l + i, t + i, r - i, b - i, COLOR_BTNFACE);
    // Order matters: the highlight covers this frame's left and top, leaving shadow at r - 2 and b
    // - 2; the dark lines then cover the highlight's right and bottom.
    Frame(dc, l, t, r - 1, b - 1, COLOR_BTNSHADOW);
    Frame(dc, l, t, r, b, COLOR_BTNHIGHLIGHT);
    Line(dc, r - 1, t, r - 1, b, COLOR_3DDKSHADOW);
    Line(dc, l, b - 1, r, b - 1, COLOR_3DDKSHADOW);
    // Pressed wins over focus, so a focused button that is held down gets the sunken border.
    if (pressed) {
        Frame(dc, l, t, r, b, COLOR_3DDKSHADOW);
        Frame(dc, l + 1, t + 1, r - 1, b - 1, COLOR_BTNSHADOW);
    } else if (focus) {
        Frame(dc, l, t, r - 2, b - 2, COLOR_BTNSHADOW);
        Frame(dc, l + 1, t + 1, r, b, COLOR_BTNHIGHLIGHT);
        Frame(dc, l, t, r, b, COLOR_3DDKSHADOW);
        Frame(dc, l, t, r - 1, b - 1, COLOR_3DDKSHADOW);
    }

    if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
    // The text moves when pressed; clearing the inside keeps no trace of where it was.
    RECT inside{l + 5, t + 5, r - 5, b - 5};
    if (inside.right > inside.left && inside.bottom > inside.top) ::FillRect(dc, &inside, ::GetSysColorBrush(COLOR_BTNFACE));
    SArrowParts parts = ComputeArrowParts(SRect{l, t, r, b}, m_arrowWidth, m_arrowHeight, m_leftMargin, pressed);
    bool disabled = (item->itemState & ODS_DISABLED) != 0;
    if (parts.hasArrow) {
        RECT box{parts.box.left, parts.box.top, parts.box.right, parts.box.bottom};
        ::FillRect(dc, &box, ::GetSysColorBrush(COLOR_BTNFACE));
        POINT pts[3];
        for (int i = 0; i < 3; ++i) pts[i] = POINT{parts.triangle[i].x, parts.triangle[i].y};
        HBRUSH fill = ::GetSysColorBrush(disabled ? COLOR_GRAYTEXT : COLOR_ACTIVECAPTION);
        // Without a pen the polygon has no outline; the three lines below give each edge its own
        // shade.
        HPEN noPen = static_cast<HPEN>(::GetStockObject(NULL_PEN));
        {
            CSelectObject selectBrush(dc, fill);
            CSelectObject selectPen(dc, noPen);
            ::Polygon(dc, pts, 3);
        }
        Line(dc, pts[0].x, pts[0].y, pts[1].x, pts[1].y, COLOR_3DDKSHADOW);
        Line(dc, pts[0].x, pts[0].y, pts[2].x, pts[2].y, COLOR_BTNSHADOW);
        Line(dc, pts[1].x, pts[1].y, pts[2].x, pts[2].y, COLOR_BTNHIGHLIGHT);
    }
    if (!m_text.IsEmpty()) {
        RECT text{parts.text.left, parts.text.top, parts.text.right, parts.text.bottom};
        int oldMode = ::SetBkMode(dc, TRANSPARENT);
        // The DC is lent by the control, so its text colour and background mode are put back
        // afterwards.
        COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        ::DrawTextA(dc, m_text, m_text.Length(), &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
    }
    if (focus) {
        RECT f{l + 4, t + 4, r - 4, b - 4};
        ::DrawFocusRect(dc, &f);
    }
}

LRESULT CArrowButton::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The owner draws this button, so it must hear about focus changes to redraw it.
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) ::InvalidateRect(::GetParent(window), nullptr, FALSE);
    // Focus messages are passed on too. Invalidating only queues the repaint, so the button's own
    // handling runs first.
    return CallPrevious(window, message, wParam, lParam);
}
