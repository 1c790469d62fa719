/*
 * Integer arithmetic for layout and fonts, free of shared state, so each result depends on the
 * arguments alone. Rectangles leave out their right and bottom edges, which is why the last pixel
 * of a span is its end less 1.
 */
#include "ui/Geometry.h"

#include <cstring>

int MulDivRound(int a, int b, int c) {
    if (c == 0) return -1;
    // The 64-bit product cannot overflow. Rounding is done on magnitudes and the sign put back:
    // -11 * 72 / 96 becomes (792 + 48) / 96 = 8, so -8.
    long long n = static_cast<long long>(a) * b;
    long long half = (c > 0 ? c : -c) / 2;
    bool negative = (n < 0) != (c < 0);
    long long an = n < 0 ? -n : n;
    long long ac = c < 0 ? -c : c;
    long long q = (an + half) / ac;
    return static_cast<int>(negative ? -q : q);
}

SLevelRects ComputeLevelRects(const SLevelParams& p) {
    const SRect& c = p.client;
    // Both margins are added, so a negative rightMargin narrows the bar.
    int lo = p.masked ? c.left + p.leftMargin : c.left;
    int hi = p.masked ? c.right + p.rightMargin : c.right;
    int s = 0, e = 0;
    // s is the first pixel to fill and e the last. From the right or bottom e lies before s, which
    // makes the offset negative.
    switch (p.orientation) {
    case LEVEL_FROM_TOP: s = c.top; e = c.bottom - 1; break;
    case LEVEL_FROM_RIGHT: s = hi - 1; e = lo; break;
    case LEVEL_FROM_BOTTOM: s = c.bottom - 1; e = c.top; break;
    default: s = lo; e = hi - 1; break;
    }

    SLevelRects r;
    r.level = p.level > p.maximum ? p.maximum : p.level;
    // At the minimum the filled rectangle is still one pixel thick, so callers must go by isEmpty.
    r.isEmpty = r.level <= p.minimum;
    if (r.isEmpty) r.level = p.minimum;
    int range = p.maximum - p.minimum;
    // With a client 0 to 100 wide and level 50 of 0 to 100, filling from the left gives offset 49
    // and filled 0 to 50; from the right it gives -49, position 50 and filled 50 to 100.
    int offset = range != 0 ? (r.level - p.minimum) * (e - s) / range : 0;
    // The masked bar is seen through a picture; a small level must not vanish behind it.
    if (p.masked && r.level > p.minimum && offset == 0) offset = e >= s ? 1 : -1;
    int pos = s + offset;

    SRect span = c;
    span.left = lo;
    span.right = hi;
    r.filled = span;
    r.empty = span;
    switch (p.orientation) {
    case LEVEL_FROM_TOP: r.filled.bottom = pos + 1; r.empty.top = pos + 1; break;
    case LEVEL_FROM_RIGHT: r.filled.left = pos; r.empty.right = pos; break;
    case LEVEL_FROM_BOTTOM: r.filled.top = pos; r.empty.bottom = pos; break;
    default: r.filled.right = pos + 1; r.empty.left = pos + 1; break;
    }
    return r;
}

SArrowParts ComputeArrowParts(const SRect& item, int arrowWidth, int arrowHeight, int leftMargin, bool pressed) {
    SArrowParts a{};
    a.hasArrow = arrowWidth != 0 && arrowHeight != 0;
    if (a.hasArrow) {
        int left = item.left + leftMargin;
        int top = (item.bottom - arrowHeight - item.top) / 2;
        a.box = {left, top, left + arrowWidth + 1, top + arrowHeight + 1};
        // The triangle sits in the box less two pixels at the right and bottom.
        int right = a.box.right - 2;
        int bottom = a.box.bottom - 2;
        int shift = pressed ? 1 : 0;
        // With left 10, top 12, width 9 and height 5, the corners are 12,13 and 17,13 and the tip
        // is 14,16. Pressing moves each by one pixel, while the text moves by two.
        a.triangle[0] = {left + 2 + shift, top + 1 + shift};
        a.triangle[1] = {right - 1 + shift, top + 1 + shift};
        a.triangle[2] = {left + (arrowWidth - 1) / 2 + shift, bottom + shift};
    }
    a.text = {item.left + leftMargin + arrowWidth, item.top, item.right - leftMargin, item.bottom};
    if (pressed) {
        a.text.left += 2; a.text.right += 2;
        a.text.top += 2; a.text.bottom += 2;
    }
    return a;
}

SPoint CentreInArea(const SRect& area, int windowWidth, int windowHeight) {
    // A 400-pixel window on a 1920-pixel area lands at 760. A window larger than the area gets a
    // negative offset.
    int x = area.left + (static_cast<short>(area.Width()) - windowWidth) / 2;
    int y = area.top + (static_cast<short>(area.Height()) - windowHeight) / 2;
    return {static_cast<short>(x), static_cast<short>(y)};
}

SPoint CentreOnScreen(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
    return CentreInArea({0, 0, screenWidth, screenHeight}, windowWidth, windowHeight);
}

SFontChoice ChooseReplacementFont(const char* templateFace, int templateHeight, int dialogDpiY, int stockHeight) {
    SFontChoice f{false, 0};
    if (!templateFace) return f;
    // Only the old bitmap faces lack the double-byte glyphs; any other face was chosen on purpose.
    if (std::strcmp(templateFace, "MS Sans Serif") != 0 && std::strcmp(templateFace, "Helv") != 0) return f;
    int dpi = dialogDpiY > 0 ? dialogDpiY : 1;
    // A negative height is in pixels and is turned into points; others count as points already. At
    // 96 dpi, -11 gives 8 points and so the stock height, while -13 gives 10 points and comes back
    // as -13.
    int points = templateHeight < 0 ? -MulDivRound(templateHeight, 72, dpi) : templateHeight;
    f.replace = true;
    if (points == 8) f.height = stockHeight;
    else f.height = points > 0 ? -MulDivRound(points, dialogDpiY, 72) : points;
    return f;
}

int HeightToTwips(int height, int dpiY) {
    // The division cuts off rather than rounds: -13 at 96 dpi is 936 / 96 = 9 points, or 180
    // twips. A dpi of 0 gives 0 for negative heights.
    int points = height >= 0 ? height : (dpiY != 0 ? -height * 72 / dpiY : 0);
    return 20 * points;
}

// Only the key code is looked at; the state of Ctrl plays no part in the answer.
bool IsReadOnlyPassKey(unsigned vk) {
    if (vk == 0x09) return true;               // Tab leaves the control
    if (vk >= 0x21 && vk <= 0x28) return true; // paging, Home, End and the arrows
    // A and C with Ctrl select all and copy; the lower-case codes come from some keyboards' drivers.
    return vk == 0x41 || vk == 0x43 || vk == 0x61 || vk == 0x63;
}
