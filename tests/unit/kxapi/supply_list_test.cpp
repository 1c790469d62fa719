// Every supply of a printer, from IPP and from the Printer MIB: colours by colorant and
// never by place, levels in any unit with their no-share forms, receptacles that fill,
// and states only where the printer said so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxapi/IppCodec.h"
#include "kxapi/SupplyList.h"
#include "tests/unit/kxapi/IppMessageWriter.h"
#include "tests/unit/kxapi/MibValues.h"

namespace {

// An IPP response written attribute by attribute; a name of "" adds a value to the last.
struct Ipp : Msg {
    // The printer group is opened first, so the attributes that follow belong to it.
    Ipp() { Group(IPP_TAG_PRINTER); }
    // Hides Msg::Value in order to return this object, which lets the tests chain calls.
    Ipp& Value(uint8_t tag, const std::string& name, const std::string& value) {
        Msg::Value(tag, name, value);
        return *this;
    }
    Ipp& Texts(uint8_t tag, const std::string& name, const std::vector<std::string>& values) {
        // Only the first value carries the name; the later ones pass "" and so extend the same
        // attribute. An empty list writes nothing.
        for (size_t i = 0; i < values.size(); ++i) Value(tag, i ? "" : name, values[i]);
        return *this;
    }
    Ipp& Ints(const std::string& name, const std::vector<int32_t>& values) {
        for (size_t i = 0; i < values.size(); ++i) Int(IPP_TAG_INTEGER, i ? "" : name, values[i]);
        return *this;
    }
    std::vector<SupplyInfo> Supplies() const {
        // The end tag goes on a copy, so the message stays open: more attributes can be added and
        // Supplies called again.
        std::vector<uint8_t> bytes = b;
        bytes.push_back(IPP_TAG_END);
        IppMessage m;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_EQ(DecodeIppMessage(bytes.data(), bytes.size(), m), IPP_OK);
        return ReadIppSupplies(m);
    }
};

const uint8_t kOctets = 0x30;

// Gives the first match or null. The pointer leads into the caller's list, so that list must
// outlive it and must not be resized or sorted meanwhile.
const SupplyInfo* ByColorant(const std::vector<SupplyInfo>& list, const std::string& colorant) {
    for (const SupplyInfo& s : list)
        if (s.colorant == colorant) return &s;
    return nullptr;
}

// Also the first match, which suits kinds that occur once in the fixtures, such as waste, drum and
// fuser, but not the four toners.
const SupplyInfo* ByKind(const std::vector<SupplyInfo>& list, SupplyKind kind) {
    for (const SupplyInfo& s : list)
        if (s.kind == kind) return &s;
    return nullptr;
}

// A colour laser's printer-supply, its toners not in C, M, Y, K order, a waste box
// whose level is the room left in it.
Ipp ColourLaser() {
    Ipp p;
    // The colorant names vary in case and the black one has type tonerCartridge, yet the tests
    // expect lower-case colorants and the kind Toner for the four of them. The drum has no
    // colorantname.
    p.Texts(kOctets, "printer-supply",
            {"index=1;class=receptacleThatIsFilled;type=wasteToner;unit=percent;maxcapacity=100;level=30;colorantname=unknown;",
             "index=2;class=supplyThatIsConsumed;type=toner;unit=percent;maxcapacity=100;level=70;colorantname=yellow;",
             "index=3;class=supplyThatIsConsumed;type=toner;unit=percent;maxcapacity=100;level=8;colorantname=Magenta;",
             "index=4;class=supplyThatIsConsumed;type=toner;unit=percent;maxcapacity=100;level=55;colorantname=CYAN;",
             "index=5;class=supplyThatIsConsumed;type=tonerCartridge;unit=percent;maxcapacity=100;level=90;colorantname=black;",
             "index=6;class=supplyThatIsConsumed;type=opc;unit=impressions;maxcapacity=60000;level=45000;"});
    // Descriptions belong to supplies by place: the fourth text, "Cyan Toner", names the fourth
    // supply, whose colorant is CYAN.
    p.Texts(IPP_TAG_TEXT, "printer-supply-description",
            {"Waste Toner Box", "Yellow Toner", "Magenta Toner", "Cyan Toner", "Black Toner", "Drum Unit"});
    return p;
}

TEST(SupplyList, PrinterSupplyByColorantNotPlace) {
    const std::vector<SupplyInfo> list = ColourLaser().Supplies();
    ASSERT_EQ(list.size(), 6u);
    struct Want {
        const char* colorant;
        uint32_t rgb;
        int level;
        const char* name;
    } wants[] = {
        {"cyan", 0x00FFFF, 55, "Cyan Toner"},
        {"magenta", 0xFF00FF, 8, "Magenta Toner"},
        {"yellow", 0xFFFF00, 70, "Yellow Toner"},
        {"black", 0x000000, 90, "Black Toner"},
    };
    for (const Want& w : wants) {
        const SupplyInfo* s = ByColorant(list, w.colorant);
        // ASSERT, since the pointer is dereferenced right after and a missing colorant would
        // otherwise crash the test.
        ASSERT_TRUE(s) << w.colorant;
        EXPECT_EQ(s->kind, SupplyKind::Toner) << w.colorant;
        EXPECT_EQ(s->rgb, w.rgb) << w.colorant;
        EXPECT_EQ(s->level, w.level) << w.colorant;
        EXPECT_EQ(s->name, w.name);
        // Holds for magenta at 8 % too: without a threshold, reason or alert, a small level alone
        // does not make a supply Low.
        EXPECT_EQ(s->state, SupplyState::Ok) << w.colorant;
    }
    const SupplyInfo* waste = ByKind(list, SupplyKind::Waste);
    ASSERT_TRUE(waste);
    EXPECT_TRUE(waste->receptacle);
    EXPECT_EQ(waste->level, 70);  // 30 % room left: 70 % full
    // The printer sent "unknown" as the colorant name, which must come out as no colorant.
    EXPECT_EQ(waste->colorant, "");
    EXPECT_EQ(waste->rgb, kSupplyNoColour);
    EXPECT_EQ(waste->state, SupplyState::Ok);  // never nearly full from a level alone
    const SupplyInfo* drum = ByKind(list, SupplyKind::Drum);
    ASSERT_TRUE(drum);
    // 45000 of 60000 impressions is 75 %.
    EXPECT_EQ(drum->level, 75);  // impressions
    EXPECT_EQ(drum->index, 6);
}

TEST(SupplyList, MarkerListsAndTheirScalars) {
    // One marker, each attribute a single value.
    Ipp mono;
    // A list of one is sent as a plain single value, and it must still be read as a marker list
    // with one entry.
    mono.Value(IPP_TAG_NAME, "marker-names", "Black Toner").Value(IPP_TAG_KEYWORD, "marker-types", "toner");
    mono.Value(IPP_TAG_NAME, "marker-colors", "#000000").Ints("marker-levels", {40}).Ints("marker-low-levels", {10});
    std::vector<SupplyInfo> list = mono.Supplies();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].colorant, "black");
    EXPECT_EQ(list[0].level, 40);
    EXPECT_EQ(list[0].state, SupplyState::Ok);

    // An ink printer's lists, colours as values (lower case, a two-colour cartridge),
    // levels in each no-share form, thresholds for low and nearly full.
    Ipp ink;
    // The lists run in parallel: entry i of each describes supply i, so they must stay equally
    // long and in the same order.
    ink.Texts(IPP_TAG_NAME, "marker-names", {"Light Magenta", "Cyan Ink", "Tri-colour", "Black Ink", "Photo", "Waste Ink"});
    ink.Texts(IPP_TAG_KEYWORD, "marker-types", {"ink-cartridge", "ink", "ink", "ink", "ink", "waste-ink"});
    // Of two colours in one value the first counts, so "#FF00FF#FFFF00" reads as magenta. The
    // value "none" gives neither colorant nor colour.
    ink.Texts(IPP_TAG_NAME, "marker-colors", {"#FF80FF", "#00ffff", "#FF00FF#FFFF00", "#000000", "none", "none"});
    // Level 5 is under its low mark of 10, so Low; 0 is Empty rather than Low. The values -1, -2
    // and -3 are forms, not amounts, and must not count as below 10. Waste ink at 92 passes its
    // high mark of 90, so AlmostFull; its level stays 92, not turned round as printer-supply's
    // waste box is.
    ink.Ints("marker-levels", {5, -3, -1, -2, 0, 92});
    ink.Ints("marker-low-levels", {10, 10, 10, 10, 10, 0});
    ink.Ints("marker-high-levels", {100, 100, 100, 100, 100, 90});
    list = ink.Supplies();
    ASSERT_EQ(list.size(), 6u);
    struct Want {
        const char* colorant;
        uint32_t rgb;
        int level;
        SupplyState state;
    } wants[] = {
        {"light-magenta", 0xFF80FF, 5, SupplyState::Low},
        {"cyan", 0x00FFFF, kSupplySomeLeft, SupplyState::Ok},       // never read as 50 %
        {"magenta", 0xFF00FF, kSupplyUnrestricted, SupplyState::Ok},
        {"black", 0x000000, kSupplyUnknown, SupplyState::Ok},
        {"", kSupplyNoColour, 0, SupplyState::Empty},
        {"", kSupplyNoColour, 92, SupplyState::AlmostFull},
    };
    // Compared by place, so the result must also keep the order in which the printer listed its
    // markers.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(list[i].colorant, wants[i].colorant) << i;
        EXPECT_EQ(list[i].rgb, wants[i].rgb) << i;
        EXPECT_EQ(list[i].level, wants[i].level) << i;
        EXPECT_EQ(list[i].state, wants[i].state) << i;
    }
    EXPECT_EQ(list[1].kind, SupplyKind::Ink);
    EXPECT_TRUE(list[5].receptacle);

    // printer-supply wins over the lists when a printer sends both.
    Ipp both = ColourLaser();
    both.Ints("marker-levels", {1});
    // Six supplies, not one or seven: the marker list neither replaces printer-supply nor adds to
    // it.
    EXPECT_EQ(both.Supplies().size(), 6u);
}

TEST(SupplyList, ReasonsAndAlertsNameTheirSupply) {
    // Each case must change exactly one supply. The colour may stand before or after the condition
    // in a reason, and an alert may give its code and group as words or as numbers. An alert's
    // groupindex is matched with the printer's own index: 2 is yellow here, 5 is black and 1 the
    // waste box.
    struct Case {
        std::vector<std::string> reasons;
        std::vector<std::string> alerts;
        const char* colorant;  // "" the waste box
        SupplyState state;
    } cases[] = {
        {{"magenta-toner-low-warning"}, {}, "magenta", SupplyState::Low},
        {{"toner-empty-cyan-error"}, {}, "cyan", SupplyState::Empty},
        {{"marker-supply-empty-4"}, {}, "cyan", SupplyState::Empty},  // the printer's index 4
        {{"marker-waste-almost-full-warning"}, {}, "", SupplyState::AlmostFull},
        {{"marker-waste-full-error"}, {}, "", SupplyState::Full},
        {{}, {"code=markerTonerAlmostEmpty;severity=warning;group=markerSupplies;groupindex=2;"}, "yellow",
         SupplyState::Low},
        {{}, {"code=1109;group=11;groupindex=1;"}, "", SupplyState::Full},
        {{}, {"code=subunitEmpty;group=markerSupplies;groupindex=5;"}, "black", SupplyState::Empty},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so no reason or alert carries over to the next one.
        Ipp p = ColourLaser();
        if (!c.reasons.empty()) p.Texts(IPP_TAG_KEYWORD, "printer-state-reasons", c.reasons);
        if (!c.alerts.empty()) p.Texts(kOctets, "printer-alert", c.alerts);
        const std::vector<SupplyInfo> list = p.Supplies();
        // The drum has no colorant either, so the waste box is looked up by its kind.
        const SupplyInfo* s = *c.colorant ? ByColorant(list, c.colorant) : ByKind(list, SupplyKind::Waste);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->state, c.state) << (c.reasons.empty() ? c.alerts[0] : c.reasons[0]);
        int others = 0;
        // Compares addresses, not contents: s points into this same list, so just the supply found
        // above is left out of the count.
        for (const SupplyInfo& o : list) others += &o != s && o.state != SupplyState::Ok;
        EXPECT_EQ(others, 0) << (c.reasons.empty() ? c.alerts[0] : c.reasons[0]);
    }

    // "toner-low" of a colour printer could mean any toner: none is marked. A monochrome
    // printer's has one toner to mean.
    Ipp colour = ColourLaser();
    // The second reason shows that the reasons are still acted on: the drum becomes Low while the
    // four toners stay Ok.
    colour.Texts(IPP_TAG_KEYWORD, "printer-state-reasons", {"toner-low-warning", "opc-near-eol-report"});
    const std::vector<SupplyInfo> colourList = colour.Supplies();
    // The loop below would pass on an empty list, so the size is checked first.
    ASSERT_EQ(colourList.size(), ColourLaser().Supplies().size());
    ASSERT_TRUE(ByKind(colourList, SupplyKind::Drum));
    for (const SupplyInfo& s : colourList)
        EXPECT_EQ(s.state, s.kind == SupplyKind::Drum ? SupplyState::Low : SupplyState::Ok) << s.name;
    Ipp mono;
    // This supply gives neither index nor class and must still be read. Its level of 4 is no cause
    // for Low by itself; the reason is.
    mono.Texts(kOctets, "printer-supply", {"type=toner;maxcapacity=100;level=4;colorantname=black;"});
    mono.Texts(IPP_TAG_KEYWORD, "printer-state-reasons", {"toner-low-warning"});
    // at() throws on an empty list, where [] would read past its end.
    EXPECT_EQ(mono.Supplies().at(0).state, SupplyState::Low);
}

// Printer MIB answers, device 1.

const std::string kSup = "1.3.6.1.2.1.43.11.1.1.", kCol = "1.3.6.1.2.1.43.12.1.1.", kAlr = "1.3.6.1.2.1.43.18.1.1.";

// In cls, 3 is a supply that is consumed and 4 a receptacle that is filled. The colorant is a row
// number in the colorant table, 0 for none. The numbers are 64 bits wide because one test passes
// capacities far beyond 2^31.
struct Row {
    uint32_t index;
    int64_t cls, type, colorant, max, level;
    const char* description;
};

void AddRow(CMibAnswers& a, const Row& r) {
    // The first number is the device, fixed at 1, and the second the supply's own index.
    const std::string at = ".1." + std::to_string(r.index);
    a[O(kSup + "3" + at)] = Int(r.colorant);
    a[O(kSup + "4" + at)] = Int(r.cls);
    a[O(kSup + "5" + at)] = Int(r.type);
    a[O(kSup + "6" + at)] = Str(r.description);
    a[O(kSup + "8" + at)] = Int(r.max);
    a[O(kSup + "9" + at)] = Int(r.level);
}

// Four toners whose colorant rows are not in the supplies' order, a drum counted in
// impressions, a waste box and a fuser.
CMibAnswers ColourMib() {
    CMibAnswers a;
    // Three toners have names without a colour, so theirs can come only from the join: supply 3
    // points to colorant row 1, cyan, and supply 4 to row 3, yellow. Supply 4 has type 21 instead
    // of 3 and must still be a Toner.
    const Row rows[] = {
        {1, 3, 3, 4, 100, 90, "Black Toner"},    {2, 3, 3, 2, 100, 8, "Toner 2"},
        {3, 3, 3, 1, 100, 55, "Toner 3"},        {4, 3, 21, 3, 100, 70, "Toner 4"},
        {5, 3, 9, 0, 60000, 15000, "Drum Unit"}, {6, 4, 4, 0, 100, 20, "Waste Toner Box"},
        {7, 3, 15, 0, 150000, 150000, "Fuser"},
    };
    for (const Row& r : rows) AddRow(a, r);
    a[O(kCol + "4.1.1")] = Str("cyan");
    a[O(kCol + "4.1.2")] = Str("Magenta");
    a[O(kCol + "4.1.3")] = Str("yellow");
    a[O(kCol + "4.1.4")] = Str("black");
    return a;
}

TEST(SupplyList, MibSuppliesJoinedWithTheirColorants) {
    // The second argument is the device whose rows are wanted.
    const std::vector<SupplyInfo> list = ReadMibSupplies(ColourMib(), 1);
    ASSERT_EQ(list.size(), 7u);
    struct Want {
        const char* colorant;
        int index, level;
    } wants[] = {{"black", 1, 90}, {"magenta", 2, 8}, {"cyan", 3, 55}, {"yellow", 4, 70}};
    for (const Want& w : wants) {
        const SupplyInfo* s = ByColorant(list, w.colorant);
        ASSERT_TRUE(s) << w.colorant;
        EXPECT_EQ(s->index, w.index) << w.colorant;
        EXPECT_EQ(s->level, w.level) << w.colorant;
        EXPECT_EQ(s->kind, SupplyKind::Toner) << w.colorant;
    }
    // 15000 of 60000 impressions is 25 %.
    EXPECT_EQ(ByKind(list, SupplyKind::Drum)->level, 25);
    EXPECT_EQ(ByKind(list, SupplyKind::Fuser)->level, 100);
    const SupplyInfo* waste = ByKind(list, SupplyKind::Waste);
    EXPECT_TRUE(waste->receptacle);
    EXPECT_EQ(waste->level, 80);  // 20 units of room left of 100
    EXPECT_EQ(waste->state, SupplyState::Ok);
    // Magenta stands at 8 % and is still Ok, as the fixture holds no alert.
    for (const SupplyInfo& s : list) EXPECT_TRUE(s.state == SupplyState::Ok) << s.name;

    // A supply without a colorant row, or a colorant index with no row, has no colour.
    CMibAnswers a = ColourMib();
    // Supply 2 points to this row. It must stay in the list, at place 1, and lose just its colour.
    a.erase(O(kCol + "4.1.2"));
    EXPECT_EQ(ReadMibSupplies(a, 1).at(1).rgb, kSupplyNoColour);
    // Another device's rows are not this one's.
    EXPECT_TRUE(ReadMibSupplies(a, 2).empty());
}

// Shares are rounded down: 2147483646 of 2147483647 gives 99, not 100. Multiplying
// 8100000000000000000 by 100 first would overflow 64 bits, yet 90 is expected. A receptacle's
// level is the room left, so 0 becomes 100 % and 100 becomes 0 %, but -3 is a form and is not
// turned round. A capacity of 0 or -2 gives no share, though a consumed supply at level 0 is Empty
// even then.
TEST(SupplyList, MibLevelsInAnyUnitAndTheirForms) {
    struct Case {
        int64_t cls, max, level;
        int want;
        SupplyState state;
    } cases[] = {
        {3, 100, 45, 45, SupplyState::Ok},
        {3, 2147483647, 2147483646, 99, SupplyState::Ok},  // impressions near 2^31
        {3, 2147483647, 1073741823, 49, SupplyState::Ok},
        {3, 9000000000000000000, 8100000000000000000, 90, SupplyState::Ok},  // beyond what *100 holds
        {3, 5000, 7000, 100, SupplyState::Ok},  // a printer that counts past its capacity
        {3, 100, -1, kSupplyUnrestricted, SupplyState::Ok},
        {3, 100, -2, kSupplyUnknown, SupplyState::Ok},
        {3, 100, -3, kSupplySomeLeft, SupplyState::Ok},
        {3, 0, 40, kSupplyNoShare, SupplyState::Ok},
        {3, -2, 40, kSupplyNoShare, SupplyState::Ok},
        {3, -2, 0, kSupplyNoShare, SupplyState::Empty},  // nothing left, whatever the capacity
        {3, 100, 0, 0, SupplyState::Empty},
        {4, 100, 0, 100, SupplyState::Ok},  // a receptacle with no room left: still no "full" of its own
        {4, 100, 100, 0, SupplyState::Ok},
        {4, 100, -3, kSupplySomeLeft, SupplyState::Ok},
        {4, 0, 10, kSupplyNoShare, SupplyState::Ok},
    };
    for (const Case& c : cases) {
        CMibAnswers a;
        // The type follows the class, waste toner for a receptacle and toner otherwise, so a row
        // never contradicts itself.
        AddRow(a, {1, c.cls, c.cls == 4 ? 4 : 3, 0, c.max, c.level, "Supply"});
        const std::vector<SupplyInfo> list = ReadMibSupplies(a, 1);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].level, c.want) << c.cls << " " << c.max << " " << c.level;
        EXPECT_EQ(list[0].state, c.state) << c.cls << " " << c.max << " " << c.level;
    }
}

TEST(SupplyList, MibAlertsByTheSupplysIndex) {
    // In group 11 the index is the supply's own, so index 6 is the waste box. In group 10 it is
    // the marker's: index 1 there must not be taken for supply 1, the black toner. General codes
    // depend on the supply they name: 15 makes the waste box Full and 10 makes the fuser Low.
    struct Case {
        int64_t group, groupIndex, code;
        SupplyKind kind;
        const char* colorant;
        SupplyState state;
    } cases[] = {
        {11, 2, 1104, SupplyKind::Toner, "magenta", SupplyState::Low},
        {11, 3, 1101, SupplyKind::Toner, "cyan", SupplyState::Empty},
        {11, 6, 1107, SupplyKind::Waste, "", SupplyState::AlmostFull},
        {11, 6, 15, SupplyKind::Waste, "", SupplyState::Full},
        {11, 5, 1111, SupplyKind::Drum, "", SupplyState::Low},
        {11, 7, 10, SupplyKind::Fuser, "", SupplyState::Low},
        {10, 1, 1109, SupplyKind::Waste, "", SupplyState::Full},  // the marker's alert: the one waste box
    };
    // Every supply of the fixture is read whatever the alert: a check per supply needs them all.
    const size_t all = ReadMibSupplies(ColourMib(), 1).size();
    ASSERT_GE(all, 6u);
    for (const Case& c : cases) {
        CMibAnswers a = ColourMib();
        // One alert, row 1 of device 1: column 4 holds the group, 5 the index within it and 7 the
        // code.
        a[O(kAlr + "2.1.1")] = Int(3);
        a[O(kAlr + "4.1.1")] = Int(c.group);
        a[O(kAlr + "5.1.1")] = Int(c.groupIndex);
        a[O(kAlr + "7.1.1")] = Int(c.code);
        const std::vector<SupplyInfo> list = ReadMibSupplies(a, 1);
        ASSERT_EQ(list.size(), all) << c.code;
        int meantCount = 0;
        for (const SupplyInfo& s : list) {
            // Both parts are needed: the toners share a kind and differ by colorant, while waste,
            // drum and fuser share the empty colorant and differ by kind.
            const bool meant = s.kind == c.kind && s.colorant == c.colorant;
            meantCount += meant;
            EXPECT_EQ(s.state, meant ? c.state : SupplyState::Ok) << c.code << " " << s.name;
        }
        // If a case matched no supply and its alert were ignored, the loop above would see only Ok
        // and pass; this count catches that.
        EXPECT_EQ(meantCount, 1) << c.code;
    }
    // A marker's toner alert of a colour printer names no toner.
    CMibAnswers a = ColourMib();
    // Code 1104 marks magenta when group 11 gives index 2. From the marker it could mean four
    // toners, so none may change, not even supply 1, whose index equals the marker's.
    a[O(kAlr + "4.1.1")] = Int(10);
    a[O(kAlr + "5.1.1")] = Int(1);
    a[O(kAlr + "7.1.1")] = Int(1104);
    const std::vector<SupplyInfo> marker = ReadMibSupplies(a, 1);
    ASSERT_EQ(marker.size(), all);
    for (const SupplyInfo& s : marker) EXPECT_EQ(s.state, SupplyState::Ok) << s.name;
}

TEST(SupplyList, ColoursAndUrgency) {
    // Names match in either case, and "lightMagenta" equals "light-magenta". After a # a colour
    // needs exactly six hex digits: five, seven or a G give no colour, and of two colours in a row
    // the first is used.
    struct Case {
        const char* text;
        uint32_t rgb;
    } cases[] = {
        {"Cyan", 0x00FFFF},         {"MAGENTA", 0xFF00FF},        {"light-magenta", 0xFF80FF},
        {"lightMagenta", 0xFF80FF}, {"photo_black", 0x000000},    {"#00ffff", 0x00FFFF},
        {"#123456", 0x123456},      {"#FF00FF#FFFF00", 0xFF00FF}, {"#12345", kSupplyNoColour},
        {"#12345G", kSupplyNoColour}, {"#1234567", kSupplyNoColour}, {"unknown", kSupplyNoColour},
    };
    for (const Case& c : cases) EXPECT_EQ(SupplyColourOf(c.text), c.rgb) << c.text;
    EXPECT_EQ(SupplyColorantOfColour(0xFFFF00), "yellow");
    // The way back needs an exact colour; 0x123456 is not moved to the nearest name.
    EXPECT_EQ(SupplyColorantOfColour(0x123456), "");

    std::vector<SupplyInfo> list(5);
    // One supply for each of five states, deliberately out of order, with its starting place as
    // index so that it can be recognised after sorting.
    const SupplyState states[] = {SupplyState::Ok, SupplyState::AlmostFull, SupplyState::Empty, SupplyState::Low,
                                  SupplyState::Full};
    for (int i = 0; i < 5; ++i) {
        list[i].index = i + 1;
        list[i].state = states[i];
    }
    SortByUrgency(list);
    // Most urgent first: Empty (3), Full (5), AlmostFull (2), Low (4), Ok (1).
    const int order[] = {3, 5, 2, 4, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list[i].index, order[i]) << i;
}

}  // namespace
