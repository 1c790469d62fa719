/*
 * Runs tables of inputs through the rules behind the status window and compares each result with
 * the expected one. The button tests follow two stages: DecideButtons settles which button flags a
 * status ends up with, and PlanButtons lays such flags out on OK and three further controls. The
 * consumables tests turn single reply bytes into string numbers, percentages and toner states. The
 * functions are called directly, with no window or printer, and no state passes from one test to
 * the next.
 */
#include <gtest/gtest.h>

#include "window/SectionRules.h"

namespace {

// The rows with the third input at 1 and the fifth at 2 show the additions: no flags become OK and
// Cancel, while A alone becomes A and Cancel without an OK. Changing just one condition, such as
// missing reply data or STATUS_FLAG_NO_ADDED_CANCEL, leaves the flags at 0.
TEST(Buttons, WhichButtonsAStatusGets) {
    struct Case {
        const char* name;
        SButtonInput in;
        unsigned flags;
        // A Cancel that came in with the status counts as native and one put in by the decision as
        // added, so no row expects both.
        bool native, added;
    } cases[] = {
        {"own cancel", {BTN_CANCEL, 0, 1, true, 2, 0}, BTN_CANCEL, true, false},
        {"other computer's job", {BTN_OK | BTN_A, 1, 2, true, 2, 0}, 0, false, false},
        {"other computer, cancel", {BTN_CANCEL, 2, 2, true, 2, 0}, 0, false, false},
        {"other computer, figure 3", {BTN_A | BTN_B, 3, 2, true, 2, 0}, BTN_A | BTN_B, false, false},
        {"other computer, ok only", {BTN_OK, 0, 2, true, 2, 0}, BTN_OK, false, false},
        {"printing, no buttons", {0, 0, 1, true, 2, 0}, BTN_OK | BTN_CANCEL, false, true},
        {"printing with button A", {BTN_A, 0, 1, true, 2, 0}, BTN_A | BTN_CANCEL, false, true},
        {"printing, printer cancels itself", {0, 0, 1, true, 2, STATUS_FLAG_NO_ADDED_CANCEL}, 0, false, false},
        {"printing another's job", {0, 0, 2, true, 2, 0}, 0, false, false},
        {"not printing", {0, 0, 1, true, 1, 0}, 0, false, false},
        {"no reply data", {0, 0, 1, false, 2, 0}, 0, false, false},
    };
    for (const Case& k : cases) {
        SButtonDecision d = DecideButtons(k.in);
        EXPECT_EQ(d.flags, k.flags) << k.name;
        EXPECT_EQ(d.nativeCancel, k.native) << k.name;
        EXPECT_EQ(d.addedCancel, k.added) << k.name;
    }
}

// Roles are listed even for controls that stay unused, so the whole order is pinned. Without OK
// the default is the last used control: A, B and Cancel give Cancel, B, A with default 2, while B
// and Cancel stop at 1.
TEST(Buttons, PlacementDefaultAndClose) {
    struct Case {
        unsigned flags;
        bool okUsed;
        unsigned roles[3];
        bool used[3];
        int defaultIndex;
        bool close;
    } cases[] = {
        // Cancel alone: on the left control, which becomes the default; Close is grayed.
        {BTN_CANCEL, false, {BTN_CANCEL, BTN_B, BTN_A}, {true, false, false}, 0, false},
        // OK and A: A takes the left control, OK stays the default.
        {BTN_OK | BTN_A, true, {BTN_A, BTN_CANCEL, BTN_B}, {true, false, false}, -1, true},
        {BTN_A | BTN_B | BTN_CANCEL, false, {BTN_CANCEL, BTN_B, BTN_A}, {true, true, true}, 2, false},
        {BTN_B | BTN_CANCEL, false, {BTN_CANCEL, BTN_B, BTN_A}, {true, true, false}, 1, false},
        {BTN_A | BTN_B, false, {BTN_B, BTN_A, BTN_CANCEL}, {true, true, false}, 1, false},
        {0, true, {BTN_CANCEL, BTN_B, BTN_A}, {false, false, false}, -1, true},
        {BTN_OK | BTN_CANCEL, true, {BTN_CANCEL, BTN_B, BTN_A}, {true, false, false}, -1, true},
    };
    for (const Case& k : cases) {
        SButtonPlan p = PlanButtons(k.flags);
        EXPECT_EQ(p.okUsed, k.okUsed) << std::hex << k.flags;
        // OK is the default whenever it is used, so one expected value serves both checks;
        // defaultIndex is then -1.
        EXPECT_EQ(p.okDefault, k.okUsed) << std::hex << k.flags;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.roleAt[i], k.roles[i]) << std::hex << k.flags << " control " << i;
            EXPECT_EQ(p.used[i], k.used[i]) << std::hex << k.flags << " control " << i;
        }
        EXPECT_EQ(p.defaultIndex, k.defaultIndex) << std::hex << k.flags;
        EXPECT_EQ(p.closeEnabled, k.close) << std::hex << k.flags;
    }
    EXPECT_EQ(ButtonTextId(BTN_A), 1650u);
    EXPECT_EQ(ButtonTextId(BTN_B), 1651u);
    EXPECT_EQ(ButtonTextId(BTN_CANCEL), 1652u);
}

// A code without a string gives 0, as 1, 17, 100 and 254 do, while 255 has a string of its own.
TEST(Consumables, PaperSizeTable) {
    struct Case { unsigned code, id; } cases[] = {
        {0, 1520}, {13, 1501}, {14, 1502}, {24, 1505}, {38, 1515}, {39, 1530}, {66, 1529},
        {72, 1523}, {77, 1536}, {99, 1526}, {255, 1521}, {1, 0}, {17, 0}, {100, 0}, {254, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(PaperSizeStringId(k.code), k.id) << k.code;
}

// Both functions cap 101 to 0x7F at 100 and part ways from 0x80 up: 0xC8 is 0 for paper but 100
// for a supply.
TEST(Consumables, LevelBytes) {
    struct Case { unsigned char value; int paper, supply; } cases[] = {
        {0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {101, 100, 100}, {0x7F, 100, 100},
        {0x80, 0, 100}, {0xC8, 0, 100}, {0xFF, 0, 100},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(PaperLevel(k.value), k.paper) << int(k.value);
        EXPECT_EQ(SupplyLevel(k.value), k.supply) << int(k.value);
    }
}

// Just 0xFF and 0xFE are special here. 0xFD is already an ordinary level again, capped at 100.
TEST(Consumables, TonerByte) {
    struct Case { unsigned char value; TonerKind kind; int level; } cases[] = {
        {0xFF, TONER_HIDDEN, 0}, {0xFE, TONER_UNKNOWN, 100}, {0xC8, TONER_LEVEL, 100},
        {0xFD, TONER_LEVEL, 100}, {40, TONER_LEVEL, 40}, {0, TONER_LEVEL, 0},
    };
    for (const Case& k : cases) {
        STonerBar t = TonerBar(k.value);
        EXPECT_EQ(t.kind, k.kind) << int(k.value);
        EXPECT_EQ(t.level, k.level) << int(k.value);
    }
}

}  // namespace
