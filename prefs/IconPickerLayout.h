// Geometry and colours of the tray icon picker, free of Win32 so that they can be checked
// by table.
#pragma once
#include <cstdint>

struct PickerPoint {
    int x;
    int y;
};

struct PickerRect {
    int left;
    int top;
    int right;
    int bottom;
};

// Up to this many icons are spread evenly over the control; more scroll as usual.
enum { PICKER_SPREAD_LIMIT = 4 };

// Places `count` icons of w x h in a control of width x height with equal gaps beside and
// between them, centred vertically. False (nothing written) when count is 0 or not below
// PICKER_SPREAD_LIMIT.
bool SpreadIcons(int width, int height, int count, int iconWidth, int iconHeight, PickerPoint* out);

// The five frames around an icon whose rectangle is centred at (cx, cy): out[0] is the box
// just outside the icon, out[1] to out[4] grow it by 1 to 4 pixels on every side.
void IconFrames(int cx, int cy, int iconWidth, int iconHeight, PickerRect out[5]);

// The disabled look's background: per channel the average of two 0x00BBGGRR colours,
// rounded down.
uint32_t AverageColour(uint32_t a, uint32_t b);

// Which colour a frame of an icon takes.
enum class FrameColour { Window, Highlight };
struct IconFrameColours {
    FrameColour inner;  // frames 0 to 2
    FrameColour outer;  // frames 3 and 4
};
IconFrameColours FrameColoursFor(bool selected, bool focused);
