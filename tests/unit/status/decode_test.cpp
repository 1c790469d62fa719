/*
 * Feeds built replies and host names to the decoder and its helpers and compares the results with
 * fixed tables. A fake environment supplies the computer name and addresses, so whether a job
 * belongs to this computer depends on the test row alone. The decoding tests start from a
 * well-formed reply and change a few bytes; the helper tests pass plain text. The fake must be
 * installed before the decoder is called. The last test alone asks the real socket library.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "status/HostAddresses.h"
#include "status/StatusInfo.h"
#include "tests/unit/status/StatusFixtures.h"

namespace {

// Each call uses a fresh CStatusInfo, so no row can depend on what an earlier one left in the
// object.
int Decode(const std::vector<uint8_t>& reply, StatusDataBlock* block) {
    CStatusInfo info;
    return info.DecodeReply(block, reply.data(), reply.size(), 1, TABLE_SELECTOR_LOCAL);
}

TEST(DecodeReply, RefusesMalformedReplies) {
    CFakeEnvironment env;
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each row can carry its
        // own damage. Each is applied to a new good reply, so a refusal has one cause.
        void (*spoil)(std::vector<uint8_t>&);
    } cases[] = {
        {"250 bytes", [](std::vector<uint8_t>& r) { r.resize(250); }},
        {"first byte", [](std::vector<uint8_t>& r) { r[0] = 0xFE; }},
        {"byte 16", [](std::vector<uint8_t>& r) { r[16] = 0xC3; }},
        {"byte 3 below F7", [](std::vector<uint8_t>& r) { r[3] = 0xF6; }},
        {"byte 4", [](std::vector<uint8_t>& r) { r[4] = 1; }},
        {"byte 15", [](std::vector<uint8_t>& r) { r[15] = 1; }},
        {"code 16 without activity 2", [](std::vector<uint8_t>& r) { r[18] = 16; r[19] = 0; r[17] = 1; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> reply = ReplyBuilder().Code(1000).bytes;
        c.spoil(reply);
        StatusDataBlock block;
        // The block starts as 0xAA throughout, so a valid field of 0 shows that the decoder
        // cleared it even though it refused the reply.
        std::memset(&block, 0xAA, sizeof block);
        EXPECT_EQ(Decode(reply, &block), 0) << c.what;
        EXPECT_EQ(block.valid, 0) << c.what;
    }
    StatusDataBlock block;
    CStatusInfo info;
    // The length given would be enough, so the null pointer is the reason for refusal.
    EXPECT_EQ(info.DecodeReply(&block, nullptr, 300, 1, TABLE_SELECTOR_LOCAL), 0);
    std::vector<uint8_t> ok = ReplyBuilder().Code(1000).bytes;
    ok[3] = 0xFF;
    ok.resize(400, 0x55);  // longer replies decode; bytes past 164 are not read
    EXPECT_EQ(Decode(ok, &block), 1);
}

TEST(DecodeReply, FillsTheBlockFromTheReplyOffsets) {
    CFakeEnvironment env;
    env.computer = "PC1";
    ReplyBuilder r;
    r.Code(1006).Activity(3).Detail(0x1234).Condition(0x4001).Le16(20, 0xA1A2).Le16(22, 0xB1B2).Host("PC1");
    r.bytes[2] = 0x1F;
    // Each supply byte carries its own reply offset, so a wrong mapping shows.
    const int sources[] = {119, 120, 121, 122, 125, 127, 129, 130, 131, 132, 135, 136, 137, 138, 161, 162, 163, 164, 144};
    // The order of the list is the order in the block: entry i is expected at block offset 18 + i.
    // So reply byte 119 lands at 18, and reply byte 144, the last entry, at 36.
    for (int s : sources) r.bytes[s] = static_cast<uint8_t>(s);
    r.bytes[45 + 3] = 0;
    r.bytes[45 + 4] = 'X';  // after the zero: not copied
    StatusDataBlock b;
    ASSERT_EQ(Decode(r.bytes, &b), 1);
    // The block is checked as raw bytes because its layout matters as well as its values; moving a
    // member would fail here even if the decoder filled it by name.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&b);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 100);
    EXPECT_EQ(raw[2], 0x1F);
    EXPECT_EQ(raw[3], 0);
    // The shift binds tighter than the or: 1006 is 0x03EE, so the block holds 0xEE and then 0x03.
    EXPECT_EQ(raw[4] | raw[5] << 8, 1006);
    EXPECT_EQ(raw[6], 3);
    EXPECT_EQ(raw[8] | raw[9] << 8, 0x1234);
    EXPECT_EQ(raw[10] | raw[11] << 8, 0xA1A2);
    EXPECT_EQ(raw[12] | raw[13] << 8, 0xB1B2);
    EXPECT_EQ(raw[16] | raw[17] << 8, 0x4001);  // stored little-endian, sent big-endian
    for (int i = 0; i < 19; ++i) EXPECT_EQ(raw[18 + i], sources[i]) << "block offset " << 18 + i;
    EXPECT_STREQ(std::string(b.jobHost, 64).c_str(), "PC1");
    // Reads the whole field after the name, which catches the 'X' placed behind the zero if the
    // copy runs on.
    for (int i = 3; i < 64; ++i) EXPECT_EQ(b.jobHost[i], 0);
    EXPECT_EQ(raw[101], JOB_THIS_OR_UNDECIDED);
}

TEST(DecodeReply, RewritesStatusesOfAnotherComputersJob) {
    CFakeEnvironment env;
    env.computer = "PC1";
    struct Case {
        uint16_t code;
        uint8_t activity, mode;
        uint16_t detail;
        const char* host;
        int status, relation;
    } cases[] = {
        {1, 0, 0, 0, "PC1", 1012, JOB_OTHER},     // no host check at all
        {1012, 0, 0, 0, "", 1012, JOB_OTHER},
        {2, 0, 0, 0, "PC1", 2, JOB_OTHER},
        {16, 2, 0, 0, "PC2", 4, JOB_NONE},
        {2004, 0, 1, 5, "PC2", 2004, JOB_NONE},   // mode set: no host check
        {2004, 0, 0, 5, "PC1", 2004, JOB_THIS_OR_UNDECIDED},
        {2004, 0, 0, 5, "PC2", 1, JOB_OTHER},     // item 4, detail above 1
        {2004, 0, 0, 1, "PC2", 1000, JOB_OTHER},  // item 4, detail 0 or 1: ready, host blanked
        {3000, 0, 0, 5, "PC2", 3, JOB_OTHER},     // buttons without job context
        {4241, 0, 0, 5, "PC2", 4241, JOB_OTHER},  // buttons, but with job context
        {4011, 0, 0, 0, "PC2", 4011, JOB_OTHER},  // record 15 has no status flags
        {6500, 0, 0, 5, "PC2", 6500, JOB_OTHER},
        {1002, 0, 0, 5, "PC2", 1, JOB_OTHER},     // item 999
        {1000, 0, 0, 5, "PC2", 1000, JOB_OTHER},  // item 1: not in the item table
        {5555, 0, 0, 5, "PC2", 5555, JOB_OTHER},  // default record, item 12 without flags
    };
    for (const Case& c : cases) {
        ReplyBuilder r;
        // The fake has no addresses, and \"PC2\" is not in address form, so the host column is
        // decided by comparing names with \"PC1\".
        r.Code(c.code).Activity(c.activity).Mode(c.mode).Detail(c.detail).Host(c.host);
        StatusDataBlock b;
        // Stops the test at a refused reply, since the block would hold nothing worth comparing.
        ASSERT_EQ(Decode(r.bytes, &b), 1) << c.code;
        EXPECT_EQ(b.statusCode, c.status) << c.code << " " << c.host;
        EXPECT_EQ(b.jobRelation, c.relation) << c.code << " " << c.host;
        // Code 1000 arriving as itself is left out, as its host is not claimed to be blanked. The
        // row with code 2004 and detail 1 is the one that gets here: it must end with 64 spaces,
        // not zeros, a form that CheckJobHost takes for another computer's job when the own name
        // is known.
        if (c.status == 1000 && c.code != 1000) {
            EXPECT_EQ(std::string(b.jobHost, 64), std::string(64, ' '));
        }
    }
}

TEST(CheckJobHost, NameAndAddressForms) {
    CFakeEnvironment env;
    struct Case {
        std::string name;
        const char* computer;
        std::vector<std::string> addresses;
        int addressResult;
        int relation;
    } cases[] = {
        {"", "PC1", {}, 1, JOB_NONE},
        {std::string(64, ' '), "PC1", {}, 1, JOB_OTHER},
        {std::string(64, ' '), "", {}, 1, JOB_THIS_OR_UNDECIDED},
        {"\\\\", "PC1", {}, 1, JOB_OTHER},
        {"\\\\PC1", "PC1", {}, 1, JOB_THIS_OR_UNDECIDED},
        {"\\\\pc1", "PC1", {}, 1, JOB_OTHER},
        {"PC1   ", "PC1  ", {}, 1, JOB_THIS_OR_UNDECIDED},
        {"PC12", "PC1", {}, 1, JOB_OTHER},
        {"PC", "PC1", {}, 1, JOB_OTHER},
        {"PC1", "", {}, 1, JOB_THIS_OR_UNDECIDED},
        {"192.168.0.10", "PC1", {"10.0.0.1", "192.168.0.10"}, 1, JOB_THIS_OR_UNDECIDED},
        {"\\\\192.168.0.10", "PC1", {"192.168.0.10"}, 1, JOB_THIS_OR_UNDECIDED},
        {"192.168.0.1", "PC1", {"10.0.0.1", "192.168.0.10"}, 1, JOB_OTHER},
        {"192.168.0.10", "PC1", {}, 1, JOB_THIS_OR_UNDECIDED},   // empty list: undecided
        {"192.168.0.10", "PC1", {"x"}, -6, JOB_THIS_OR_UNDECIDED},  // lookup failed
        {"1234.1.1.1", "1234.1.1.1", {"1234.1.1.1"}, 1, JOB_THIS_OR_UNDECIDED},  // as a name
        {"1.2.3", "1.2.3", {}, 1, JOB_THIS_OR_UNDECIDED},
        {std::string(64, 'A'), "AAAA", {}, 1, JOB_OTHER},  // no zero byte anywhere
    };
    for (const Case& c : cases) {
        // One fake serves all rows, so all three settings are replaced each time. An empty
        // computer name makes the name lookup fail, which leaves \"PC1\" undecided instead of
        // foreign.
        env.computer = c.computer;
        env.addresses = c.addresses;
        env.addressResult = c.addressResult;
        // The name sits in a 64-byte field; only the given bytes are meaningful.
        char field[64];
        // Shorter names end at a zero from this fill. The row of 64 letters leaves none, so the
        // check has to stop at the length it is given. A row's name must not exceed 64 bytes, or
        // the copy would overrun the field.
        std::memset(field, 0, sizeof field);
        std::memcpy(field, c.name.data(), c.name.size());
        CStatusInfo info;
        EXPECT_EQ(info.CheckJobHost(field, sizeof field), c.relation) << "'" << c.name << "' on " << c.computer;
    }
}

TEST(IsAddressText, DottedQuadRules) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"192.168.0.10", 1}, {"\\\\10.0.0.1", 1}, {"999.999.999.999", 1}, {"1.2.3.4", 1},
        {"1.2.3", 0},        {"1234.1.1.1", 0},   {"1.2.3.4.5", 0},       {"1..2.3", 0},
        {".1.2.3", 0},       {"1.2.3.", 0},       {"1.2.3.a", 0},         {"", 0},
        {"1.2.3.4 ", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAddressText(c.text, std::strlen(c.text)), c.expected) << c.text;
    // The length bounds the scan; a zero byte ends it early.
    EXPECT_EQ(IsAddressText("1.2.3.4xyz", 7), 1);
    // The literal holds seven characters, a zero and two more, which makes the length of 10 exact.
    EXPECT_EQ(IsAddressText("1.2.3.4\0zz", 10), 1);
}

// A single space stands for no model. The key is matched with its case, the closing semicolon is
// required, and the first of two fields wins.
TEST(ModelFromDeviceID, FieldUpToSemicolon) {
    struct Case {
        const char* id;
        const char* model;
    } cases[] = {
        {"MFG:X;MDL:ABC;CMD:Y;", "ABC"},
        {"MDL:ABC", " "},
        {"MFG:X;CMD:Y;", " "},
        {"MDL:;", " "},
        {"mdl:ABC;", " "},
        {"MDL:FS 1020;MDL:Other;", "FS 1020"},
    };
    for (const Case& c : cases) EXPECT_EQ(ModelFromDeviceID(c.id), c.model) << c.id;
    EXPECT_EQ(ModelFromDeviceID(nullptr), " ");
}

// The real lookup goes through the socket library of the system.
TEST(GetHostAddresses, SizesFirstThenFillsSlots) {
    int size = 0;
    EXPECT_EQ(GetHostAddresses(nullptr, nullptr, &size), -1);
    EXPECT_EQ(GetHostAddresses("localhost", nullptr, nullptr), -1);
    ASSERT_EQ(GetHostAddresses("localhost", nullptr, &size), -8);
    ASSERT_GT(size, 0);
    ASSERT_EQ(size % 16, 0);
    // The fill of 'x' exposes a slot left unwritten or unterminated, because such text is no
    // address.
    std::vector<char> buffer(static_cast<size_t>(size), 'x');
    int got = size;
    ASSERT_EQ(GetHostAddresses("localhost", buffer.data(), &got), 1);
    EXPECT_EQ(got, size);
    for (int slot = 0; slot < size; slot += 16)
        EXPECT_EQ(IsAddressText(&buffer[slot], strnlen(&buffer[slot], 16)), 1) << &buffer[slot];
    // A buffer one slot short is refused, but the size still tells the whole need.
    int small = size - 16;
    // With a single address the size passed here is 0, which must be refused just the same.
    EXPECT_EQ(GetHostAddresses("localhost", buffer.data(), &small), -8);
    EXPECT_EQ(small, size);
}

}  // namespace
