/*
 * Runs the upkeep of the monitored printer list against the real registry under HKEY_CURRENT_USER,
 * with a fake in place of the spooler. The fixture deletes the printer list and the port list
 * before and after each test, so numbering starts from zero and nothing carries over. Tests add or
 * register printers, prune with chosen spooler answers, and then read the keys back to see which
 * entries are left. One test prunes on a second thread, so that a pruning that never ends fails
 * the test and does not hang the run.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "foundation/Registry.h"
#include "monitor/MonitoredPrinters.h"
#include "tests/unit/foundation/UnicodeKey.h"

namespace {

const char kList[] = "software\\KARVO\\PWT3\\PWTData\\QRLTarget";
const char kPorts[] = "software\\KARVO\\PWT3\\PWTData\\QRNTarget";

// Printers the fake spooler knows; every other name is gone.
struct FakePresence : CPrinterPresence {
    // A test fills this with the names that should count as present or unreadable. An empty map
    // makes each printer name look gone.
    std::map<std::string, Answer> known;
    Answer Check(const char* name) override {
        auto it = known.find(name);
        return it == known.end() ? Gone : it->second;
    }
};

class MonitoredPrintersTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteKeyTree(HKEY_CURRENT_USER, kList);
        DeleteKeyTree(HKEY_CURRENT_USER, kPorts);
    }
    // Clearing once more afterwards keeps the test keys out of the user's registry.
    void TearDown() override { SetUp(); }
    // Returns the entries as key=name, for example P0000000000000001=Second. A missing list gives
    // an empty set, and an entry without a name ends in the equals sign.
    static std::set<std::string> Names() {
        std::set<std::string> out;
        CRegistryKey list;
        if (!list.Open(HKEY_CURRENT_USER, kList, false, 0)) return out;
        char sub[64];
        for (DWORD i = 0;; ++i) {
            // The call replaces len with the length of the name it found, so the buffer size has
            // to be set anew for each entry.
            DWORD len = sizeof sub;
            if (::RegEnumKeyExA(list.Get(), i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            CRegistryKey e;
            char name[MAX_PATH] = "";
            if (e.Open(HKEY_CURRENT_USER, (std::string(kList) + "\\" + sub).c_str(), false, 0))
                e.GetText("Name", "", name, sizeof name);
            out.insert(std::string(sub) + "=" + name);
        }
        return out;
    }
};

TEST_F(MonitoredPrintersTest, LowestFreeNumberAndInitialValues) {
    char a[MAX_PATH], b[MAX_PATH];
    ASSERT_EQ(AddMonitoredPrinter("First", a), 0);
    ASSERT_EQ(AddMonitoredPrinter("Second", b), 0);
    EXPECT_STREQ(a, "software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P0000000000000000");
    EXPECT_STREQ(b, "software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P0000000000000001");
    CRegistryKey k;
    ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, a, false, 0));
    // The default of 99 differs from both expected values, so a value that was never written
    // cannot pass.
    EXPECT_EQ(k.GetNumber("Setting", 99), 0u);
    EXPECT_EQ(k.GetNumber("Timer", 99), 10u);

    FakePresence spooler;
    spooler.known["Second"] = CPrinterPresence::Present;
    // The port list was never made: reported, but the local list is pruned all the same.
    ASSERT_EQ(PruneMonitoredPrinters(spooler), -1);
    EXPECT_EQ(Names(), (std::set<std::string>{"P0000000000000001=Second"}));
    char c[MAX_PATH];
    // Pruning removed First and with it number 0, while Second keeps number 1. The next printer
    // therefore takes the gap and not number 2.
    ASSERT_EQ(AddMonitoredPrinter("Third", c), 0);
    EXPECT_STREQ(c, "software\\KARVO\\PWT3\\PWTData\\QRLTarget\\P0000000000000000");
}

// The entries are 0 Busy, 1 nameless and 2 Gone. The first pruning keeps Busy, as an unknown
// answer is no proof that the printer went away, and deletes entry 1. Gone then slides to index 1
// while the walk goes on to index 2, so it takes the second pruning to remove it.
TEST_F(MonitoredPrintersTest, PruneKeepsUnreadablePrintersAndDropsNamelessEntries) {
    char path[MAX_PATH];
    ASSERT_EQ(AddMonitoredPrinter("Busy", path), 0);
    ASSERT_EQ(AddMonitoredPrinter("", path), 0);
    ASSERT_EQ(AddMonitoredPrinter("Gone", path), 0);
    {
        CRegistryKey port;
        ASSERT_TRUE(port.Open(HKEY_CURRENT_USER, (std::string(kPorts) + "\\P0000000000000000").c_str(), true, 0));
        port.SetText("Name", "");
        CRegistryKey port2;
        ASSERT_TRUE(port2.Open(HKEY_CURRENT_USER, (std::string(kPorts) + "\\P0000000000000001").c_str(), true, 0));
        // The fake spooler does not know this port, yet the entry must survive: port entries are
        // judged by having a name, not by asking for their presence.
        port2.SetText("Name", "BARS1:");
    }
    FakePresence spooler;
    spooler.known["Busy"] = CPrinterPresence::Unknown;
    ASSERT_EQ(PruneMonitoredPrinters(spooler), 0);
    // The nameless entry went first; the one that moved into its place waits for the next
    // pruning, as the index keeps rising.
    std::set<std::string> after = Names();
    EXPECT_TRUE(after.count("P0000000000000000=Busy"));
    EXPECT_FALSE(after.count("P0000000000000001="));
    ASSERT_EQ(PruneMonitoredPrinters(spooler), 0);
    EXPECT_EQ(Names(), (std::set<std::string>{"P0000000000000000=Busy"}));
    CRegistryKey ports;
    ASSERT_TRUE(ports.Open(HKEY_CURRENT_USER, kPorts, false, 0));
    char sub[64];
    DWORD len = sizeof sub;
    ASSERT_EQ(::RegEnumKeyExA(ports.Get(), 0, sub, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(sub, "P0000000000000001");
    // After the first call len holds the name's length without its terminator. Left like that, a
    // second entry would fail for lack of room, and the check below would pass although the entry
    // exists.
    len = sizeof sub;
    EXPECT_NE(::RegEnumKeyExA(ports.Get(), 1, sub, &len, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
}

struct PruneRun {
    // A manual reset event that starts unsignalled; the worker sets it when the result is in
    // place.
    HANDLE done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    int result = 99;
};

DWORD WINAPI PruneOnThread(void* p) {
    PruneRun* r = static_cast<PruneRun*>(p);
    FakePresence spooler;
    // The result is stored before the event is set, so the waiting test never reads a
    // half-finished run.
    r->result = PruneMonitoredPrinters(spooler);
    ::SetEvent(r->done);
    return 0;
}

// A nameless port entry that cannot be deleted (a key below it cannot be opened by name)
// is passed over:
// the pruning ends, and the entries after it are still pruned.
TEST_F(MonitoredPrintersTest, PrunePassesAPortEntryThatCannotBeDeleted) {
    const std::string stuck = std::string(kPorts) + "\\P0000000000000000";
    CUnicodeNamedKey held(stuck);
    ASSERT_TRUE(held.Made());
    CRegistryKey port;
    ASSERT_TRUE(port.Open(HKEY_CURRENT_USER, (std::string(kPorts) + "\\P0000000000000001").c_str(), true, 0));
    // The fixture has deleted the printer list as well. It is made here, empty, so that both lists
    // exist when the pruning starts.
    ASSERT_TRUE(port.Open(HKEY_CURRENT_USER, kList, true, 0));
    port.Close();
    PruneRun run;
    HANDLE worker = ::CreateThread(nullptr, 0, PruneOnThread, &run, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    const bool ended = ::WaitForSingleObject(run.done, 10000) == WAIT_OBJECT_0;
    // The worker uses run, which lives on this stack frame. It is stopped before the assertion
    // below can leave the function and take run away from under it.
    if (!ended) ::TerminateThread(worker, 1);
    ::CloseHandle(worker);
    ::CloseHandle(run.done);
    ASSERT_TRUE(ended) << "pruning the port list did not end";
    EXPECT_EQ(run.result, 0);
    EXPECT_TRUE(port.Open(HKEY_CURRENT_USER, stuck.c_str(), false, 0));
    EXPECT_FALSE(port.Open(HKEY_CURRENT_USER, (std::string(kPorts) + "\\P0000000000000001").c_str(), false, 0));
    port.Close();
    held.Remove();
}

// The result 2 stands for a newly added printer and 1 for one already listed; both calls hand back
// the path of the same key.
TEST_F(MonitoredPrintersTest, RegisterFindsANameInAnyCase) {
    char first[MAX_PATH], again[MAX_PATH];
    ASSERT_EQ(RegisterPrinter("Office Laser", first), 2);
    ASSERT_EQ(RegisterPrinter("OFFICE laser", again), 1);
    EXPECT_STREQ(first, again);
}

TEST_F(MonitoredPrintersTest, ImportDisplaySettingsCopiesOnlyWhatTheProfileHas) {
    char tmp[MAX_PATH];
    ::GetTempPathA(sizeof tmp, tmp);
    // The profile needs a full path, since Windows looks for a bare file name in its own folder. A
    // file left by an earlier run is deleted first, because the writes below would merely add to
    // it.
    std::string profile = std::string(tmp) + "pwt_import_test.ini";
    ::DeleteFileA(profile.c_str());
    ::WritePrivateProfileStringA("LXI", "TrayIconEnable", "1", profile.c_str());
    ::WritePrivateProfileStringA("LXI", "MaxCaset", "3", profile.c_str());
    ::WritePrivateProfileStringA("LXI", "ITEM014", "2", profile.c_str());
    char path[MAX_PATH];
    ASSERT_EQ(AddMonitoredPrinter("Importer", path), 0);
    {
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, path, false, KEY_ALL_ACCESS));
        // A value set beforehand and absent from the profile shows whether the import overwrites
        // what it has no source for.
        k.SetNumber("SlipMax", 77);
    }
    ASSERT_EQ(ImportDisplaySettings(profile.c_str(), "LXI", path), 0);
    CRegistryKey k;
    ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, path, false, 0));
    EXPECT_EQ(k.GetNumber("TrayIconEnable", 9), 1u);
    EXPECT_EQ(k.GetNumber("SoundNotifyEnable", 9), 0u);  // always written
    EXPECT_EQ(k.GetNumber("MaxCaset", 9), 3u);
    EXPECT_EQ(k.GetNumber("SlipMax", 9), 77u);  // absent in the profile: left alone
    EXPECT_EQ(k.ValueType("InkNearEndB"), 0u);
    CRegistryKey notify;
    ASSERT_TRUE(notify.Open(HKEY_CURRENT_USER, (std::string(path) + "\\Notify").c_str(), false, 0));
    // Item 014 takes its 2 from ITEM014 in the profile; the other four are missing there and get
    // 1. Item 012 is checked apart, as it must get no value at all.
    struct { const char* name; DWORD want; } seeded[] = {{"011", 1}, {"014", 2}, {"004", 1}, {"007", 1}, {"009", 1}};
    for (auto& s : seeded) EXPECT_EQ(notify.GetNumber(s.name, 99), s.want) << s.name;
    EXPECT_EQ(notify.ValueType("012"), 0u);
    EXPECT_EQ(ImportDisplaySettings(profile.c_str(), "LXI", "software\\KARVO\\PWT3\\NoSuchKey"), 1);
    ::DeleteFileA(profile.c_str());
}

}  // namespace
