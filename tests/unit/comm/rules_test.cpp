// The stopper's accept rules and the polling interval texts.
#include <gtest/gtest.h>

#include "comm/MonitorInterval.h"
#include "comm/StopperRules.h"

namespace {

TEST(StopperRules, Decisions) {
    const int keep = STOPPER_KEEP, accept = STOPPER_ACCEPT, cancel = STOPPER_ACCEPT_AND_CANCEL;
    struct Case {
        int kind;
        bool differs, popupDue;
        int layout, rank, expected;
    } cases[] = {
        {1, false, true, 3, 1, keep},     // the printer has not moved on yet
        {1, true, false, 3, -1, cancel},  // it has: show and stop holding
        {0, false, false, 3, 0, accept},  // no stopper
        {4, false, false, 3, 0, accept},  // unknown kinds hold nothing
        {2, false, false, 1, -1, cancel}, // hidden window
        {3, false, false, 3, -1, cancel}, // kind 3 outside a pop-up
        {3, false, false, 2, 1, keep},    // kind 3 in a pop-up, nothing due
        {2, false, false, 3, 1, keep},
        {2, false, true, 3, 0, cancel},   // due and at least as high
        {2, false, true, 2, -1, keep},    // due but lower
        {3, true, true, 2, 1, cancel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideStopper(c.kind, c.differs, c.popupDue, c.layout, c.rank), c.expected)
            << "kind " << c.kind << " layout " << c.layout << " rank " << c.rank;
}

TEST(StopperRules, Ranking) {
    EXPECT_EQ(RankStatus(STOPPER_RANK_ERROR, 1, STOPPER_RANK_WARNING, 4), 1);
    EXPECT_EQ(RankStatus(STOPPER_RANK_OTHER, 0, STOPPER_RANK_WARNING, 2), -1);
    EXPECT_EQ(RankStatus(STOPPER_RANK_WARNING, 4, STOPPER_RANK_WARNING, 7), 1);
    EXPECT_EQ(RankStatus(STOPPER_RANK_WARNING, 7, STOPPER_RANK_WARNING, 4), -1);
    EXPECT_EQ(RankStatus(STOPPER_RANK_WARNING, 7, STOPPER_RANK_WARNING, 8), 0);
    EXPECT_EQ(RankStatus(STOPPER_RANK_ERROR, 4, STOPPER_RANK_ERROR, 7), 0);  // only warnings look at items
}

TEST(MonitorInterval, Texts) {
    EXPECT_EQ(IntervalSeconds("15,60"), 15);
    EXPECT_EQ(IntervalSeconds("20"), 20);
    EXPECT_EQ(IntervalSeconds("0"), -1);
    EXPECT_EQ(IntervalSeconds("abc"), -1);
    EXPECT_EQ(IntervalSeconds("-5"), -1);
    EXPECT_EQ(DefaultIntervalSeconds("20", false), 20);
    EXPECT_EQ(DefaultIntervalSeconds("20", true), 60);
}

}  // namespace
