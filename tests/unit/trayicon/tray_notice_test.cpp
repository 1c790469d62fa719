/*
 * Replays scripted printer histories against CTrayNotices, with made-up tick counts in place of a
 * clock, so minutes of behaviour run at once and no tray icon is needed. State reports go in
 * through OnState; Take is then asked, as a timer would ask, whether a balloon may be shown at
 * that moment. The object keeps its history between calls, so the steps of a scenario count only
 * in their order, with times that never run backwards. Two smaller tests pin the delay until the
 * next look and the flags of the balloon.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

#include "driver/trayicon/TrayNotice.h"
#include "driver/trayicon/TrayState.h"

namespace {

const int READY = TRAY_READY, WARN = TRAY_WARNING, ERR = TRAY_ERROR, LOST = TRAY_NO_CONNECTION;
const int NONE = TRAY_NOTICE_NONE, STATE = TRAY_NOTICE_STATE, FLAP = TRAY_NOTICE_FLAPPING;

// 'S': a report of `state` (flag: the user wants to be told of it); 'T': a look for a
// balloon (flag: the user is quiet), which must give `kind` (and its state).
struct Step {
    // Counted from the start of the scenario, not from the step before; 12 becomes the tick base +
    // 12000.
    double seconds;
    char op;
    int state;
    bool flag;
    // Compared for 'T' steps only; 'S' steps carry a 0 as filler.
    int kind;
};

// Five drops of five seconds in a minute, each followed by a look at the balloons.
std::vector<Step> Flaps(double from, bool wanted, bool quiet, int flapBalloonAt) {
    // Drops begin at 0, 12, 24, 36 and 48 seconds after `from`. Each is over before a 30 second
    // grace time, so a balloon here can come only from the count of drops. A flapBalloonAt of -1
    // matches no round and expects silence throughout.
    std::vector<Step> steps;
    for (int k = 0; k < 5; ++k) {
        const double t = from + 12 * k;
        steps.push_back({t, 'S', LOST, wanted, 0});
        // Even in the third drop this look finds nothing; with `from` 0 it is at 25 seconds, and
        // the flap balloon is expected at 29.
        steps.push_back({t + 1, 'T', 0, quiet, NONE});
        steps.push_back({t + 5, 'S', READY, wanted, 0});
        // Same tick as the return to READY, so the report has to stand before the look.
        steps.push_back({t + 5, 'T', 0, quiet, k == flapBalloonAt ? FLAP : NONE});
    }
    return steps;
}

// `a` is taken by value and grown as the result. The steps of `b` must be later than those of `a`;
// a run of Flaps from 0 ends at 53 seconds.
std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TrayNotice, BalloonsFollowFlapsSeverityAndTheUsersQuiet) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } scenarios[] = {
        {"a loss shorter than the grace time is no balloon",
         {{0, 'S', READY, true, 0}, {10, 'S', LOST, true, 0}, {12, 'T', 0, false, NONE}, {15, 'S', READY, true, 0},
          {15, 'T', 0, false, NONE}, {60, 'T', 0, false, NONE}}},
        {"a loss that outlasts it is told once, when the grace time is over",
         {{0, 'S', LOST, true, 0}, {29, 'T', 0, false, NONE}, {30, 'T', 0, false, STATE}, {90, 'T', 0, false, NONE},
          {95, 'S', READY, true, 0}, {95, 'T', 0, false, NONE}}},
        {"a printer that keeps dropping: one balloon that says so, at the third drop",
         Flaps(0, true, false, 2)},
        {"an error after the drops is told, the recovery is not",
         Join(Flaps(0, true, false, 2),
              {{65, 'S', ERR, true, 0}, {65, 'T', 0, false, STATE}, {70, 'S', READY, true, 0}, {70, 'T', 0, false, NONE}})},
        {"a second balloon only when the severity rises",
         {{0, 'S', WARN, true, 0}, {0, 'T', 0, false, STATE}, {5, 'S', ERR, true, 0}, {5, 'T', 0, false, STATE},
          {10, 'S', WARN, true, 0}, {10, 'T', 0, false, NONE}, {15, 'S', ERR, true, 0}, {15, 'T', 0, false, NONE},
          {20, 'S', LOST, true, 0}, {60, 'T', 0, false, NONE}}},
        {"fine for the grace time, the next trouble is news again",
         {{0, 'S', ERR, true, 0}, {0, 'T', 0, false, STATE}, {10, 'S', READY, true, 0}, {30, 'S', ERR, true, 0},
          {30, 'T', 0, false, NONE}, {35, 'S', READY, true, 0}, {70, 'S', ERR, true, 0}, {70, 'T', 0, false, STATE}}},
        {"what the user switched off is never told",
         Join(Flaps(0, false, false, -1),
              {{70, 'S', LOST, false, 0}, {110, 'T', 0, false, NONE}, {120, 'S', WARN, false, 0}, {120, 'T', 0, false, NONE}})},
        {"held while quiet; the newest is shown when the user is back",
         {{0, 'S', WARN, true, 0}, {0, 'T', 0, true, NONE}, {5, 'S', ERR, true, 0}, {5, 'T', 0, true, NONE},
          {300, 'T', 0, true, NONE}, {310, 'T', 0, false, STATE}, {320, 'T', 0, false, NONE}}},
        {"a held balloon whose condition has passed is dropped",
         {{0, 'S', ERR, true, 0}, {0, 'T', 0, true, NONE}, {5, 'S', READY, true, 0}, {10, 'T', 0, false, NONE},
          {11, 'S', ERR, true, 0}, {11, 'T', 0, false, NONE}}},
        {"a held flap balloon is shown while the printer still drops",
         Join(Flaps(0, true, true, -1), {{58, 'T', 0, true, NONE}, {60, 'S', LOST, true, 0}, {61, 'T', 0, false, FLAP}})},
        {"and dropped once it has stopped dropping",
         Join(Flaps(0, true, true, -1), {{200, 'T', 0, false, NONE}})},
    };
    // The times in the scenarios are built on these values: a loss at 0 is silent at 29 seconds
    // and told at 30, and the third drop within 300 seconds is the one that counts as flapping.
    TrayNoticeSettings settings;
    settings.graceMs = 30000;
    settings.flapWindowMs = 300000;
    settings.flapCount = 3;
    // Ticks wrap after 49 days; the rules count spans, never absolute times.
    for (uint32_t base : {0u, 0xFFFF0000u}) {
        for (const auto& s : scenarios) {
            // A new object for each run, so no held balloon or counted drop reaches the next
            // scenario.
            CTrayNotices notices(settings);
            for (size_t i = 0; i < s.steps.size(); ++i) {
                const Step& step = s.steps[i];
                // The second base lies 65536 ms before the wrap: a step at 65 seconds is still
                // below it, one at 70 seconds lands on tick 4464.
                const uint32_t now = base + static_cast<uint32_t>(step.seconds * 1000);
                if (step.op == 'S') {
                    notices.OnState(step.state, step.flag, now);
                    continue;
                }
                EXPECT_EQ(notices.Take(now, step.flag), step.kind) << s.name << ", step " << i << ", base " << base;
            }
        }
    }
}

TEST(TrayNotice, TheTimerIsAskedForWhileALossWaitsForItsGraceTimeOrABalloonForTheUser) {
    CTrayNotices notices;
    EXPECT_EQ(notices.NextCheckMs(0), 0u);
    notices.OnState(LOST, true, 1000);
    // The loss came at 1000 and its 30 seconds end at 31000, so 20000 ms are left at 11000.
    EXPECT_EQ(notices.NextCheckMs(11000), 20000u);
    // The grace time is over to the millisecond, but the user is quiet: the balloon stays due, and
    // the timer must go on or nobody would notice the user's return.
    EXPECT_EQ(notices.Take(31000, true), NONE);
    EXPECT_TRUE(notices.HasDue());
    EXPECT_GT(notices.NextCheckMs(31000), 0u);
    EXPECT_EQ(notices.Take(40000, false), STATE);
    // The state can still be read after Take has handed the balloon out, which is when the caller
    // needs it for the text.
    EXPECT_EQ(notices.DueState(), LOST);
    EXPECT_EQ(notices.NextCheckMs(40000), 0u);
    // A loss the user does not want told needs no timer.
    CTrayNotices off;
    off.OnState(LOST, false, 0);
    EXPECT_EQ(off.NextCheckMs(0), 0u);
}

TEST(TrayNotice, BalloonFlagsRespectQuietTimeAndLeaveTheSoundToTheProgramWhenItPlaysItsOwn) {
    // A lost connection carries the same error icon as an error; only ownSound decides about
    // NIIF_NOSOUND.
    const struct {
        int state;
        bool ownSound;
        uint32_t flags;
    } cases[] = {
        {WARN, false, NIIF_WARNING | NIIF_RESPECT_QUIET_TIME},
        {ERR, false, NIIF_ERROR | NIIF_RESPECT_QUIET_TIME},
        {LOST, true, NIIF_ERROR | NIIF_RESPECT_QUIET_TIME | NIIF_NOSOUND},
        {WARN, true, NIIF_WARNING | NIIF_RESPECT_QUIET_TIME | NIIF_NOSOUND},
    };
    for (const auto& c : cases) EXPECT_EQ(TrayBalloonFlags(c.state, c.ownSound), c.flags) << c.state << c.ownSound;
}

}  // namespace
