/*
 * Runs the arithmetic behind the dialogs and controls on plain numbers and strings, so no window
 * or display is needed. The tests walk tables of cases or make a few single calls and compare the
 * returned structures whole or field by field. The text tests pass in their own measuring and
 * character-stepping functions, which puts widths and failures under their control; the fitting
 * code edits the string in place and tells by its result whether it cut. The bitmap tests build
 * resource headers byte by byte and hand them to the parser with chosen lengths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ui/DibLayout.h"
#include "ui/Geometry.h"
#include "ui/TextFitCore.h"

namespace {

// Fixes the range at 0 to 100 and both end margins at 0, so a case varies only the rectangle, the
// direction, the level and the masked rule.
SLevelRects Bar(SRect client, int orientation, int level, bool masked = false) {
    return ComputeLevelRects(SLevelParams{client, orientation, level, 0, 100, 0, 0, masked});
}

TEST(LevelBar, RectanglesForEachOrientation) {
    // The filled part is level * (size - 1) / 100 steps plus one pixel: at 50 that is 5 + 1 = 6
    // columns or 10 + 1 = 11 rows, and at 100 it is the full 11 or 21.
    const SRect c{0, 0, 11, 21};  // 11 wide, 21 high: half of 10 and 20 steps
    struct Case { int orientation, level; SRect filled, empty; } cases[] = {
        {LEVEL_FROM_LEFT, 50, {0, 0, 6, 21}, {6, 0, 11, 21}},
        {LEVEL_FROM_TOP, 50, {0, 0, 11, 11}, {0, 11, 11, 21}},
        {LEVEL_FROM_RIGHT, 50, {5, 0, 11, 21}, {0, 0, 5, 21}},
        {LEVEL_FROM_BOTTOM, 50, {0, 10, 11, 21}, {0, 0, 11, 10}},
        {LEVEL_FROM_LEFT, 100, {0, 0, 11, 21}, {11, 0, 11, 21}},
        {LEVEL_FROM_BOTTOM, 100, {0, 0, 11, 21}, {0, 0, 11, 0}},
        {LEVEL_FROM_RIGHT, 150, {0, 0, 11, 21}, {0, 0, 0, 21}},  // cut to the maximum
    };
    for (const Case& k : cases) {
        SLevelRects r = Bar(c, k.orientation, k.level);
        EXPECT_EQ(r.filled, k.filled) << "orientation " << k.orientation << " level " << k.level;
        EXPECT_EQ(r.empty, k.empty) << "orientation " << k.orientation << " level " << k.level;
        // isEmpty speaks of the level, not of the empty rectangle, which has no area at level 100.
        EXPECT_FALSE(r.isEmpty);
    }
    // The level handed back is the one cut to the range, not the one passed in.
    EXPECT_EQ(Bar(c, 0, 150).level, 100);
}

TEST(LevelBar, AtOrBelowMinimumIsEmpty) {
    for (int level : {0, -5}) {
        SLevelRects r = Bar(SRect{0, 0, 60, 15}, LEVEL_FROM_LEFT, level);
        EXPECT_TRUE(r.isEmpty) << level;
        EXPECT_EQ(r.level, 0);
    }
    // The first level above the minimum counts as filled although 1 * 59 / 100 is 0 steps; the
    // added pixel makes it visible.
    EXPECT_FALSE(Bar(SRect{0, 0, 60, 15}, LEVEL_FROM_LEFT, 1).isEmpty);
}

// The smallest bar that can show both colours: 50 * 1 / 100 is 0 steps, plus one pixel, which
// leaves the second column for the empty colour.
TEST(LevelBar, TwoPixelsWideAtHalfFillsFirstColumn) {
    SLevelRects r = Bar(SRect{0, 0, 2, 10}, LEVEL_FROM_LEFT, 50);
    EXPECT_EQ(r.filled, (SRect{0, 0, 1, 10}));
    EXPECT_EQ(r.empty, (SRect{1, 0, 2, 10}));
}

TEST(MaskedLevelBar, LowLevelsKeepAVisibleColumn) {
    const SRect c{0, 0, 60, 15};
    struct Case { int level; bool masked; int filledWidth; bool isEmpty; } cases[] = {
        {0, true, 1, true},    // the composition ignores the empty flag: one column
        {1, true, 2, false},   // 1 * 59 / 100 is 0, raised to 1
        {50, true, 30, false},
        {0, false, 1, true},   // the plain bar paints the empty colour only (isEmpty)
        {1, false, 1, false},
    };
    // The masked rule raises 0 steps to 1 only above the minimum, so level 1 gives 2 columns while
    // level 0 stays at 1. At 50 it changes nothing: 50 * 59 / 100 = 29, plus one.
    for (const Case& k : cases) {
        SLevelRects r = Bar(c, LEVEL_FROM_LEFT, k.level, k.masked);
        EXPECT_EQ(r.filled.Width(), k.filledWidth) << k.level << (k.masked ? " masked" : " plain");
        EXPECT_EQ(r.isEmpty, k.isEmpty) << k.level;
    }
    // From the right, the extra column grows towards the left.
    SLevelRects r = Bar(c, LEVEL_FROM_RIGHT, 1, true);
    EXPECT_EQ(r.filled, (SRect{58, 0, 60, 15}));
}

TEST(MaskedLevelBar, MarginsMoveTheBarEnds) {
    // The margins are signed offsets added to the two edges, so the far one is negative to pull
    // inwards: 0 + 5 = 5 and 60 - 5 = 55.
    SLevelRects r = ComputeLevelRects(SLevelParams{SRect{0, 0, 60, 15}, LEVEL_FROM_LEFT, 100, 0, 100, 5, -5, true});
    EXPECT_EQ(r.filled, (SRect{5, 0, 55, 15}));
}

TEST(ArrowButton, Parts) {
    const SRect item{0, 0, 100, 24};
    SArrowParts up = ComputeArrowParts(item, 13, 7, 7, false);
    ASSERT_TRUE(up.hasArrow);
    // With a size of 13 the box is 14 wide, from 7 to 21, while the text starts at 7 + 13 = 20 and
    // ends 7 before the right edge.
    EXPECT_EQ(up.box, (SRect{7, 8, 21, 16}));
    EXPECT_EQ(up.triangle[0], (SPoint{9, 9}));
    EXPECT_EQ(up.triangle[1], (SPoint{18, 9}));
    EXPECT_EQ(up.triangle[2], (SPoint{13, 14}));
    EXPECT_EQ(up.text, (SRect{20, 0, 93, 24}));

    SArrowParts down = ComputeArrowParts(item, 13, 7, 7, true);
    EXPECT_EQ(down.box, up.box);  // the box stays, what is in it moves
    // Pressed, the triangle moves by one pixel but the text by two, so they cannot share one
    // offset.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(down.triangle[i], (SPoint{up.triangle[i].x + 1, up.triangle[i].y + 1}));
    EXPECT_EQ(down.text, (SRect{22, 2, 95, 26}));

    SArrowParts none = ComputeArrowParts(item, 0, 7, 7, false);
    EXPECT_FALSE(none.hasArrow);
    EXPECT_EQ(none.text, (SRect{7, 0, 93, 24}));
}

// The screen size is cut to 16 bits before the subtraction, the window size is not, and the halved
// result is cut again. In the last case 0x7FFF + 0x8001 = 0x10000, half of it is 0x8000, which as
// a signed 16-bit number is -0x8000.
TEST(Dialog, CentringCutsToSixteenBits) {
    struct Case { int sw, sh, w, h; SPoint want; } cases[] = {
        {1024, 768, 400, 300, {312, 234}},
        {640, 480, 800, 600, {-80, -60}},            // larger than the screen
        {0x10000 + 1024, 768, 400, 300, {312, 234}}, // screen size read as 16 bits
        {0x7FFF, 0, -0x7FFF, 0, {0x7FFF, 0}},
        {0x7FFF, 0, -0x8001, 0, {-0x8000, 0}},       // 0x8000 wraps
    };
    for (const Case& k : cases) EXPECT_EQ(CentreOnScreen(k.sw, k.sh, k.w, k.h), k.want) << k.sw << "x" << k.sh;
}

// The area's origin is added to half of the space left. With a top of 40 that is 40 + (984 - 300)
// / 2 = 382; leaving the origin out would put the dialog on the wrong monitor or under the task
// bar.
TEST(Dialog, CentringInAnArea) {
    struct { SRect area; int w, h; SPoint want; } cases[] = {
        {{0, 0, 1280, 1024}, 400, 300, {440, 362}},
        {{0, 40, 1280, 1024}, 400, 300, {440, 382}},   // a task bar at the top
        {{-1280, 0, 0, 1024}, 400, 300, {-840, 362}},  // a monitor left of the main one
        {{0, 0, 1280, 1024}, 1600, 1200, {-160, -88}}, // larger than the area
    };
    for (const auto& c : cases) EXPECT_EQ(CentreInArea(c.area, c.w, c.h), c.want) << c.area.left << "," << c.area.top;
}

// A negative height is turned into whole points by rounding, then back into pixels for the screen.
// -13 at 96 dpi is 9.75, so 10 points, and 10 * 96 / 72 gives -13 again. Eight points take the
// stock height at 120 dpi too, where the calculation would give -13.
TEST(Dialog, ReplacementFont) {
    const int stock = -11;
    struct Case { const char* face; int height, dpi; bool replace; int want; } cases[] = {
        {"MS Sans Serif", -11, 96, true, stock},  // 8 points: the stock font's own height
        {"MS Sans Serif", -13, 96, true, -13},    // 10 points
        {"Helv", 10, 96, true, -13},              // a positive height is taken as points
        {"Helv", 8, 120, true, stock},
        {"MS Sans Serif", -16, 120, true, -17},   // 9.6 points round to 10
        {"ms sans serif", -11, 96, false, 0},     // the comparison is exact
        {"Tahoma", -11, 96, false, 0},
        {"MS Sans Serif", 0, 96, true, 0},        // no size: keeps 0
    };
    for (const Case& k : cases) {
        SFontChoice f = ChooseReplacementFont(k.face, k.height, k.dpi, stock);
        EXPECT_EQ(f.replace, k.replace) << k.face << " " << k.height;
        // The height has a meaning only when the font is replaced; the 0 in the other rows is a
        // filler.
        if (k.replace) EXPECT_EQ(f.height, k.want) << k.face << " " << k.height;
    }
}

TEST(Dialog, RichEditHelpers) {
    // Here points are cut, not rounded as for the replacement font: -13 at 96 dpi is 9.75, taken
    // as 9 points, and 9 * 20 = 180 twips. A positive height is already in points, so 12 gives
    // 240.
    struct Case { int height, dpi, twips; } cases[] = {{-16, 96, 240}, {12, 96, 240}, {-13, 96, 180}, {-12, 72, 240}};
    for (const Case& k : cases) EXPECT_EQ(HeightToTwips(k.height, k.dpi), k.twips) << k.height;

    std::vector<unsigned> pass = {0x09, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x41, 0x43, 0x61, 0x63};
    // Walking all 256 codes also catches a key that passes without being in the list. The function
    // sees only the key code, so whether Ctrl is held plays no part.
    for (unsigned vk = 0; vk < 256; ++vk) {
        bool want = std::find(pass.begin(), pass.end(), vk) != pass.end();
        EXPECT_EQ(IsReadOnlyPassKey(vk), want) << std::hex << vk;
    }
}

// Every character is 10 pixels wide.
bool TenPixels(const char*, int length, int* width) {
    *width = 10 * length;
    // True means the measuring worked; a false here makes the fitting give up, as a later test
    // shows.
    return true;
}

// The text with its dots must be narrower than the control, not equal to it. For 100 pixels the
// longest head is 6 characters, since 6 + 3 = 9 make 90 and one more makes 100.
TEST(TextFit, Cases) {
    struct Case { const char* text; int width; int result; const char* want; } cases[] = {
        {"abc", 100, 0, "abc"},                 // fits
        {"abcdefghij", 100, 1, "abcdef..."},    // exactly as wide as the control: cut
        {"abcdefghij", 101, 0, "abcdefghij"},
        {"abcdefghij", 20, 0, "abcdefghij"},    // not even "..." fits: stays whole
        {"abcdefghij", 41, 1, "a..."},
        {"abcdefghij", 40, 0, "abcdefghij"},    // only "..." would be left
        {"", 100, 0, ""},
    };
    for (const Case& k : cases) {
        std::string text = k.text;
        EXPECT_EQ(FitTextCore(text, k.width, TenPixels), k.result) << k.text << " in " << k.width;
        EXPECT_EQ(text, k.want) << k.text << " in " << k.width;
    }
}

TEST(TextFit, UnmeasurableTextStaysWhole) {
    int calls = 0;
    // The first measuring succeeds and says that 100 pixels do not fit in 50; the second fails in
    // the middle of the work. The string must then come back untouched, not half cut.
    TextMeasure failSecond = [&](const char*, int length, int* width) {
        *width = 10 * length;
        return ++calls < 2;
    };
    std::string text = "abcdefghij";
    EXPECT_EQ(FitTextCore(text, 50, failSecond), 0);
    EXPECT_EQ(text, "abcdefghij");
}

TEST(TextFit, DoubleByteCharactersStayWhole) {
    // Pairs starting with 0x81 are one character; the cut must not split one.
    const std::string text = "ab\x81x\x81y\x81z";
    // Walks from the start, because a byte seen from behind does not tell whether it is a trail
    // byte. Returns the start of the last character before end, or 0 when end is 0.
    CharBefore before = [](const char* s, int end) {
        int i = 0, prev = 0;
        while (i < end) { prev = i; i += (static_cast<unsigned char>(s[i]) == 0x81) ? 2 : 1; }
        return prev;
    };
    std::string t = text;
    // The 8 bytes measure 80, which is not below 80. Stepping back by characters tries 6 + 3 = 9
    // bytes, still too wide, then 4 + 3 = 7, which fits.
    EXPECT_EQ(FitTextCore(t, 80, TenPixels, before), 1);
    EXPECT_EQ(t, "ab\x81x...");
}

TEST(TextFit, FirstLineOnly) {
    // The line fitter is passed in, so this checks only how the first line is split off and joined
    // again with its own line break.
    auto fit = [](std::string& line) { return FitTextCore(line, 60, TenPixels); };
    std::string text = "a long first line\r\nsecond line that is long too\nthird";
    EXPECT_EQ(FitFirstLineCore(text, fit), 1);
    EXPECT_EQ(text, "a ...\r\nsecond line that is long too\nthird");

    std::string single = "a long single line";
    // Without a line break nothing is cut, although 180 pixels are far more than 60.
    EXPECT_EQ(FitFirstLineCore(single, fit), 0);
    EXPECT_EQ(single, "a long single line");

    std::string shortFirst = "short\nsecond line that is long";
    EXPECT_EQ(FitFirstLineCore(shortFirst, fit), 0);
    EXPECT_EQ(shortFirst, "short\nsecond line that is long");
}

std::vector<unsigned char> Header(unsigned size, int width, int height, int bits, unsigned used) {
    std::vector<unsigned char> h(size, 0);
    // Writes the low byte first, as DIB headers are stored, whatever the alignment of the
    // position.
    auto put32 = [&](size_t at, unsigned v) { for (int i = 0; i < 4; ++i) h[at + i] = (v >> (8 * i)) & 0xFF; };
    put32(0, size);
    // The 12-byte header keeps width and height in 16 bits, which moves the planes and the bit
    // count to offsets 8 and 10.
    if (size == 12) {
        h[4] = width & 0xFF; h[5] = width >> 8; h[6] = height & 0xFF; h[7] = (height >> 8) & 0xFF;
        h[8] = 1; h[10] = static_cast<unsigned char>(bits);
    } else {
        put32(4, width); put32(8, static_cast<unsigned>(height));
        h[12] = 1; h[14] = static_cast<unsigned char>(bits);
        // The count of used colours lies at bytes 32 to 35, so a shorter header has no room for
        // it.
        if (size >= 36) put32(32, used);
    }
    return h;
}

TEST(Dib, BitsFollowHeaderAndColourTable) {
    struct Case { unsigned header; int bits; unsigned used; size_t entries, offset; unsigned colours; } cases[] = {
        {40, 8, 0, 256, 40 + 1024, 256},
        {40, 8, 16, 16, 40 + 64, 16},
        {40, 4, 0, 16, 40 + 64, 16},
        {40, 24, 0, 0, 40, 0},
        {12, 8, 0, 256, 12 + 768, 256},  // the old header: 3 bytes per colour
        {12, 1, 0, 2, 12 + 6, 2},
        {124, 8, 0, 256, 124 + 1024, 256},
    };
    for (const Case& k : cases) {
        std::vector<unsigned char> d = Header(k.header, 75, 60, k.bits, k.used);
        // A hundred bytes behind the table stand for the picture, which is enough for ok; the next
        // test ends exactly at the table and is refused.
        d.resize(k.offset + 100);
        SDibLayout l = ParseDibLayout(d.data(), d.size());
        EXPECT_TRUE(l.ok) << k.header << "/" << k.bits;
        EXPECT_EQ(l.tableEntries, k.entries) << k.header << "/" << k.bits;
        EXPECT_EQ(l.bitsOffset, k.offset) << k.header << "/" << k.bits;
        EXPECT_EQ(l.colours, k.colours) << k.header << "/" << k.bits;
        EXPECT_EQ(l.width, 75);
        EXPECT_EQ(l.height, 60);
    }
}

TEST(Dib, TruncatedResourceIsRefused) {
    std::vector<unsigned char> d = Header(40, 75, 60, 8, 0);
    d.resize(40 + 1024);  // colour table but no bits
    EXPECT_FALSE(ParseDibLayout(d.data(), d.size()).ok);
    // Eight bytes cannot hold even the smallest header.
    EXPECT_FALSE(ParseDibLayout(d.data(), 8).ok);
    std::vector<unsigned char> big = Header(40, 75, 60, 8, 0);
    big[0] = 0xFF; big[1] = 0xFF;  // header larger than the resource
    big.resize(2000);
    EXPECT_FALSE(ParseDibLayout(big.data(), big.size()).ok);
}

TEST(Dib, PaletteOnlyFor256ColoursOnPaletteScreens) {
    // The depth need not be exactly 8: 5 bits pass with 256 colours, while 4 and 16 do not. The
    // picture must have the full 256 colours and the screen must report a palette.
    struct Case { unsigned colours; int bits; bool rc; bool want; } cases[] = {
        {256, 8, true, true}, {256, 16, true, false}, {256, 8, false, false},
        {256, 4, true, false}, {16, 8, true, false}, {256, 5, true, true},
    };
    for (const Case& k : cases) EXPECT_EQ(WantsPalette(k.colours, k.bits, k.rc), k.want) << k.colours << "@" << k.bits;
}

}  // namespace
