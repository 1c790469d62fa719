// The figures of the status window that its dialog template does not hold: the sizes of
// what the sections draw in pixels, given at 96 DPI and scaled to the window's DPI, and
// the message font's size in points.
#pragma once

struct SLayoutSize {
    int width;
    int height;
};

// The printer picture and the overlays blinking on it.
constexpr SLayoutSize kPictureSize{75, 60};
constexpr SLayoutSize kStatusIconSize{32, 32};
constexpr SLayoutSize kTonerIconSize{16, 16};
// The second bar is drawn through a picture of this size; the other bars are as high.
constexpr SLayoutSize kSecondBarSize{60, 15};
// The detail button's arrow, and its distance from the button's left edge.
constexpr SLayoutSize kArrowSize{13, 7};
constexpr int kArrowMargin = 7;
constexpr int kMessageFontPoints = 12;
