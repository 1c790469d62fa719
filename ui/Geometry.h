// The arithmetic of the status window's controls, kept apart from Win32 so that it can be
// checked with tables: level bar rectangles, the arrow button's parts, dialog centring and
// the font sizes the dialog toolkit picks.
#pragma once

struct SRect {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const SRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

struct SPoint {
    int x, y;
    bool operator==(const SPoint& o) const { return x == o.x && y == o.y; }
};

// Rounds like Win32 MulDiv (half away from zero); -1 when the divisor is 0.
int MulDivRound(int a, int b, int c);

enum LevelOrientation { LEVEL_FROM_LEFT = 0, LEVEL_FROM_TOP = 1, LEVEL_FROM_RIGHT = 2, LEVEL_FROM_BOTTOM = 3 };

struct SLevelParams {
    SRect client;
    int orientation;
    int level;
    int minimum;
    int maximum;
    // The masked bar's extras: margins widen or narrow the bar horizontally, and any level
    // above the minimum shows at least one pixel more than the minimum.
    int leftMargin;
    int rightMargin;
    bool masked;
};

struct SLevelRects {
    SRect filled;
    SRect empty;
    bool isEmpty;   // at or below the minimum: the plain bar paints only the empty colour
    int level;      // the level after cutting to the range
};

SLevelRects ComputeLevelRects(const SLevelParams& p);

// The detail button: a small downward arrow left of its text.
struct SArrowParts {
    bool hasArrow;
    SRect box;          // filled with the button face before the triangle is drawn
    SPoint triangle[3]; // top-left, top-right, bottom tip
    SRect text;
};

SArrowParts ComputeArrowParts(const SRect& item, int arrowWidth, int arrowHeight, int leftMargin, bool pressed);

// Top-left that centres a window in an area (the screen, the work area); the area's size
// is taken as a signed 16-bit value and the result is cut to 16 bits, as the window
// manager of old did.
SPoint CentreInArea(const SRect& area, int windowWidth, int windowHeight);
SPoint CentreOnScreen(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

// The replacement font of a dialog on a double-byte system. faceReplaced is false when the
// template's face is not one of the two old bitmap faces (the template font then stays).
struct SFontChoice {
    bool replace;
    int height;  // the new font's logical height
};
SFontChoice ChooseReplacementFont(const char* templateFace, int templateHeight, int dialogDpiY, int stockHeight);

// Height in twips of a logical font height for the rich edit's character format.
int HeightToTwips(int height, int dpiY);

// The read-only rich edit lets through only the keys that move, select all or copy.
bool IsReadOnlyPassKey(unsigned virtualKey);
