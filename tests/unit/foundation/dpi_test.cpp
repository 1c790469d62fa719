/*
 * Checks the scaling of lengths and the choice of bitmap set for a screen's dpi, with 96 dpi as
 * 100 percent.
 */
#include <gtest/gtest.h>

#include "foundation/DpiScale.h"
#include "resources/pwtres.h"

TEST(DpiScale, LengthsRoundOnceHalfAwayFromZero) {
    // 75 at 144 dpi is 112.5 and becomes 113; -7 is -10.5 and becomes -11. A dpi of zero or less
    // leaves the length unscaled.
    struct Case {
        int pixels, dpi, want;
    } cases[] = {
        {75, 96, 75},   {60, 96, 60},    {75, 144, 113}, {60, 144, 90},  {75, 192, 150}, {15, 144, 23},
        {7, 144, 11},   {13, 120, 16},   {1, 144, 2},    {0, 144, 0},    {-7, 144, -11}, {32, 168, 56},
        {75, 0, 75},    {75, -96, 75},   {32, 240, 80},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.want) << c.pixels << " at " << c.dpi;
}

TEST(DpiScale, ArtSetIsTheSmallestThatIsLargeEnough) {
    // 97 dpi already needs the 150 set, since art is not stretched up from 100. Above 192 the 200
    // set is the largest there is.
    struct Case {
        int dpi, scale, bitmap;
    } cases[] = {
        {72, 100, IDB_PRINTER_NORMAL},
        {96, 100, IDB_PRINTER_NORMAL},
        {97, 150, IDB_PRINTER_NORMAL + IDB_OFFSET_150},
        {120, 150, IDB_PRINTER_NORMAL + IDB_OFFSET_150},
        {144, 150, IDB_PRINTER_NORMAL + IDB_OFFSET_150},
        {145, 200, IDB_PRINTER_NORMAL + IDB_OFFSET_200},
        {192, 200, IDB_PRINTER_NORMAL + IDB_OFFSET_200},
        {288, 200, IDB_PRINTER_NORMAL + IDB_OFFSET_200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArtScaleForDpi(c.dpi), c.scale) << c.dpi;
        EXPECT_EQ(BitmapIdForDpi(IDB_PRINTER_NORMAL, c.dpi), c.bitmap) << c.dpi;
    }
}
