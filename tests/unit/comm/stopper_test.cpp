// CStatusStopper with real status objects, decoded from replies the simulated printer
// builds.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/StatusStopper.h"
#include "driver/printersim/SimPrinter.h"
#include "status/StatusEnvironmentWin32.h"
#include "status/StatusInfo.h"

namespace {

// A status object for a reply with these fields (mode 1 keeps the job host check out).
std::unique_ptr<CStatusObject> Status(const std::string& fields) {
    CSimPrinter sim("FS-1", false);
    bool quit = false;
    if (sim.Control("set mode=1 " + fields, {}, quit) != "ok\n") return nullptr;
    const std::vector<uint8_t> reply = sim.StatusReply();
    // A local printer, without asking a communication library for its channel.
    static CWin32StatusEnvironment env;
    env.SetCapabilities(0x0004);
    env.SetComputer("PC1");
    env.SetPrinter("");
    CStatusInfo info(&env);
    return std::unique_ptr<CStatusObject>(info.CreateStatusObject(0x10000006, reply.data(), reply.size(), 0));
}

TEST(StatusStopper, AcceptRulesWithDecodedStatuses) {
    struct Case {
        int kind;
        const char* saved;
        const char* shown;
        int popupDue, layout;
        int accepted, kindAfter;
    } cases[] = {
        {1, "status=1000", "status=1000", 0, 3, 0, 1},            // the printer has not moved on
        {1, "status=1000", "status=1000 detailB=5", 0, 3, 1, 0},  // it has, in a detail word
        {1, "status=1000", "status=1000 detailA=2", 0, 3, 1, 0},
        {1, "status=1000", "status=4011", 0, 3, 1, 0},
        {2, "status=4011", "status=1000", 1, 2, 0, 2},            // due, but ranks lower than the error
        {2, "status=1000", "status=4011", 1, 2, 1, 0},
        {2, "status=2004", "status=1000", 0, 3, 0, 2},            // nothing due: hold
        {2, "status=4011", "status=1000", 0, 1, 1, 0},            // hidden window
        {3, "status=4011", "status=1000", 0, 3, 1, 0},            // kind 3 outside a pop-up
        {3, "status=4011", "status=1000", 0, 2, 0, 3},
        {0, "status=4011", "status=1000", 0, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " -> " + c.shown + " kind " + std::to_string(c.kind));
        std::unique_ptr<CStatusObject> saved = Status(c.saved), shown = Status(c.shown);
        ASSERT_TRUE(saved && shown);
        CStatusStopper stopper;
        EXPECT_EQ(stopper.SetStopper(c.kind, saved.get()), 0);
        EXPECT_EQ(stopper.AcceptStatus(shown.get(), c.popupDue, c.layout), c.accepted);
        EXPECT_EQ(stopper.GetKind(), c.kindAfter);
    }
}

TEST(StatusStopper, SetAndCancelReturnThePreviousKind) {
    std::unique_ptr<CStatusObject> s = Status("status=1000");
    ASSERT_TRUE(s);
    CStatusStopper stopper;
    EXPECT_EQ(stopper.SetStopper(2, s.get()), 0);
    EXPECT_EQ(stopper.SetStopper(1, s.get()), 2);
    EXPECT_EQ(stopper.CancelStopper(), 1);
    EXPECT_EQ(stopper.GetKind(), 0);
    // Without a status to keep there is nothing to hold back.
    EXPECT_EQ(stopper.SetStopper(1, nullptr), 0);
    EXPECT_EQ(stopper.GetKind(), 0);
}

TEST(StatusStopper, WarningOfItem4OutranksAnotherWarning) {
    // 2004 is a warning of item 4; both sides warnings of the same item rank equal.
    std::unique_ptr<CStatusObject> warning = Status("status=2004"), same = Status("status=2568");
    ASSERT_TRUE(warning && same);
    ASSERT_EQ(StopperRankOf(*warning), StopperRankOf(*same));
    CStatusStopper stopper;
    stopper.SetStopper(2, warning.get());
    EXPECT_EQ(stopper.AcceptStatus(same.get(), 1, 2), 1) << "equal rank with a pop-up due is shown";
}

}  // namespace
