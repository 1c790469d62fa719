#include <windows.h>

#include <gtest/gtest.h>

#include <map>

#include <cstring>
#include <string>
#include <vector>

#include "driver/trayicon/TrayProtocol.h"
#include "driver/trayicon/TrayState.h"
#include "driver/trayicon/TrayText.h"
#include "resources/pwtres.h"
#include "status/DecodedSupplies.h"

namespace {

bool ShiftJisLead(unsigned char c) { return ::IsDBCSLeadByteEx(932, c) != 0; }
bool NoLead(unsigned char) { return false; }

// True when every lead byte of the text has its trail byte.
bool WholeCharacters(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (ShiftJisLead(static_cast<unsigned char>(s[i])) && ++i >= s.size()) return false;
    return true;
}

TEST(TrayText, TooltipIsPrinterAndMessageOnOneLineCutToTheField) {
    struct Case {
        const char* printer;
        const char* message;
        size_t field;
        const char* expected;
    } cases[] = {
        {"Office", "Ready", 128, "Office: Ready"},
        {"Office", "", 128, "Office"},
        {"Office", "Paper jam\r\n  in tray 1", 128, "Office: Paper jam in tray 1"},
        {"Office", "Toner low", 14, "Office: To..."},  // 13 bytes and the terminator
        {"Office", "Toner", 14, "Office: Toner"},
        {"Office", "Toner", 3, "Of"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TooltipText(c.printer, c.message, c.field, NoLead), c.expected) << c.message << " " << c.field;
}

TEST(TrayText, DoubleByteTextIsNeverCutInsideACharacter) {
    // Shift-JIS: "プリンタ表示" (the second byte of 表 is 0x5C, a backslash on its own).
    const std::string printer = "\x83\x76\x83\x8a\x83\x93\x83\x5e";
    const std::string message = "\x95\x5c\x8e\xa6\x95\x5c\x8e\xa6\x95\x5c\x8e\xa6";
    for (size_t field = 1; field <= 40; ++field) {
        const std::string tip = TooltipText(printer, message, field, ShiftJisLead);
        EXPECT_LT(tip.size(), field);
        EXPECT_TRUE(WholeCharacters(tip)) << field;
    }
    // An odd room ends before the character that would not fit, not one byte into it.
    EXPECT_EQ(CutText(printer, 3, ShiftJisLead), printer.substr(0, 2));
    // A lead byte whose trail is missing is dropped.
    EXPECT_EQ(CutText("ab\x83", 10, ShiftJisLead), "ab");
    // The same bytes read as a single-byte code page are cut anywhere.
    EXPECT_EQ(CutText(printer, 3, NoLead).size(), 3u);
}

TEST(TrayState, StatusNumbersAndSeveritiesGiveTheIconState) {
    struct Case {
        int number, severity, state;
    } cases[] = {
        {10, 0, TRAY_WAITING},         {20, 1, TRAY_NO_CONNECTION}, {30, 0, TRAY_NO_CONNECTION},
        {40, 2, TRAY_NO_CONNECTION},   {4011, 1, TRAY_ERROR},       {2004, 2, TRAY_WARNING},
        {1000, 0, TRAY_READY},
    };
    for (const Case& c : cases) EXPECT_EQ(TrayStateOf(c.number, c.severity), c.state) << c.number;
}

// The icon takes the decoded status's severity, so it warns where the window warns: a
// printer that is ready with a consumable low gets the warning mark and names the
// consumable in its tooltip.
TEST(TrayState, TheDecodedStatusGivesStateAndMessage) {
    SDecodedStatus ready;
    ready.statusNumber = 1000;
    ready.severity = EStatusSeverity::Ok;
    ready.message = "Ready";
    EXPECT_EQ(TrayStateOf(ready), TRAY_READY);
    EXPECT_EQ(TrayMessage(ready, "Running low: %s"), "Ready");

    SDecodedStatus low = ready;
    low.severity = EStatusSeverity::Warning;
    low.supplyWarning = true;
    SDecodedSupply toner;
    toner.kind = ESupplyKind::Toner;
    toner.label = "Toner";
    toner.condition = ESupplyCondition::Low;
    SDecodedSupply drum;
    drum.kind = ESupplyKind::Drum;
    drum.label = "Drum unit";
    drum.condition = ESupplyCondition::Low;
    low.supplies = {toner, drum};
    EXPECT_EQ(TrayStateOf(low), TRAY_WARNING);
    EXPECT_EQ(TrayMessage(low, "Running low: %s"), "Ready - Running low: Toner, Drum unit");

    // A status that is itself about the consumable says it already.
    SDecodedStatus empty = low;
    empty.statusNumber = 4241;
    empty.severity = EStatusSeverity::Error;
    empty.supplyWarning = false;
    empty.message = "Toner is empty\r\n";
    EXPECT_EQ(TrayStateOf(empty), TRAY_ERROR);
    EXPECT_EQ(TrayMessage(empty, "Running low: %s"), "Toner is empty");

    SDecodedStatus gone;
    gone.severity = EStatusSeverity::NoConnection;
    EXPECT_EQ(TrayStateOf(gone), TRAY_NO_CONNECTION);
    gone.severity = EStatusSeverity::Waiting;
    EXPECT_EQ(TrayStateOf(gone), TRAY_WAITING);
}

TEST(TrayState, EachStateMarksTheLowerRightCornerInItsOwnColour) {
    for (int size : {16, 20, 24, 32}) {
        std::vector<std::vector<uint32_t>> images;
        for (int state = 0; state < TRAY_STATE_COUNT; ++state) {
            std::vector<uint32_t> px(static_cast<size_t>(size) * size, 0x11223344u);
            DrawTrayMark(px.data(), size, state);
            // The picked icon's upper left stays as it was.
            EXPECT_EQ(px[0], 0x11223344u) << size << " " << state;
            EXPECT_EQ(px[static_cast<size_t>(size) * (size / 4) + size / 4], 0x11223344u);
            const uint32_t colour = TrayMarkColour(state);
            size_t inColour = 0;
            for (uint32_t p : px) inColour += colour && p == colour;
            if (state == TRAY_WAITING)
                EXPECT_EQ(px, std::vector<uint32_t>(px.size(), 0x11223344u));
            else
                EXPECT_GT(inColour, static_cast<size_t>(size * size / 16)) << size << " " << state;
            images.push_back(px);
        }
        for (size_t a = 0; a < images.size(); ++a)
            for (size_t b = a + 1; b < images.size(); ++b) EXPECT_NE(images[a], images[b]) << size << " " << a << b;
    }
    std::vector<uint32_t> tiny(49, 7);
    DrawTrayMark(tiny.data(), 7, TRAY_ERROR);
    EXPECT_EQ(tiny, std::vector<uint32_t>(49, 7));
}

TEST(TrayProtocol, OnlyWholeRecordsOfTheirKindAreReadAndTheirTextsEndInside) {
    TrayRequest sent = {};
    sent.mark = TRAY_REQUEST_MARK;
    sent.remove = 7;
    std::memset(sent.printer, 'P', sizeof sent.printer);  // no terminator anywhere
    SetTrayField(sent.model, sizeof sent.model, "LX-10");
    TrayRequest got;
    ASSERT_TRUE(ReadTrayRequest(&sent, sizeof sent, &got));
    EXPECT_EQ(std::strlen(got.printer), sizeof got.printer - 1);
    EXPECT_STREQ(got.model, "LX-10");
    EXPECT_EQ(got.remove, 1u);
    EXPECT_FALSE(ReadTrayRequest(&sent, sizeof sent - 1, &got));
    EXPECT_FALSE(ReadTrayRequest(nullptr, sizeof sent, &got));
    sent.mark ^= 1;  // the right size is not enough
    EXPECT_FALSE(ReadTrayRequest(&sent, sizeof sent, &got));
}

// The tooltip and balloon of a printer that lists its supplies name the one that is low
// or empty, whether the status is about it or only the supply makes it a warning.
TEST(TrayText, NamesTheSupplyThatIsLowOrEmpty) {
    const std::map<unsigned, std::string> texts = {
        {IDS_SUPPLY_COLOURED_TONER, "%s toner"}, {IDS_SUPPLY_COLOURED_TONER_SUBJECT, "The %s toner"},
        {IDS_COLOUR_MAGENTA, "Magenta"},         {IDS_COLOUR_MAGENTA_IN_TEXT, "magenta"},
        {IDS_COLOUR_CYAN, "Cyan"},               {IDS_COLOUR_CYAN_IN_TEXT, "cyan"},
        {IDS_SUPPLY_MSG_LOW, "%s is low"},       {IDS_SUPPLY_MSG_EMPTY, "%s is empty"},
    };
    const StringLoader load = [&texts](unsigned id) {
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    };
    auto record = [](const char* colorant, uint8_t state, int16_t level) {
        KxSupplyRecord r;
        std::memset(&r, 0, sizeof r);
        r.kind = KX_SUPPLY_TONER;
        r.state = state;
        r.level = level;
        r.flags = KX_SUPPLY_COLOURED;
        std::strncpy(r.colorant, colorant, sizeof r.colorant - 1);
        return r;
    };
    struct Case {
        int number;
        EStatusSeverity severity;
        const char* message;
        uint8_t cyan, magenta;
        const char* expected;
    } cases[] = {
        {2571, EStatusSeverity::Warning, "Consumables are running low", KX_SUPPLY_OK, KX_SUPPLY_LOW,
         "Magenta toner is low"},
        {4241, EStatusSeverity::Error, "Toner is empty", KX_SUPPLY_EMPTY, KX_SUPPLY_LOW,
         "The cyan toner is empty; Magenta toner is low"},  // a sentence a line, kept apart
        {1000, EStatusSeverity::Ok, "Ready", KX_SUPPLY_OK, KX_SUPPLY_LOW, "Ready - Running low: Magenta toner"},
        {1000, EStatusSeverity::Ok, "Ready", KX_SUPPLY_OK, KX_SUPPLY_OK, "Ready"},
    };
    for (const Case& c : cases) {
        SDecodedStatus d;
        d.statusNumber = c.number;
        d.severity = c.severity;
        d.message = c.message;
        TakeSupplyList(d, {record("cyan", c.cyan, 40), record("magenta", c.magenta, 8)}, load);
        EXPECT_EQ(TrayMessage(d, "Running low: %s"), c.expected) << c.number;
    }
}

}  // namespace
