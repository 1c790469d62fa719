/*
 * Builds status objects by hand from a data block, a record, extras and item nodes, then checks
 * what the queries, comparisons and merges of CStatusObject return for them. Most tests describe
 * an object in an ObjectShape, pass it through Make() and read the result under a fake environment
 * that supplies choices and dates. The last two tests use the Win32 environment instead and steer
 * it through values written to the registry. The environment is shared state that the object's
 * methods take no argument for, so it has to be in place before they are called.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Registry.h"
#include "status/NotifyItems.h"
#include "status/StatusEnvironmentWin32.h"
#include "status/StatusInfo.h"
#include "tests/unit/status/StatusFixtures.h"

namespace {

// The defaults give status 1000 with a data block, no record flags and one item of code 1.
struct ObjectShape {
    int code = 1000;
    int flags = 0;
    int statusFlags = 0;
    int display = 0;
    // False hands the constructor a null block; the block fields set below then have no effect on
    // the object.
    bool data = true;
    // 0 means "same as code". Set it where the block must report another number than the record.
    uint16_t statusCode = 0;
    uint8_t activity = 0, mode = 0, relation = JOB_THIS_OR_UNDECIDED;
    uint16_t detail = 0, condition = 0;
    // Paired with parts by index: items {12, 12} and parts {6012} give the extras (6012, 12) and
    // (0, 12).
    std::vector<int> items = {1};
    std::vector<int> parts = {};
};

// An object as the builder would make it, with only the fields a test cares about.
CStatusObject Make(const ObjectShape& s) {
    StatusDataBlock b;
    // Fields no test sets, such as the supply bytes and the host name, must read as zero; several
    // expectations below depend on it.
    std::memset(&b, 0, sizeof b);
    b.valid = 1;
    b.statusCode = s.statusCode ? s.statusCode : static_cast<uint16_t>(s.code);
    b.activity = s.activity;
    b.mode = s.mode;
    b.jobRelation = s.relation;
    b.detailCode = s.detail;
    b.condition = s.condition;
    // Filled by position, so the order must follow the struct. Message 3020, detail 3060, picture
    // 5000 and icon 6000 are fixed; the picture test expects the last two back.
    StatusRecordBlock r = {1, s.code, -1, 0, s.flags, 3020, 3060, 5000, 6000, s.display, 0, s.statusFlags, 0};
    std::vector<StatusRecordExtra> extras;
    std::vector<StatusItemNode> items;
    for (size_t i = 0; i < s.items.size(); ++i) {
        extras.push_back({-1, -1, i < s.parts.size() ? s.parts[i] : 0, s.items[i]});
        const NotifyItemRow* row = FindNotifyItem(s.items[i]);
        // A code missing from the item table still gets a node, with text 0. The printing test
        // uses 999 that way.
        items.push_back({row ? row->text : 0, s.items[i], 0, 0});
    }
    // Parts beyond the last item get an extra with item code 1 but no item node, so the two lists
    // can differ in length.
    for (size_t i = s.items.size(); i < s.parts.size(); ++i) extras.push_back({-1, -1, s.parts[i], 1});
    // The block and both vectors are locals here, so the object must hold its own copies to be
    // usable after the return.
    return CStatusObject(s.data ? &b : nullptr, r, extras, items);
}

// Choice 1 means pop up, 2 once a day, 0 neither. The map sorts its keys, but "first" and "last"
// in the table refer to the order in low.items: 9, then 7.
TEST(StatusObject, NotifyItemFollowsTheChoices) {
    CFakeEnvironment env;
    ObjectShape low;
    low.flags = RECORD_WARNING;
    low.items = {9, 7};
    low.condition = 0x0041;
    struct Case {
        std::map<int, int> choices;
        bool dailyDue;
        uint16_t condition;
        int item;
    } cases[] = {
        {{{9, 1}, {7, 1}}, false, 0x41, 7},  // the last item set to pop up
        {{{9, 1}, {7, 0}}, false, 0x41, 9},
        {{{9, 0}, {7, 0}}, false, 0x41, 9},  // none: the first item
        {{{9, 2}, {7, 1}}, true, 0x41, 9},   // once a day and due: at once
        {{{9, 2}, {7, 1}}, false, 0x41, 7},  // once a day, not due: passed over
        {{{9, 0}, {7, 1}}, false, 0x00, 9},  // no condition bits: the first item
        {{}, false, 0x41, 9},                // no settings at all
    };
    for (const Case& c : cases) {
        env.choices = c.choices;
        // Due is made from an older date with no bits shown. Not due is today's date with 0x3FFF,
        // which already covers both bits of 0x41.
        env.limitDate = c.dailyDue ? 20250101 : env.today;
        env.limitBits = c.dailyDue ? 0 : 0x3FFF;
        low.condition = c.condition;
        EXPECT_EQ(Make(low).GetNotifyItem(), c.item) << c.condition << " due " << c.dailyDue;
    }
    // One node answers its code whatever the settings say.
    env.choices = {{4, 0}};
    ObjectShape paper;
    paper.items = {4};
    paper.condition = 0x41;
    EXPECT_EQ(Make(paper).GetNotifyItem(), 4);
}

// The first object is the newer state, the second the earlier one. 2 means another status number,
// 1 that a bit was gained, -1 that bits were only lost, 0 no difference. Gaining outweighs losing:
// from 0x01 to 0x02 one bit goes and one comes, and the result is 1.
TEST(StatusObject, CompareTable) {
    CFakeEnvironment env;
    // Bits above the low 12 are dropped before comparing: 0x1012 and 0x2012 both become 0x012.
    auto error = [](uint16_t detail) {
        ObjectShape s;
        s.code = 4002;
        s.flags = RECORD_ERROR;
        s.detail = detail;
        return Make(s);
    };
    auto warning = [](uint16_t condition) {
        ObjectShape s;
        s.code = 2571;
        s.flags = RECORD_WARNING;
        s.condition = condition;
        return Make(s);
    };
    // Shares number 4002 with the errors but has no severity flag, so the comparison gets past the
    // number and reaches the detail bits: 0 against 0x010 has lost one, while 0x1000 masks to 0
    // and is equal.
    ObjectShape plain;
    plain.code = 4002;
    const CStatusObject ready = Make(plain);
    struct Case {
        const char* what;
        CStatusObject a, b;
        int result;
    } cases[] = {
        {"errors compare the low 12 detail bits", error(0x1012), error(0x2012), 0},
        {"error gained a detail bit", error(0x0013), error(0x0012), 1},
        {"error lost a detail bit", error(0x0002), error(0x0012), -1},
        {"other status number", error(0x12), warning(0x12), 2},
        {"warning gained a bit", warning(0x41), warning(0x01), 1},
        {"warning lost a bit", warning(0x01), warning(0x41), -1},
        {"warning bits moved", warning(0x02), warning(0x01), 1},
        {"same warning", warning(0x41), warning(0x41), 0},
        {"plain against an error with detail", ready, error(0x0010), -1},
        {"plain against an error without detail", ready, error(0x1000), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.Compare(&c.b), c.result) << c.what;
    // Null gives the same answer as another status number, so a first status counts as a change.
    EXPECT_EQ(ready.Compare(nullptr), 2);
}

// MergeFrom replaces the changing fields with those of the source, whereas MergeCommon keeps the
// condition bits both sides have. Both return 1 when they merged and 0 when they left the target
// alone.
TEST(StatusObject, MergeTakesTheChangingPart) {
    CFakeEnvironment env;
    ObjectShape s;
    s.condition = 0x0003;
    s.detail = 7;
    CStatusObject target = Make(s);
    target.MutableBlock().supply[0] = 11;

    ObjectShape o;
    o.relation = JOB_OTHER;
    o.condition = 0x0006;
    o.detail = 9;
    o.activity = 2;
    CStatusObject from = Make(o);
    // supply[0] is byte 18 of the reply, so 19 entries reach byte 36. The values 0x40 to 0x52 are
    // distinct and nonzero, which makes a byte copied to the wrong place show up.
    for (int i = 0; i < 19; ++i) from.MutableBlock().supply[i] = static_cast<uint8_t>(0x40 + i);
    std::memcpy(from.MutableBlock().jobHost, "OTHER", 5);

    // Work on copies: target has to keep its first state for the later merges.
    CStatusObject merged = target;
    ASSERT_EQ(merged.MergeFrom(&from), 1);
    EXPECT_EQ(merged.Block().condition, 0x0006);
    EXPECT_EQ(merged.Block().detailCode, 9);
    EXPECT_EQ(merged.Block().activity, 2);
    EXPECT_EQ(merged.Block().jobRelation, JOB_OTHER);
    // Bytes 18 to 31 and 36 change with the status; 32 to 35 (the tray) stay.
    for (int i = 0; i < 19; ++i) {
        const bool taken = i <= 31 - 18 || i == 36 - 18;
        EXPECT_EQ(merged.Block().supply[i], taken ? 0x40 + i : 0) << "offset " << 18 + i;
    }
    EXPECT_EQ(merged.Block().jobHost[0], 0);  // the host name is not part of it

    CStatusObject common = target;
    ASSERT_EQ(common.MergeCommon(&from), 1);
    // 0x0003 and 0x0006 share just 0x0002.
    EXPECT_EQ(common.Block().condition, 0x0002);

    // A nonzero mode in the source makes both merges refuse, even though its other fields still
    // hold new values.
    o.mode = 1;
    CStatusObject offline = Make(o);
    CStatusObject untouched = target;
    EXPECT_EQ(untouched.MergeFrom(&offline), 0);
    EXPECT_EQ(untouched.Block().condition, 0x0003);
    EXPECT_EQ(untouched.MergeCommon(&offline), 0);
    EXPECT_EQ(untouched.Block().condition, 0x0003);
    EXPECT_EQ(untouched.MergeFrom(nullptr), 0);

    ObjectShape n;
    n.data = false;
    // A source without data is not refused like a null pointer: the merge succeeds and takes the
    // target's data away.
    CStatusObject noData = Make(n);
    CStatusObject cleared = target;
    EXPECT_EQ(cleared.MergeFrom(&noData), 1);
    EXPECT_FALSE(cleared.HasData());
}

// The top bit is removed from bytes 24 to 27, so 0x85 becomes 0x05 and 0x81 becomes 0x01. 0xFE and
// 0xFF are exceptions and pass unchanged although they have the bit set.
TEST(StatusObject, ReplyDataLosesTheFlagBit) {
    CFakeEnvironment env;
    CStatusObject o = Make(ObjectShape());
    const uint8_t in[4] = {0x85, 0xFE, 0xFF, 0x81};
    const uint8_t out[4] = {0x05, 0xFE, 0xFF, 0x01};
    for (int i = 0; i < 4; ++i) o.MutableBlock().supply[24 - 18 + i] = in[i];
    o.MutableBlock().supply[28 - 18] = 0x85;  // outside 24 to 27: kept
    StatusDataBlock b;
    ASSERT_EQ(o.HasReplyData(&b), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.supply[24 - 18 + i], out[i]) << "offset " << 24 + i;
    EXPECT_EQ(b.supply[28 - 18], 0x85);
    ObjectShape n;
    n.data = false;
    EXPECT_EQ(Make(n).GetReplyData(&b), 0);
}

// In the rows with 0x00800000 the button bits 0xC0000 survive only when this computer's job is
// printing. With 0x008F0000 and no activity, 0xF0000 loses 0xC0000 and 0x30000 remains; with
// 0x008C0000 nothing does. The same rows give figure 3 for this computer's active job and 2
// otherwise.
TEST(StatusObject, PrintingStateAndJobFigureDriveTheButtons) {
    CFakeEnvironment env;
    struct Case {
        int code, flags, statusFlags;
        uint8_t activity, mode, relation;
        uint16_t condition;
        std::vector<int> items;
        int printing, figure;
        uint32_t buttons;
    } cases[] = {
        {1006, 0, 0, 0, 0, 1, 0, {1}, PRINTING_HELD, 0, 0},
        {1006, 0, 0, 1, 0, 1, 0, {1}, PRINTING_ACTIVE, 0, 0},
        {1000, 0, 0, 1, 0, 1, 0, {1}, PRINTING_IDLE, 0, 0},
        {1002, 0, 0, 0, 0, 1, 0, {999}, PRINTING_ACTIVE, 0, 0},
        {3000, 2, 0x000A0000, 0, 0, 1, 0x4000, {12}, PRINTING_IDLE, 1, 0xA0000},
        {3000, 2, 0x000A0000, 0, 1, 1, 0x4000, {12}, PRINTING_IDLE, 0, 0xA0000},  // mode set
        // Job context: this computer's error while printing offers both job buttons.
        {4011, 2, 0x008C0000, 1, 0, 1, 0, {12}, PRINTING_ACTIVE, 3, 0xC0000},
        {4011, 2, 0x008C0000, 0, 0, 1, 0, {12}, PRINTING_IDLE, 2, 0},
        {4011, 2, 0x008C0000, 1, 0, 2, 0, {12}, PRINTING_ACTIVE, 2, 0},
        {4241, 2, 0x008F0000, 0, 0, 1, 0, {12}, PRINTING_IDLE, 2, 0x30000},
    };
    for (const Case& c : cases) {
        ObjectShape s;
        s.code = c.code;
        s.flags = c.flags;
        s.statusFlags = c.statusFlags;
        s.activity = c.activity;
        s.mode = c.mode;
        s.relation = c.relation;
        s.condition = c.condition;
        s.items = c.items;
        CStatusObject o = Make(s);
        // Activity alone does not decide: 1000 stays idle with activity 1, 1002 is active without
        // it, and 1006 goes from held to active.
        EXPECT_EQ(o.GetPrintingState(), c.printing) << c.code;
        // Starts at -1 so that a figure of 0 proves the call wrote it. GetJobFigure must agree
        // with it.
        int figure = -1;
        EXPECT_EQ(o.GetButtonInfo(&figure), c.buttons) << c.code;
        EXPECT_EQ(figure, c.figure) << c.code;
        EXPECT_EQ(o.GetJobFigure(), c.figure) << c.code;
    }
    ObjectShape n;
    n.data = false;
    // With a data block these flags gave figure 2 or 3 above; without one the figure is 0.
    n.statusFlags = 0x008C0000;
    EXPECT_EQ(Make(n).GetPrintingState(), PRINTING_NO_DATA);
    EXPECT_EQ(Make(n).GetJobFigure(), 0);
}

// A command needs a data block and a job of this computer. 0x0F000000 contains the bits of both
// 0x05000000 and 0x0A000000, and command 1 then wins over 2.
TEST(StatusObject, AutoCommandSeverityAndKeep) {
    CFakeEnvironment env;
    struct Case {
        int statusFlags;
        uint8_t relation;
        bool data;
        int command, stopper;
    } cases[] = {
        {0x05000004, 1, true, 1, 1},
        {0x0A000000, 1, true, 2, 2},
        {0x0F000000, 1, true, 1, 1},
        {0x0A000000, 2, true, 0, 0},  // another computer's job
        {0x0A000000, 1, false, 0, 0},
        {0, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        ObjectShape s;
        s.statusFlags = c.statusFlags;
        s.relation = c.relation;
        s.data = c.data;
        // The stopper is written even when there is no command: -1 has to become 0.
        int stopper = -1;
        EXPECT_EQ(Make(s).GetAutoCommand(&stopper), c.command) << std::hex << c.statusFlags;
        EXPECT_EQ(stopper, c.stopper) << std::hex << c.statusFlags;
    }
    ObjectShape s;
    // With both bits set, error outranks warning. Bits that belong to neither, such as 0x30, give
    // no severity.
    s.flags = RECORD_ERROR | RECORD_WARNING;
    EXPECT_EQ(Make(s).GetSeverity(), STATUS_SEVERITY_ERROR);
    s.flags = RECORD_WARNING | 0x01;
    EXPECT_EQ(Make(s).GetSeverity(), STATUS_SEVERITY_WARNING);
    s.flags = 0x30;
    EXPECT_EQ(Make(s).GetSeverity(), STATUS_SEVERITY_NONE);
    s.statusFlags = 0x20000000;
    EXPECT_EQ(Make(s).IsKeepAtClose(), 1);
}

// The record's display bits are completed from the block. A full 0xF nibble is a placeholder for a
// digit of the status code: 0x000F0001 with code 0x0A0B takes the B and becomes 0x000B0001. In the
// condition row, 0x3C0 << 10 is 0xF0000, bit 0x1 adds 0x00100000, and 0x4 and 0x2 together add
// 0x03000000, which makes 0x031F0000.
TEST(StatusObject, DisplayFlagsAndPicture) {
    CFakeEnvironment env;
    struct Case {
        int display;
        // A code of 0 makes Make() use 1000 instead. That does not disturb those rows, since their
        // display value has no full nibble to replace.
        uint16_t code, detail, condition;
        uint32_t expected;
    } cases[] = {
        {0x000F0001, 0x0A0B, 0, 0, 0x000B0001},
        {0x00FF0001, 0x0A5B, 0, 0, 0x005B0001},
        {0x000E0001, 0x0A0B, 0, 0, 0x000E0001},  // not all four bits: kept
        {0x00000001, 0, 0x6321, 0, 0x03210001},  // detail 0x6000-0x7FFF: nibbles, 0x200, 0x100
        {0x00000001, 0, 0x5321, 0, 0x00000001},
        {0x00000000, 0, 0, 0x03C7, 0x031F0000},  // 0x3C0 << 10, then 0x1, 0x4, 0x2
        {0x00000000, 0, 0, 0x0001, 0x00100000},
    };
    for (const Case& c : cases) {
        ObjectShape s;
        s.display = c.display;
        s.statusCode = c.code;
        s.detail = c.detail;
        s.condition = c.condition;
        EXPECT_EQ(Make(s).GetDisplayFlags(), c.expected) << std::hex << c.display << " " << c.code;
    }

    ObjectShape p;
    p.items = {12, 12, 12, 12};
    // Covers a repeat and a zero: 6012 is listed once, at its first position, and 0 is left out,
    // so two parts remain.
    p.parts = {6012, 6010, 6012, 0};
    p.display = 1;
    std::unique_ptr<StatusPictureInfo> info = Make(p).GetPictureInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pictureCount, 1);
    EXPECT_EQ(info->pictures[0], 5000);
    EXPECT_EQ(info->iconCount, 1);
    EXPECT_EQ(info->icons[0], 6000);
    EXPECT_EQ(info->iconKey, 6000);
    ASSERT_EQ(info->partCount, 2);
    EXPECT_EQ(info->parts[0], 6012);
    EXPECT_EQ(info->parts[1], 6010);
    // 0x5 is bits 0 and 2, which fits one bit for each distinct part counted from 6010. The key
    // therefore does not depend on the order of the parts.
    EXPECT_EQ(info->partKey, 0x5u);
    EXPECT_EQ(info->displayFlags, 1u);
    // The description stays valid on its own after the object is gone.
    std::unique_ptr<StatusPictureInfo> alone;
    { alone = Make(p).GetPictureInfo(); }
    EXPECT_EQ(alone->parts[1], 6010);
}

TEST(StatusObject, JobHostTextTrimsBlanksAndZeros) {
    CFakeEnvironment env;
    CStatusObject o = Make(ObjectShape());
    // Copied without a terminator; the zeros from Make() follow. The blank inside the name stays,
    // the two at its end go.
    std::memcpy(o.MutableBlock().jobHost, "PC 7  ", 6);
    EXPECT_EQ(o.JobHostName(), "PC 7");
    // Fills 64 bytes with blanks and leaves no zero among them, so the name must be read by length
    // and not as a C string.
    std::memset(o.MutableBlock().jobHost, ' ', 64);
    EXPECT_EQ(o.JobHostName(), "");
    int code = -1;
    // A protocol error of 0 means none, and the call returns 0.
    EXPECT_EQ(o.GetProtocolError(&code), 0);
    o.MutableBlock().protocolError = 0x1F;
    EXPECT_EQ(o.GetProtocolError(&code), 1);
    EXPECT_EQ(code, 0x1F);
}

// The pop-up rules against the registry the program uses, with a printer of their own.
class PopupRegistry : public ::testing::Test {
protected:
    // Clears the tree before the test as well as after it, so leftovers of an aborted run cannot
    // change a result. Whatever the current user had stored under this key is lost.
    void SetUp() override {
        DeleteKeyTree(HKEY_CURRENT_USER, PWT_KEY_QRLTARGET);
        m_key = std::string(PWT_KEY_QRLTARGET) + "\\P0000000000000000";
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_key.c_str(), true, 0));
        // The same text goes to SetPrinter below; the name is what ties m_env to this key.
        ASSERT_TRUE(key.SetText("Name", "Popup Printer"));
        m_env.SetPrinter("Popup Printer");
        m_previous = SetStatusEnvironment(&m_env);
    }
    void TearDown() override {
        // Must happen before the fixture is destroyed, because the shared pointer still refers to
        // its member m_env.
        SetStatusEnvironment(m_previous);
        DeleteKeyTree(HKEY_CURRENT_USER, PWT_KEY_QRLTARGET);
    }
    // ASSERT_EQ leaves just this helper on failure and needs a void function; the calling test
    // runs on.
    void Choice(int code, int choice) { ASSERT_EQ(WriteNotifyChoice(m_key.c_str(), code, choice), 1); }
    // Stores the date of the last pop-up and the condition bits already shown on that date.
    void Daily(DWORD date, DWORD bits) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, (m_key + "\\Notify").c_str(), true, 0));
        ASSERT_TRUE(key.SetNumber("PopupLimit_Date", date));
        ASSERT_TRUE(key.SetNumber("ConsumablesLow_Bit", bits));
    }
    CStatusObject Low(uint16_t condition) {
        ObjectShape s;
        s.code = 2571;
        s.flags = RECORD_WARNING;
        s.items = {9, 7};
        s.condition = condition;
        return Make(s);
    }
    std::string m_key;
    CWin32StatusEnvironment m_env;
    IStatusEnvironment* m_previous = nullptr;
};

// A pop-up is due when the stored date is not today or the condition has a bit that is not stored,
// and in both cases some item must be set to once a day.
TEST_F(PopupRegistry, OnceADayAgainstStoredDateAndBits) {
    const DWORD today = m_env.Today();
    // No "Notify" subkey yet: never due.
    EXPECT_EQ(Low(0x41).IsDailyPopupDue(), 0);
    Choice(9, 2);
    Choice(7, 0);
    // Any number other than today will do; it need not be a real calendar date.
    Daily(today - 1, 0x41);
    EXPECT_EQ(Low(0x41).IsDailyPopupDue(), 1);  // another day
    Daily(today, 0x41);
    EXPECT_EQ(Low(0x41).IsDailyPopupDue(), 0);  // every bit shown today
    EXPECT_EQ(Low(0x01).IsDailyPopupDue(), 0);
    // 0x41 without the stored 0x01 leaves 0x40, which has not been shown today.
    Daily(today, 0x01);
    EXPECT_EQ(Low(0x41).IsDailyPopupDue(), 1);  // a new bit and an item set to once a day
    EXPECT_EQ(Low(0x41).IsDailyLimitedPopupDue(), 1);
    int sound = -1;
    EXPECT_EQ(Low(0x41).IsPopupNeeded(&sound), 1);
    // SoundNotifyEnable is not stored in this test, so the sound result is 0.
    EXPECT_EQ(sound, 0);
    // Item 9 now pops up through choice 1, so the pop-up is still needed although the daily rule
    // no longer applies.
    Choice(9, 1);
    EXPECT_EQ(Low(0x41).IsDailyPopupDue(), 0);  // no item is once a day any more
    EXPECT_EQ(Low(0x41).IsDailyLimitedPopupDue(), 0);
    EXPECT_EQ(Low(0x41).IsPopupNeeded(nullptr), 1);
}

// IsNewPopup combines two questions: whether the status changed in a way that counts against the
// earlier object, and whether an item's choice allows a pop-up.
TEST_F(PopupRegistry, PopupAndNewPopupRules) {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_key.c_str(), false, KEY_ALL_ACCESS));
    ASSERT_TRUE(key.SetNumber("SoundNotifyEnable", 1));
    Choice(9, 0);
    Choice(7, 0);
    int sound = 0;
    EXPECT_EQ(Low(0x41).IsPopupNeeded(&sound), 0);
    // The sound setting is reported even though no pop-up is needed.
    EXPECT_EQ(sound, 1);

    // A warning that only lost bits is not new; one that gained a bit is, if any item
    // is set to pop up.
    Choice(7, 1);
    const CStatusObject before = Low(0x41);
    EXPECT_EQ(Low(0x01).IsNewPopup(&before), 0);
    EXPECT_EQ(Low(0x41).IsNewPopup(&before), 0);
    const CStatusObject fewer = Low(0x01);
    EXPECT_EQ(Low(0x41).IsNewPopup(&fewer), 1);
    // The bit is still gained, but with 9 and 7 both at 0 no item asks for a pop-up.
    Choice(7, 0);
    EXPECT_EQ(Low(0x41).IsNewPopup(&fewer), 0);

    // Another status: the pop-up rule of the item alone.
    ObjectShape paper;
    paper.code = 2004;
    paper.flags = RECORD_WARNING;
    paper.items = {4};
    Choice(4, 1);
    EXPECT_EQ(Make(paper).IsNewPopup(&before), 1);
    // Without an earlier object the status is judged like one with another number.
    EXPECT_EQ(Make(paper).IsNewPopup(nullptr), 1);
    Choice(4, 0);
    EXPECT_EQ(Make(paper).IsNewPopup(nullptr), 0);

    // The unlisted item always pops up, whatever its stored value.
    ObjectShape error;
    error.code = 4002;
    error.flags = RECORD_ERROR;
    error.items = {12};
    Choice(12, 0);
    EXPECT_EQ(Make(error).IsPopupNeeded(nullptr), 1);
    // An error compared with itself after its detail bits grew is new.
    error.detail = 0x0003;
    // The reference has detail 0x0003. Going to 0x0001 only loses a bit and is not new; 0x0007
    // adds 0x0004 and is.
    const CStatusObject e1 = Make(error);
    error.detail = 0x0001;
    EXPECT_EQ(Make(error).IsNewPopup(&e1), 0);
    error.detail = 0x0007;
    EXPECT_EQ(Make(error).IsNewPopup(&e1), 1);
}

}  // namespace
