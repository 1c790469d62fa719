#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "status/StatusInfo.h"
#include "tests/unit/status/StatusFixtures.h"

namespace {

StatusDataBlock BlockWith(uint16_t condition, uint16_t detail) {
    StatusDataBlock b;
    std::memset(&b, 0, sizeof b);
    b.condition = condition;
    b.detailCode = detail;
    return b;
}

int MainIndex(const StatusRecord* r) { return static_cast<int>(r - MainStatusTable().records); }

TEST(StatusTables, ShapesAndTerminators) {
    EXPECT_EQ(MainStatusTable().count, 39);
    EXPECT_EQ(MbStatusTable().count, 1);
    EXPECT_EQ(MbmsStatusTable().count, 7);
    for (const StatusTable* t : {&MainStatusTable(), &MbStatusTable(), &MbmsStatusTable()}) {
        const StatusRecord& end = t->records[t->count - 1];
        EXPECT_EQ(end.kind, 0) << t->name;
        EXPECT_EQ(end.code, 0) << t->name;
        EXPECT_EQ(end.message, 3052) << t->name;
        EXPECT_EQ(end.detail, 3092) << t->name;
        EXPECT_EQ(end.item, 11) << t->name;
    }
}

TEST(SearchStatusInfo, MainTableChoiceAndFallbacks) {
    CFakeEnvironment env;
    const StatusDataBlock zero = BlockWith(0, 0);
    struct Case {
        int kind, code;
        bool block;
        uint32_t select;
        int count, index;  // index into the main table
    } cases[] = {
        {1, 4011, true, 0x20, 1, 15},
        {1, 4011, true, 0x10, 1, 15},
        {1, 4011, true, 0x30, 1, 15},
        {1, 4011, true, 0x00, 1, 14},
        {1, 4011, false, 0x00, 1, 14},
        {1, 6000, true, 0, 1, 23},
        {1, 6500, true, 0, 1, 23},
        {1, 6999, true, 0, 1, 23},
        {1, 7000, true, 0, 1, 28},   // no record: the kind's default with a reply
        {1, 7000, false, 0, 0, -1},  // and nothing without one
        {1, 20, false, 0x20, 0, -1}, // 20 is a status without reply
        {0, 20, false, 0x20, 1, 29},
        {0, 10, false, 0x20, 1, 32},
        {0, 0, false, 0x20, 1, 38},  // the terminator is the default status
        {0x10001, 1000, true, 0, 1, 0},  // only the low 16 bits of the kind count
        {2, 0, true, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const StatusRecord* found[STATUS_MAX_RECORDS] = {};
        CStatusInfo info;
        const int n = info.SearchStatusInfo(c.kind, c.code, TABLE_SELECTOR_LOCAL, c.block ? &zero : nullptr, found, c.select);
        ASSERT_EQ(n, c.count) << c.kind << "/" << c.code << " select " << c.select;
        if (n) {
            EXPECT_EQ(MainIndex(found[0]), c.index) << c.kind << "/" << c.code << " select " << c.select;
        }
    }
}

TEST(SearchStatusInfo, MbmsGroupsBySizeThenPriority) {
    CFakeEnvironment env;
    struct Case {
        uint16_t condition;
        int count, message;
        std::vector<int> bits;
    } cases[] = {
        {0x0041, 2, 3028, {0, 6}},      // two groups of two: the lower priority wins
        {0x4041, 3, 3029, {0, 6, 14}},  // the larger group wins
        {0x4000, 1, 3030, {14}},        // two groups of one: the lower priority wins
        {0x0001, 1, 3028, {0}},
    };
    for (const Case& c : cases) {
        StatusDataBlock b = BlockWith(c.condition, 0);
        const StatusRecord* found[STATUS_MAX_RECORDS] = {};
        CStatusInfo info;
        const int n = info.SearchStatusInfo(1, 2571, TABLE_SELECTOR_LOCAL, &b, found, 0);
        ASSERT_EQ(n, c.count) << std::hex << c.condition;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(found[i]->message, c.message) << std::hex << c.condition;
            EXPECT_EQ(found[i]->bit, c.bits[static_cast<size_t>(i)]) << std::hex << c.condition;
        }
    }
    // No bit set: the default of kind 1.
    StatusDataBlock none = BlockWith(0, 0);
    const StatusRecord* found[STATUS_MAX_RECORDS] = {};
    CStatusInfo info;
    ASSERT_EQ(info.SearchStatusInfo(1, 2571, TABLE_SELECTOR_LOCAL, &none, found, 0), 1);
    EXPECT_EQ(found[0]->message, 3051);
}

// The shipped tables use only part of the matching rules; a small table shows the rest.
TEST(FindRecord, BitTestsSelectorBitsAndRanges) {
    const StatusRecord rows[] = {
        // kind code high prio flags msg detail bit
        {1, 100, -1, 0, 0x100, 1, 1, -1},   // 0: needs a table selector
        {1, 200, -1, 0, 0x00, 2, 2, 3},     // 1: bit 3 of the detail code (0x2000-0x7FFF)
        {1, 200, -1, 0, 0x04, 3, 3, 3},     // 2: bit 3 of the condition bits
        {1, 0x1000, 0x1FFF, 0, 0, 4, 4, 4}, // 3: range; bit 4 of the wanted code
        {1, 300, -1, 0, 0x00, 5, 5, 20},    // 4: a bit beyond the word never matches
        {0, 0, 0, 0, 0, 9, 9, -1},
    };
    const StatusTable table{rows, 6, "fixture"};
    struct Case {
        int code;
        uint32_t selector;
        uint16_t condition, detail;
        bool block;
        int start, index;
    } cases[] = {
        {100, 0, 0, 0, false, 0, -1},
        {100, 0x100, 0, 0, false, 0, 0},
        {100, 0x200, 0, 0, false, 0, 0},       // any selector bit will do
        {200, 0, 0, 0x2008, false, 0, -1},      // a bit test needs a block
        {200, 0, 0, 0x2008, true, 0, 1},
        {200, 0, 0, 0x0008, true, 0, -1},       // detail code out of range, no condition bit
        {200, 0, 0x0008, 0x8008, true, 0, 2},
        {200, 0, 0x0008, 0x2008, true, 2, 2},   // searching on from a later start
        {0x1010, 0, 0, 0, true, 0, 3},          // the code itself has bit 4
        {0x1008, 0, 0, 0, true, 0, -1},
        {0x2010, 0, 0, 0, true, 0, -1},         // above the range
        {300, 0, 0xFFFF, 0x7FFF, true, 0, -1},
        {0, 0, 0, 0, false, 0, -1},             // kind 1, code 0: not the terminator
    };
    for (const Case& c : cases) {
        StatusDataBlock b = BlockWith(c.condition, c.detail);
        EXPECT_EQ(FindRecord(table, c.start, 1, c.code, c.selector, c.block ? &b : nullptr), c.index)
            << std::hex << c.code << " detail " << c.detail;
    }
    EXPECT_EQ(FindRecord(table, 0, 0, 0, 0, nullptr), 5);
    EXPECT_EQ(FindRecord(table, 6, 0, 0, 0, nullptr), -1);
}

TEST(CreateStatusObject, FromRepliesAndOptionCodes) {
    CFakeEnvironment env;
    env.computer = "PC1";
    CStatusInfo info;

    std::unique_ptr<CStatusObject> comm(info.CreateStatusObject(0, nullptr, 0, 20));
    ASSERT_TRUE(comm);
    EXPECT_EQ(comm->StatusNumber(), 20);
    EXPECT_FALSE(comm->HasData());
    EXPECT_EQ(comm->Record().message, 3052);
    ASSERT_EQ(comm->Items().size(), 1u);
    EXPECT_EQ(comm->Items()[0].code, 11);
    EXPECT_EQ(comm->Items()[0].text, 3000);
    // On the status channel 20 has no record; the polling thread falls back to channel 0.
    EXPECT_EQ(info.CreateStatusObject(KX_CHANNEL_STATUS, nullptr, 0, 20), nullptr);

    std::vector<uint8_t> bad = ReplyBuilder().Code(1000).bytes;
    bad[16] = 0;
    EXPECT_EQ(info.CreateStatusObject(KX_CHANNEL_STATUS, bad.data(), bad.size(), 0), nullptr);

    // A paper status of this computer's job gets the automatic command and stopper 2.
    std::vector<uint8_t> paper = ReplyBuilder().Code(2004).Detail(5).Host("PC1").bytes;
    std::unique_ptr<CStatusObject> p(info.CreateStatusObject(KX_CHANNEL_STATUS, paper.data(), paper.size(), 0));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->HasData());
    EXPECT_EQ(p->StatusNumber(), 2004);
    EXPECT_EQ(p->StatusFlags(), 0x0A000000u);
    int stopper = -1;
    EXPECT_EQ(p->GetAutoCommand(&stopper), 2);
    EXPECT_EQ(stopper, 2);
    ASSERT_EQ(p->Items().size(), 1u);
    EXPECT_EQ(p->Items()[0].code, 4);
    EXPECT_EQ(p->Items()[0].itemClass, 2);

    // A range record: the status number is the range's lower bound.
    std::vector<uint8_t> service = ReplyBuilder().Code(6123).Host("PC1").bytes;
    std::unique_ptr<CStatusObject> s(info.CreateStatusObject(KX_CHANNEL_STATUS, service.data(), service.size(), 0));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->StatusNumber(), 6000);
    EXPECT_EQ(s->Block().statusCode, 6123);

    // Several records: one extra each; items only for codes in the item table.
    std::vector<uint8_t> low = ReplyBuilder().Code(2571).Condition(0x0041).Host("PC1").bytes;
    std::unique_ptr<CStatusObject> l(info.CreateStatusObject(KX_CHANNEL_STATUS, low.data(), low.size(), 0));
    ASSERT_TRUE(l);
    ASSERT_EQ(l->Extras().size(), 2u);
    EXPECT_EQ(l->Extras()[0].bit, 0);
    EXPECT_EQ(l->Extras()[1].bit, 6);
    ASSERT_EQ(l->Items().size(), 2u);
    EXPECT_EQ(l->Items()[0].code, 9);
    EXPECT_EQ(l->Items()[1].code, 7);

    // No item in the table: one node with the record's code and nothing else.
    std::vector<uint8_t> ready = ReplyBuilder().Code(1000).Host("PC1").bytes;
    std::unique_ptr<CStatusObject> r(info.CreateStatusObject(KX_CHANNEL_STATUS, ready.data(), ready.size(), 0));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->Items().size(), 1u);
    EXPECT_EQ(r->Items()[0].code, 1);
    EXPECT_EQ(r->Items()[0].text, 0);

    // A reply on a channel of another kind is not decoded: the default status of kind 0.
    std::unique_ptr<CStatusObject> other(info.CreateStatusObject(4, ready.data(), ready.size(), 0));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->HasData());
    EXPECT_EQ(other->StatusNumber(), 0);
    EXPECT_EQ(other->Record().message, 3052);
}

TEST(ChangeStatusInfo, SwitchesRecordsAndKeepsTheBlock) {
    CFakeEnvironment env;
    env.computer = "PC1";
    CStatusInfo info;
    std::vector<uint8_t> paper = ReplyBuilder().Code(2004).Activity(1).Detail(5).Host("PC1").bytes;
    std::unique_ptr<CStatusObject> p(info.CreateStatusObject(KX_CHANNEL_STATUS, paper.data(), paper.size(), 0));
    ASSERT_TRUE(p);

    const std::string before = std::string(reinterpret_cast<const char*>(&p->Block()), sizeof(StatusDataBlock));
    EXPECT_EQ(info.ChangeStatusInfo(p.get(), 2004), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p->Block()), sizeof(StatusDataBlock)), before);
    EXPECT_EQ(p->StatusFlags(), 0x0A000000u);

    EXPECT_EQ(info.ChangeStatusInfo(p.get(), 5555), 0);  // no record of its own
    EXPECT_EQ(p->StatusNumber(), 2004);

    ASSERT_EQ(info.ChangeStatusInfo(p.get(), 1000), 1);
    EXPECT_EQ(p->StatusNumber(), 1000);
    EXPECT_EQ(p->Record().message, 3020);
    EXPECT_EQ(p->Block().statusCode, 1000);
    EXPECT_EQ(p->Block().activity, 0);
    EXPECT_EQ(p->Block().detailCode, 1);
    EXPECT_EQ(std::string(p->Block().jobHost, 64), std::string(64, ' '));
    EXPECT_EQ(p->Items()[0].code, 1);

    ASSERT_EQ(info.ChangeStatusInfo(p.get(), 3000), 1);
    EXPECT_EQ(p->Block().statusCode, 3000);
    EXPECT_EQ(p->Block().detailCode, 1);  // left as the switch to 1000 made it
    EXPECT_EQ(p->StatusFlags(), 0x000A0000u);

    // Without a data block the job host name is still blanked.
    std::unique_ptr<CStatusObject> none(info.CreateStatusObject(0, nullptr, 0, 20));
    ASSERT_TRUE(none);
    ASSERT_EQ(info.ChangeStatusInfo(none.get(), 10), 1);
    EXPECT_EQ(none->StatusNumber(), 10);
    EXPECT_FALSE(none->HasData());
    EXPECT_EQ(std::string(none->Block().jobHost, 64), std::string(64, ' '));
    EXPECT_EQ(info.ChangeStatusInfo(none.get(), 1000), 0);  // 1000 is a kind 1 status
}

}  // namespace
