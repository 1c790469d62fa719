// A printer's supply list in the decoded record, with the shipped language modules: the
// order of the bars, each supply's label, and the message and detail that name the
// supplies whose condition the status is about.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "resources/pwtres.h"
#include "status/DecodedSupplies.h"

namespace {

// Texts of a module beside the tests (build/bin) as UTF-8, whatever the code page.
StringLoader ModuleTexts(const char* file) {
    char path[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    // Cuts the executable's file name and the backslash before it, so "C:\b\t\x.exe" becomes
    // "C:\b\t" and the path built next steps up to "C:\b\t\..\bin\".
    dir = dir.substr(0, dir.find_last_of('\\'));
    // Loading as a data file maps the module for its resources without running its entry point,
    // which is enough for LoadStringW.
    HMODULE m = ::LoadLibraryExA((dir + "\\..\\bin\\" + file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // An ASSERT macro would not compile here because the function returns a value. After a failure
    // the loader is still returned and gives an empty string for every id.
    EXPECT_NE(m, nullptr) << file;
    // The handle is captured by value, so copies of the loader keep working after this function
    // returns. The module has to stay loaded as long as one of them is in use.
    return [m](unsigned id) {
        wchar_t wide[2048];
        const int w = m ? ::LoadStringW(m, id, wide, 2048) : 0;
        char utf8[4096];
        // LoadStringW's count leaves out the terminator, so the converted bytes have none either
        // and the string is built from the returned length. A missing text (count 0) or one that
        // needs more than 4096 bytes makes the conversion return 0, which yields an empty string.
        const int u = ::WideCharToMultiByte(CP_UTF8, 0, wide, w, utf8, sizeof utf8, nullptr, nullptr);
        return std::string(utf8, u > 0 ? u : 0);
    };
}

KxSupplyRecord Rec(uint8_t kind, uint8_t state, int16_t level, const char* colorant = "", uint32_t rgb = 0,
                   uint8_t flags = 0, const char* name = "") {
    KxSupplyRecord r;
    // Zeroing first matters for the two strncpy calls below: each copies at most size - 1
    // characters, so the last byte stays 0 and both names are terminated even when cut.
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    r.state = state;
    r.level = level;
    r.rgb = rgb;
    // A named colorant sets the coloured flag by itself. Without it black, whose rgb is 0, would
    // look the same as a supply that has no colour: the first test expects rgb 0 for black toner
    // but -1 for the drum.
    r.flags = static_cast<uint8_t>(flags | (*colorant ? KX_SUPPLY_COLOURED : 0));
    std::strncpy(r.colorant, colorant, sizeof r.colorant - 1);
    std::strncpy(r.name, name, sizeof r.name - 1);
    return r;
}

// A colour laser in the printer's own order: waste box nearly full, black, cyan empty,
// magenta low, yellow, drum, fuser.
std::vector<KxSupplyRecord> ColourLaser() {
    // The level field carries either a percentage or a marker. The markers on yellow and on the
    // fuser must come out as SomeRemaining and Unknown, both with percent -1.
    return {
        Rec(KX_SUPPLY_WASTE, KX_SUPPLY_ALMOST_FULL, 90, "", 0, KX_SUPPLY_RECEPTACLE, "Waste Toner Box"),
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_OK, 80, "black", 0x000000),
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_EMPTY, 0, "cyan", 0x00FFFF),
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_LOW, 8, "magenta", 0xFF00FF),
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_OK, KX_LEVEL_SOME_LEFT, "yellow", 0xFFFF00),
        Rec(KX_SUPPLY_DRUM, KX_SUPPLY_OK, 75, "", 0, 0, "Drum Unit"),
        Rec(KX_SUPPLY_FUSER, KX_SUPPLY_OK, KX_LEVEL_NO_SHARE, "", 0, 0, "Fuser"),
    };
}

// A decoded status as it stands before the supply list is applied. The detail is a marker text, so
// a test can tell whether TakeSupplyList replaced it or left it alone.
SDecodedStatus ConsumablesLow(const StringLoader& load) {
    SDecodedStatus d;
    d.statusNumber = 2571;
    d.severity = EStatusSeverity::Warning;
    // Read through the caller's loader, so a test can compare an untouched message with the same
    // module's text 3028.
    d.message = load(3028);
    d.detail = "(the tables' list)";
    return d;
}

TEST(DecodedSupplies, BlackFirstThenColoursAndTheMessageNamesEachSupply) {
    const StringLoader en = ModuleTexts("pwt3enu.dll");
    SDecodedStatus d = ConsumablesLow(en);
    TakeSupplyList(d, ColourLaser(), en);
    struct Want {
        ESupplyKind kind;
        const char* label;
        ELevelState state;
        int percent;
        ESupplyCondition condition;
        int32_t rgb;
    } wants[] = {
        {ESupplyKind::Toner, "Black toner", ELevelState::Known, 80, ESupplyCondition::Fine, 0},
        {ESupplyKind::Toner, "Cyan toner", ELevelState::Known, 0, ESupplyCondition::Empty, 0x00FFFF},
        {ESupplyKind::Toner, "Magenta toner", ELevelState::Known, 8, ESupplyCondition::Low, 0xFF00FF},
        {ESupplyKind::Toner, "Yellow toner", ELevelState::SomeRemaining, -1, ESupplyCondition::Fine, 0xFFFF00},
        {ESupplyKind::Drum, "Drum unit", ELevelState::Known, 75, ESupplyCondition::Fine, -1},
        {ESupplyKind::WasteToner, "Waste toner box", ELevelState::Known, 90, ESupplyCondition::Low, -1},
        {ESupplyKind::Fuser, "Fuser unit", ELevelState::Unknown, -1, ESupplyCondition::Fine, -1},
    };
    // This has to be an ASSERT, since the loop below indexes seven entries and would read past the
    // end of a shorter list.
    ASSERT_EQ(d.supplies.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        const SDecodedSupply& s = d.supplies[i];
        EXPECT_EQ(s.kind, wants[i].kind) << i;
        EXPECT_EQ(s.label, wants[i].label) << i;
        EXPECT_EQ(s.level.state, wants[i].state) << i;
        EXPECT_EQ(s.level.percent, wants[i].percent) << i;
        EXPECT_EQ(s.condition, wants[i].condition) << i;
        EXPECT_EQ(s.rgb, wants[i].rgb) << i;
    }
    // The waste box is the printer's first record but lands at index 5, between the drum and the
    // fuser.
    EXPECT_TRUE(d.supplies[5].receptacle);
    // The faces that show one toner show the black one, as the reply does.
    EXPECT_EQ(d.Toner()->colorant, "black");
    // This ranking is not the order of the list: black is the first entry of d.supplies, yet here
    // it ranks behind yellow. Each name is compared with its neighbour, so the ranks must rise
    // strictly.
    const char* order[] = {"cyan", "magenta", "yellow", "black", "light-cyan", "orange"};
    for (size_t i = 0; i + 1 < 6; ++i) EXPECT_LT(SupplyBarOrder(order[i]), SupplyBarOrder(order[i + 1])) << order[i];
    // One sentence for each supply that is not fine, in list order (indices 1, 2 and 5), with a
    // line break between sentences and none at the end.
    EXPECT_EQ(d.message, "The cyan toner is empty\nMagenta toner is low\nThe waste toner box is nearly full");
    // The tables' list of what runs low, each supply by name.
    EXPECT_NE(d.detail.find("Cyan toner\n"), std::string::npos) << d.detail;
    EXPECT_NE(d.detail.find("Magenta toner\n"), std::string::npos) << d.detail;
    EXPECT_NE(d.detail.find("Waste toner box"), std::string::npos) << d.detail;
    // The marker text must be gone: the named supplies replace the old detail and are not appended
    // to it.
    EXPECT_EQ(d.detail.find("(the tables' list)"), std::string::npos);
}

TEST(DecodedSupplies, SentencesInTheThreeLanguages) {
    // The position in this vector ties each record to its expected sentence, so both must be
    // changed together. The waste and drum records carry no name, which means their words can only
    // come from the module.
    const std::vector<KxSupplyRecord> records = {
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_LOW, 8, "magenta", 0xFF00FF),
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_EMPTY, 0, "cyan", 0x00FFFF),
        Rec(KX_SUPPLY_WASTE, KX_SUPPLY_ALMOST_FULL, 90, "", 0, KX_SUPPLY_RECEPTACLE),
        Rec(KX_SUPPLY_DRUM, KX_SUPPLY_EMPTY, 0),
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_MISSING, KX_LEVEL_UNKNOWN, "light-magenta", 0xFF80FF),
        Rec(KX_SUPPLY_TONER, KX_SUPPLY_LOW, 3, "orange", 0xFFA500),  // no words of its own
    };
    // Orange has no translated word, so its colorant name is used with a capital first letter in
    // all three languages, even inside the Japanese sentence.
    struct Case {
        const char* module;
        const char* sentences[6];
    } cases[] = {
        {"pwt3enu.dll",
         {"Magenta toner is low", "The cyan toner is empty", "The waste toner box is nearly full",
          "The drum unit has reached the end of its life", "The light magenta toner is missing",
          "Orange toner is low"}},
        {"pwt3deu.dll",
         {"Wenig Magenta-Toner", "Der Cyan-Toner ist leer", "Der Resttonerbeh\xC3\xA4lter ist fast voll",
          "Die Trommeleinheit ist verbraucht", "Der Hell-Magenta-Toner fehlt", "Wenig Orange-Toner"}},
        {"pwt3jpn.dll",
         {"\xE3\x83\x9E\xE3\x82\xBC\xE3\x83\xB3\xE3\x82\xBF\xE3\x83\x88\xE3\x83\x8A\xE3\x83\xBC\xE3\x81\x8C\xE5\xB0\x91"
          "\xE3\x81\xAA\xE3\x81\x8F\xE3\x81\xAA\xE3\x81\xA3\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99",  // マゼンタトナーが少なくなっています
          "\xE3\x82\xB7\xE3\x82\xA2\xE3\x83\xB3\xE3\x83\x88\xE3\x83\x8A\xE3\x83\xBC\xE3\x81\x8C\xE7\xA9\xBA\xE3\x81\xA7"
          "\xE3\x81\x99",  // シアントナーが空です
          "\xE5\xBB\x83\xE3\x83\x88\xE3\x83\x8A\xE3\x83\xBC \xE3\x83\x9C\xE3\x83\x83\xE3\x82\xAF\xE3\x82\xB9\xE3\x81\x8C"
          "\xE3\x82\x82\xE3\x81\x86\xE3\x81\x99\xE3\x81\x90\xE3\x81\x84\xE3\x81\xA3\xE3\x81\xB1\xE3\x81\x84\xE3\x81\xA7"
          "\xE3\x81\x99",  // 廃トナー ボックスがもうすぐいっぱいです
          "\xE3\x83\x89\xE3\x83\xA9\xE3\x83\xA0 \xE3\x83\xA6\xE3\x83\x8B\xE3\x83\x83\xE3\x83\x88"
          "\xE3\x81\xAE\xE5\xAF\xBF\xE5\x91\xBD\xE3\x81\x8C\xE6\x9D\xA5\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F",  // ドラム ユニットの寿命が来ました
          "\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x88\xE3\x83\x9E\xE3\x82\xBC\xE3\x83\xB3\xE3\x82\xBF\xE3\x83"
          "\x88\xE3\x83\x8A\xE3\x83\xBC\xE3\x81\x8C\xE3\x81\x82\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93",  // ライトマゼンタトナーがありません
          "Orange\xE3\x83\x88\xE3\x83\x8A\xE3\x83\xBC\xE3\x81\x8C\xE5\xB0\x91\xE3\x81\xAA"
          "\xE3\x81\x8F\xE3\x81\xAA\xE3\x81\xA3\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99",  // Orangeトナーが少なくなっています
         }},
    };
    for (const Case& c : cases) {
        const StringLoader load = ModuleTexts(c.module);
        SDecodedStatus d;
        d.statusNumber = 4241;
        TakeSupplyList(d, records, load);
        std::vector<std::string> got;
        // The sentences are built straight from the listed supplies, so this check does not depend
        // on whether status 4241 has its message rewritten.
        for (const SDecodedSupply& s : d.supplies) got.push_back(SupplyConditionSentence(s, false, load));
        // TakeSupplyList may reorder the supplies, so sentence i is searched for among all results
        // instead of being compared with got[i].
        for (size_t i = 0; i < records.size(); ++i) {
            bool found = false;
            for (const std::string& g : got) found = found || g == c.sentences[i];
            EXPECT_TRUE(found) << c.module << ": " << c.sentences[i];
        }
    }
}

TEST(DecodedSupplies, WhatTheListLeavesAlone) {
    const StringLoader en = ModuleTexts("pwt3enu.dll");
    // A printer with one toner keeps the tables' words; its supplies are listed.
    SDecodedStatus one = ConsumablesLow(en);
    // The toner is low and the status is 2571, yet the message stays: with a single toner there is
    // no need to say which one is meant.
    TakeSupplyList(one, {Rec(KX_SUPPLY_TONER, KX_SUPPLY_LOW, 8, "black", 0)}, en);
    EXPECT_EQ(one.message, en(3028));
    EXPECT_EQ(one.detail, "(the tables' list)");
    ASSERT_EQ(one.supplies.size(), 1u);
    EXPECT_EQ(one.supplies[0].label, "Black toner");

    // A printer without a list (a native printer) keeps the reply's record as it is.
    SDecodedStatus mono = ConsumablesLow(en);
    SDecodedSupply toner;
    toner.kind = ESupplyKind::Toner;
    toner.label = "Toner";
    mono.supplies.push_back(toner);
    // A full copy taken before the call, so the comparison covers the whole record and shows that
    // an empty list does not clear the supply already there.
    const SDecodedStatus before = mono;
    TakeSupplyList(mono, {}, en);
    EXPECT_TRUE(mono == before);

    // A status about something else keeps its message; the supplies are still listed,
    // and a fine status with a supply that is not fine becomes a warning.
    SDecodedStatus jam;
    jam.statusNumber = 4002;
    jam.severity = EStatusSeverity::Error;
    jam.message = "Paper jam in the paper tray";
    // The same list holds an empty cyan toner, but the severity is only ever raised to a warning
    // here, so the jam remains an error.
    TakeSupplyList(jam, ColourLaser(), en);
    EXPECT_EQ(jam.message, "Paper jam in the paper tray");
    EXPECT_EQ(jam.supplies.size(), 7u);
    EXPECT_EQ(jam.severity, EStatusSeverity::Error);
    SDecodedStatus ready;
    ready.statusNumber = 1000;
    ready.severity = EStatusSeverity::Ok;
    ready.message = "Ready";
    // Cyan, magenta and the waste box are not fine, which lifts Ok to Warning while the text stays
    // "Ready".
    TakeSupplyList(ready, ColourLaser(), en);
    EXPECT_EQ(ready.message, "Ready");
    EXPECT_EQ(ready.severity, EStatusSeverity::Warning);

    // An ink printer's waste box takes ink; a supply without words keeps its own name.
    SDecodedStatus ink = ConsumablesLow(en);
    // The waste record has the same kind as the colour laser's; the ink supplies beside it turn
    // "Waste toner box" into "Waste ink tank".
    TakeSupplyList(ink,
                   {Rec(KX_SUPPLY_INK, KX_SUPPLY_OK, 50, "cyan", 0x00FFFF),
                    Rec(KX_SUPPLY_INK, KX_SUPPLY_OK, 50, "magenta", 0xFF00FF),
                    Rec(KX_SUPPLY_WASTE, KX_SUPPLY_FULL, 100, "", 0, KX_SUPPLY_RECEPTACLE),
                    Rec(KX_SUPPLY_OTHER, KX_SUPPLY_OK, KX_LEVEL_UNRESTRICTED, "", 0, 0, "Belt Cleaner")},
                   en);
    ASSERT_EQ(ink.supplies.size(), 4u);
    EXPECT_EQ(ink.supplies[0].label, "Cyan ink");
    EXPECT_EQ(ink.supplies[2].label, "Waste ink tank");
    // The record's own name is only the fallback: the laser's "Drum Unit" came out as the module's
    // "Drum unit", while this kind has no words there.
    EXPECT_EQ(ink.supplies[3].label, "Belt Cleaner");
    EXPECT_EQ(ink.supplies[3].level.state, ELevelState::Unrestricted);
    // Only the waste tank is not fine, so the message is a single sentence. The full state gives
    // "is full", where almost full gave "is nearly full".
    EXPECT_EQ(ink.message, "The waste ink tank is full");
}

}  // namespace
