#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "status/NotifyItems.h"
#include "status/StatusEnvironmentWin32.h"

namespace {

// Each test works on its own list keys under HKCU and removes them afterwards.
class NotifyRegistry : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override {
        Clean();
        if (!profile_.empty()) ::DeleteFileA(profile_.c_str());
    }
    static void Clean() {
        DeleteKeyTree(HKEY_CURRENT_USER, PWT_KEY_QRLTARGET);
        DeleteKeyTree(HKEY_CURRENT_USER, PWT_KEY_QRNTARGET);
    }
    static std::string AddEntry(const char* list, const char* sub, const char* name) {
        std::string path = std::string(list) + "\\" + sub;
        CRegistryKey key;
        EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, path.c_str(), true, 0));
        if (name) EXPECT_TRUE(key.SetText("Name", name));
        return path;
    }
    static void SetNumber(const std::string& path, const char* name, DWORD value) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, path.c_str(), true, 0));
        ASSERT_TRUE(key.SetNumber(name, value));
    }
    const char* Profile(const char* text) {
        char dir[MAX_PATH], file[MAX_PATH];
        ::GetTempPathA(sizeof dir, dir);
        ::GetTempFileNameA(dir, "pni", 0, file);
        profile_ = file;
        FILE* f = std::fopen(file, "wb");
        std::fputs(text, f);
        std::fclose(f);
        return profile_.c_str();
    }
    std::string profile_;
};

TEST(NotifyTable, LookupsFollowTableOrder) {
    ASSERT_EQ(ListedNotifyItemCount(), 5);
    const int codes[] = {11, 14, 4, 7, 9};
    const int texts[] = {3000, 3001, 3002, 3003, 3004};
    for (int i = 0; i < 5; ++i) {
        const NotifyItemRow* row = ListedNotifyItem(i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->code, codes[i]);
        EXPECT_EQ(row->text, texts[i]);
    }
    EXPECT_EQ(ListedNotifyItem(5), nullptr);
    EXPECT_EQ(ListedNotifyItem(-1), nullptr);
    EXPECT_EQ(UnlistedNotifyCode(0), 12);
    EXPECT_EQ(UnlistedNotifyCode(1), -1);
    EXPECT_TRUE(IsUnlistedNotifyItem(12));
    EXPECT_FALSE(IsUnlistedNotifyItem(11));
    ASSERT_NE(FindNotifyItem(4), nullptr);
    EXPECT_EQ(FindNotifyItem(4)->itemClass, 2);
    EXPECT_EQ(FindNotifyItem(14)->defaultChoice, 0);
    EXPECT_EQ(FindNotifyItem(13), nullptr);
}

TEST_F(NotifyRegistry, FindMatchesNameWithoutCaseFirstEntryWins) {
    char path[260];
    EXPECT_EQ(FindMonitoredPrinter(PWT_KEY_QRLTARGET, "Laser", path), 4);
    AddEntry(PWT_KEY_QRLTARGET, "P0000000000000000", "Other");
    AddEntry(PWT_KEY_QRLTARGET, "P0000000000000001", nullptr);  // no Name: skipped
    std::string second = AddEntry(PWT_KEY_QRLTARGET, "P0000000000000002", "LASER 1");
    AddEntry(PWT_KEY_QRLTARGET, "P0000000000000003", "Laser 1");
    EXPECT_EQ(FindMonitoredPrinter(PWT_KEY_QRLTARGET, "laser 1", path), 0);
    EXPECT_EQ(path, second);
    EXPECT_EQ(FindMonitoredPrinter(PWT_KEY_QRLTARGET, "Laser", path), 1);
    EXPECT_STREQ(path, "");
}

TEST_F(NotifyRegistry, SeedFromRowDefaultsAndProfile) {
    std::string key = AddEntry(PWT_KEY_QRLTARGET, "P0000000000000000", "Laser");
    const char* profile = Profile("[M1]\r\nITEM014=2\r\nITEM009=7\r\n");
    // A value stored already is kept; one of the wrong type counts as missing.
    ASSERT_EQ(WriteNotifyChoice(key.c_str(), 4, 0), 1);
    {
        CRegistryKey notify;
        ASSERT_TRUE(notify.Open(HKEY_CURRENT_USER, (key + "\\Notify").c_str(), true, 0));
        ASSERT_TRUE(notify.SetText("007", "1"));
    }
    EXPECT_EQ(ReadNotifyChoice(key.c_str(), 7), -1);
    EXPECT_EQ(SeedNotifyValues(key.c_str(), "M1", profile), 1);
    const struct { int code, choice; } expected[] = {{11, 1}, {14, 2}, {4, 0}, {7, 1}, {9, 7}, {12, -1}};
    for (const auto& e : expected) EXPECT_EQ(ReadNotifyChoice(key.c_str(), e.code), e.choice) << e.code;
}

TEST_F(NotifyRegistry, SeedWithoutProfileValues) {
    std::string key = AddEntry(PWT_KEY_QRLTARGET, "P0000000000000000", "Laser");
    const char* profile = Profile("[M1]\r\nOther=1\r\n");
    EXPECT_EQ(ReadItemDefault(profile, "M1", 11), -1);
    EXPECT_EQ(SeedNotifyValues(key.c_str(), "M1", profile), 1);
    const struct { int code, choice; } expected[] = {{11, 1}, {14, 0}, {4, 1}, {7, 1}, {9, 1}, {12, -1}};
    for (const auto& e : expected) EXPECT_EQ(ReadNotifyChoice(key.c_str(), e.code), e.choice) << e.code;
}

TEST_F(NotifyRegistry, ReadSettingByPrinterOrPort) {
    int sound = -1, mode = -1;
    // No list key at all.
    EXPECT_EQ(ReadNotifySetting("Laser", "", 11, &sound, &mode), 1);
    EXPECT_EQ(sound, 0);
    EXPECT_EQ(mode, 0);

    std::string key = AddEntry(PWT_KEY_QRLTARGET, "P0000000000000000", "Laser");
    SetNumber(key, "SoundNotifyEnable", 1);
    // Settings key without "Notify": failure, but the sound switch read is kept.
    EXPECT_EQ(ReadNotifySetting("laser", "", 11, &sound, &mode), 1);
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(mode, 0);
    // The unlisted item pops up whatever "Notify" holds.
    EXPECT_EQ(ReadNotifySetting("Laser", "", 12, &sound, &mode), 0);
    EXPECT_EQ(mode, 1);
    SetNumber(key + "\\Notify", "012", 0);
    SetNumber(key + "\\Notify", "011", 2);
    EXPECT_EQ(ReadNotifySetting("Laser", "", 12, &sound, &mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ReadNotifySetting("Laser", "", 11, &sound, &mode), 0);
    EXPECT_EQ(mode, 2);
    // A missing value reads as 0 with success.
    EXPECT_EQ(ReadNotifySetting("Laser", "", 9, &sound, &mode), 0);
    EXPECT_EQ(mode, 0);
    // So does a value of the wrong type, and a sound switch stored as text is off.
    {
        CRegistryKey notify;
        ASSERT_TRUE(notify.Open(HKEY_CURRENT_USER, (key + "\\Notify").c_str(), true, 0));
        ASSERT_TRUE(notify.SetText("007", "1"));
        CRegistryKey settings;
        ASSERT_TRUE(settings.Open(HKEY_CURRENT_USER, key.c_str(), true, 0));
        ASSERT_TRUE(settings.SetText("SoundNotifyEnable", "1"));
    }
    EXPECT_EQ(ReadNotifySetting("Laser", "", 7, &sound, &mode), 0);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(sound, 0);
    // A printer name is looked up only in the local list, never by its port.
    std::string port = AddEntry(PWT_KEY_QRNTARGET, "P0000000000000000", "BARS1:");
    SetNumber(port + "\\Notify", "011", 1);
    EXPECT_EQ(ReadNotifySetting("Missing", "BARS1:", 11, &sound, &mode), 1);
    EXPECT_EQ(ReadNotifySetting("", "BARS1:", 11, &sound, &mode), 0);
    EXPECT_EQ(sound, 0);
    EXPECT_EQ(mode, 1);
}

// The window reads its own registered entry directly, but only while that entry still
// names its printer; otherwise the search by name decides, as for any other caller.
TEST_F(NotifyRegistry, OwnEntryReadWhileItNamesThePrinter) {
    std::string first = AddEntry(PWT_KEY_QRLTARGET, "P0000000000000000", "Laser");
    std::string own = AddEntry(PWT_KEY_QRLTARGET, "P0000000000000001", "Office");
    SetNumber(first + "\\Notify", "011", 1);
    SetNumber(own + "\\Notify", "011", 2);
    CPrinterInfo info;
    std::snprintf(info.printer, sizeof info.printer, "%s", "office");
    std::snprintf(info.settingsKey, sizeof info.settingsKey, "%s", own.c_str());
    CPrinterInfo* previous = GetPrinterInfo();
    PublishPrinterInfo(&info);
    CWin32StatusEnvironment env;
    int sound = -1, mode = -1;
    EXPECT_EQ(env.NotifySetting(11, &sound, &mode), 0);
    EXPECT_EQ(mode, 2);

    // The entry was given to another printer meanwhile: not found by name.
    AddEntry(PWT_KEY_QRLTARGET, "P0000000000000001", "Other");
    EXPECT_EQ(env.NotifySetting(11, &sound, &mode), 1);
    EXPECT_EQ(mode, 0);
    // The printer's entry is now another one: the search finds it.
    AddEntry(PWT_KEY_QRLTARGET, "P0000000000000000", "Office");
    EXPECT_EQ(env.NotifySetting(11, &sound, &mode), 0);
    EXPECT_EQ(mode, 1);
    PublishPrinterInfo(previous);
}

}  // namespace
