#include <gtest/gtest.h>

#include "window/DialogRules.h"

namespace {

TEST(StatusWindowRules, LayoutAfterAStatus) {
    struct Case { bool due; int type; bool autoHide, keep; int stopper; int want; } cases[] = {
        {true, 1, true, true, 0, 2},    // a hidden window pops up
        {true, 2, true, true, 0, 2},
        {true, 3, false, false, 0, 3},  // a shown window stays as it is
        {false, 2, true, true, 0, 1},   // nothing due: back to hidden while monitoring goes on
        {false, 2, true, false, 1, 1},  // ... or while a command's stopper runs
        {false, 1, true, false, 0, 0},  // monitoring is over: the window ends
        {false, 1, true, false, 2, 0},
        {false, 3, false, false, 0, 3}, // opened by the user: stays until closed
    };
    for (const Case& k : cases)
        EXPECT_EQ(DecideDialogType(k.due, k.type, k.autoHide, k.keep, k.stopper), k.want)
            << k.due << " " << k.type << " " << k.autoHide << " " << k.keep << " " << k.stopper;
}

TEST(StatusWindowRules, PopupPlacement) {
    const int w = 400, h = 200, cx = 1024, cy = 768;
    struct Case { bool stored; uint32_t x, y; SPlacement want; } cases[] = {
        {false, 0, 0, {312, 284, false}},
        {true, POSITION_NOT_SAVED, POSITION_NOT_SAVED, {312, 284, true}},  // never saved: centred, written back
        {true, 100, 50, {100, 50, false}},
        {true, 1024, 768, {1024, 768, false}},                      // at the edge still counts
        {true, 1025, 50, {312, 50, true}},                          // off to the right
        {true, static_cast<uint32_t>(-400), 50, {-400, 50, false}}, // just reaching the screen
        {true, static_cast<uint32_t>(-401), 50, {312, 50, true}},
        {true, 10, static_cast<uint32_t>(-300), {10, 284, true}},
    };
    for (const Case& k : cases) {
        SPlacement p = DecidePlacement(w, h, cx, cy, k.stored, k.x, k.y);
        EXPECT_EQ(p.x, k.want.x) << k.x << "," << k.y;
        EXPECT_EQ(p.y, k.want.y) << k.x << "," << k.y;
        EXPECT_EQ(p.writeBack, k.want.writeBack) << k.x << "," << k.y;
    }
}

TEST(StatusWindowRules, ControlButtons) {
    struct Case { int role; uint32_t flags; SControlAction want; } cases[] = {
        {1, 0, {true, 3, 1002, false}},
        {1, 0x00100000, {true, 0, 1002, false}},
        {2, 0, {true, 0, 1002, false}},
        {2, 0x00800000, {true, 0, 1002, true}},  // waits for the next status
        {3, 0, {true, 1, 1000, false}},
        {3, 0x00800000, {true, -2, 1000, false}},
        {4, 0x00800000, {true, -1, 1000, false}},
        {0, 0, {false, 0, 0, false}},
    };
    for (const Case& k : cases) {
        SControlAction a = ControlButtonAction(k.role, k.flags);
        EXPECT_EQ(a.valid, k.want.valid) << k.role;
        EXPECT_EQ(a.code, k.want.code) << k.role << " " << std::hex << k.flags;
        EXPECT_EQ(a.dummyStatus, k.want.dummyStatus) << k.role;
        EXPECT_EQ(a.pending, k.want.pending) << k.role << " " << std::hex << k.flags;
    }
}

TEST(StatusWindowRules, StatusClassAndRequests) {
    EXPECT_EQ(StatusClassOf(20, 1), 3);
    EXPECT_EQ(StatusClassOf(30, 0), 3);
    EXPECT_EQ(StatusClassOf(4002, 1), 2);
    EXPECT_EQ(StatusClassOf(2004, 2), 1);
    EXPECT_EQ(StatusClassOf(1000, 0), 0);
    EXPECT_EQ(RequestKind(8), 1);
    EXPECT_EQ(RequestKind(9), 3);
    EXPECT_EQ(RequestKind(0), 3);  // a packet without either byte opens the detail
}

TEST(StatusWindowRules, OnceADayBookkeeping) {
    struct Case { uint32_t seen, now; bool reset, write; uint32_t bits; } cases[] = {
        {0, 0, false, false, 0},
        {0, 0x3, false, false, 0},
        {0x3, 0x3, false, false, 0},
        {0x3, 0x7, false, false, 0},   // a new bit alone changes nothing stored
        {0x3, 0x1, false, true, 0x1},  // a bit went away
        {0x3, 0, true, true, 0},       // all consumables are fine again
    };
    for (const Case& k : cases) {
        SDailyStep s = DailyLimitStep(k.seen, k.now);
        EXPECT_EQ(s.resetDate, k.reset) << k.seen << "->" << k.now;
        EXPECT_EQ(s.writeBits, k.write) << k.seen << "->" << k.now;
        if (k.write) EXPECT_EQ(s.bits, k.bits) << k.seen << "->" << k.now;
        EXPECT_EQ(s.seen, k.now);
    }
    EXPECT_EQ(DateNumber(2026, 12, 21), 20261221u);
}

}  // namespace
