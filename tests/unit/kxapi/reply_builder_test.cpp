/*
 * Builds status replies with BuildStatusReply, decodes them with CStatusInfo::DecodeReply and
 * compares the resulting block with the state that went in. The first test runs a table of states
 * and covers the cases where the decoded code differs from the one sent; the second sets fields
 * that the table leaves at their defaults. Levels, paper and tray are read from the block's raw
 * bytes at the BLOCK_ offsets, the rest through its named members.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kxapi/KxStatusReply.h"
#include "status/StatusInfo.h"
#include "tests/unit/status/StatusFixtures.h"

namespace {

// What the decoder makes of a built reply is what the window shows, so each case is read
// back through it.
TEST(StatusReplyBuilder, DecodesToTheStateItWasBuiltFrom) {
    CFakeEnvironment env;
    env.computer = "PC1";
    struct Case {
        const char* what;
        KxPrinterState state;
        uint16_t code;      // after decoding
        uint8_t relation;
    };
    // Five neighbouring parameters share the type uint8_t, so two swapped values in a row would
    // still compile.
    auto state = [](uint16_t status, uint8_t toner, uint8_t second, uint8_t size, uint8_t level, uint8_t tray,
                    uint16_t condition, const char* host) {
        KxPrinterState s;
        s.status = status;
        s.toner = toner;
        s.second = second;
        s.paperSize = size;
        s.paperLevel = level;
        s.tray = tray;
        s.condition = condition;
        s.jobHost = host;
        return s;
    };
    // The job rows depend on env.computer, "PC1": status 1002 with host PC1 keeps its code and
    // gets relation 1, while host PC2 turns it into code 1 with relation 2. Status 4008 keeps its
    // code even with relation 2.
    const Case cases[] = {
        {"ready, levels known", state(1000, 80, 60, 14, 40, 1, 0, ""), 1000, 0},
        {"no-value levels, no tray", state(1000, kKxLevelUnknown, kKxLevelNone, 0, 0, kKxNoTray, 0, ""), 1000, 0},
        {"toner and drum low", state(2571, 8, 5, 24, 100, 2, 0x0041, ""), 2571, 0},
        {"this computer's job", state(1002, 50, kKxLevelNone, 14, 90, 1, 0, "PC1"), 1002, 1},
        {"another computer's job", state(1002, 50, kKxLevelNone, 14, 90, 1, 0, "PC2"), 1, 2},
        {"host cut at 64 bytes", state(4008, 0, kKxLevelNone, 14, 0, 1, 0, std::string(70, 'H').c_str()), 4008, 2},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> reply = BuildStatusReply(c.state);
        ASSERT_EQ(reply.size(), static_cast<size_t>(kKxReplySize)) << c.what;
        StatusDataBlock b;
        CStatusInfo info;
        ASSERT_EQ(info.DecodeReply(&b, reply.data(), reply.size(), 1, TABLE_SELECTOR_LOCAL), 1) << c.what;
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(&b);
        EXPECT_EQ(b.statusCode, c.code) << c.what;
        EXPECT_EQ(b.jobRelation, c.relation) << c.what;
        EXPECT_EQ(b.condition, c.state.condition) << c.what;
        EXPECT_EQ(raw[BLOCK_TONER_LEVEL], c.state.toner) << c.what;
        EXPECT_EQ(raw[BLOCK_SECOND_LEVEL], c.state.second) << c.what;
        EXPECT_EQ(raw[BLOCK_PAPER_SIZE], c.state.paperSize) << c.what;
        EXPECT_EQ(raw[BLOCK_PAPER_LEVEL], c.state.paperLevel) << c.what;
        EXPECT_EQ(raw[BLOCK_TRAY_CODE], c.state.tray) << c.what;
        // strnlen stops at the array's end, so a host that fills it needs no terminator; 70
        // letters sent must come back as the first 64.
        EXPECT_EQ(std::string(b.jobHost, strnlen(b.jobHost, sizeof b.jobHost)), c.state.jobHost.substr(0, 64))
            << c.what;
    }
}

TEST(StatusReplyBuilder, DetailWordsAndModeReachTheBlock) {
    CFakeEnvironment env;
    KxPrinterState s;
    s.status = 1006;
    s.activity = 3;
    s.detail = 0x2001;
    // The bytes differ within and between the two words, so swapped bytes or swapped words would
    // fail.
    s.detailA = 0xA1A2;
    s.detailB = 0xB1B2;
    s.mode = 1;
    s.protocolError = 9;
    const std::vector<uint8_t> reply = BuildStatusReply(s);
    StatusDataBlock b;
    CStatusInfo info;
    ASSERT_EQ(info.DecodeReply(&b, reply.data(), reply.size(), 1, TABLE_SELECTOR_LOCAL), 1);
    EXPECT_EQ(b.statusCode, 1006);
    EXPECT_EQ(b.activity, 3);
    EXPECT_EQ(b.detailCode, 0x2001);
    EXPECT_EQ(b.detailA, 0xA1A2);
    EXPECT_EQ(b.detailB, 0xB1B2);
    EXPECT_EQ(b.mode, 1);
    EXPECT_EQ(b.protocolError, 9);
}

}  // namespace
