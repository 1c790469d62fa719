// The order key and the user's pop-up switch, read from the test prefix's registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "foundation/SettingsKey.h"
#include "order/OrderInfo.h"

namespace {

// Given to the Make helpers it means "do not write this value"; returned by UserPopup it means the
// key or the value is absent.
const DWORD kMissing = 0xFFFFFFFF;

// Gives each test a driver, a printer and two registry paths of its own. The order key is per
// machine and belongs to the driver, the settings key is per user and belongs to the printer.
// Neither exists until a test calls MakeOrderKey or MakeSettingsKey, so leaving a call out is how
// a missing key is tested.
class OrderInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        driver_ = "KARVO OrderTest " + name + std::to_string(::GetCurrentProcessId());
        printer_ = "Order Printer " + name + std::to_string(::GetCurrentProcessId());
        // The driver name already starts with KARVO, so the word appears twice in the path.
        orderKey_ = "Software\\KARVO\\" + driver_ + " CO_URL";
        // A free entry number of its own, so parallel test programs never share one.
        settingsKey_ = std::string(PWT_KEY_LOCAL_LIST) + "\\P" + std::to_string(1000000000000000ull + ::GetCurrentProcessId() * 100 + counter_++);
    }
    void TearDown() override {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, orderKey_.c_str());
        DeleteKeyTree(HKEY_CURRENT_USER, settingsKey_.c_str());
    }
    // With kMissing the key has no EnablePopup, which LoadForDriver reports as hasPopupSwitch 0.
    // An ASSERT that fails in here leaves only this helper; the calling test carries on.
    void MakeOrderKey(DWORD enablePopup) {
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_LOCAL_MACHINE, orderKey_.c_str(), true, 0));
        ASSERT_TRUE(k.SetText("Toner_OrderURL", "https://shop.example.com/"));
        ASSERT_TRUE(k.SetText("Custom_BtnWhereToBuy", "Buy"));
        ASSERT_TRUE(k.SetText("Toner", "Shop A"));
        ASSERT_TRUE(k.SetText("Fuser_Oil_Roll", "Shop B"));
        if (enablePopup != kMissing) {
            ASSERT_TRUE(k.SetNumber("EnablePopup", enablePopup));
        }
    }
    void MakeSettingsKey(const std::string& name, DWORD userPopup) {
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, settingsKey_.c_str(), true, 0));
        ASSERT_TRUE(k.SetText("Name", name.c_str()));
        if (userPopup != kMissing) {
            ASSERT_TRUE(k.SetNumber("EnablePopup", userPopup));
        }
    }
    // Opens without creating, so asking for the value never brings the key into being.
    DWORD UserPopup() {
        CRegistryKey k;
        if (!k.Open(HKEY_CURRENT_USER, settingsKey_.c_str(), false, 0) || !k.IsNumber("EnablePopup")) return kMissing;
        return k.GetNumber("EnablePopup", kMissing);
    }

    static int counter_;
    std::string driver_, printer_, orderKey_, settingsKey_;
};
int OrderInfoTest::counter_ = 0;

TEST_F(OrderInfoTest, WithoutOrderKeyLoadsButHasNothing) {
    COrderInfo info;
    EXPECT_EQ(info.LoadForDriver(printer_.c_str(), driver_.c_str()), 1);
    EXPECT_EQ(info.hasOrderKey, 0);
    EXPECT_EQ(info.popupOff, 1);
    // An empty printer name makes loading fail, while a missing order key does not.
    COrderInfo unnamed;
    EXPECT_EQ(unnamed.LoadForDriver("", driver_.c_str()), 0);
}

// No settings key is made here: it is needed only when the order key carries the pop-up switch.
TEST_F(OrderInfoTest, ReadsPlacesAndNeedsNoSettingsKeyWithoutSwitch) {
    MakeOrderKey(kMissing);
    COrderInfo info;
    ASSERT_EQ(info.LoadForDriver(printer_.c_str(), driver_.c_str()), 1);
    EXPECT_EQ(info.hasOrderKey, 1);
    EXPECT_EQ(info.hasPopupSwitch, 0);
    EXPECT_EQ(info.popupOff, 1);
    EXPECT_STREQ(info.orderUrl, "https://shop.example.com/");
    EXPECT_STREQ(info.buttonCaption, "Buy");
    EXPECT_STREQ(info.orderTexts[0], "Shop A");
    EXPECT_STREQ(info.orderTexts[13], "Shop B");
    // Toner fills slot 0 and Fuser_Oil_Roll slot 13; the slots between have no value in the key
    // and must be empty strings.
    for (int i = 1; i < 13; ++i) EXPECT_STREQ(info.orderTexts[i], "") << i;
}

// The machine value is copied to the user's key only when the user has none; after that the user's
// value decides, and popupOff is its inverse.
TEST_F(OrderInfoTest, UserSwitchIsSeededOnceThenRules) {
    struct Case {
        DWORD machine, user;  // kMissing: value absent
        int popupOff;
        DWORD userAfter;
    } cases[] = {
        {0, kMissing, 1, 0},  // seeded off
        {1, kMissing, 0, 1},  // seeded on
        {1, 0, 1, 0},         // the user's own choice wins either way
        {0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "machine " << c.machine << " user " << c.user);
        // Clears the previous case's keys. Otherwise the 0 seeded by the first case would count as
        // the user's own choice in the second, and popupOff would be 1 instead of 0.
        TearDown();
        MakeOrderKey(c.machine);
        MakeSettingsKey(printer_, c.user);
        COrderInfo info;
        ASSERT_EQ(info.LoadForDriver(printer_.c_str(), driver_.c_str()), 1);
        EXPECT_EQ(info.hasPopupSwitch, 1);
        EXPECT_EQ(info.popupOff, c.popupOff);
        EXPECT_EQ(UserPopup(), c.userAfter);
    }
}

TEST_F(OrderInfoTest, SwitchNeedsTheSettingsKeyNamedWithCase) {
    MakeOrderKey(1);
    COrderInfo none;
    // The order key has a switch but there is no settings key to hold the user's side of it, so
    // loading fails.
    EXPECT_EQ(none.LoadForDriver(printer_.c_str(), driver_.c_str()), 0);

    std::string lower = printer_;
    // tolower is defined only for unsigned char values and EOF, hence the cast before the call.
    for (char& ch : lower) ch = static_cast<char>(::tolower(static_cast<unsigned char>(ch)));
    MakeSettingsKey(lower, kMissing);
    COrderInfo otherCase;
    EXPECT_EQ(otherCase.LoadForDriver(printer_.c_str(), driver_.c_str()), 0);
    // The key with the other case was not seeded either.
    EXPECT_EQ(UserPopup(), kMissing);

    char found[MAX_PATH];
    // The same key is found once case is ignored, so the refusal above comes from the spelling
    // alone.
    EXPECT_EQ(FindSettingsKey(PWT_KEY_LOCAL_LIST, printer_.c_str(), NameMatch::IgnoreCase, found, sizeof found), 1);
    EXPECT_EQ(found, settingsKey_);
}

TEST_F(OrderInfoTest, StoringTheSwitchAndForgettingTheHandle) {
    EXPECT_EQ(StoreUserPopupSwitch(printer_.c_str(), false), 0);  // no settings key yet
    MakeSettingsKey(printer_, kMissing);
    EXPECT_EQ(StoreUserPopupSwitch(printer_.c_str(), false), 1);
    EXPECT_EQ(UserPopup(), 0u);
    {
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, settingsKey_.c_str(), false, KEY_ALL_ACCESS));
        ASSERT_TRUE(k.SetNumber("CODialogHandle", 0x1234));
    }
    ForgetDialogHandle(printer_.c_str());
    CRegistryKey k;
    ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, settingsKey_.c_str(), false, 0));
    // Type 0 stands for a value that is no longer there, though the number was stored just before.
    EXPECT_EQ(k.ValueType("CODialogHandle"), 0u);
}

// pwtorder names a model's driver from the model's own profile section.
TEST(OrderDriverName, ComesFromTheModelSection) {
    char tmp[MAX_PATH];
    ::GetTempPathA(sizeof tmp, tmp);
    const std::string model = "OrdModel" + std::to_string(::GetCurrentProcessId());
    const std::string profile = std::string(tmp) + model + ".ini";
    {
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, true, 0));
        ASSERT_TRUE(k.SetText(model.c_str(), profile.c_str()));
    }
    ::WritePrivateProfileStringA("Install", "DRVNAME", "Install Driver", profile.c_str());
    char name[MAX_PATH];
    ASSERT_EQ(GetDriverName(model.c_str(), name, DriverNameSource::ModelSection), 1);
    // Install has a DRVNAME at this point, but it must not be used as a fallback for the model
    // section.
    EXPECT_EQ(std::string(name), "KARVO " + model);
    ::WritePrivateProfileStringA(model.c_str(), "DRVNAME", "Model Driver", profile.c_str());
    ASSERT_EQ(GetDriverName(model.c_str(), name, DriverNameSource::ModelSection), 1);
    EXPECT_STREQ(name, "Model Driver");
    ASSERT_EQ(GetDriverName(model.c_str(), name), 1);
    EXPECT_STREQ(name, "Install Driver");
    ::DeleteFileA(profile.c_str());
    CRegistryKey k;
    // Only this model's value goes; the key itself is a list that can hold other models.
    if (k.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, false, KEY_ALL_ACCESS)) k.DeleteValue(model.c_str());
}

}  // namespace
