/*
 * Checks how starting at log-on is switched on and off: a value under the current user's Run key
 * holds the icon program's command line, which names an option file in the system folder. The
 * tests call UpdateAutostart or RemoveModelAutostart, read the value back, cut the file path out
 * of it and look at the file itself. Older forms of the value are planted by hand first. A
 * CModelFixture must exist before the calls, as its driver key names the program to start.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/CommandLine.h"
#include "foundation/Registry.h"
#include "monitor/Autostart.h"
#include "tests/unit/monitor/ModelFixture.h"

namespace {

// Also given to the fixture as the icon program, so the expected Run value can be built from a
// path known to exist.
std::string SelfPath() {
    char exe[MAX_PATH];
    ::GetModuleFileNameA(nullptr, exe, sizeof exe);
    return exe;
}

std::string RunValue(const std::string& name) {
    CRegistryKey run;
    char value[1024] = "";
    if (!run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, false, 0) || !run.GetText(name.c_str(), "", value, sizeof value))
        return "<none>";
    return value;
}

// A failed ASSERT in here leaves this helper only; the calling test records the failure and runs
// on.
void SetRunValue(const std::string& name, const std::string& value) {
    CRegistryKey run;
    ASSERT_TRUE(run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, true, 0));
    ASSERT_TRUE(run.SetText(name.c_str(), value.c_str()));
}

void DeleteRunValue(const std::string& name) {
    CRegistryKey run;
    if (run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, false, KEY_ALL_ACCESS)) run.DeleteValue(name.c_str());
}

// The option file a log-on value of the form "program" /A "file" names.
std::string FileOfValue(const std::string& value) {
    // The searched text is five characters long, so the path starts at a + 5. In "t.exe" /A "f"
    // the match is at 7, the path starts at 12 and the closing quote is at 13. A value that
    // carries its options inline has no match and gives an empty string.
    size_t a = value.find(" /A \"");
    if (a == std::string::npos) return "";
    size_t start = a + 5, end = value.find('"', start);
    return value.substr(start, end - start);
}

// A log-on option file written the way a log-on entry's file is.
std::string PlantOptionFile(const char* printer, const char* model) {
    char path[MAX_PATH];
    // With 0 as the number, GetTempFileNameA picks an unused name and creates the empty file,
    // which WriteOptionFile then fills.
    EXPECT_NE(::GetTempFileNameA(SystemFolder().c_str(), "Q_L", 0, path), 0u);
    CCommandLine c;
    // The option path is the folder followed by the file name. As path is already complete, the
    // folder must be empty.
    c.SetOptionFolder("");
    c.SetOptionFileName(path);
    c.SetPrinterName(printer);
    c.SetModelName(model);
    EXPECT_TRUE(c.WriteOptionFile());
    return path;
}

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
// returned.
std::string Leaf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

// config is destroyed after TearDown has run, so the model is still registered when
// UpdateAutostart switches the entry off. DeleteRunValue then clears a value that may be left
// under the printer's name.
class AutostartTest : public ::testing::Test {
protected:
    CModelFixture config{"AUTO", SelfPath()};
    std::string printer = "Autostart Printer " + std::to_string(::GetCurrentProcessId());
    void TearDown() override {
        UpdateAutostart(0, printer.c_str(), "", config.model.c_str());
        DeleteRunValue(printer);
    }
};

TEST_F(AutostartTest, TurningOnWritesAFileInTheSystemFolderAndAQuotedRunValue) {
    const char* model = config.model.c_str();
    UpdateAutostart(1, printer.c_str(), "AUTO1:", model);
    const std::string value = RunValue(printer);
    const std::string file = FileOfValue(value);
    ASSERT_FALSE(file.empty()) << value;
    // Both paths must be quoted, since either may contain spaces.
    EXPECT_EQ(value, "\"" + SelfPath() + "\" /A \"" + file + "\"");
    EXPECT_EQ(file.substr(0, file.find_last_of('\\')), SystemFolder());
    EXPECT_EQ(Leaf(file).substr(0, 3), "Q_L");
    EXPECT_EQ(ReadWholeFile(file), "/P \"" + printer + "\"\r\n/O \"AUTO1:\"\r\n/M \"" + config.model + "\"\r\n");

    // Turning it on again replaces both the file and the value.
    UpdateAutostart(1, printer.c_str(), "AUTO1:", model);
    const std::string again = FileOfValue(RunValue(printer));
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again, file);
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Exists(again));

    UpdateAutostart(0, printer.c_str(), "AUTO1:", model);
    EXPECT_EQ(RunValue(printer), "<none>");
    EXPECT_FALSE(Exists(again));
}

TEST_F(AutostartTest, InlineAndOlderValuesAreReplacedOrRemovedWithoutTouchingOtherFiles) {
    const char* model = config.model.c_str();
    const std::string bystander = PlantOptionFile("Someone Else", "OTHER");
    // The number after /P and /O is the length of the quoted text behind it: /O6 goes with the six
    // characters of AUTO1:. This form names no file.
    const std::string inlineValue = "\"C:\\Tray\\pwttray.exe\" /P" + std::to_string(printer.size()) + " \"" + printer +
                                    "\" /O6 \"AUTO1:\" /M \"" + config.model + "\"";
    SetRunValue(printer, inlineValue);
    UpdateAutostart(0, printer.c_str(), "AUTO1:", model);
    EXPECT_EQ(RunValue(printer), "<none>");

    SetRunValue(printer, inlineValue);
    UpdateAutostart(1, printer.c_str(), "AUTO1:", model);
    EXPECT_FALSE(FileOfValue(RunValue(printer)).empty());
    // The bystander lies in the same folder with the same Q_L prefix, so a clean-up that went by
    // file name alone would delete it.
    EXPECT_TRUE(Exists(bystander));

    // A value written with an unquoted program path still names its file.
    const std::string old = PlantOptionFile(printer.c_str(), model);
    SetRunValue(printer, "C:\\Tray\\pwttray.exe /A \"" + old + "\"");
    UpdateAutostart(1, printer.c_str(), "AUTO1:", model);
    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(bystander));
    ::DeleteFileA(bystander.c_str());
}

TEST_F(AutostartTest, APrinterNamedByItsPortAndAModelWithoutIconProgram) {
    const std::string port = "AUTOPORT" + std::to_string(::GetCurrentProcessId()) + ":";
    // With an empty printer name the Run value is stored under the port name. TearDown clears just
    // the printer's value, so this test has to switch the port's entry off itself.
    UpdateAutostart(1, "", port.c_str(), config.model.c_str());
    const std::string file = FileOfValue(RunValue(port));
    EXPECT_TRUE(Exists(file)) << RunValue(port);
    UpdateAutostart(0, "", port.c_str(), config.model.c_str());
    EXPECT_EQ(RunValue(port), "<none>");
    EXPECT_FALSE(Exists(file));

    // No program to start: no value and no file are left behind.
    CModelFixture bare("AUTO-BARE", "");
    UpdateAutostart(1, printer.c_str(), "AUTO1:", bare.model.c_str());
    EXPECT_EQ(RunValue(printer), "<none>");
}

// A file goes when it names both a printer and the model in exactly the same letters, and a Run
// value goes only if it names that file. So mine goes with its value and mineOtherValue goes
// without one, while the files for another model, for no printer and for the lower-case model
// stay. The result is 1 although two files are deleted, so it is not a count of files.
TEST_F(AutostartTest, RemoveModelAutostartTakesOnlyTheModelsNamedFilesAndTheirValues) {
    const std::string model = config.model;
    const std::string p1 = printer + " one", p2 = printer + " two", p3 = printer + " three";
    const std::string mine = PlantOptionFile(p1.c_str(), model.c_str());
    const std::string mineOtherValue = PlantOptionFile(p2.c_str(), model.c_str());
    const std::string otherModel = PlantOptionFile(p3.c_str(), "OTHER-MODEL");
    const std::string noPrinter = PlantOptionFile("", model.c_str());
    std::string lowerModel = model;
    for (char& c : lowerModel) c = static_cast<char>(::tolower(c));
    const std::string caseDiffers = PlantOptionFile(p1.c_str(), lowerModel.c_str());
    SetRunValue(p1, "\"C:\\Tray\\pwttray.exe\" /A \"" + mine + "\"");
    SetRunValue(p2, "\"C:\\Tray\\pwttray.exe\" /A \"C:\\elsewhere\\Q_L0.tmp\"");
    SetRunValue(p3, "\"C:\\Tray\\pwttray.exe\" /A \"" + otherModel + "\"");

    EXPECT_EQ(RemoveModelAutostart(model.c_str()), 1);
    EXPECT_FALSE(Exists(mine));
    EXPECT_EQ(RunValue(p1), "<none>");
    EXPECT_FALSE(Exists(mineOtherValue));
    EXPECT_NE(RunValue(p2), "<none>");  // it names another file
    EXPECT_TRUE(Exists(otherModel));
    EXPECT_NE(RunValue(p3), "<none>");
    EXPECT_TRUE(Exists(noPrinter));
    EXPECT_TRUE(Exists(caseDiffers));

    for (const std::string& f : {otherModel, noPrinter, caseDiffers}) ::DeleteFileA(f.c_str());
    for (const std::string& v : {p1, p2, p3}) DeleteRunValue(v);
}

TEST_F(AutostartTest, OptionFilesForTheIconProgram) {
    CCommandLine temp;
    // The empty port leaves the /O line out of the file, as the expected text below shows.
    ASSERT_EQ(temp.WriteTempOptionFile(printer.c_str(), "", config.model.c_str()), 1);
    char path[MAX_PATH * 2];
    temp.OptionFilePath(path, sizeof path);
    char folder[MAX_PATH];
    GetTempFolder(folder, sizeof folder);
    EXPECT_EQ(std::string(path), std::string(folder) + temp.fileName);
    EXPECT_EQ(ReadWholeFile(path), "/P \"" + printer + "\"\r\n/M \"" + config.model + "\"\r\n");
    ::DeleteFileA(path);

    CCommandLine logon;
    // Writes the file but no Run value, so deleting the file is all the clean-up needed.
    ASSERT_EQ(logon.WriteAutostartFile(printer.c_str(), "AUTO1:", config.model.c_str()), 1);
    EXPECT_EQ(logon.fileName[0], '\\');  // relative to the system folder
    logon.OptionFilePath(path, sizeof path);
    EXPECT_EQ(std::string(path).substr(0, SystemFolder().size()), SystemFolder());
    EXPECT_TRUE(Exists(path));
    ::DeleteFileA(path);
}

}  // namespace
