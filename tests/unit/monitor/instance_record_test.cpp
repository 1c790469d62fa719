/*
 * Checks the table in which running copies of the program register their windows, using a plain
 * byte buffer in its place. A record belongs to a printer (or its port) and a user, has window
 * slots by kind, and shows by its first byte whether it is free, used or the end mark. The tests
 * add and remove records, with a set of window numbers deciding which windows still exist, and
 * then inspect the raw bytes or walk the used records.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/InstanceRecord.h"

namespace {

// A fresh table as its first copy makes it: zeroed, record 0 the end mark.
struct Table {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(INSTANCE_TABLE_SIZE, 0);
    std::set<uint32_t> live;  // the windows that still exist
    Table() { bytes[0] = INSTANCE_END_MARK; }

    // The table functions take a plain function and a context pointer, so the Table itself travels
    // through self.
    static bool IsLive(uint32_t w, void* self) { return static_cast<Table*>(self)->live.count(w) != 0; }
    int Add(const char* printer, const char* user, int kind, uint32_t window, uint32_t* found = nullptr,
            const char* port = "PORT1:") {
        uint32_t dummy = 0;
        // A caller that passes no found pointer gets dummy instead, so the function has somewhere
        // to write the window.
        return FindOrAddRecord(bytes.data(), bytes.size(), CInstanceKey{printer, port, user}, kind, window,
                               found ? found : &dummy, IsLive, this);
    }
    int Remove(const char* printer, const char* user, int kind) {
        return RemoveRecord(bytes.data(), bytes.size(), CInstanceKey{printer, "PORT1:", user}, kind);
    }
    uint8_t Lead(int record) const { return bytes[record * INSTANCE_RECORD_SIZE]; }
    // Reads the slot from the raw bytes, independently of the walking function. memcpy is used
    // because the address need not be aligned for a 32-bit value.
    uint32_t Slot(int record, int kind) const {
        uint32_t v;
        std::memcpy(&v, &bytes[record * INSTANCE_RECORD_SIZE + InstanceSlotOffset(kind)], 4);
        return v;
    }
    std::vector<CInstanceRecordView> Used() const {
        std::vector<CInstanceRecordView> out;
        // The lambda captures nothing, so that it converts to a plain function pointer, and
        // reaches the list through the context pointer. Returning true keeps the walk going to the
        // end.
        ForEachUsedRecord(bytes.data(), bytes.size(),
                          [](const CInstanceRecordView& r, void* o) {
                              static_cast<std::vector<CInstanceRecordView>*>(o)->push_back(r);
                              return true;
                          },
                          &out);
        return out;
    }
};

TEST(InstanceRecordTest, FirstRegistrationTakesRecordZeroAndMovesTheEndMark) {
    Table t;
    ASSERT_EQ(t.Add("Office", "anna", INSTANCE_KIND_STATUS, 0x1234), INSTANCE_ADDED);
    EXPECT_EQ(t.Lead(1), INSTANCE_END_MARK);
    auto used = t.Used();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].index, 0);
    EXPECT_STREQ(used[0].keyName, "Office");
    EXPECT_STREQ(used[0].portName, "PORT1:");
    EXPECT_STREQ(used[0].userName, "anna");
    EXPECT_EQ(used[0].statusWindow, 0x1234u);
    EXPECT_EQ(used[0].preferencesWindow, 0u);
}

TEST(InstanceRecordTest, LiveWindowIsReturnedAndDeadOneIsReplacedInPlace) {
    Table t;
    // Window 0x100 counts as existing until live is cleared below. That alone decides whether the
    // second registration is turned away or takes over the slot.
    t.live = {0x100};
    ASSERT_EQ(t.Add("Office", "anna", INSTANCE_KIND_STATUS, 0x100), INSTANCE_ADDED);
    uint32_t found = 0;
    // Case does not matter in printer or user name.
    EXPECT_EQ(t.Add("OFFICE", "Anna", INSTANCE_KIND_STATUS, 0x200, &found), INSTANCE_LIVE);
    EXPECT_EQ(found, 0x100u);
    // A refused registration must leave the first window in the slot.
    EXPECT_EQ(t.Slot(0, INSTANCE_KIND_STATUS), 0x100u);

    t.live.clear();  // the first copy died without removing itself
    EXPECT_EQ(t.Add("Office", "anna", INSTANCE_KIND_STATUS, 0x200, &found), INSTANCE_ADDED);
    EXPECT_EQ(t.Slot(0, INSTANCE_KIND_STATUS), 0x200u);
    EXPECT_EQ(t.Lead(1), INSTANCE_END_MARK);  // no new record
    // Kind 2 shares the status window's slot; kind 0 has its own.
    t.live = {0x200};
    EXPECT_EQ(t.Add("Office", "anna", INSTANCE_KIND_STATUS2, 0x300, &found), INSTANCE_LIVE);
    EXPECT_EQ(t.Add("Office", "anna", INSTANCE_KIND_PREFERENCES, 0x300), INSTANCE_ADDED);
    EXPECT_EQ(t.Used().size(), 1u);
}

TEST(InstanceRecordTest, RecordsAreKeptPerUserAndPortNamesStandInForPrinters) {
    // live stays empty, but no window is replaced, because each of the three registrations has its
    // own key.
    Table t;
    ASSERT_EQ(t.Add("Office", "anna", INSTANCE_KIND_STATUS, 1), INSTANCE_ADDED);
    ASSERT_EQ(t.Add("Office", "ben", INSTANCE_KIND_STATUS, 2), INSTANCE_ADDED);
    ASSERT_EQ(t.Add("", "anna", INSTANCE_KIND_STATUS, 3, nullptr, "NE03:"), INSTANCE_ADDED);
    auto used = t.Used();
    // The same printer for two users takes two records, and the entry without a printer name takes
    // a third under its port.
    ASSERT_EQ(used.size(), 3u);
    EXPECT_STREQ(used[1].userName, "ben");
    EXPECT_STREQ(used[2].keyName, "NE03:");
    EXPECT_EQ(t.Lead(3), INSTANCE_END_MARK);
}

TEST(InstanceRecordTest, FreeingTheLastSlotFreesTheRecordForTheNextRegistration) {
    Table t;
    ASSERT_EQ(t.Add("Office", "anna", INSTANCE_KIND_STATUS, 1), INSTANCE_ADDED);
    ASSERT_EQ(t.Add("Office", "anna", INSTANCE_KIND_PREFERENCES, 2), INSTANCE_ADDED);
    ASSERT_EQ(t.Add("Lab", "anna", INSTANCE_KIND_STATUS, 3), INSTANCE_ADDED);

    EXPECT_EQ(t.Remove("office", "ANNA", INSTANCE_KIND_STATUS), 1);
    EXPECT_NE(t.Lead(0), INSTANCE_FREE);  // the preferences dialog still holds it
    EXPECT_EQ(t.Slot(0, INSTANCE_KIND_STATUS), 0u);
    EXPECT_EQ(t.Remove("Office", "anna", INSTANCE_KIND_PREFERENCES), 1);
    EXPECT_EQ(t.Lead(0), INSTANCE_FREE);
    // The record is already free, so a second removal finds nothing and gives 0.
    EXPECT_EQ(t.Remove("Office", "anna", INSTANCE_KIND_PREFERENCES), 0);

    // Takes the freed record 0 instead of the end mark's place. The end mark therefore stays at
    // record 2, behind Hall in 0 and Lab in 1.
    ASSERT_EQ(t.Add("Hall", "ben", INSTANCE_KIND_5, 4), INSTANCE_ADDED);
    auto used = t.Used();
    ASSERT_EQ(used.size(), 2u);
    EXPECT_EQ(used[0].index, 0);
    EXPECT_STREQ(used[0].keyName, "Hall");
    EXPECT_EQ(used[0].window5, 4u);
    EXPECT_EQ(used[0].statusWindow, 0u);  // nothing of the old record survives
    EXPECT_EQ(t.Lead(2), INSTANCE_END_MARK);
}

TEST(InstanceRecordTest, TableHoldsSixtyThreeRecordsBehindItsEndMark) {
    Table t;
    for (int i = 0; i < 63; ++i) {
        std::string name = "P" + std::to_string(i);
        ASSERT_EQ(t.Add(name.c_str(), "anna", INSTANCE_KIND_STATUS, 1), INSTANCE_ADDED) << i;
    }
    // The end mark needs a record of its own: the 63 printers fill 0 to 62 and it ends up in 63.
    // One more registration would have to push it past the table, so it fails.
    EXPECT_EQ(t.Lead(63), INSTANCE_END_MARK);
    EXPECT_EQ(t.Add("One too many", "anna", INSTANCE_KIND_STATUS, 1), INSTANCE_FAILED);
    // A known printer still finds its record in a full table.
    EXPECT_EQ(t.Add("P5", "anna", INSTANCE_KIND_PREFERENCES, 9), INSTANCE_ADDED);
    // Without any end mark or free record (a table another program filled) nothing fits.
    std::memset(t.bytes.data() + 63 * INSTANCE_RECORD_SIZE, 'x', INSTANCE_RECORD_SIZE);
    EXPECT_EQ(t.Add("Another", "anna", INSTANCE_KIND_STATUS, 1), INSTANCE_FAILED);
}

TEST(InstanceRecordTest, UnterminatedNamesAreReadWithinTheirFields) {
    Table t;
    // Another process left every byte of a record non-zero.
    std::memset(t.bytes.data(), 'A', INSTANCE_RECORD_SIZE);
    // Ends the walk after the filled record, so exactly one is reported.
    t.bytes[INSTANCE_RECORD_SIZE] = INSTANCE_END_MARK;
    auto used = t.Used();
    ASSERT_EQ(used.size(), 1u);
    // The last byte of the field gives way to a terminator, so a name can be one character shorter
    // than its field.
    EXPECT_EQ(std::strlen(used[0].keyName), INSTANCE_KEY_SIZE - 1);
    EXPECT_EQ(std::strlen(used[0].userName), INSTANCE_USER_SIZE - 1);

    // An over-long printer name is stored cut and still finds its record.
    Table u;
    std::string longName(400, 'L');
    ASSERT_EQ(u.Add(longName.c_str(), "anna", INSTANCE_KIND_STATUS, 7), INSTANCE_ADDED);
    u.live = {7};
    uint32_t found = 0;
    // The search has to cut the name just as storing did. Comparing all 400 letters with the
    // stored part would miss the record and add a second one for the same printer.
    EXPECT_EQ(u.Add(longName.c_str(), "anna", INSTANCE_KIND_STATUS, 8, &found), INSTANCE_LIVE);
    EXPECT_EQ(found, 7u);
    EXPECT_EQ(u.Remove(longName.c_str(), "anna", INSTANCE_KIND_STATUS), 1);
}

// None of the refused calls may leave a trace, so the table must still be empty with the end mark
// in record 0. In the last call the view is one record long: taking record 0 would need the end
// mark in record 1, which lies outside it.
TEST(InstanceRecordTest, RefusesWhatCannotBeStored) {
    Table t;
    EXPECT_EQ(t.Add("Office", "anna", 4, 1), INSTANCE_FAILED);  // a kind without a slot
    EXPECT_EQ(t.Add("", "anna", INSTANCE_KIND_STATUS, 1, nullptr, ""), INSTANCE_FAILED);
    EXPECT_EQ(t.Add("\xFFOffice", "anna", INSTANCE_KIND_STATUS, 1), INSTANCE_FAILED);
    EXPECT_EQ(t.Used().size(), 0u);
    EXPECT_EQ(t.Lead(0), INSTANCE_END_MARK);
    // A view shorter than the table is walked only as far as it reaches.
    EXPECT_EQ(FindOrAddRecord(t.bytes.data(), INSTANCE_RECORD_SIZE, CInstanceKey{"Office", "", "anna"},
                              INSTANCE_KIND_STATUS, 1, nullptr, Table::IsLive, &t),
              INSTANCE_FAILED);
}

TEST(InstanceRecordTest, TableNameIsCutTo259Characters) {
    char name[INSTANCE_NAME_SIZE];
    // The prefix PwtV3MapFile_Page_01_ has 21 characters and LP-2040 has 7, which makes 28; the
    // terminator is not counted.
    EXPECT_EQ(InstanceTableName("LP-2040", name, sizeof name), 28);
    EXPECT_STREQ(name, "PwtV3MapFile_Page_01_LP-2040");
    // 21 + 300 would be 321 characters, so the cut at 259 keeps the first 238 letters of the
    // model.
    std::string longModel(300, 'm');
    EXPECT_EQ(InstanceTableName(longModel.c_str(), name, sizeof name), 259);
}

}  // namespace
