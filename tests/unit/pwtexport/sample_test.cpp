/*
 * Checks how a decoded printer status and a list of alert records become the flat PrinterSample.
 * FillSampleFromStatus maps the status number, the low bits, the supplies, the tray and the job;
 * FillSampleAlerts adds the alerts separately. The helpers build small inputs and reduce the
 * condition list to the names that hold, so a test can compare whole sets. A sample may be filled
 * again, and then it must show nothing left over from the earlier status.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tools/pwtexport/SampleFromStatus.h"

namespace {

// Drops the conditions whose flag is false, so a comparison with the result catches an unexpected
// condition as well as one that is absent.
std::set<std::string> Holding(const PrinterSample& s) {
    std::set<std::string> out;
    for (const auto& c : s.conditions)
        if (c.second) out.insert(c.first);
    return out;
}

// Builds one supply. The tests pass -1 as the percentage wherever the level state carries no
// number.
SDecodedSupply Supply(ESupplyKind kind, const char* colorant, ELevelState state, int percent,
                      ESupplyCondition condition = ESupplyCondition::Fine) {
    SDecodedSupply u;
    u.kind = kind;
    u.colorant = colorant;
    u.level.state = state;
    u.level.percent = percent;
    u.condition = condition;
    return u;
}

TEST(SampleFromStatus, EveryConditionAlwaysThere) {
    int count = 0;
    const char* const* names = SampleConditionNames(&count);
    std::set<std::string> unique(names, names + count);
    // A repeated name would shrink the set below count.
    EXPECT_EQ(unique.size(), static_cast<size_t>(count));
    for (const char* needed : {"door_open", "jam", "media_empty", "media_low", "toner_empty", "toner_low",
                               "waste_full", "waste_almost_full", "offline", "service_requested"})
        EXPECT_EQ(unique.count(needed), 1u) << needed;
    SDecodedStatus ready;
    ready.statusNumber = 1000;
    ready.severity = EStatusSeverity::Ok;
    PrinterSample s;
    FillSampleFromStatus(ready, s);
    // Each known condition is listed even when none holds; the flag alone tells the difference.
    EXPECT_EQ(s.conditions.size(), static_cast<size_t>(count));
    EXPECT_TRUE(Holding(s).empty());
}

// The status number and the low bits contribute separately. Number 4002 with 0x41 gives "jam" from
// the number, "toner_low" from bit 6 (0x40) and "drum_low" from bit 0 (0x01). Number 1002 with no
// bit set gives nothing.
TEST(SampleFromStatus, ConditionsOfAStatus) {
    struct Case {
        int number;
        uint32_t low;
        std::set<std::string> holding;
    } cases[] = {
        {4235, 0, {"door_open"}},
        {4236, 0, {"door_open"}},
        {4002, 0, {"jam"}},
        {4025, 0, {"jam"}},
        {4008, 0, {"media_empty"}},
        {2004, 0, {"media_low"}},
        {4241, 0, {"toner_empty"}},
        {6123, 0, {"service_requested"}},
        {3001, 0, {"offline"}},
        {1000, 0x40, {"toner_low"}},           // the low bit holds whatever status wins
        {4002, 0x41, {"jam", "toner_low", "drum_low"}},
        {2571, 0x01, {"drum_low"}},
        {1002, 0, {}},
    };
    for (const Case& c : cases) {
        SDecodedStatus d;
        d.statusNumber = c.number;
        d.consumablesLow = c.low;
        PrinterSample s;
        FillSampleFromStatus(d, s);
        EXPECT_EQ(Holding(s), c.holding) << c.number;
    }
}

TEST(SampleFromStatus, SuppliesTrayAndJob) {
    SDecodedStatus d;
    d.statusNumber = 1002;
    d.severity = EStatusSeverity::Warning;
    d.printing = EPrintingState::Printing;
    d.jobHost = "PC1";
    // Five supplies go in and four come out, as the cyan one has the level state None. The two
    // black toners would share a name, so the second is numbered: "toner_black", then
    // "toner_black_2".
    d.supplies = {Supply(ESupplyKind::Toner, "black", ELevelState::Known, 35),
                  Supply(ESupplyKind::Toner, "black", ELevelState::Known, 100),
                  Supply(ESupplyKind::Drum, "", ELevelState::Unknown, -1),
                  Supply(ESupplyKind::WasteToner, "", ELevelState::SomeRemaining, -1, ESupplyCondition::Empty),
                  Supply(ESupplyKind::Toner, "cyan", ELevelState::None, -1)};
    d.tray.present = true;
    d.tray.code = 2;
    d.tray.name = "Cassette 1";
    d.tray.paperSize = "A4";
    d.tray.level.state = ELevelState::Unknown;
    PrinterSample s;
    FillSampleFromStatus(d, s);
    EXPECT_EQ(s.severity, SAMPLE_SEVERITY_WARNING);
    ASSERT_EQ(s.supplies.size(), 4u);  // a supply the printer does not have is left out
    EXPECT_EQ(s.supplies[0].supply, "toner_black");
    EXPECT_EQ(s.supplies[1].supply, "toner_black_2");
    EXPECT_TRUE(s.supplies[0].levelKnown);
    // The percentage becomes a fraction: 35 turns into 0.35.
    EXPECT_DOUBLE_EQ(s.supplies[0].ratio, 0.35);
    EXPECT_EQ(s.supplies[2].kind, "drum");
    EXPECT_FALSE(s.supplies[2].levelKnown);
    EXPECT_EQ(s.supplies[2].state, "unknown");
    EXPECT_EQ(s.supplies[3].kind, "waste_toner");
    // The condition Empty decides the state here, although the level says that some remains.
    EXPECT_EQ(s.supplies[3].state, "empty");
    EXPECT_FALSE(s.supplies[3].levelKnown);
    // Status 1002 raises no condition by itself, so this one comes from the waste toner supply,
    // whose Empty means a full container.
    EXPECT_EQ(Holding(s), (std::set<std::string>{"waste_full"}));
    ASSERT_EQ(s.trays.size(), 1u);
    EXPECT_EQ(s.trays[0].tray, "Cassette 1");
    EXPECT_EQ(s.trays[0].media, "A4");
    EXPECT_FALSE(s.trays[0].levelKnown);
    EXPECT_TRUE(s.jobActive);
    EXPECT_EQ(s.jobHost, "PC1");
    // The status still carries the host "PC1", and s still holds the earlier job. Filling s again
    // must clear both job fields once nothing is printing.
    d.printing = EPrintingState::Idle;
    FillSampleFromStatus(d, s);
    EXPECT_FALSE(s.jobActive);
    EXPECT_EQ(s.jobHost, "");
}

TEST(SampleFromStatus, AlertsInTheLibrarysWordsOrNumbers) {
    auto record = [](uint32_t index, int code, const char* codeName, int severity, const char* severityName) {
        // Zeroing the record and copying at most size minus one characters keeps both names
        // terminated. It also leaves the group, which is not set here, empty.
        KxAlertRecord r = {};
        r.index = index;
        r.code = code;
        r.severity = static_cast<int16_t>(severity);
        std::strncpy(r.codeName, codeName, sizeof r.codeName - 1);
        std::strncpy(r.severityName, severityName, sizeof r.severityName - 1);
        return r;
    };
    // Names where the library gave them, numbers where it knew none, empty where the
    // printer told nothing; a second row under one number is left out.
    KxAlertRecord unterminated = record(3, 0, "", 0, "");
    // Fills the name to its last byte, so there is no terminator. The expected text is exactly as
    // long as the array, which shows that reading stops at its end.
    std::memset(unterminated.codeName, 'x', sizeof unterminated.codeName);
    PrinterSample s;
    FillSampleAlerts({record(1, 3, "coverOpen", 3, "critical"), record(2, 4711, "", 9, ""),
                      record(1, 8, "jam", 3, "critical"), unterminated},
                     s);
    // Of the four records, the second one with index 1 is dropped and the first keeps its place,
    // so the code stays "coverOpen" and not "jam".
    ASSERT_EQ(s.alerts.size(), 3u);
    EXPECT_EQ(s.alerts[0].index, "1");
    EXPECT_EQ(s.alerts[0].code, "coverOpen");
    EXPECT_EQ(s.alerts[0].severity, "critical");
    EXPECT_EQ(s.alerts[0].group, "");
    EXPECT_EQ(s.alerts[1].code, "4711");
    // With no severity name the number stands in its place, just as 4711 does for the code.
    EXPECT_EQ(s.alerts[1].severity, "9");
    EXPECT_EQ(s.alerts[2].code, std::string(sizeof unterminated.codeName, 'x'));
}

}  // namespace
