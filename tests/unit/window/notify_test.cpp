// The status window's bookkeeping values in the printer's "Notify" key.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/Registry.h"
#include "window/ErrorNotice.h"
#include "window/SoundPlayer.h"

namespace {

// Each case has a key of its own: the cases run in parallel in one prefix.
class NotifyKey : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::string("Software\\PwtWindowTest\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        keyPath = root + "\\Printer";
        notifyPath = keyPath + "\\Notify";
        kKey = keyPath.c_str();
        kNotify = notifyPath.c_str();
        DeleteKeyTree(HKEY_CURRENT_USER, root.c_str());
    }
    void TearDown() override { DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()); }
    void Set(const char* name, DWORD value) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kNotify, true, KEY_ALL_ACCESS));
        ASSERT_TRUE(key.SetNumber(name, value));
    }
    std::string root, keyPath, notifyPath;
    const char* kKey = nullptr;
    const char* kNotify = nullptr;
};

TEST_F(NotifyKey, WritesOnlyIntoAnExistingKey) {
    EXPECT_EQ(WriteNotifyValue(kKey, "PopupLimit_Date", 20261221), 0);
    CRegistryKey probe;
    EXPECT_FALSE(probe.Open(HKEY_CURRENT_USER, kNotify, false, KEY_READ));  // not created
    Set("004", 1);
    EXPECT_EQ(WriteNotifyValue(kKey, "PopupLimit_Date", 20261221), 1);
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, kNotify, false, KEY_READ));
    EXPECT_EQ(key.GetNumber("PopupLimit_Date", 0), 20261221u);
}

TEST_F(NotifyKey, OnceADayItemsAreValuesNamedByDigits) {
    EXPECT_FALSE(HasOnceADayItem(kKey));  // no key
    Set("004", 1);
    Set("PopupLimit_Date", 2);  // not an item
    Set("12a", 2);              // not only digits
    EXPECT_FALSE(HasOnceADayItem(kKey));
    Set("012", 2);
    EXPECT_TRUE(HasOnceADayItem(kKey));
    Set("012", 1);
    EXPECT_FALSE(HasOnceADayItem(kKey));
}

TEST(SoundPlayer, WithoutProfileIsDisabled) {
    CSoundPlayer player("NO-SUCH-MODEL-FOR-TESTS");
    EXPECT_FALSE(player.IsEnabled());
    EXPECT_FALSE(player.Play(7001));
}

}  // namespace

namespace {

// The test program has no string 1356, so showing sets the flag without opening a box.
TEST(ErrorNotice, ShowsOnceUntilTheCodeChanges) {
    CErrorNotice notice(nullptr, ::GetModuleHandleA(nullptr));
    EXPECT_EQ(notice.GetCode(), COMM_ACCESS_DENIED);
    EXPECT_TRUE(notice.SetCode(COMM_ACCESS_DENIED));
    notice.Show();
    EXPECT_TRUE(notice.WasShown());
    EXPECT_TRUE(notice.SetCode(COMM_ACCESS_DENIED));  // the same code keeps it shown
    EXPECT_TRUE(notice.WasShown());
    EXPECT_FALSE(notice.SetCode(0));
    EXPECT_FALSE(notice.WasShown());
    notice.Show();
    EXPECT_FALSE(notice.WasShown());  // only the refused access is told
    EXPECT_TRUE(notice.SetCode(COMM_ACCESS_DENIED));
    notice.Show();
    EXPECT_TRUE(notice.WasShown());
}

}  // namespace
