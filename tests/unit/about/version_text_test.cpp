/*
 * Checks how a packed version record turns into text and how the texts of several modules are
 * joined. Module packs the numbers into the record that FormatVersionRecord reads back, and
 * JoinModuleVersions is fed lists of such modules.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "about/VersionText.h"

namespace {

ModuleVersion Module(bool answered, unsigned major, unsigned minor, char letter) {
    ModuleVersion m = {};
    m.answered = answered;
    unsigned word = (major << 16) | minor;
    // On little-endian Windows the minor number fills the first two bytes and the major the next
    // two.
    std::memcpy(m.record, &word, sizeof word);
    m.letter = letter;
    return m;
}

TEST(VersionText, RecordFormats) {
    struct Case { unsigned major, minor; size_t size; const char* want; } cases[] = {
        {4, 2, 8, "4.02"}, {1, 110, 8, "1.110"}, {3, 0, 8, "3.00"}, {2, 99, 8, "2.99"},
        {2, 100, 8, "2.100"}, {65535, 65535, 12, "65535.65535"}, {4, 2, 7, ""},
    };
    // The minor number is padded to two digits but never cut: 2 gives "4.02", 110 gives "1.110".
    // Seven bytes are too few for a record and give an empty text.
    for (const Case& c : cases) {
        ModuleVersion m = Module(true, c.major, c.minor, 'K');
        EXPECT_EQ(FormatVersionRecord(m.record, c.size), c.want) << c.major << "." << c.minor << "/" << c.size;
    }
    EXPECT_EQ(FormatVersionRecord(nullptr, 8), "");
}

TEST(VersionText, OnlyAnsweredModulesAreJoined) {
    std::vector<ModuleVersion> modules = {Module(true, 4, 0, 'K'), Module(false, 9, 9, 'B'),
                                          Module(false, 9, 9, 'A'), Module(true, 4, 1, 'S')};
    // An unanswered module leaves no text and no stray slash.
    EXPECT_EQ(JoinModuleVersions(modules), "4.00K/4.01S");
    EXPECT_EQ(JoinModuleVersions({Module(false, 1, 0, 'K')}), "");
}

}  // namespace
