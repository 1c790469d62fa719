// The Printer MIB: answers → printer state (precedence, levels, paper, device ID, wrong
// types), and the walk against a small agent of this test, honest and not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kxapi/KxStatusReply.h"
#include "kxapi/MibWalk.h"
#include "kxapi/PrinterMib.h"
#include "status/StatusInfo.h"
#include "tests/unit/status/StatusFixtures.h"
#include "tests/unit/kxapi/MibValues.h"

namespace {


// The text goes through O(), so a type such as the one in the printer's row is compared as an
// identifier and not as a string.
SnmpValue Id(const std::string& text) {
    SnmpValue s;
    s.tag = kTagOid;
    s.oid = O(text);
    return s;
}

// A value with a tag and nothing set behind it: enough for a null, for the v2c exceptions, and for
// an object whose type the reader must refuse.
SnmpValue Tagged(uint8_t tag) {
    SnmpValue s;
    s.tag = tag;
    return s;
}

// Each prefix ends in a dot, so a test appends the column and the index. kDev + "3.2" is column 3
// of device 2; kSup + "9.2.1" is column 9 of supply 1 of device 2.
const std::string kDev = "1.3.6.1.2.1.25.3.2.1.", kPrt = "1.3.6.1.2.1.25.3.5.1.", kSup = "1.3.6.1.2.1.43.11.1.1.",
                  kInp = "1.3.6.1.2.1.43.8.2.1.", kAlr = "1.3.6.1.2.1.43.18.1.1.";

// A ready printer at hrDeviceIndex 2 behind a processor row: toner 80 %, drum 60 %, one
// tray of A4 half full, a waste box that is no toner.
CMibAnswers Printer() {
    // The base that the tests below copy and edit, so a changed number here shifts their
    // expectations. The levels give whole percents: 80 of 100, 12000 of 20000 = 60, 125 of 250 =
    // 50. Supply 3 has the same type (column 5) as the toner in row 1 and differs in its class
    // (column 4), so a reader that looks at the type alone would take the waste box for toner.
    return {
        {O(kDev + "2.1"), Id("1.3.6.1.2.1.25.3.1.3")},
        {O(kDev + "2.2"), Id("1.3.6.1.2.1.25.3.1.5")},
        {O(kDev + "3.2"), Str("Karvo LX-10")},
        {O(kDev + "5.2"), Int(2)},
        {O(kPrt + "1.2"), Int(3)},
        {O(kPrt + "2.2"), Str(std::string(1, '\0'))},
        {O(kSup + "4.2.1"), Int(3)}, {O(kSup + "5.2.1"), Int(3)}, {O(kSup + "8.2.1"), Int(100)},
        {O(kSup + "9.2.1"), Int(80)},
        {O(kSup + "4.2.2"), Int(3)}, {O(kSup + "5.2.2"), Int(9)}, {O(kSup + "8.2.2"), Int(20000)},
        {O(kSup + "9.2.2"), Int(12000)},
        {O(kSup + "4.2.3"), Int(4)}, {O(kSup + "5.2.3"), Int(3)}, {O(kSup + "8.2.3"), Int(100)},
        {O(kSup + "9.2.3"), Int(5)},
        {O(kInp + "2.2.1"), Int(3)}, {O(kInp + "9.2.1"), Int(250)}, {O(kInp + "10.2.1"), Int(125)},
        {O(kInp + "12.2.1"), Str("A4")},
    };
}

// Conditions are counted from the high bit of the first octet, as SNMP numbers the bits of a
// BITS-like string, while the result has condition n at 1 << n. So 0x20 in the first octet is
// condition 2, and 0x02 in the second is 8 + 6 = 14. Reading the octets as one little-endian or
// big-endian number would give other bits.
TEST(PrinterMib, ErrorStateBitOrder) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t bits;
    } cases[] = {
        {{}, 0},
        {{0x80}, 1u << kErrLowPaper},  // one octet: the high one
        {{0x20}, 1u << kErrLowToner},
        {{0x01}, 1u << kErrServiceRequested},
        {{0x00, 0x80}, 1u << kErrInputTrayMissing},
        {{0x00, 0x02}, 1u << kErrOverduePreventMaint},
        {{0x00, 0x01}, 0},               // bit 15 is no condition
        {{0x10, 0x00, 0xFF}, 1u << kErrNoToner},  // a third octet is not read
    };
    // For the empty case data() may be a null pointer with length 0, and that must read as no
    // error. The failure message shows the length, not the octets.
    for (const Case& c : cases) EXPECT_EQ(MibErrorBits(c.bytes.data(), c.bytes.size()), c.bits) << c.bytes.size();
}

// Each case edits a fresh copy of the ready printer and states the one status that wins, with the
// condition bits that survive beside it. Where two causes are set at once, the case fixes their
// order: 0xA0 is paper low (0x80) with toner low (0x20), 0x48 is no paper (0x40) with door open
// (0x08), and 0x24 is toner low (0x20) with a jam (0x04).
TEST(PrinterMib, StatusByPrecedence) {
    using Edit = std::function<void(CMibAnswers&)>;
    // Replaces the printer's error octets. The edit is run long after this call has returned, so
    // it holds its own copy of the bytes; a reference would dangle.
    auto errors = [](std::vector<uint8_t> b) {
        return Edit([b](CMibAnswers& a) {
            SnmpValue v = Tagged(kTagOctetString);
            v.bytes = b;
            a[O(kPrt + "2.2")] = v;
        });
    };
    // Adds the object or overwrites the one the base printer has, and holds its arguments by value
    // for the same reason.
    auto set = [](const std::string& oid, SnmpValue v) { return Edit([oid, v](CMibAnswers& a) { a[O(oid)] = v; }); };
    // One alert row under device 2, given by severity, group and code. alert(2, 3, 11, 1109)
    // writes columns 2, 4 and 7 at index 2.2. Different row numbers let one case hold several
    // alerts at the same time.
    auto alert = [](int row, int severity, int group, int code) {
        return Edit([=](CMibAnswers& a) {
            const std::string r = ".2." + std::to_string(row);
            a[O(kAlr + "2" + r)] = Int(severity);
            a[O(kAlr + "4" + r)] = Int(group);
            a[O(kAlr + "7" + r)] = Int(code);
        });
    };
    // The condition stands apart from the status because a graver status must not swallow a low
    // supply: a jam with toner low reports 4002 and still carries 0x0040. Both low supplies
    // together give 0x0040 | 0x0001 = 0x0041 under the one status 2571.
    struct Case {
        const char* what;
        std::vector<Edit> edits;
        uint16_t status;
        uint16_t condition;
    } cases[] = {
        {"ready", {}, 1000, 0},
        {"printing", {set(kPrt + "1.2", Int(4))}, 1002, 0},
        {"warming up", {set(kPrt + "1.2", Int(5))}, 1007, 0},
        {"power saver alert", {alert(1, 4, 5, 23)}, 1012, 0},
        {"toner low bit", {errors({0x20}), set(kDev + "5.2", Int(3))}, 2571, 0x0040},
        {"drum nearly over", {alert(1, 4, 10, 1111)}, 2571, 0x0001},
        {"toner and drum low", {errors({0x20}), alert(1, 4, 10, 1111)}, 2571, 0x0041},
        {"paper low", {errors({0x80})}, 2004, 0},
        {"paper low and toner low: toner first", {errors({0xA0})}, 2571, 0x0040},
        {"output nearly full", {errors({0x00, 0x10})}, 2568, 0},
        {"jam over everything, toner low kept", {errors({0x24}), set(kDev + "5.2", Int(5))}, 4002, 0x0040},
        {"jam at the output", {alert(1, 3, 9, 8)}, 4025, 0},
        {"door open over no paper", {errors({0x48})}, 4235, 0},
        {"no paper", {errors({0x40})}, 4008, 0},
        {"input tray empty", {errors({0x00, 0x04})}, 4008, 0},
        {"no toner", {errors({0x10})}, 4241, 0},
        {"supply missing", {errors({0x00, 0x20})}, 4237, 0},
        {"service", {errors({0x01})}, 6000, 0},
        {"output full", {errors({0x00, 0x08})}, 4012, 0},
        {"offline", {errors({0x02})}, 3001, 0},
        {"manual feed alert", {alert(1, 3, 8, 809)}, 4011, 0},
        {"door open alert", {alert(1, 3, 6, 501)}, 4235, 0},
        {"cover closed alert is no fault", {alert(1, 4, 6, 4)}, 1000, 0},
        {"an event is no state", {alert(1, 5, 6, 501)}, 1000, 0},
        // A condition without words of its own is graded, so that every face shows one
        // severity: critical or down is an error (3010), warning a warning (2581).
        {"unknown warning alert: attention, never ready", {alert(1, 4, 5, 4242)}, 2581, 0},
        {"unknown critical alert under a known warning", {alert(1, 3, 5, 4242), errors({0x20})}, 3010, 0x0040},
        {"device down without a cause", {set(kDev + "5.2", Int(5))}, 3010, 0},
        {"device warning without a cause", {set(kDev + "5.2", Int(3))}, 2581, 0},
        {"device warning with a cause is that cause", {set(kDev + "5.2", Int(3)), errors({0x80})}, 2004, 0},
        {"tray missing: no code of its own", {errors({0x00, 0x80})}, 3010, 0},
        {"waste toner full", {alert(1, 3, 11, 1109)}, 4250, 0},
        {"waste toner almost full", {alert(1, 4, 11, 1107)}, 2580, 0},
        {"waste toner full over its almost full", {alert(1, 4, 11, 1107), alert(2, 3, 11, 1109)}, 4250, 0},
        {"drum at its end of life", {alert(1, 3, 10, 1112)}, 4251, 0x0001},
        {"toner empty alert", {alert(1, 3, 11, 1101)}, 4241, 0},
        {"toner almost empty alert", {alert(1, 4, 11, 1104)}, 2571, 0x0040},
        {"cover open alert", {alert(1, 3, 6, 3)}, 4235, 0},
        {"interlock open alert", {alert(1, 3, 6, 5)}, 4235, 0},
        {"input empty alert", {alert(1, 3, 8, 808)}, 4008, 0},
        {"input tray missing alert", {alert(1, 3, 8, 801)}, 3010, 0},
        {"output full alert", {alert(1, 3, 9, 903)}, 4012, 0},
        {"fuser over temperature", {alert(1, 3, 10, 1002)}, 3010, 0},
        {"fuser under temperature", {alert(1, 4, 10, 1001)}, 2581, 0},
        {"empty tray by its level", {set(kInp + "10.2.1", Int(0))}, 4008, 0},
        {"wrong types are no value", {set(kPrt + "1.2", Str("printing")), set(kPrt + "2.2", Tagged(kTagNull)),
                                      set(kDev + "5.2", Tagged(kTagNoSuchInstance))}, 1000, 0},
    };
    CFakeEnvironment env;
    for (const Case& c : cases) {
        CMibAnswers a = Printer();
        for (const Edit& e : c.edits) e(a);
        // The processor in row 1 has to be passed over. The state is read from row 2 next, so a
        // wrong row here would make the remaining checks meaningless.
        ASSERT_EQ(MibPrinterDevice(a), 2u);
        const MibPoll poll = MibPrinterState(a, 2);
        EXPECT_EQ(poll.state.status, c.status) << c.what;
        EXPECT_EQ(poll.state.condition, c.condition) << c.what;
        // Whatever is emitted, the status tables know it: a record of its own, never
        // the "unknown condition" default.
        const std::vector<uint8_t> reply = BuildStatusReply(poll.state);
        StatusDataBlock b;
        CStatusInfo info;
        // The state takes the whole way a real poll takes: built into a reply, decoded, then
        // looked up by the decoded status code. The block is read in the next step, hence an
        // assertion that ends the test on failure.
        ASSERT_EQ(info.DecodeReply(&b, reply.data(), reply.size(), 1, TABLE_SELECTOR_NETWORK), 1) << c.what;
        const StatusRecord* found[STATUS_MAX_RECORDS] = {};
        // At least one record must be found before found[0] is followed; the array starts out
        // null.
        ASSERT_GE(info.SearchStatusInfo(1, b.statusCode, TABLE_SELECTOR_NETWORK, &b, found, 0x20), 1) << c.what;
        EXPECT_NE(found[0]->code, 0) << c.what;
    }
    // Covers the conditions that no case above brings about. A condition mapped to 1000 would show
    // a faulty printer as ready. The loop counts from 0 up to kCondCount, so the enumerators have
    // to stay without gaps and kCondCount has to stay last.
    for (int c = 0; c < kCondCount; ++c) {
        const uint16_t code = MibConditionStatus(static_cast<MibCondition>(c));
        EXPECT_NE(code, 1000) << c;
    }
}

// A level becomes a percent when both level and capacity are real numbers; otherwise the state
// byte tells why there is none. The two supplies differ in that case: toner reads kKxLevelUnknown,
// the drum kKxLevelNone. An unusable capacity decides even when the level is good: 50 of -1 is
// unrestricted, 50 of -2 or of 0 is unknown. In the 8-byte case 100 * 2^60 wraps to 2^62, which is
// where the false 1 % comes from; the right answer is 25, and INT64_MAX - 1 of INT64_MAX rounds
// down to 99.
TEST(PrinterMib, LevelsAndTheirNoValueForms) {
    const uint8_t K = kKxStateKnown, U = kKxStateUnknown, R = kKxStateUnrestricted, S = kKxStateSomeRemaining;
    struct Case {
        const char* what;
        int64_t tonerLevel, tonerMax, drumLevel, drumMax;
        uint8_t toner, second, tonerState, secondState;
    } cases[] = {
        {"known", 80, 100, 12000, 20000, 80, 60, K, K},
        {"other: no restriction", -1, 100, -1, 20000, kKxLevelUnknown, kKxLevelNone, R, R},
        {"unknown", -2, 100, -2, 20000, kKxLevelUnknown, kKxLevelNone, U, U},
        {"some remaining, not 50 %", -3, 100, -3, 20000, kKxLevelUnknown, kKxLevelNone, S, S},
        {"capacity unknown", 50, -2, 50, -2, kKxLevelUnknown, kKxLevelNone, U, U},
        {"capacity without restriction", 50, -1, 50, -1, kKxLevelUnknown, kKxLevelNone, R, R},
        {"capacity 0", 50, 0, 50, 0, kKxLevelUnknown, kKxLevelNone, U, U},
        {"used counted, above capacity", 150, 100, 30000, 20000, 100, 100, K, K},
        {"empty", 0, 100, 0, 20000, 0, 0, K, K},
        // level*100 of an 8-byte INTEGER overflows 64 bits: 2^60 of 2^62 read 1 % that way.
        {"8-byte levels", int64_t(1) << 60, int64_t(1) << 62, INT64_MAX - 1, INT64_MAX, 25, 99, K, K},
    };
    // Toner is supply row 1 and drum is row 2, and both are set in the same pass, so a mix-up of
    // the two shows as well.
    for (const Case& c : cases) {
        CMibAnswers a = Printer();
        a[O(kSup + "9.2.1")] = Int(c.tonerLevel);
        a[O(kSup + "8.2.1")] = Int(c.tonerMax);
        a[O(kSup + "9.2.2")] = Int(c.drumLevel);
        a[O(kSup + "8.2.2")] = Int(c.drumMax);
        const KxPrinterState s = MibPrinterState(a, 2).state;
        EXPECT_EQ(s.toner, c.toner) << c.what;
        EXPECT_EQ(s.second, c.second) << c.what;
        EXPECT_EQ(s.tonerState, c.tonerState) << c.what;
        EXPECT_EQ(s.secondState, c.secondState) << c.what;
        // Toner at 0 of 100 still leaves the printer ready, as the device itself has reported no
        // error. The paper tray differs: a tray level of 0 does make a status.
        EXPECT_EQ(s.status, 1000) << c.what << ": levels alone make no status";
    }
    // A level of the wrong type (a counter) is no value; so is a missing supply table.
    CMibAnswers a = Printer();
    // The number stays a plausible 80 and the tag alone changes, so a reader that ignores the tag
    // would return 80 here.
    SnmpValue counter = Int(80);
    counter.tag = kTagCounter32;
    a[O(kSup + "9.2.1")] = counter;
    EXPECT_EQ(MibPrinterState(a, 2).state.toner, kKxLevelUnknown);
    // Removes the whole supplies table. erase() hands back the following entry, so the iterator is
    // advanced in one branch or the other, and an erased one is not touched again. Without any
    // supply the toner reads "none", where a supply with a bad level reads "unknown".
    for (auto it = a.begin(); it != a.end();) it = OidIsBelow(it->first, mib::SuppliesEntry()) ? a.erase(it) : ++it;
    EXPECT_EQ(MibPrinterState(a, 2).state.toner, kKxLevelNone);
    EXPECT_EQ(MibPrinterState(a, 2).state.second, kKxLevelNone);
}

TEST(PrinterMib, BlackTonerAmongSeveralAndReceptaclesLeftOut) {
    CMibAnswers a = Printer();
    // A cyan toner listed before the black one, and the receptacle (row 3) typed toner.
    a[O(kSup + "5.2.1")] = Int(3);
    // Row 1 keeps its toner type and gets a colour name and a level of 10 of 100, so taking the
    // first toner found would give 10.
    a[O(kSup + "6.2.1")] = Str("Cyan Toner");
    a[O(kSup + "9.2.1")] = Int(10);
    a[O(kSup + "4.2.4")] = Int(3);
    a[O(kSup + "5.2.4")] = Int(21);
    // Upper case and inside a longer name, so neither an exact nor a case-sensitive comparison
    // with "black" would find it. Its type, 21, also differs from the 3 of the other toner rows.
    a[O(kSup + "6.2.4")] = Str("BLACK toner cartridge");
    a[O(kSup + "8.2.4")] = Int(200);
    a[O(kSup + "9.2.4")] = Int(50);
    // 50 of 200 is 25, which no other row yields: the cyan toner would give 10 and the receptacle
    // 5.
    EXPECT_EQ(MibPrinterState(a, 2).state.toner, 25);
}

// The size comes from the media name where that is known, else from the two dimensions in the
// given unit. 110000 by 85000 in 1/10000 inch is 11 by 8.5 inches, Letter; 210000 by 297000
// micrometres is A4 with the short side in feed direction, so both orientations must match. The
// cases with names carry -1 for the dimensions, so the name has to do. 0xFF means no percent. A
// level of 0 makes the tray empty when the capacity is a real one: 0 of 250 is 4008, 0 of 0 stays
// 1000.
TEST(PrinterMib, PaperLevelSizeAndTray) {
    struct Case {
        const char* what;
        const char* name;
        int64_t unit, feed, xfeed, level, max;
        uint8_t size, percent;
        uint16_t status;
    } cases[] = {
        {"A4 by name", "A4", 0, -1, -1, 125, 250, 14, 50, 1000},
        {"self-describing", "na_letter_8.5x11in", 0, -1, -1, 250, 250, 24, 100, 1000},
        {"name with NULs", "Legal\0\0", 0, -1, -1, 25, 250, 25, 10, 1000},
        {"dimensions, 1/10000 inch", "", 3, 110000, 85000, 25, 250, 24, 10, 1000},
        {"dimensions, micrometres, landscape", "Plain", 4, 210000, 297000, 25, 250, 14, 10, 1000},
        {"neither", "Custom", 4, 100000, 100000, 25, 250, 0, 10, 1000},
        {"some remaining: no number", "A4", 0, -1, -1, -3, 250, 14, 0xFF, 1000},
        {"empty tray", "A4", 0, -1, -1, 0, 250, 14, 0, 4008},
        {"level 0 of no capacity is not empty", "A4", 0, -1, -1, 0, 0, 14, 0xFF, 1000},
    };
    for (const Case& c : cases) {
        CMibAnswers a = Printer();
        SnmpValue name = Str("");
        // strlen stops at the first NUL, so the two NULs of the Legal case are added by hand. The
        // case is picked by its description: whoever rewords that text must change it here too.
        name.bytes.assign(c.name, c.name + std::strlen(c.name) + (std::strcmp(c.what, "name with NULs") == 0 ? 2 : 0));
        a[O(kInp + "12.2.1")] = name;
        a[O(kInp + "3.2.1")] = Int(c.unit);
        a[O(kInp + "4.2.1")] = Int(c.feed);
        a[O(kInp + "5.2.1")] = Int(c.xfeed);
        a[O(kInp + "10.2.1")] = Int(c.level);
        a[O(kInp + "9.2.1")] = Int(c.max);
        const KxPrinterState s = MibPrinterState(a, 2).state;
        EXPECT_EQ(s.paperSize, c.size) << c.what;
        EXPECT_EQ(s.paperLevel, c.percent) << c.what;
        // The tray is named by its row index, whatever its level or size says.
        EXPECT_EQ(s.tray, 1) << c.what;
        EXPECT_EQ(s.status, c.status) << c.what;
    }
    // The manual feed is passed over for the first tray that feeds by itself.
    CMibAnswers a = Printer();
    // Row 1 becomes a manual feed with level 0 and row 2 a tray holding 400 of 500, which is 80 %.
    // Were row 1 still taken, the level would be 0 and the status 4008.
    a[O(kInp + "2.2.1")] = Int(5);
    a[O(kInp + "10.2.1")] = Int(0);
    a[O(kInp + "2.2.2")] = Int(4);
    a[O(kInp + "9.2.2")] = Int(500);
    a[O(kInp + "10.2.2")] = Int(400);
    EXPECT_EQ(MibPrinterState(a, 2).state.paperLevel, 80);
    EXPECT_EQ(MibPrinterState(a, 2).state.status, 1000);
    // No input table: no tray.
    for (auto it = a.begin(); it != a.end();) it = OidIsBelow(it->first, mib::InputEntry()) ? a.erase(it) : ++it;
    // With the table gone there is no row to name, and the tray must say so instead of keeping a
    // default number.
    EXPECT_EQ(MibPrinterState(a, 2).state.tray, kKxNoTray);
}

// The first word of the description is the maker and the rest the model, with outer blanks
// trimmed. A semicolon or colon inside it would end a field of the ID early, so each becomes a
// blank: "X;MDL:Y" turns into "X MDL Y". The NUL case gives its length, 11 characters and 3 NULs,
// since a plain literal would end at the first NUL. In the last case 64 letters remain and the
// model is empty, as the B stands beyond the limit.
TEST(PrinterMib, DeviceIdFromTheDescription) {
    struct Case {
        std::string descr;
        std::string id;
    } cases[] = {
        {"Karvo LX-10", "MFG:Karvo;MDL:LX-10;"},
        {std::string("Karvo LX-10\0\0\0", 14), "MFG:Karvo;MDL:LX-10;"},
        {"  Karvo   Office 40 dn  ", "MFG:Karvo;MDL:Office 40 dn;"},
        {"Karvo X;MDL:Y", "MFG:Karvo;MDL:X MDL Y;"},
        // Bytes that are not printable ASCII count in the model: trimmed as blanks, a
        // model with a byte above 0x7F after its name would pass for the plain one.
        {"Karvo \xC4rger\x01", "MFG:Karvo;MDL:?rger?;"},
        {"Karvo LX-10\xA0", "MFG:Karvo;MDL:LX-10?;"},
        {"Single", "MFG:Single;MDL:;"},
        {std::string(100, 'A') + " B", "MFG:" + std::string(64, 'A') + ";MDL:;"},
    };
    for (const Case& c : cases) {
        CMibAnswers a = Printer();
        a[O(kDev + "3.2")] = Str(c.descr);
        EXPECT_EQ(MibDeviceId(a, 2), c.id) << c.descr;
        // The poll names the same model with its status, for the check at every poll.
        EXPECT_EQ("MFG:" + c.id.substr(4, c.id.find(';') - 4) + ";MDL:" + MibPrinterState(a, 2).state.model + ";", c.id)
            << c.descr;
    }
    CMibAnswers a = Printer();
    // A description of the wrong type still gives a well-formed ID with both fields empty.
    a[O(kDev + "3.2")] = Tagged(kTagNull);
    EXPECT_EQ(MibDeviceId(a, 2), "MFG:;MDL:;");
    a.erase(O(kDev + "2.2"));
    // Without a row of the printer type the answer is 0, so 0 stands for "no printer" and is no
    // usable row.
    EXPECT_EQ(MibPrinterDevice(a), 0u);
}

// An agent over a table of objects, as net-snmp's answers: v2c exceptions, or v1's
// noSuchName with its index. `twist` lets a test make it lie.
struct CAgent {
    // The walk depends on this map being in identifier order: the next object is simply the first
    // one behind the given identifier.
    CMibAnswers mib;
    int version = kSnmpV2c;
    // Runs on the finished answer and may change anything in it. The v1 noSuchName answers return
    // before it and stay as they are.
    std::function<void(uint8_t, SnmpMessage&)> twist;
    // Counts requests, not objects, so tests can bound the number of round trips.
    int requests = 0;

    // Answers one request the way its kind demands. The first nonRepeaters identifiers must exist
    // in oids, as they are read without a check.
    SnmpMessage Answer(uint8_t pdu, const std::vector<COid>& oids, int32_t repetitions, int32_t nonRepeaters) {
        ++requests;
        SnmpMessage m;
        m.version = version;
        m.pdu = kPduResponse;
        if (pdu == kPduGetBulk) {
            // Each of these identifiers gets a single step forward, ahead of the repeated ones.
            // With 1 of them, 2 tables and 3 repetitions the answer has 1 + 2 * 3 = 7 bindings.
            for (int32_t i = 0; i < nonRepeaters; ++i) {
                auto it = mib.upper_bound(oids[static_cast<size_t>(i)]);
                if (it == mib.end()) m.bindings.push_back({oids[static_cast<size_t>(i)], Tagged(kTagEndOfMibView)});
                else m.bindings.push_back({it->first, it->second});
            }
            std::vector<COid> cursors(oids.begin() + nonRepeaters, oids.end());
            // Bindings come round by round, one per table, and not table by table; the walk has to
            // sort them back by position.
            for (int32_t r = 0; r < repetitions; ++r)
                for (COid& c : cursors) {
                    auto it = mib.upper_bound(c);
                    if (it == mib.end()) {
                        m.bindings.push_back({c, Tagged(kTagEndOfMibView)});
                    } else {
                        m.bindings.push_back({it->first, it->second});
                        // c refers to the stored cursor, so the next round goes on from here. A
                        // cursor at the end of the view stays put and gets the end marker again in
                        // each further round.
                        c = it->first;
                    }
                }
            if (twist) twist(pdu, m);
            return m;
        }
        for (size_t i = 0; i < oids.size(); ++i) {
            SnmpBinding b;
            if (pdu == kPduGet) {
                auto it = mib.find(oids[i]);
                b.oid = oids[i];
                // An exact match or nothing. In v2c a missing object costs its own value; in v1 it
                // costs the whole answer, including the objects already found.
                if (it != mib.end()) b.value = it->second;
                else if (version == kSnmpV1) return Error(m, oids, i);
                else b.value = Tagged(kTagNoSuchInstance);
            } else {
                // Strictly behind the given identifier, so asking with the last answer moves on by
                // one object.
                auto it = mib.upper_bound(oids[i]);
                if (it == mib.end()) {
                    if (version == kSnmpV1) return Error(m, oids, i);
                    b.oid = oids[i];
                    b.value = Tagged(kTagEndOfMibView);
                } else {
                    b.oid = it->first;
                    b.value = it->second;
                }
            }
            m.bindings.push_back(b);
        }
        if (twist) twist(pdu, m);
        return m;
    }
    // Takes the message by value and drops the bindings gathered so far. The error index counts
    // from 1, so the first identifier is 1 and not 0. The asked identifiers come back with nulls,
    // as v1 echoes a refused request.
    static SnmpMessage Error(SnmpMessage m, const std::vector<COid>& oids, size_t i) {
        m.errorStatus = kSnmpNoSuchName;
        m.errorIndex = static_cast<int32_t>(i + 1);
        m.bindings.clear();
        for (const COid& o : oids) m.bindings.push_back({o, Tagged(kTagNull)});
        return m;
    }
};

// Plays walk and agent against each other until the walk has no more requests, rejects an answer,
// or the limit is used up. The result is Done(), so the last two count as failure. GetBulk does
// not exist in v1 and is held back there even when a test asks for it.
bool Walk(CAgent& agent, CMibWalk& walk, bool bulk = false, int limit = 2000) {
    uint8_t pdu = 0;
    std::vector<COid> oids;
    int32_t repetitions = 0, nonRepeaters = 0;
    walk.AllowBulk(bulk && agent.version == kSnmpV2c);
    while (limit-- > 0 && walk.NextRequest(pdu, oids, &repetitions, &nonRepeaters))
        if (!walk.TakeAnswer(agent.Answer(pdu, oids, repetitions, nonRepeaters))) break;
    return walk.Done();
}

TEST(MibWalk, ReadsThePrinterInBothVersions) {
    for (int version : {kSnmpV2c, kSnmpV1}) {
        CAgent agent;
        agent.mib = Printer();
        agent.mib.erase(O(kPrt + "1.2"));  // a missing object: v1 refuses the whole Get
        // With an object behind them, the tables end by running into a foreign identifier and not
        // at the end of the view; it must not be collected as a row.
        agent.mib[O("1.3.6.1.2.1.43.20.1.1.1")] = Int(7);  // something after the tables
        agent.version = version;
        CMibWalk walk(CMibWalk::kGoalStatus);
        ASSERT_TRUE(Walk(agent, walk)) << version << ": " << walk.Failure();
        EXPECT_EQ(walk.Device(), 2u);
        const MibPoll poll = MibPrinterState(walk.Answers(), walk.Device());
        // The printer status was removed above, and a missing one must not read as a fault.
        EXPECT_EQ(poll.state.status, 1000) << version;
        EXPECT_EQ(poll.state.toner, 80) << version;
        EXPECT_EQ(poll.state.second, 60) << version;
        EXPECT_EQ(poll.state.paperLevel, 50) << version;
        EXPECT_EQ(MibDeviceId(walk.Answers(), walk.Device()), "MFG:Karvo;MDL:LX-10;");
        EXPECT_LE(agent.requests, 12) << version << ": the tables are walked side by side";
    }
    // With GetBulk and the printer's row known from an earlier poll: one request for
    // the objects and the first rows of the tables, more only for longer tables.
    for (int rows : {3, 40}) {
        CAgent agent;
        agent.mib = Printer();
        // The rows have a code and no severity, so they lengthen the table without changing the
        // status.
        for (int i = 1; i <= rows; ++i) agent.mib[O(kAlr + "7.2." + std::to_string(i))] = Int(503);
        // A missing object answers with the next one: no value, not a wrong one.
        agent.mib.erase(O(kPrt + "1.2"));
        // This is the object that follows the missing one. Its 4 would mean printing, status 1002,
        // if the walk took it for the status it asked for.
        agent.mib[O(kPrt + "2.2")] = Int(4);
        CMibWalk walk(CMibWalk::kGoalStatus, 2);
        ASSERT_TRUE(Walk(agent, walk, true)) << walk.Failure();
        EXPECT_EQ(MibPrinterState(walk.Answers(), 2).state.toner, 80);
        EXPECT_EQ(MibPrinterState(walk.Answers(), 2).state.second, 60);
        EXPECT_EQ(MibPrinterState(walk.Answers(), 2).state.status, 1000) << "printing taken from the next object";
        EXPECT_EQ(walk.Answers().count(O(kPrt + "1.2")), 0u);
        EXPECT_EQ(MibDeviceId(walk.Answers(), 2), "MFG:Karvo;MDL:LX-10;");
        // The division rounds down, so this is rows / kMibBulkRows + 1. The extra request is
        // needed even when the rows fill the batches exactly, because the end of a table shows
        // when an answer runs past it.
        EXPECT_EQ(agent.requests, (rows + kMibBulkRows) / kMibBulkRows) << rows << " alert rows";
    }
    // A row that is no longer the printer's is looked for again.
    CAgent moved;
    moved.mib = Printer();
    // Row 1 is the processor, so the remembered row is wrong from the start and the walk must find
    // row 2 by itself.
    CMibWalk again(CMibWalk::kGoalStatus, 1);
    ASSERT_TRUE(Walk(moved, again, true)) << again.Failure();
    EXPECT_EQ(again.Device(), 2u);
    // The device ID needs the printer's row and description only.
    CAgent agent;
    agent.mib = Printer();
    CMibWalk walk(CMibWalk::kGoalDeviceId);
    ASSERT_TRUE(Walk(agent, walk));
    // An exact count: fetching the status objects or the tables for the ID would raise it.
    EXPECT_EQ(agent.requests, 3);
}

// Each agent breaks one rule, and the walk must stop with a failure text that names that rule. The
// expected text is a part of the message, so the wording around it may change.
TEST(MibWalk, AgentsThatLieFailThePoll) {
    struct Case {
        const char* what;
        std::function<void(CAgent&)> make;
        const char* failure;
    } cases[] = {
        {"no printer row", [](CAgent& a) { a.mib.erase(O(kDev + "2.2")); }, "no printer"},
        {"an identifier that does not grow",
         [](CAgent& a) {
             // Single-binding answers are left alone, so the search for the printer's row gets
             // through. After that the first table gets the same identifier each time, which an
             // unguarded walk would follow in circles.
             a.twist = [](uint8_t pdu, SnmpMessage& m) {
                 if (pdu == kPduGetNext && m.bindings.size() > 1) m.bindings[0].oid = O(kSup + "4.2.1");
             };
         },
         "does not move forward"},
        {"a table that never ends",
         [](CAgent& a) {
             // Nothing here is malformed: the table is just longer than the walk is willing to
             // read.
             for (int i = 1; i <= 200; ++i) a.mib[O(kAlr + "7.2." + std::to_string(i))] = Int(503);
         },
         "does not end"},
        {"fewer bindings than asked",
         [](CAgent& a) {
             a.twist = [](uint8_t, SnmpMessage& m) {
                 if (m.bindings.size() > 1) m.bindings.pop_back();
             };
         },
         "other bindings"},
        {"a Get answered for other objects",
         [](CAgent& a) {
             // The number of bindings is right and one of them names row 9, so counting alone
             // would not notice it.
             a.twist = [](uint8_t, SnmpMessage& m) {
                 if (m.bindings.size() == 4) m.bindings[1].oid = O(kDev + "5.9");
             };
         },
         "other objects"},
        {"an error index outside the request",
         [](CAgent& a) {
             a.twist = [](uint8_t, SnmpMessage& m) {
                 if (m.bindings.size() == 4) {
                     m.errorStatus = kSnmpNoSuchName;
                     // The request had 4 identifiers, so an index of 9 points behind the list and
                     // must be checked before it is used to drop one.
                     m.errorIndex = 9;
                 }
             };
         },
         "error index"},
        {"genErr", [](CAgent& a) { a.twist = [](uint8_t, SnmpMessage& m) { m.errorStatus = 5; }; }, "refused"},
    };
    for (const Case& c : cases) {
        CAgent agent;
        agent.mib = Printer();
        c.make(agent);
        CMibWalk walk(CMibWalk::kGoalStatus);
        EXPECT_FALSE(Walk(agent, walk)) << c.what;
        // Done() is also false when the limit of the driver loop runs out; Failed() shows that the
        // walk gave up by itself.
        EXPECT_TRUE(walk.Failed()) << c.what;
        EXPECT_NE(std::string(walk.Failure()).find(c.failure), std::string::npos) << c.what << ": " << walk.Failure();
        // Giving up must also come soon: an agent that lies may not hold a poll for the full limit
        // of the loop.
        EXPECT_LE(agent.requests, 15 * kMaxMibRows) << c.what;
    }
}

// The agent refuses answers of more than 4 bindings and names no index, so the walk has to ask
// again with fewer identifiers until they fit: a batch of 8 passes after one halving. No object
// may get lost on the way, which the toner level at the end checks.
TEST(MibWalk, TooBigHalvesTheBatch) {
    CAgent agent;
    agent.mib = Printer();
    agent.twist = [](uint8_t, SnmpMessage& m) {
        if (m.bindings.size() > 4) {
            m.errorStatus = 1;  // tooBig
            m.bindings.clear();
        }
    };
    CMibWalk walk(CMibWalk::kGoalStatus);
    ASSERT_TRUE(Walk(agent, walk)) << walk.Failure();
    EXPECT_EQ(MibPrinterState(walk.Answers(), walk.Device()).state.toner, 80);
}

}  // namespace
