/*
 * Computes icon positions, frame rectangles and frame colours from plain numbers, with no window
 * involved.
 */
#include "prefs/IconPickerLayout.h"

bool SpreadIcons(int width, int height, int count, int iconWidth, int iconHeight, PickerPoint* out) {
    if (count <= 0 || count >= PICKER_SPREAD_LIMIT || !out) return false;
    // Three 32-pixel icons in a width of 200 leave 104 pixels for four gaps of 26, so x becomes
    // 26, 84 and 142.
    const int gap = (width - count * iconWidth) / (count + 1);
    for (int i = 0; i < count; ++i) {
        out[i].x = gap + i * (iconWidth + gap);
        out[i].y = (height - iconHeight) / 2;
    }
    return true;
}

void IconFrames(int cx, int cy, int iconWidth, int iconHeight, PickerRect out[5]) {
    // For a 32-pixel icon centred at 50, frame 0 runs from 33 to 67.
    const int hw = iconWidth / 2 + 1;
    const int hh = iconHeight / 2 + 1;
    for (int grow = 0; grow < 5; ++grow)
        out[grow] = {cx - hw - grow, cy - hh - grow, cx + hw + grow, cy + hh + grow};
}

uint32_t AverageColour(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        result |= ((ca + cb) / 2) << shift;
    }
    return result;
}

IconFrameColours FrameColoursFor(bool selected, bool focused) {
    if (!selected) return {FrameColour::Window, FrameColour::Window};
    return {focused ? FrameColour::Highlight : FrameColour::Window, FrameColour::Highlight};
}
