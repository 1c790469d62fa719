/*
 * Follows a printer's IPP answer from its bytes to the status values the driver shows. Msg builds
 * the bytes, DecodeIppMessage turns them into attributes, ReadPrinterFacts and ReadJobs pick out
 * what matters, and MapPrinterState makes the final state of it. IppConditionOf, which ranks the
 * reason keywords, is also tested directly on lists of them. The HTTP reader that frames such
 * answers is tested apart, with its own wire texts. The tests share helper functions but no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxapi/HttpMessage.h"
#include "kxapi/IppCodec.h"
#include "kxapi/IppStatus.h"
#include "tests/unit/kxapi/IppMessageWriter.h"

namespace {

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value; after a
// failure the caller still goes on.
IppMessage Decoded(const std::vector<uint8_t>& bytes) {
    IppMessage m;
    EXPECT_EQ(DecodeIppMessage(bytes.data(), bytes.size(), m), IPP_OK);
    return m;
}

TEST(IppCodec, ReadsValuesSetsAndCollections) {
    Msg m;
    m.Group(IPP_TAG_OPERATION).Value(IPP_TAG_CHARSET, "attributes-charset", "utf-8");
    m.Group(IPP_TAG_PRINTER).Int(IPP_TAG_ENUM, "printer-state", 4);
    // The empty name makes media-low a second value of printer-state-reasons, so IppTexts returns
    // both in the order sent.
    m.Value(IPP_TAG_KEYWORD, "printer-state-reasons", "toner-low-report").Value(IPP_TAG_KEYWORD, "", "media-low");
    m.Value(0x30, "printer-supply", "type=toner;level=5;");  // octetString
    // Tag 0x7F announces an extended tag in the first four bytes of the value. The attribute is
    // still listed under its name, but with no values.
    m.Value(0x7F, "vendor-thing", std::string("\x40\x00\x00\x01xyz", 7));  // extension: skipped
    // A collection is sent flat: each member is one value that carries its name, then its value
    // with an empty name, until the matching end tag. Here media-size opens a second collection,
    // so the first end tag closes media-size and the second media-col-ready.
    m.Value(IPP_TAG_BEGIN_COLLECTION, "media-col-ready", "");
    m.Value(IPP_TAG_MEMBER_NAME, "", "media-source").Value(IPP_TAG_KEYWORD, "", "main");
    m.Value(IPP_TAG_MEMBER_NAME, "", "media-size").Value(IPP_TAG_BEGIN_COLLECTION, "", "");
    m.Value(IPP_TAG_MEMBER_NAME, "", "x-dimension").Int(IPP_TAG_INTEGER, "", 21000);
    m.Value(IPP_TAG_END_COLLECTION, "", "");
    m.Value(IPP_TAG_END_COLLECTION, "", "");
    m.Value(0x5F, "unknown-tag", "abc");
    const IppMessage d = Decoded(m.End());
    EXPECT_EQ(d.requestId, 7u);
    EXPECT_EQ(IppInteger(d.Find("printer-state")), 4);
    EXPECT_EQ(IppTexts(d.Find("printer-state-reasons")), (std::vector<std::string>{"toner-low-report", "media-low"}));
    EXPECT_EQ(IppText(d.Find("printer-supply")), "type=toner;level=5;");
    const IppAttribute* vendor = d.Find("vendor-thing");
    ASSERT_NE(vendor, nullptr);
    EXPECT_TRUE(vendor->values.empty());
    const IppAttribute* col = d.Find("media-col-ready");
    ASSERT_TRUE(col && col->values.size() == 1 && col->values[0].members.size() == 2);
    EXPECT_EQ(IppText(&col->values[0].members[0]), "main");
    EXPECT_EQ(IppInteger(&col->values[0].members[1].values[0].members[0]), 21000);
    EXPECT_EQ(IppText(d.Find("unknown-tag")), "abc");
}

TEST(IppCodec, RefusesBrokenResponses) {
    Msg good;
    good.Group(IPP_TAG_PRINTER).Int(IPP_TAG_ENUM, "printer-state", 3);
    const std::vector<uint8_t> whole = good.End();
    // Every cut short of the end-of-attributes tag fails.
    for (size_t n = 0; n < whole.size(); ++n) {
        IppMessage m;
        EXPECT_LT(DecodeIppMessage(whole.data(), n, m), 0) << n;
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = whole;
        // Bytes 0 to 7 are the header, 8 the group tag, 9 the value tag, 10 and 11 the name
        // length. The low byte changes from 13, for printer-state, to 64, more than the 32 bytes
        // of the message.
        b[11] = 0x40;  // name length past the end
        cases.push_back({"name length", b});
    }
    cases.push_back({"integer of 3 bytes", Msg().Group(IPP_TAG_PRINTER).Value(IPP_TAG_INTEGER, "n", "abc").End()});
    cases.push_back({"value before any group", Msg().Value(IPP_TAG_KEYWORD, "k", "v").End()});
    // An empty name continues the attribute before it, and here there is none.
    cases.push_back({"additional value first", Msg().Group(IPP_TAG_PRINTER).Value(IPP_TAG_KEYWORD, "", "v").End()});
    cases.push_back({"member outside a collection",
                     Msg().Group(IPP_TAG_PRINTER).Value(IPP_TAG_MEMBER_NAME, "", "m").End()});
    {
        Msg deep;
        deep.Group(IPP_TAG_PRINTER).Value(IPP_TAG_BEGIN_COLLECTION, "c", "");
        for (int i = 0; i < kIppMaxDepth; ++i)
            deep.Value(IPP_TAG_MEMBER_NAME, "", "m").Value(IPP_TAG_BEGIN_COLLECTION, "", "");
        cases.push_back({"collections too deep", deep.End()});
    }
    {
        Msg open;
        open.Group(IPP_TAG_PRINTER).Value(IPP_TAG_BEGIN_COLLECTION, "c", "");
        open.Value(IPP_TAG_MEMBER_NAME, "", "m").Int(IPP_TAG_INTEGER, "", 1);
        cases.push_back({"collection never closed", open.End()});
    }
    {
        Msg many;
        many.Group(IPP_TAG_PRINTER).Value(IPP_TAG_KEYWORD, "k", "v");
        // The first value is already in place, so the loop brings the set to kIppMaxValues + 1.
        for (int i = 0; i < kIppMaxValues; ++i) many.Value(IPP_TAG_KEYWORD, "", "v");
        cases.push_back({"too many values", many.End()});
    }
    for (const Case& c : cases) {
        IppMessage m;
        EXPECT_LT(DecodeIppMessage(c.bytes.data(), c.bytes.size(), m), 0) << c.what;
    }
}

TEST(IppCodec, RequestsCarryCharsetLanguageAndTheirAttributes) {
    CIppRequest q(IPP_OP_GET_JOBS, 0x01020304);
    q.Add(IPP_TAG_URI, "printer-uri", "ipp://h:631/p").AddKeywords("requested-attributes", {"job-id", "job-state"});
    const std::vector<uint8_t> bytes = q.Bytes();
    IppMessage m;
    ASSERT_EQ(DecodeIppMessage(bytes.data(), bytes.size(), m), IPP_OK);
    EXPECT_EQ(m.code, IPP_OP_GET_JOBS);
    EXPECT_EQ(m.requestId, 0x01020304u);
    // IPP wants the charset first and the natural language second, so both are checked by
    // position; Find would accept them in any order. The decoded list has an entry for the group
    // itself at index 0.
    EXPECT_EQ(m.attributes[1].name, "attributes-charset");  // after the group marker
    EXPECT_EQ(m.attributes[2].name, "attributes-natural-language");
    EXPECT_EQ(IppTexts(m.Find("requested-attributes")), (std::vector<std::string>{"job-id", "job-state"}));
}

// The condition table: every keyword with each suffix, in each printer state. The
// keyword without its suffix decides; a fixed condition gives its status whatever the
// suffix, a graded one takes the form of its grade (a stopped printer makes a warning an
// error). 0 is no condition: the state's own status.
TEST(IppStatus, ConditionTableBySuffixAndState) {
    // Columns hold the status for each grade. A fixed condition repeats one number, as media-jam
    // does with 4002, while a graded one goes 3010, 2581, 0. offline is a mix: 3001 as error or
    // warning, nothing as a report.
    struct Row {
        const char* keyword;
        uint16_t error, warning, report;  // 0: nothing
        uint16_t bits;
    };
    const Row rows[] = {
        {"media-jam", 4002, 4002, 4002, 0},
        {"input-media-tray-jam", 4002, 4002, 4002, 0},
        {"cover-open", 4235, 4235, 4235, 0},
        {"interlock-open", 4235, 4235, 4235, 0},
        {"door-open", 4236, 4236, 4236, 0},
        {"input-tray-missing", 3010, 3010, 3010, 0},
        {"media-empty", 4008, 4008, 4008, 0},
        {"media-needed", 4008, 4008, 4008, 0},
        {"media-low", 2004, 2004, 2004, 0},
        {"output-area-full", 4012, 4012, 4012, 0},
        {"output-area-almost-full", 2568, 2568, 2568, 0},
        {"output-tray-missing", 3010, 2581, 0, 0},
        {"toner-empty", 4241, 4241, 4241, 0x40},
        {"marker-supply-empty", 4241, 4241, 4241, 0x40},
        {"marker-supply-missing", 4237, 4237, 4237, 0},
        {"toner-low", 2571, 2571, 2571, 0x40},
        {"marker-supply-low", 2571, 2571, 2571, 0x40},
        {"marker-waste-full", 4250, 4250, 4250, 0},
        {"marker-waste-toner-receptacle-full", 4250, 4250, 4250, 0},
        {"marker-waste-almost-full", 2580, 2580, 2580, 0},
        {"developer-empty", 3010, 3010, 3010, 0},
        {"developer-low", 2581, 2581, 2581, 0},
        {"opc-near-eol", 2571, 2571, 2571, 0x01},
        {"opc-life-over", 4251, 4251, 4251, 0x01},
        {"fuser-over-temp", 3010, 2581, 0, 0},
        {"fuser-under-temp", 3010, 2581, 0, 0},
        {"offline", 3001, 3001, 0, 0},
        {"shutdown", 3001, 3001, 0, 0},
        {"paused", 1006, 1006, 1006, 0},
        {"moving-to-paused", 1006, 1006, 1006, 0},
        {"spool-area-full", 3010, 2581, 0, 0},
        {"connecting-to-device", 0, 0, 0, 0},
        {"timed-out", 3010, 2581, 0, 0},
        {"stopped-partly", 3010, 2581, 0, 0},
        {"other", 3010, 2581, 0, 0},
        // The printer's own keywords, and standard ones the table leaves out: graded.
        {"com.example-flux-capacitor", 3010, 2581, 0, 0},
        {"stacker-life-almost-over", 3010, 2581, 0, 0},
    };
    const struct {
        const char* suffix;
        int grade;  // 0 error, 1 warning, 2 report
    } suffixes[] = {{"", 0}, {"-error", 0}, {"-warning", 1}, {"-report", 2}};
    for (const Row& r : rows) {
        for (const auto& sfx : suffixes) {
            for (int state : {IPP_PRINTER_IDLE, IPP_PRINTER_PROCESSING, IPP_PRINTER_STOPPED}) {
                const std::string reason = std::string(r.keyword) + sfx.suffix;
                // Only a warning is raised by a stopped printer; a report stays a report.
                // fuser-over-temp-warning expects 2581 while idle but 3010 when stopped, and
                // fuser-over-temp-report expects no condition in either.
                const int grade = state == IPP_PRINTER_STOPPED && sfx.grade == 1 ? 0 : sfx.grade;
                const uint16_t form = grade == 0 ? r.error : grade == 1 ? r.warning : r.report;
                // form is kept apart from want because bits and reason follow the condition
                // itself, even where the state replaces the status. toner-low on a stopped printer
                // has form 2571 and expects status 1006, still with bits 0x40; developer-low there
                // also expects 1006, with its keyword as the reason.
                uint16_t want = form;
                // A stopped printer is paused unless what it names is a fault.
                if (state == IPP_PRINTER_STOPPED && form < 3000) want = 1006;
                if (want == 0) want = state == IPP_PRINTER_IDLE ? 1000 : state == IPP_PRINTER_PROCESSING ? 1002 : 1006;
                const IppCondition got = IppConditionOf(state, std::vector<std::string>{reason}, false);
                EXPECT_EQ(got.code, want) << reason << " in state " << state;
                EXPECT_EQ(got.bits, form ? r.bits : 0) << reason << " in state " << state;
                // What the tables have no words for is named in the detail.
                if (form == 3010 || form == 2581) EXPECT_EQ(got.reason, reason) << reason;
                else EXPECT_EQ(got.reason, "") << reason;
            }
        }
    }
}

// What the conditions do together: precedence, one entry for one condition, the tray
// level standing in for a printer that says none.
TEST(IppStatus, PrecedenceAndEntries) {
    // States are written as IPP numbers: 3 idle, 4 processing, 5 stopped. entries counts the
    // distinct conditions found, not the keywords given.
    struct Case {
        int state;
        std::vector<std::string> reasons;
        bool trayEmpty;
        uint16_t code;
        uint16_t bits;
        size_t entries;
    };
    // toner-low and marker-supply-low both give 2571 with 0x40 and merge into one entry, while
    // toner-low and opc-near-eol give 2571 with 0x40 and 0x01, so two entries remain and the bits
    // join to 0x41. The number alone does not rank: media-jam with 4002 beats cover-open with
    // 4235, yet door-open with 4236 beats media-empty with 4008. Bits survive a higher condition,
    // so a jam still carries 0x40 when toner is empty. An unknown keyword with a cut suffix counts
    // as an error.
    const Case cases[] = {
        {3, {"none"}, false, 1000, 0, 0},
        {4, {}, false, 1002, 0, 0},
        {5, {}, false, 1006, 0, 0},
        {3, {"media-jam", "cover-open", "media-empty"}, false, 4002, 0, 3},
        {3, {"door-open", "media-empty-error"}, false, 4236, 0, 2},
        {3, {"input-media-tray-feed-error"}, false, 4002, 0, 1},  // a whole keyword, not a grade
        {3, {"input-media-tray-feed-error-report"}, false, 4002, 0, 1},
        {3, {"none"}, true, 4008, 0, 1},
        {3, {"media-empty-report"}, true, 4008, 0, 1},            // the tray and the reason: one entry
        {5, {"offline", "paused"}, false, 3001, 0, 2},
        {5, {"paused", "toner-low"}, false, 1006, 0x40, 2},
        {4, {"offline-report", "toner-low-warning"}, false, 2571, 0x40, 1},
        {3, {"toner-low-report", "opc-near-eol-warning"}, false, 2571, 0x41, 2},
        {3, {"marker-supply-low-report", "toner-low-report"}, false, 2571, 0x40, 1},
        {3, {"marker-supply-empty-warning", "toner-empty-warning"}, false, 4241, 0x40, 1},
        {3, {"media-low", "toner-low"}, false, 2571, 0x40, 2},
        {3, {"marker-waste-almost-full-report", "marker-waste-full-report"}, false, 4250, 0, 2},
        {3, {"com.example-x-warning", "toner-low"}, false, 2581, 0x40, 2},
        {3, {"com.example-x-error", "offline"}, false, 3001, 0, 2},
        {4, {"com.example-x-report"}, false, 1002, 0, 0},
        {3, {"toner-empty-report", "marker-waste-full-warning", "media-jam-report"}, false, 4002, 0x40, 3},
        // ippeveprinter keeps 31 bytes of a keyword: a cut suffix still grades a known one.
        {4, {"marker-waste-almost-full-warnin"}, false, 2580, 0, 1},
        {4, {"output-tray-missing-warn"}, false, 2581, 0, 1},
        {4, {"com.example-long-name-warnin"}, false, 3010, 0, 1},
    };
    for (const Case& c : cases) {
        std::string what = std::to_string(c.state);
        for (const std::string& r : c.reasons) what += " " + r;
        const IppCondition got = IppConditionOf(c.state, c.reasons, c.trayEmpty);
        EXPECT_EQ(got.code, c.code) << what;
        EXPECT_EQ(got.bits, c.bits) << what;
        EXPECT_EQ(got.entries.size(), c.entries) << what;
    }
    // Two unknown keywords are both named, once each.
    const IppCondition two = IppConditionOf(3, std::vector<std::string>{"com.a-x-warning", "com.b-y-error", "com.a-x-warning"}, false);
    // An error outranks a warning, hence 3010 rather than 2581, but the names stay in the order
    // given and the repeated com.a-x-warning is not added again.
    EXPECT_EQ(two.code, 3010);
    EXPECT_EQ(two.reason, "com.a-x-warning, com.b-y-error");
}

// printer-alert (PWG 5100.9): a code stands for its reason, graded by the alert's
// severity; an empty alert, "other" or an event is no condition.
TEST(IppStatus, PrinterAlerts) {
    struct Case {
        std::vector<std::string> alerts;
        std::vector<std::string> descriptions;
        uint16_t code;
        const char* reason;
    };
    // A known code gives the status of its keyword, by name or by number: 1109 expects 4250, like
    // marker-waste-full. Where that status is the general 3010, the reason is the keyword with a
    // suffix taken from the severity. An unknown code expects the alert's description as its
    // reason. 1000 means that the alert added nothing to the idle state.
    const Case cases[] = {
        {{"code=coverOpen;severity=critical;group=cover;groupindex=1"}, {}, 4235, ""},
        {{"code=jam;severity=critical"}, {}, 4002, ""},
        {{"code=markerTonerEmpty;severity=critical"}, {}, 4241, ""},
        {{"code=1109;severity=critical"}, {}, 4250, ""},
        {{"code=markerWasteTonerReceptacleAlmostFull;severity=warning"}, {}, 2580, ""},
        {{"code=markerOpcLifeOver;severity=critical"}, {}, 4251, ""},
        {{"code=inputMediaSupplyEmpty;severity=warning"}, {}, 4008, ""},
        {{"code=markerFuserOverTemperature;severity=critical"}, {}, 3010, "fuser-over-temp-error"},
        {{"code=other;severity=critical"}, {"Something"}, 1000, ""},
        {{""}, {}, 1000, ""},
        {{"code=coverOpen;severity=warningBinaryChangeEvent"}, {}, 1000, ""},
        {{"code=vendorThing;severity=warning"}, {"Staple cartridge loose"}, 2581, "Staple cartridge loose"},
        {{"code=vendorThing;severity=other"}, {"Info only"}, 1000, ""},
    };
    for (const Case& c : cases) {
        IppPrinterFacts p;
        p.state = IPP_PRINTER_IDLE;
        p.reasons = {"none"};
        p.alerts = c.alerts;
        p.alertDescriptions = c.descriptions;
        const KxPrinterState s = MapPrinterState(p, nullptr, "PC1");
        EXPECT_EQ(s.status, c.code) << c.alerts[0];
        EXPECT_EQ(s.reason, c.reason) << c.alerts[0];
    }
    // The alerts are read from the response.
    Msg m;
    // The second alert, code=other, is kept in the list but gives no condition, so doorOpen
    // decides with 4236, the same status as the keyword door-open.
    m.Group(IPP_TAG_PRINTER).Int(IPP_TAG_ENUM, "printer-state", 3).Value(IPP_TAG_KEYWORD, "printer-state-reasons", "none");
    m.Value(0x30, "printer-alert", "code=doorOpen;severity=critical").Value(0x30, "", "code=other");
    m.Value(IPP_TAG_TEXT, "printer-alert-description", "Rear door").Value(IPP_TAG_TEXT, "", "x");
    const IppPrinterFacts read = ReadPrinterFacts(Decoded(m.End()));
    EXPECT_EQ(read.alerts.size(), 2u);
    EXPECT_EQ(read.alertDescriptions.size(), 2u);
    EXPECT_EQ(MapPrinterState(read, nullptr, "PC1").status, 4236);
}

// Builds a decoded answer of a processing printer with A4 ready. Only the first value of each set
// has a name; the rest follow with an empty one. An empty vector leaves its attribute out
// altogether.
IppPrinterFacts Facts(const std::vector<std::string>& supplies, const std::vector<std::string>& trays) {
    Msg m;
    m.Group(IPP_TAG_PRINTER).Int(IPP_TAG_ENUM, "printer-state", 4).Value(IPP_TAG_KEYWORD, "printer-state-reasons", "none");
    for (size_t i = 0; i < supplies.size(); ++i) m.Value(0x30, i ? "" : "printer-supply", supplies[i]);
    for (size_t i = 0; i < trays.size(); ++i) m.Value(0x30, i ? "" : "printer-input-tray", trays[i]);
    m.Value(IPP_TAG_KEYWORD, "media-ready", "iso_a4_210x297mm");
    return ReadPrinterFacts(Decoded(m.End()));
}

TEST(IppStatus, LevelsAndTheirNoValueForms) {
    struct Case {
        const char* what;
        std::vector<std::string> supplies;
        std::vector<std::string> trays;
        // Percentages, except tray and paperSize. second is the drum, with 0xFF where it has no
        // known level. tray counts from 1 and is 0 without trays; paperSize is 14 for the A4 of
        // Facts, or 0 without a tray.
        uint8_t toner, second, tray, paperLevel, paperSize;
    };
    const std::string waste = "type=wasteToner;unit=percent;maxcapacity=100;level=90;colorantname=unknown;";
    // Levels are scaled by the capacity: 100 of 250 is 40, 20 of 200 is 10, and 50 of 1000 is 5.
    // Negative levels are codes, not amounts: a toner with one expects kKxLevelUnknown, while no
    // toner supply at all expects kKxLevelNone. Of two trays, auto gives no amount, so main is
    // chosen and tray is 2.
    const Case cases[] = {
        {"a single toner, one value", {"type=toner;unit=percent;maxcapacity=100;level=75;colorantname=black;"},
         {"type=sheetFeedAutoRemovableTray;maxcapacity=250;level=100;status=0;name=main"}, 75, 0xFF, 1, 40, 14},
        {"black among colours, waste ignored",
         {waste, "type=toner;maxcapacity=200;level=50;colorantname=cyan;", "type=toner;maxcapacity=200;level=20;colorantname=black;"},
         {"maxcapacity=-2;level=-2;name=auto", "maxcapacity=500;level=500;name=main"}, 10, 0xFF, 2, 100, 14},
        {"some remaining is no number", {"type=toner;unit=percent;maxcapacity=100;level=-3;colorantname=black;"}, {},
         kKxLevelUnknown, 0xFF, 0, 0, 0},
        {"unknown toner, drum from opc", {"type=toner;maxcapacity=-2;level=-2;", "type=opc;maxcapacity=1000;level=50;"}, {},
         kKxLevelUnknown, 5, 0, 0, 0},
        {"unknown drum is none", {"type=opc;maxcapacity=100;level=-1;"}, {}, kKxLevelNone, 0xFF, 0, 0, 0},
        {"no supplies at all; a tray of unknown level", {}, {"maxcapacity=25;level=-2;name=by-pass-tray"},
         kKxLevelNone, 0xFF, 1, 0, 14},
        // level*100 overflows a 32-bit long above 21 million: 7 % and 224 % that way.
        {"capacities in impressions", {"type=toner;maxcapacity=100000000;level=50000000;colorantname=black;"},
         {"maxcapacity=100000000;level=99000000;name=main"}, 50, 0xFF, 1, 99, 14},
    };
    for (const Case& c : cases) {
        const KxPrinterState s = MapPrinterState(Facts(c.supplies, c.trays), nullptr, "PC1");
        EXPECT_EQ(s.toner, c.toner) << c.what;
        EXPECT_EQ(s.second, c.second) << c.what;
        EXPECT_EQ(s.tray, c.tray) << c.what;
        EXPECT_EQ(s.paperLevel, c.paperLevel) << c.what;
        EXPECT_EQ(s.paperSize, c.paperSize) << c.what;
    }
}

TEST(IppStatus, MarkerListsOfOlderPrinters) {
    Msg m;
    m.Group(IPP_TAG_PRINTER).Int(IPP_TAG_ENUM, "printer-state", 3);
    // The three marker attributes are parallel lists matched by position: index 0 is the drum at
    // 60, index 1 the toner at 30. The drum comes first, so taking the first level as toner would
    // fail.
    m.Int(IPP_TAG_INTEGER, "marker-levels", 60).Int(IPP_TAG_INTEGER, "", 30);
    m.Value(IPP_TAG_KEYWORD, "marker-types", "opc").Value(IPP_TAG_KEYWORD, "", "toner-cartridge");
    m.Value(IPP_TAG_NAME, "marker-names", "Drum").Value(IPP_TAG_NAME, "", "Black Toner");
    const KxPrinterState s = MapPrinterState(ReadPrinterFacts(Decoded(m.End())), nullptr, "PC1");
    EXPECT_EQ(s.toner, 30);
    EXPECT_EQ(s.second, 60);
}

TEST(IppStatus, JobHostOfTheProcessingJob) {
    Msg jobs;
    // This group belongs to the answer, not to a job, so it must not count among the two jobs
    // read.
    jobs.Group(IPP_TAG_OPERATION).Value(IPP_TAG_CHARSET, "attributes-charset", "utf-8");
    jobs.Group(IPP_TAG_JOB).Int(IPP_TAG_INTEGER, "job-id", 3).Int(IPP_TAG_ENUM, "job-state", 3);
    // The waiting job, state 3, comes before the one in state 5, processing, so taking the first
    // job would give WAITING as the host.
    jobs.Value(IPP_TAG_NAME, "job-originating-host-name", "WAITING");
    jobs.Group(IPP_TAG_JOB).Int(IPP_TAG_INTEGER, "job-id", 2).Int(IPP_TAG_ENUM, "job-state", 5);
    jobs.Value(IPP_TAG_NAME, "job-originating-host-name", "OTHERPC");
    const std::vector<IppJobFacts> list = ReadJobs(Decoded(jobs.End()));
    ASSERT_EQ(list.size(), 2u);
    const IppJobFacts* job = ProcessingJob(list);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->id, 2);
    IppPrinterFacts printing;
    printing.state = IPP_PRINTER_PROCESSING;
    EXPECT_EQ(MapPrinterState(printing, job, "PC1").jobHost, "OTHERPC");
    IppPrinterFacts idle;
    idle.state = IPP_PRINTER_IDLE;
    EXPECT_EQ(MapPrinterState(idle, job, "PC1").jobHost, "");
    // A loopback name means that the job came from this computer, so it is replaced by the name
    // passed in, PC1. The last form is the IPv4 loopback address mapped into IPv6.
    for (const char* loop : {"127.0.0.1", "::1", "localhost", "::ffff:127.0.0.1"}) {
        IppJobFacts mine = *job;
        mine.host = loop;
        EXPECT_EQ(MapPrinterState(printing, &mine, "PC1").jobHost, "PC1") << loop;
    }
}

TEST(IppStatus, DeviceIdAndModel) {
    IppPrinterFacts p;
    p.deviceId = "MFG:KARVO;MDL:FS-1;CMD:PWG;";
    p.makeAndModel = "KARVO FS-1";
    EXPECT_EQ(IppDeviceId(p), "MFG:KARVO;MDL:FS-1;CMD:PWG;");
    p.deviceId = "";
    // Without a device id, one is built from the make and model: the whole text goes into MDL and
    // MFG stays empty.
    EXPECT_EQ(IppDeviceId(p), "MFG:;MDL:KARVO FS-1;CLS:PRINTER;");
    p.makeAndModel = "Evil;MDL:Other";
    // Semicolon and colon separate the fields of a device id, so they are dropped from the model;
    // otherwise MDL:Other would read as a second field.
    EXPECT_EQ(IppDeviceId(p), "MFG:;MDL:EvilMDLOther;CLS:PRINTER;");
    EXPECT_EQ(PaperSizeCodeOf("na_letter_8.5x11in"), 24);
    // letter-plus begins like letter but has its own code, so comparing only the start of the name
    // would give 24.
    EXPECT_EQ(PaperSizeCodeOf("na_letter-plus_8.5x12.69in"), 44);
    EXPECT_EQ(PaperSizeCodeOf("custom_min_3x5in"), 0xFE);
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(HttpResponse, FramingsAndRefusals) {
    struct Case {
        const char* what;
        std::string wire;
        bool close;  // the server closes after the bytes
        int result;
        const char* body;
    };
    // Bodies end by Content-Length, by a zero chunk, or by the close when neither is given. In the
    // chunked case 2 and 1 bytes join to abc and the extension x=y is ignored. A close before the
    // announced end is malformed, not a short body. The too large case is refused from its header
    // alone.
    const Case cases[] = {
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", false, HTTP_DONE, "abc"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2;x=y\r\nab\r\n1\r\nc\r\n0\r\n\r\n", false,
         HTTP_DONE, "abc"},
        {"interim 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", false,
         HTTP_DONE, "z"},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nabc", true, HTTP_DONE, "abc"},
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true, HTTP_MALFORMED, ""},
        {"closed mid-chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true, HTTP_MALFORMED, ""},
        {"redirect", "HTTP/1.1 301 Moved\r\nLocation: http://x/\r\nContent-Length: 0\r\n\r\n", false, HTTP_REDIRECT, ""},
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, HTTP_NOT_OK, ""},
        {"too large", "HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n", false, HTTP_TOO_LARGE, ""},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false, HTTP_MALFORMED, ""},
        {"bytes past the body", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nab", false, HTTP_MALFORMED, ""},
        {"not http", "SSH-2.0-x\r\n\r\n", false, HTTP_MALFORMED, ""},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, HTTP_MALFORMED, ""},
    };
    for (const Case& c : cases) {
        // Byte by byte, as a slow server trickles it, and all at once.
        for (bool trickle : {true, false}) {
            CHttpResponseReader r;
            int got = HTTP_MORE;
            const std::vector<uint8_t> b = Bytes(c.wire);
            // Feeding stops at the first negative result only. In the case with bytes past the
            // body, the trickled response is complete after a, and the b fed next must still turn
            // it into HTTP_MALFORMED.
            if (trickle)
                for (size_t i = 0; i < b.size() && got >= 0; ++i) got = r.Feed(&b[i], 1);
            else
                got = r.Feed(b.data(), b.size());
            // Closed matters only while more is expected: it completes a body that runs to the
            // close and refuses one cut short.
            if (got == HTTP_MORE && c.close) got = r.Closed();
            EXPECT_EQ(got, c.result) << c.what << (trickle ? " (trickled)" : "");
            if (got == HTTP_DONE) EXPECT_EQ(std::string(r.Body().begin(), r.Body().end()), c.body) << c.what;
        }
    }
    // A header that never ends is cut at its bound.
    CHttpResponseReader r;
    // No line end occurs in these bytes, so the reader has to give up by size, ten bytes past
    // kHttpMaxHeader.
    const std::vector<uint8_t> junk(kHttpMaxHeader + 10, 'a');
    EXPECT_EQ(r.Feed(junk.data(), junk.size()), HTTP_TOO_LARGE);
}

}  // namespace
