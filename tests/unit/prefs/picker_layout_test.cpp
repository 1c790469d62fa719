// Where the tray icon picker puts its icons and frames, and which colours it uses.
#include <gtest/gtest.h>

#include "prefs/IconPickerLayout.h"

TEST(IconPickerLayout, SpreadsAFewIconsWithEqualGaps) {
    struct Case {
        int width, height, count, icon;
        int x[3];
        int y;
    } cases[] = {
        {160, 40, 3, 32, {16, 64, 112}, 4},
        {160, 40, 1, 32, {64}, 4},
        {161, 41, 2, 32, {32, 96}, 4},  // gaps and y round down
        {80, 30, 3, 32, {-4, 24, 52}, -1},  // too narrow: the icons overlap the edges evenly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " icons in " << c.width << "x" << c.height);
        PickerPoint at[3] = {};
        ASSERT_TRUE(SpreadIcons(c.width, c.height, c.count, c.icon, c.icon, at));
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(c.x[i], at[i].x) << "icon " << i;
            EXPECT_EQ(c.y, at[i].y) << "icon " << i;
        }
    }
    PickerPoint at[8];
    EXPECT_FALSE(SpreadIcons(160, 40, 4, 32, 32, at));  // four and more scroll instead
    EXPECT_FALSE(SpreadIcons(160, 40, 0, 32, 32, at));
}

TEST(IconPickerLayout, FramesSurroundTheIconAtOneToFivePixels) {
    PickerRect r[5];
    IconFrames(50, 30, 32, 32, r);
    // hw = hh = 17: the first frame lies just outside a 32-pixel icon centred at (50, 30).
    EXPECT_EQ(33, r[0].left);
    EXPECT_EQ(13, r[0].top);
    EXPECT_EQ(67, r[0].right);
    EXPECT_EQ(47, r[0].bottom);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(r[0].left - i, r[i].left);
        EXPECT_EQ(r[0].top - i, r[i].top);
        EXPECT_EQ(r[0].right + i, r[i].right);
        EXPECT_EQ(r[0].bottom + i, r[i].bottom);
    }
    IconFrames(10, 10, 15, 9, r);  // odd sizes round down
    EXPECT_EQ(2, r[0].left);
    EXPECT_EQ(5, r[0].top);
}

TEST(IconPickerLayout, DisabledBackgroundAveragesEachChannelRoundingDown) {
    EXPECT_EQ(0x00C8D0D4u, AverageColour(0x00C8D0D4, 0x00C8D0D4));
    EXPECT_EQ(0x007F7F7Fu, AverageColour(0x00FFFFFF, 0x00000000));
    EXPECT_EQ(0x00E3E7E9u, AverageColour(0x00C8D0D4, 0x00FFFFFF));
    EXPECT_EQ(0x00010000u, AverageColour(0x00030001, 0x00000000));  // no channel leaks into the next
}

TEST(IconPickerLayout, OnlyTheChosenIconIsHighlighted) {
    struct Case {
        bool selected, focused;
        FrameColour inner, outer;
    } cases[] = {
        {true, true, FrameColour::Highlight, FrameColour::Highlight},
        {true, false, FrameColour::Window, FrameColour::Highlight},
        {false, true, FrameColour::Window, FrameColour::Window},
        {false, false, FrameColour::Window, FrameColour::Window},
    };
    for (const Case& c : cases) {
        const IconFrameColours colours = FrameColoursFor(c.selected, c.focused);
        EXPECT_EQ(c.inner, colours.inner) << c.selected << c.focused;
        EXPECT_EQ(c.outer, colours.outer) << c.selected << c.focused;
    }
}
