/*
 * Checks the set-up helpers against in-memory blocks, a temporary profile and real registry keys.
 * ParseLanguageEntries turns a block of name=primary,sub strings into entries, and the choosing
 * functions pick one by language number, asking a predicate whether its module can be used. The
 * DriverKeyTest tests go further down the same path: registry key, profile, language section,
 * module file. They write under HKEY_LOCAL_MACHINE, so the process needs that right. The language
 * override and the published printer outlive a single call, so the tests that set them put them
 * back.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/LanguageSection.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "tests/unit/foundation/UnicodeKey.h"

namespace {

// Strings end in a zero byte and the block in one more, which the literal's own terminator
// supplies. That is why callers pass sizeof and not strlen, which would stop after ENU.
const char kBlock[] = "ENU=09,01\0DEU=07,01\0";

TEST(LanguageSection, PickByLanguageNumber) {
    std::vector<LanguageEntry> e = ParseLanguageEntries(kBlock, sizeof kBlock);
    ASSERT_EQ(e.size(), 2u);
    // The low ten bits of a language number are the primary language. 0x0807 gives primary 7 and
    // sublanguage 2, yet still takes DEU=07,01, so a differing sublanguage does not rule an entry
    // out. 0x0411 gives primary 0x11, which the block lacks, and ends at ENU.
    struct Case { unsigned lang; const char* want; } cases[] = {
        {0x0407, "DEU"}, {0x0409, "ENU"}, {0x0807, "DEU"}, {0x0411, "ENU"},
    };
    auto all = [](const std::string&) { return true; };
    for (const Case& c : cases) EXPECT_EQ(ChooseLanguageSection(e, c.lang, all), c.want) << std::hex << c.lang;
}

TEST(LanguageSection, JapaneseEntryAsSetupWritesIt) {
    // The profile of setup: 0x0411 takes JPN for pwtmon, pwtorder and the status icon
    // program; without the module file pwtmon falls back to English.
    const char block[] = "ENU=09,01\0DEU=07,01\0JPN=11,01\0";
    std::vector<LanguageEntry> e = ParseLanguageEntries(block, sizeof block);
    auto all = [](const std::string&) { return true; };
    // Stands for a machine where the JPN section is listed but its module file is absent.
    auto noJpn = [](const std::string& s) { return s != "JPN"; };
    EXPECT_EQ(ChooseLanguageSection(e, 0x0411, all), "JPN");
    EXPECT_EQ(ChooseLanguageSectionForOrder(e, 0x0411, all), "JPN");
    EXPECT_EQ(ChooseLanguageSection(e, 0x0411, noJpn), "ENU");
    EXPECT_EQ(ChooseLanguageSection(e, 0x0409, all), "ENU");
}

TEST(LanguageSection, FallsBackWhenTheModuleIsMissing) {
    // ENU comes last here, so a fallback to English can be told from a fallback to the first
    // entry. 0x040c has primary 0x0c and would take FRA if its module were usable.
    const char block[] = "FRA=0c,01\0DEU=07,01\0ENU=09,01\0";
    std::vector<LanguageEntry> e = ParseLanguageEntries(block, sizeof block);
    auto onlyDeu = [](const std::string& s) { return s == "DEU"; };
    auto onlyEnu = [](const std::string& s) { return s == "ENU"; };
    auto none = [](const std::string&) { return false; };
    EXPECT_EQ(ChooseLanguageSection(e, 0x040c, onlyEnu), "ENU");  // 1033 next
    EXPECT_EQ(ChooseLanguageSection(e, 0x040c, onlyDeu), "DEU");  // then first usable
    EXPECT_EQ(ChooseLanguageSection(e, 0x040c, none), "");
    // The ordering program takes the 1033 pick unchecked.
    EXPECT_EQ(ChooseLanguageSectionForOrder(e, 0x040c, none), "ENU");
}

TEST(LanguageSection, LooseHexAndOddLines) {
    EXPECT_EQ(ParseLooseHex("0x09"), 9u);
    EXPECT_EQ(ParseLooseHex(" 1f "), 31u);
    // A line without an equals sign gives no entry, a third number is ignored, and an empty value
    // still gives an entry with primary 0. Three strings therefore make two entries.
    const char block[] = "junk\0X=07,02,99\0Y=\0";
    std::vector<LanguageEntry> e = ParseLanguageEntries(block, sizeof block);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].primary, 7u);
    EXPECT_EQ(e[0].sub, 2u);
    EXPECT_EQ(e[1].primary, 0u);
    EXPECT_EQ(PickLanguageEntry({}, 0x409), -1);
}

// A model installed into the test prefix's registry with a profile in a temp folder.
class DriverKeyTest : public ::testing::Test {
protected:
    // Folder and model carry the test's name, so tests do not meet in the registry or on disk. The
    // profile path is stored under the model's name, which is how the helpers get from a model to
    // its profile.
    void SetUp() override {
        char tmp[MAX_PATH];
        ::GetTempPathA(sizeof tmp, tmp);
        folder_ = std::string(tmp) + "pwt_cfg_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::CreateDirectoryA(folder_.c_str(), nullptr);
        profile_ = folder_ + "\\model.ini";
        model_ = std::string("CfgModel") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, true, 0));
        ASSERT_TRUE(k.SetText(model_.c_str(), profile_.c_str()));
    }
    // Runs after a failed assertion too, so it copes with a value, key or file that was not made.
    // The files go before the folder because RemoveDirectoryA takes only an empty one.
    void TearDown() override {
        CRegistryKey k;
        if (k.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, false, KEY_ALL_ACCESS)) k.DeleteValue(model_.c_str());
        DeleteKeyTree(HKEY_LOCAL_MACHINE, (std::string(PWT_KEY_DRIVERS) + "\\KARVO " + model_).c_str());
        ::DeleteFileA(profile_.c_str());
        ::DeleteFileA((folder_ + "\\enu.dll").c_str());
        ::DeleteFileA((folder_ + "\\deu.dll").c_str());
        ::RemoveDirectoryA(folder_.c_str());
    }
    // Creates the profile on first use. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    void Ini(const char* section, const char* key, const char* value) {
        ASSERT_TRUE(::WritePrivateProfileStringA(section, key, value, profile_.c_str()));
    }
    // An empty file is enough, as the module lookup is expected to find the path without loading
    // the file.
    void Touch(const char* name) {
        FILE* f = std::fopen((folder_ + "\\" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::string folder_, profile_, model_;
};

TEST_F(DriverKeyTest, DriverNameDefaultsToMakerAndModel) {
    // An unrelated entry makes the profile exist while DRVNAME is still missing, so the name has
    // to be put together from maker and model.
    Ini("Install", "Other", "1");
    char name[PWT_PATH];
    ASSERT_EQ(GetDriverName(model_.c_str(), name), 1);
    EXPECT_EQ(std::string(name), "KARVO " + model_);
    Ini("Install", "DRVNAME", "Custom Driver");
    ASSERT_EQ(GetDriverName(model_.c_str(), name), 1);
    EXPECT_STREQ(name, "Custom Driver");
    EXPECT_EQ(GetDriverName("", name), 0);
    EXPECT_EQ(GetDriverName("NoSuchModelAnywhere", name), 0);
}

TEST_F(DriverKeyTest, InstallFolderAndResourceModule) {
    Ini("Language", "ENU", "09,01");
    Ini("Language", "DEU", "07,01");
    Ini("ENU", "ResDll", "enu.dll");
    Ini("DEU", "ResDll", "deu.dll");
    Touch("enu.dll");
    Touch("deu.dll");
    // The profile sets no DRVNAME, so the driver key bears the default name, maker and model.
    std::string key = std::string(PWT_KEY_DRIVERS) + "\\KARVO " + model_;
    {
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_LOCAL_MACHINE, key.c_str(), true, 0));
        ASSERT_TRUE(k.SetText("InstallPath", (folder_ + "\\").c_str()));
    }
    char out[PWT_PATH];
    ASSERT_EQ(GetInstallFolder(out, "", model_.c_str()), 1);
    EXPECT_EQ(std::string(out), folder_ + "\\");  // one trailing backslash

    // The override stays in force over both lookups below, until it is set back to 0.
    SetLanguageOverride(0x0407);
    ASSERT_EQ(GetResourceModulePath(out, "", model_.c_str()), 1);
    EXPECT_EQ(std::string(out), folder_ + "\\deu.dll");
    ::DeleteFileA((folder_ + "\\deu.dll").c_str());
    // The DEU section and its ResDll entry are still there; only the file is gone. That alone must
    // move the choice on to ENU.
    ASSERT_EQ(GetResourceModulePath(out, "", model_.c_str()), 1);
    EXPECT_EQ(std::string(out), folder_ + "\\enu.dll");
    SetLanguageOverride(0);

    // Without InstallPath the profile's folder is used and remembered.
    {
        CRegistryKey k;
        ASSERT_TRUE(k.Open(HKEY_LOCAL_MACHINE, key.c_str(), false, KEY_ALL_ACCESS));
        k.DeleteValue("InstallPath");
    }
    ASSERT_EQ(GetInstallFolder(out, "", model_.c_str()), 1);
    EXPECT_EQ(std::string(out), folder_ + "\\");
    char stored[PWT_PATH];
    // The remembered value has no trailing backslash although the returned folder has one, so code
    // that reads InstallPath directly must add its own.
    ASSERT_EQ(GetDriverValue(stored, "InstallPath", "", model_.c_str()), 1);
    EXPECT_EQ(std::string(stored), folder_);
}

TEST_F(DriverKeyTest, NoLanguageSectionReadsAsMissing) {
    Ini("Install", "X", "1");
    char out[PWT_PATH];
    EXPECT_EQ(ReadLangText("ResDll", out, sizeof out, profile_.c_str()), -1);
    EXPECT_EQ(GetResourceModulePath(out, "", model_.c_str()), 0);
    char section[4];
    int size = sizeof section;
    EXPECT_EQ(SelectLanguageSection(section, &size, ""), -1);
}

TEST(RegistryKey, NumbersAndTexts) {
    const char* path = "software\\KARVO\\PWT3Test\\RegistryKey";
    CRegistryKey k;
    ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, path, true, 0));
    EXPECT_EQ(k.GetNumber("missing", 77), 77u);
    ASSERT_TRUE(k.SetNumber("n", 5));
    EXPECT_EQ(k.GetNumber("n", 0), 5u);
    // In little-endian memory this is 00 00 00 01, which is 1 in big-endian order. The raw call is
    // needed to store that type, which IsNumber must accept as well.
    DWORD be = 0x01000000;
    ASSERT_EQ(::RegSetValueExA(k.Get(), "be", 0, REG_DWORD_BIG_ENDIAN, reinterpret_cast<BYTE*>(&be), 4), 0);
    EXPECT_TRUE(k.IsNumber("be"));
    EXPECT_TRUE(k.IsNumber("n"));
    ASSERT_TRUE(k.SetText("t", "hello"));
    EXPECT_FALSE(k.IsNumber("t"));
    EXPECT_EQ(k.GetNumber("t", 9), 9u);  // mistyped value falls back
    // "hello" needs six bytes with its terminator, so it cannot fit. The default is stored whole
    // instead of a cut text.
    char buf[4];
    EXPECT_FALSE(k.GetText("t", "d", buf, sizeof buf));  // too long for the buffer: the default
    EXPECT_STREQ(buf, "d");
    char big[32];
    EXPECT_TRUE(k.GetText("t", "d", big, sizeof big));
    EXPECT_STREQ(big, "hello");
    EXPECT_FALSE(k.GetText("n", "dflt", big, sizeof big));
    EXPECT_STREQ(big, "dflt");
    char name[64];
    EXPECT_TRUE(k.ValueNameAt(0, name, sizeof name));
    EXPECT_FALSE(k.ValueNameAt(99, name, sizeof name));
    EXPECT_STREQ(name, "");
    k.Close();
    CRegistryKey sub;
    // Opening with creation makes the missing parent a too, which gives DeleteKeyTree a nested
    // branch to remove.
    ASSERT_TRUE(sub.Open(HKEY_CURRENT_USER, "software\\KARVO\\PWT3Test\\RegistryKey\\a\\b", true, 0));
    sub.Close();
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, "software\\KARVO\\PWT3Test"), 0);
    EXPECT_FALSE(k.Open(HKEY_CURRENT_USER, path, false, 0));
    // The tree is already gone, and a missing key is told apart from a deleted one by -1.
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, "software\\KARVO\\PWT3Test"), -1);
}

// A key that stays is a failure, whether it is the key itself or one above it; what can
// go goes.
TEST(RegistryKey, DeleteKeyTreeReportsAKeyThatStays) {
    const std::string root = "software\\KARVO\\PWT3Stays";
    CRegistryKey k;
    ASSERT_TRUE(k.Open(HKEY_CURRENT_USER, (root + "\\b\\free").c_str(), true, 0));
    k.Close();
    // Makes the a branch one that DeleteKeyTree cannot clear until Remove is called.
    CUnicodeNamedKey stays(root + "\\a");
    ASSERT_TRUE(stays.Made());
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, (root + "\\a").c_str()), -2);
    // The failure in a must neither stop the walk before b nor be lost on the way up to the result
    // for the root.
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()), -2);
    EXPECT_FALSE(k.Open(HKEY_CURRENT_USER, (root + "\\b").c_str(), false, 0)) << "the branch after it went";
    EXPECT_TRUE(stays.Exists());
    stays.Remove();
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()), 0);
    EXPECT_FALSE(k.Open(HKEY_CURRENT_USER, root.c_str(), false, 0));
}

}  // namespace

// A lookup asks the calling thread's innermost scope first and then the printer published for the
// process. Scopes nest and restore their predecessor when they end.
TEST(PrinterInfoScope, NamesThePrinterOfItsThreadOnly) {
    CPrinterInfo published, first, second;
    PublishPrinterInfo(&published);
    EXPECT_EQ(GetPrinterInfo(), &published);
    {
        CPrinterInfoScope outer(&first);
        EXPECT_EQ(GetPrinterInfo(), &first);
        {
            CPrinterInfoScope inner(&second);
            EXPECT_EQ(GetPrinterInfo(), &second);
        }
        EXPECT_EQ(GetPrinterInfo(), &first) << "a scope gives back the one before it";
        CPrinterInfo* seen = nullptr;
        std::thread other([&] { seen = GetPrinterInfo(); });
        // The join comes before seen is read, so the other thread's write is complete.
        other.join();
        EXPECT_EQ(seen, &published) << "another thread keeps the process's printer";
    }
    EXPECT_EQ(GetPrinterInfo(), &published);
    {
        auto gone = std::make_unique<CPrinterInfo>();
        CPrinterInfoScope scope(gone.get());
        // The record dies while its scope is still open. The lookup must then pass over it, and
        // the scope's own end comes after the record is gone.
        gone.reset();
        EXPECT_EQ(GetPrinterInfo(), &published) << "a destroyed record is never handed out";
    }
    // published is a local, so it is withdrawn before it goes out of life.
    PublishPrinterInfo(nullptr);
}
