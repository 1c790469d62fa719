/*
 * Runs several real copies of instancehost.exe against one shared instance table and checks which
 * copy stays, which hands its request over and what the table then holds. Start launches a copy
 * with its own journal; the tests wait for lines in that journal, then compare exit codes, window
 * handles and table records. The fixture opens the table itself, so it can read records after the
 * copies have ended. A test has to wait for "ready" before it uses a copy's window, because the
 * copy registers that window only shortly before.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "monitor/InstanceTable.h"
#include "monitor/RequestPacket.h"
#include "tests/e2e/monitor/E2EProcess.h"

namespace {

// Copies of the stand-in for one model, each journalling to a file of its own.
class HandoverTest : public ::testing::Test {
protected:
    std::string model;
    HANDLE table = nullptr;  // keeps the table alive between copies
    // Runs parallel to `logs`: Start appends one entry to each, so one index serves both.
    std::vector<std::unique_ptr<CChildProcess>> copies;
    std::vector<std::string> logs;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The table name is derived from the model, so test name plus process id give each test a
        // table of its own that starts empty.
        model = std::string("HO-") + info->name() + "-" + std::to_string(::GetCurrentProcessId());
        char name[INSTANCE_NAME_SIZE];
        InstanceTableName(model.c_str(), name, sizeof name);
        table = OpenInstanceTable(name);
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override {
        for (const std::string& l : logs) ::DeleteFileA(l.c_str());
        // Ends copies that are still running, through the CChildProcess destructor, before the
        // table handle is closed.
        copies.clear();
        if (table) ::CloseHandle(table);
    }
    // Starts a copy; returns its index.
    size_t Start(const std::string& printer, const std::string& user, int role) {
        // The file name is numbered by the count so far: "host0-<pid>.log", then
        // "host1-<pid>.log". An old file of that name is deleted, or its lines would satisfy the
        // waits.
        logs.push_back(TempFile("host" + std::to_string(logs.size())) + ".log");
        ::DeleteFileA(logs.back().c_str());
        copies.push_back(std::make_unique<CChildProcess>());
        // Paths and names are quoted because they may contain blanks; the role is a bare number.
        const std::string line = "\"" + TestFolder() + "instancehost.exe\" \"" + logs.back() + "\" \"" + model +
                                 "\" \"" + printer + "\" \"" + user + "\" " + std::to_string(role);
        EXPECT_TRUE(copies.back()->Start(line)) << line;
        return copies.size() - 1;
    }
    std::string Log(size_t i) const { return ReadText(logs[i]); }
    bool WaitReady(size_t i) { return WaitForText(logs[i], "ready"); }
    HWND WindowOf(size_t i) const {
        const std::string text = Log(i);
        // Null for a copy that ended at startup, since it never journals a window.
        size_t at = text.find("window=");
        if (at == std::string::npos) return nullptr;
        // The 7 skips "window=", and strtoul stops at the line end. 32 bits are enough, as Windows
        // handles carry no more significant bits even in 64-bit programs.
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoul(text.c_str() + at + 7, nullptr, 16)));
    }
    struct Record { int index; std::string key, user; };
    std::vector<Record> Records() const {
        std::vector<Record> out;
        auto* bytes = static_cast<const uint8_t*>(::MapViewOfFile(table, FILE_MAP_READ, 0, 0, INSTANCE_TABLE_SIZE));
        if (!bytes) return out;
        // The callback has no captures, so the vector travels through the void pointer. Each
        // record is copied into strings before the view is unmapped.
        ForEachUsedRecord(bytes, INSTANCE_TABLE_SIZE,
                          [](const CInstanceRecordView& r, void* o) {
                              static_cast<std::vector<Record>*>(o)->push_back({r.index, r.keyName, r.userName});
                              return true;
                          },
                          &out);
        ::UnmapViewOfFile(bytes);
        return out;
    }
    uint8_t Lead(int record) const {
        auto* bytes = static_cast<const uint8_t*>(::MapViewOfFile(table, FILE_MAP_READ, 0, 0, INSTANCE_TABLE_SIZE));
        // The first byte of a record tells its state. 0xEE stands for a failed mapping, so that a
        // comparison with a real mark fails.
        uint8_t v = bytes ? bytes[record * INSTANCE_RECORD_SIZE] : 0xEE;
        if (bytes) ::UnmapViewOfFile(bytes);
        return v;
    }
};

TEST_F(HandoverTest, LaterStartsHandTheirRequestToTheRunningCopyAndEnd) {
    const size_t first = Start("Handover Printer", "anna", 1);
    ASSERT_TRUE(WaitReady(first)) << Log(first);

    const size_t show = Start("Handover Printer", "anna", 1);
    EXPECT_EQ(copies[show]->Wait(), 0);
    EXPECT_EQ(Log(show), "startup=0\r\n");
    // The second start ended with 0, and its request shows up in the first copy's journal: role 1
    // arrives as byte 9, role 5 below as byte 8.
    EXPECT_TRUE(WaitForText(logs[first], "request tag=10 size=42 byte=9")) << Log(first);

    // Printer and user differ from the first start only in case and must still find the same
    // record.
    const size_t monitor = Start("HANDOVER PRINTER", "Anna", 5);
    EXPECT_EQ(copies[monitor]->Wait(), 0);
    EXPECT_EQ(Log(monitor), "startup=0\r\n");
    EXPECT_TRUE(WaitForText(logs[first], "request tag=10 size=42 byte=8")) << Log(first);

    ::PostMessageA(WindowOf(first), WM_CLOSE, 0, 0);
    EXPECT_EQ(copies[first]->Wait(), 0);
    // The first copy removed its record while handling WM_CLOSE; the fixture's handle keeps the
    // table readable after that.
    EXPECT_TRUE(Records().empty());
}

TEST_F(HandoverTest, TwoMonitorStartsAtOnceLeaveOneCopyWatching) {
    const size_t a = Start("Race Printer", "anna", 5);
    const size_t b = Start("Race Printer", "anna", 5);
    // One of them waits on the start mutex while the other pauses and registers.
    ASSERT_TRUE(WaitForText(logs[a], "startup=") && WaitForText(logs[b], "startup="));
    // Only the copy that registers goes on to write "ready"; the other one ends right after
    // "startup=0".
    const bool aRuns = Log(a).find("ready") != std::string::npos;
    const size_t runner = aRuns ? a : b, other = aRuns ? b : a;
    ASSERT_TRUE(WaitReady(runner)) << Log(a) << Log(b);
    EXPECT_EQ(copies[other]->Wait(), 0);
    EXPECT_EQ(Log(other), "startup=0\r\n");
    EXPECT_TRUE(WaitForText(logs[runner], "byte=8")) << Log(runner);
    // Two records here would mean that both copies had registered.
    EXPECT_EQ(Records().size(), 1u);
    ::PostMessageA(WindowOf(runner), WM_CLOSE, 0, 0);
    EXPECT_EQ(copies[runner]->Wait(), 0);
}

TEST_F(HandoverTest, TwoUsersOfOnePrinterGetTwoRecords) {
    const size_t anna = Start("Shared Printer", "anna", 1);
    ASSERT_TRUE(WaitReady(anna));
    const size_t ben = Start("Shared Printer", "ben", 1);
    ASSERT_TRUE(WaitReady(ben)) << Log(ben);
    // Records come in table order, so anna, who was ready before ben started, is first.
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].user, "anna");
    EXPECT_EQ(records[1].user, "ben");
    EXPECT_EQ(records[1].key, "Shared Printer");
    // Ben's start must not be taken for a second start by anna, which would have sent her copy a
    // request.
    EXPECT_EQ(Log(anna).find("request"), std::string::npos);
}

TEST_F(HandoverTest, ADeadCopysRecordIsReusedInPlace) {
    const size_t other = Start("Other Printer", "anna", 1);
    ASSERT_TRUE(WaitReady(other));
    const size_t dead = Start("Crash Printer", "anna", 1);
    ASSERT_TRUE(WaitReady(dead));
    copies[dead]->Kill();  // gone without removing itself
    // The killed copy never handled WM_CLOSE, so its record is still in the table.
    ASSERT_EQ(Records().size(), 2u);

    const size_t next = Start("Crash Printer", "anna", 1);
    ASSERT_TRUE(WaitReady(next)) << Log(next);
    auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    // "Other Printer" has index 0 and the dead copy had 1. The new copy takes over 1, so the end
    // mark stays at 2 instead of moving to 3.
    EXPECT_EQ(records[1].index, 1);
    EXPECT_EQ(records[1].key, "Crash Printer");
    EXPECT_EQ(Lead(2), INSTANCE_END_MARK);  // the end mark did not move
    HWND live = nullptr;
    // The host registered with its default port and this call passes an empty one, yet the record
    // is found: the port does not decide the match here. The window returned must be the new
    // copy's, not the dead one's.
    EXPECT_EQ(FindOrAddInstance(table, "Crash Printer", "", "anna", INSTANCE_KIND_STATUS, nullptr, &live),
              INSTANCE_LIVE);
    EXPECT_EQ(live, WindowOf(next));
}

TEST_F(HandoverTest, AClosedCopysRecordIsFreedAndTakenByTheNextRegistration) {
    const size_t first = Start("Closing Printer", "anna", 1);
    ASSERT_TRUE(WaitReady(first));
    ::PostMessageA(WindowOf(first), WM_CLOSE, 0, 0);
    ASSERT_EQ(copies[first]->Wait(), 0);
    // Removal only marks record 0 as free; the end mark stays at 1 and the table does not shrink.
    EXPECT_EQ(Lead(0), INSTANCE_FREE);
    EXPECT_EQ(Lead(1), INSTANCE_END_MARK);

    const size_t next = Start("Next Printer", "ben", 1);
    ASSERT_TRUE(WaitReady(next));
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    // The free record is filled before the table grows, even for another printer and user.
    EXPECT_EQ(records[0].index, 0);
    EXPECT_EQ(records[0].key, "Next Printer");
    EXPECT_EQ(Lead(1), INSTANCE_END_MARK);
}

TEST_F(HandoverTest, ACopyThatFindsTheTableFullEndsQuietly) {
    // 63 records fill the table: the last one holds the end mark.
    for (int i = 0; i < 63; ++i) {
        HWND live = nullptr;
        const std::string printer = "Filler " + std::to_string(i);
        // The fillers are added directly, without processes or windows, which keeps the test
        // quick.
        ASSERT_EQ(FindOrAddInstance(table, printer.c_str(), "", "anna", INSTANCE_KIND_PREFERENCES, nullptr, &live),
                  INSTANCE_ADDED);
    }
    const size_t late = Start("Late Printer", "anna", 1);
    EXPECT_EQ(copies[late]->Wait(), 0);
    // The same line and exit code as after a handover, so the record count below is what shows
    // that nothing was added.
    EXPECT_EQ(Log(late), "startup=0\r\n");
    EXPECT_EQ(Records().size(), 63u);
    // The refused copy took no start mutex with it.
    HANDLE mutex = ::OpenMutexA(SYNCHRONIZE, FALSE, "PWTS_MUTEX_Late Printer");
    // OpenMutexA only opens an existing mutex, so null means that no process holds a handle to it
    // any more.
    EXPECT_EQ(mutex, nullptr);
    if (mutex) ::CloseHandle(mutex);
}

TEST_F(HandoverTest, APacketWhoseSizesDoNotAddUpIsRefused) {
    const size_t host = Start("Forgery Printer", "anna", 1);
    ASSERT_TRUE(WaitReady(host));
    HWND window = WindowOf(host);
    ASSERT_NE(window, nullptr);

    const uint8_t data[2] = {REQUEST_SHOW_WINDOW, 0};
    CRequestPacket good;
    ASSERT_TRUE(good.Build(0, REQUEST_ITEM_SIZE, data, 2));
    // The message is sent, not posted, because WM_COPYDATA data is valid only during the call. The
    // result is what HostProc returned, 1 for accepted and 0 for refused. It also stays 0 on a
    // timeout, which is why the journal is checked as well.
    auto send = [&](const std::vector<uint8_t>& bytes, DWORD size) {
        COPYDATASTRUCT cds = {REQUEST_PACKET_TAG, size, const_cast<uint8_t*>(bytes.data())};
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &result);
        return result;
    };
    std::vector<uint8_t> bytes(good.Bytes(), good.Bytes() + good.TotalSize());
    std::vector<uint8_t> bigger = bytes;
    const uint32_t claim = 4096;  // far more than is sent
    // The first four bytes hold the packet's total size: 4096 is claimed while 42 bytes are sent.
    std::memcpy(bigger.data(), &claim, 4);
    std::vector<uint8_t> longer = bytes;
    const uint32_t dataLength = 40;
    // Bytes 20 to 23 hold the data length: 40 is claimed where Build was given 2, and the total
    // still says 42.
    std::memcpy(longer.data() + 20, &dataLength, 4);

    EXPECT_EQ(send(bigger, 42), 0u);
    EXPECT_EQ(send(longer, 42), 0u);
    // Here the packet itself is intact but cut short: it states 42 bytes and only 30 arrive.
    EXPECT_EQ(send(bytes, 30), 0u);
    EXPECT_EQ(send(bytes, 42), 1u);
    // One line for each of the three refusals; the intact packet after them shows that the host
    // still works.
    EXPECT_TRUE(WaitForText(logs[host], "refused tag=10", 3));
    EXPECT_TRUE(WaitForText(logs[host], "request tag=10 size=42 byte=9")) << Log(host);
}

TEST_F(HandoverTest, UninstallClosesTheModelsWindowsInOtherCopies) {
    // Printers the spooler does not know count as the model's.
    const size_t a = Start("Uninstall Printer A", "anna", 1);
    const size_t b = Start("Uninstall Printer B", "ben", 1);
    ASSERT_TRUE(WaitReady(a) && WaitReady(b));
    CloseModelWindows(model.c_str());
    EXPECT_EQ(copies[a]->Wait(), 0);
    EXPECT_EQ(copies[b]->Wait(), 0);
    // "closed" is written only for WM_CLOSE, so the copies were asked to close and did not just
    // run into their timer.
    EXPECT_NE(Log(a).find("closed"), std::string::npos);
    EXPECT_NE(Log(b).find("closed"), std::string::npos);
    EXPECT_TRUE(Records().empty());
}

}  // namespace
