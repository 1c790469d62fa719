// The simulated printer's answers and the frames and endpoints of the library, as pure code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/CommandReply.h"
#include "comm/ControlPacket.h"
#include "kxapi/KxWire.h"
#include "driver/printersim/SimPrinter.h"

namespace {

TEST(SimPrinter, StatusReplyCarriesEveryField) {
    // The status bytes are set through control lines, just as a user of the simulator would do it,
    // and each line must come back as ok before the reply is looked at.
    CSimPrinter sim("FS-1", false);
    bool quit = false;
    ASSERT_EQ(sim.Control("set status=4011 activity=2 detailA=0x1234 detailB=7 mode=1 detail=0x2001 bits=0x4001",
                          {}, quit), "ok\n");
    ASSERT_EQ(sim.Control("set toner 50", {}, quit), "ok\n");
    ASSERT_EQ(sim.Control("set host=\"\\\\PC1\" second=30 papersize=3 paperlevel=40 tray=2 protoerr=9", {}, quit),
              "ok\n");
    const std::vector<uint8_t> r = sim.StatusReply();
    // The checks below index up to r[161], so a shorter reply has to end the test here instead of
    // being read past its end.
    ASSERT_GE(r.size(), 251u);
    EXPECT_EQ(r[0], 0xFF);
    EXPECT_GE(r[3], 0xF7);
    for (int i = 4; i < 16; ++i) EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(r[16], 0xC2);
    EXPECT_EQ(r[2], 9);
    EXPECT_EQ(r[17], 2);
    // Words in the reply are low byte first unless noted: 4011 is 0x0FAB, so r[18] holds 0xAB and
    // r[19] holds 0x0F.
    EXPECT_EQ(r[18] | (r[19] << 8), 4011);
    EXPECT_EQ(r[20] | (r[21] << 8), 0x1234);
    EXPECT_EQ(r[22] | (r[23] << 8), 7);
    EXPECT_EQ(r[36], 1);
    EXPECT_EQ(r[41] | (r[42] << 8), 0x2001);
    // The escaped host text is two backslashes and PC1, five bytes from r[45] to r[49]; r[50] must
    // then be the terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[45]), 5), "\\\\PC1");
    EXPECT_EQ(r[50], 0);
    EXPECT_EQ((r[117] << 8) | r[118], 0x4001);  // big-endian
    EXPECT_EQ(r[122], 50);
    EXPECT_EQ(r[125], 30);
    EXPECT_EQ(r[129], 3);
    EXPECT_EQ(r[135], 40);
    EXPECT_EQ(r[161], 2);
}

TEST(SimPrinter, LowSwitchesSetTheConsumablesBitsOfTheirPart) {
    // Bit 6 blinks the toner icon, bit 0 paints the second consumable's bar red.
    CSimPrinter sim("FS-1", false);
    bool quit = false;
    // The lambda holds the printer by reference and builds a new reply at each call, so it shows
    // the state after the latest control line.
    auto bits = [&sim] {
        const std::vector<uint8_t> r = sim.StatusReply();
        return (r[117] << 8) | r[118];
    };
    // The switches work on top of the word given with bits: 0x4000 with bit 6 becomes 0x4040, bit
    // 0 makes it 0x4041, and clearing bit 6 leaves 0x4001 with the rest untouched.
    ASSERT_EQ(sim.Control("set bits=0x4000 tonerlow=1", {}, quit), "ok\n");
    EXPECT_EQ(bits(), 0x4040);
    ASSERT_EQ(sim.Control("set secondlow=1", {}, quit), "ok\n");
    EXPECT_EQ(bits(), 0x4041);
    ASSERT_EQ(sim.Control("set tonerlow=0", {}, quit), "ok\n");
    EXPECT_EQ(bits(), 0x4001);
    // A switch takes 0 or 1; the value 2 is refused and must leave the word as it was.
    EXPECT_EQ(sim.Control("set secondlow=2", {}, quit).compare(0, 6, "error:"), 0);
    EXPECT_EQ(bits(), 0x4001);
}

TEST(SimPrinter, RefusesBadControlLines) {
    CSimPrinter sim("FS-1", false);
    bool quit = false;
    // The lines fail for different reasons: 300 does not fit the single toner byte, a name or verb
    // is unknown, a number is not one, the model fault lacks its text, and the host is 65
    // characters long.
    const char* bad[] = {"set toner=300", "set nosuch=1", "set status=abc", "fault sideways", "fault model",
                         "frobnicate", "set host=\"" "01234567890123456789012345678901234567890123456789012345678901234\""};
    for (const char* line : bad) EXPECT_EQ(sim.Control(line, {}, quit).compare(0, 6, "error:"), 0) << line;
    EXPECT_FALSE(quit);
    EXPECT_EQ(sim.Control("quit", {}, quit), "ok\n");
    EXPECT_TRUE(quit);
}

TEST(SimPrinter, FaultsChangeWhatItSays) {
    CSimPrinter sim("FS-1", true);
    EXPECT_NE(sim.DeviceId().find("MDL:FS-1;"), std::string::npos);
    sim.SetFault(SimFault::Model, "OTHER");
    EXPECT_NE(sim.DeviceId().find("MDL:OTHER;"), std::string::npos);
    sim.SetFault(SimFault::Malformed);
    // Two replies are taken in a row because a malformed answer may be either too short or wrong
    // at byte 16. The size is tested first, so r[16] is read only when it exists.
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t> r = sim.StatusReply();
        EXPECT_TRUE(r.size() < 251 || r[16] != 0xC2);
    }
    // The temporary packet lives until the end of this full expression, so its pointer stays valid
    // during the call.
    const std::vector<uint8_t> local = sim.OnCommand(LocalCommandPacket(3, 0x77).data(), 4);
    EXPECT_EQ(IsCommandReply(local.data(), local.size(), false, 0x77), 0);
}

TEST(SimPrinter, AnswersCommandsTheMonitorRecognises) {
    CSimPrinter sim("FS-1", true);
    const std::vector<uint8_t> local = LocalCommandPacket(3, 0x77);
    const std::vector<uint8_t> a = sim.OnCommand(local.data(), local.size());
    EXPECT_GE(a.size(), 17u);
    // The check gets the same 0x77 that went into the request; its third argument is false for the
    // local form and true for the SNMP form below.
    EXPECT_EQ(IsCommandReply(a.data(), a.size(), false, 0x77), 1);

    const std::vector<uint8_t> request = SnmpCommandRequest("harbor", 3, 0x77);
    const std::vector<uint8_t> b = sim.OnCommand(request.data(), request.size());
    EXPECT_EQ(IsCommandReply(b.data(), b.size(), true, 0x77), 1);

    // With a community of its own the agent stays silent to strangers.
    bool quit = false;
    ASSERT_EQ(sim.Control("set community=secret", {}, quit), "ok\n");
    EXPECT_TRUE(sim.OnCommand(request.data(), request.size()).empty());
    const std::vector<uint8_t> right = SnmpCommandRequest("secret", 2, 0x77);
    EXPECT_FALSE(sim.OnCommand(right.data(), right.size()).empty());
}

TEST(SimPrinter, ScenarioStepsRunByTimeAndOnCommands) {
    CSimPrinter sim("FS-1", false);
    std::string error;
    ASSERT_TRUE(sim.LoadScenario("# a paper jam, cleared by the user's command\n"
                                 "at 0 set status=1000\n"
                                 "at 2.5 set status=4011 toner=10\n"
                                 "on command 119 set status=1000\n",
                                 error))
        << error;
    // The step at 0 needs a tick to run, and the second tick need not hit 2.5 exactly: at 2.6 that
    // step is already due.
    sim.Tick(0);
    EXPECT_EQ(sim.StatusReply()[18] | (sim.StatusReply()[19] << 8), 1000);
    sim.Tick(2.6);
    EXPECT_EQ(sim.StatusReply()[18] | (sim.StatusReply()[19] << 8), 4011);
    EXPECT_EQ(sim.StatusReply()[122], 10);
    // 0x77 is 119, the number the scenario waits for, so the command alone puts the status back to
    // 1000 without another tick.
    const std::vector<uint8_t> cmd = LocalCommandPacket(3, 0x77);
    sim.OnCommand(cmd.data(), cmd.size());
    EXPECT_EQ(sim.StatusReply()[18] | (sim.StatusReply()[19] << 8), 1000);

    EXPECT_FALSE(sim.LoadScenario("at x set status=1\n", error));
    EXPECT_NE(error.find("line 1"), std::string::npos);
    EXPECT_FALSE(sim.LoadScenario("at 1 set status=1\nat 2 set toner=999\n", error));
    EXPECT_NE(error.find("line 2"), std::string::npos);
}

TEST(KxWire, FramesRoundTripAndGarbageIsRefused) {
    const std::vector<uint8_t> req = KxRequest(KXOP_SEND, "\xFF\x77\xC3\x03", 4);
    KxFrame f;
    size_t used = 0;
    // Any cut-off request, the empty one included, gives 0, meaning that more bytes are needed; 1
    // is a whole frame and -1 is one that can never become valid.
    for (size_t cut = 0; cut < req.size(); ++cut) EXPECT_EQ(KxParseRequest(req.data(), cut, f, &used), 0) << cut;
    ASSERT_EQ(KxParseRequest(req.data(), req.size(), f, &used), 1);
    EXPECT_EQ(f.op, KXOP_SEND);
    EXPECT_EQ(f.length, 4u);
    EXPECT_EQ(used, req.size());
    // A response is not a request, garbage is no frame, and no payload may be oversize.
    const std::vector<uint8_t> resp = KxResponse(KXOP_STATUS, -3, nullptr, 0);
    EXPECT_EQ(KxParseRequest(resp.data(), resp.size(), f, &used), -1);
    ASSERT_EQ(KxParseResponse(resp.data(), resp.size(), f, &used), 1);
    EXPECT_EQ(f.code, -3);
    const uint8_t garbage[] = {'G', 'E', 'T', ' '};
    EXPECT_EQ(KxParseRequest(garbage, sizeof garbage, f, &used), -1);
    // Just the eight header bytes are given, yet the answer is -1 and not 0: an oversize length is
    // refused before any payload has arrived.
    std::vector<uint8_t> huge = {'K', 'X', 4, 0, 0, 0, 0x10, 0};
    EXPECT_EQ(KxParseRequest(huge.data(), huge.size(), f, &used), -1);
}

}  // namespace
