/*
 * Starts the real status icon program from a folder with a blank in its name and checks the
 * command line, option file and log-on value it is started with. The program reports what it
 * received in a journal, one block per start that ends with "end", and the tests compare these
 * blocks. InstalledIconProgram supplies the program, a decoy and the journal, while the model
 * fixture points the model at that program. The last tests drive the preferences through a fake
 * dialog and show that the decoy can really be reached.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/Registry.h"
#include "monitor/Autostart.h"
#include "tests/e2e/monitor/E2EProcess.h"
#include "tests/unit/monitor/ModelFixture.h"

namespace {

// The status icon program installed in a folder whose name has a blank, with a decoy
// where an unquoted path would lead: "<temp>\pwtq<pid>.exe" is what Windows tries first
// for "<temp>\pwtq<pid> tray\pwttray.exe".
struct InstalledIconProgram {
    std::string folder, program, decoy, journal;
    InstalledIconProgram() {
        const std::string base = TempFile("pwtq");
        folder = base + " tray";
        program = folder + "\\pwttray.exe";
        decoy = base + ".exe";
        // The program learns this path from the PWTTRAY_LOG environment variable, which started
        // processes inherit from the test.
        journal = base + "-journal.log";
        const std::string built = TestFolder() + "..\\bin\\pwttray.exe";
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // Program and decoy are copies of the same file, so only the "module:" line of the journal
        // tells which of them ran.
        EXPECT_TRUE(::CopyFileA(built.c_str(), program.c_str(), FALSE)) << built;
        EXPECT_TRUE(::CopyFileA(built.c_str(), decoy.c_str(), FALSE));
        ::DeleteFileA(journal.c_str());
        ::SetEnvironmentVariableA("PWTTRAY_LOG", journal.c_str());
    }
    ~InstalledIconProgram() {
        ::DeleteFileA(program.c_str());
        ::DeleteFileA(decoy.c_str());
        ::RemoveDirectoryA(folder.c_str());
        ::DeleteFileA(journal.c_str());
    }
    // The n-th start's block of the journal (from 1), once it is complete.
    std::string Start(int n) const {
        // Waiting for n end lines makes sure that the searches below find theirs. On a timeout the
        // text returned matches no expected line and shows up in the failure message.
        if (!WaitForText(journal, "end\r\n", n)) return "<no start " + std::to_string(n) + ">";
        const std::string text = ReadText(journal);
        size_t at = 0;
        // Steps over n - 1 blocks; 5 is the length of "end\r\n". For n = 2 it skips one end line,
        // and the block runs from there through the second.
        for (int i = 1; i < n; ++i) at = text.find("end\r\n", at) + 5;
        return text.substr(at, text.find("end\r\n", at) + 5 - at);
    }
};

// Only the end of the line is anchored: `line` may begin in the middle of a journal line but must
// reach its end.
bool Has(const std::string& block, const std::string& line) { return block.find(line + "\r\n") != std::string::npos; }

class IconProgramTest : public ::testing::Test {
protected:
    // Has to be declared before `config`, which takes the program path from it.
    InstalledIconProgram tray;
    CModelFixture config{"ICON", tray.program};
    std::string printer = "Icon Printer " + std::to_string(::GetCurrentProcessId());
    void TearDown() override {
        // Turns the icon off again, so the log-on value a test wrote does not stay in the user's
        // registry.
        UpdateAutostart(0, printer.c_str(), "", config.model.c_str());
    }
};

TEST_F(IconProgramTest, StartedWithAQuotedPathAndAnOptionFileItDeletes) {
    ASSERT_EQ(StartIconProgram(1, printer.c_str(), "ICON1:", config.model.c_str()), 1);
    const std::string on = tray.Start(1);
    EXPECT_TRUE(Has(on, "module: " + tray.program)) << on;
    // Position 0 means that the block opens with this text, so the path is quoted and /F with the
    // option file follows at once.
    EXPECT_EQ(on.find("start\r\ncommand: \"" + tray.program + "\" /F \"Q_L"), 0u) << on;
    EXPECT_TRUE(Has(on, "file: /P \"" + printer + "\"")) << on;
    EXPECT_TRUE(Has(on, "file: /M \"" + config.model + "\"")) << on;
    EXPECT_EQ(on.find("file: /O"), std::string::npos) << on;  // the port is left out
    EXPECT_TRUE(Has(on, "option-file-kept: no")) << on;
    // O is empty although "ICON1:" was passed in, in line with the missing /O above.
    EXPECT_TRUE(Has(on, "options: P=" + printer + "|O=|M=" + config.model + "|R=0")) << on;

    // A first argument of 0 also starts the program, this time with /R in the file, which it
    // reports as R=1.
    ASSERT_EQ(StartIconProgram(0, printer.c_str(), "ICON1:", config.model.c_str()), 1);
    const std::string off = tray.Start(2);
    EXPECT_TRUE(Has(off, "file: /R")) << off;
    EXPECT_TRUE(Has(off, "module: " + tray.program)) << off;
    EXPECT_NE(off.find("|R=1"), std::string::npos) << off;

    // Without its program nothing starts.
    CModelFixture bare("ICON-BARE", "");
    EXPECT_EQ(StartIconProgram(1, printer.c_str(), "", bare.model.c_str()), 0);
}

TEST_F(IconProgramTest, TheLogOnValueStartsTheProgramWithAFileItKeeps) {
    UpdateAutostart(1, printer.c_str(), "ICON1:", config.model.c_str());
    CRegistryKey run;
    char value[1024] = "";
    // The value is named after the printer, so each printer has its own entry under the Run key.
    ASSERT_TRUE(run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, false, 0));
    ASSERT_TRUE(run.GetText(printer.c_str(), "", value, sizeof value));
    ASSERT_EQ(StartExe(value), 1);  // as the log-on would
    const std::string block = tray.Start(1);
    EXPECT_TRUE(Has(block, "module: " + tray.program)) << block;
    // The registry value names this file for each log-on, so the program must not delete it as it
    // does after a direct start.
    EXPECT_TRUE(Has(block, "option-file-kept: yes")) << block;
    EXPECT_TRUE(Has(block, "file: /O \"ICON1:\"")) << block;
    EXPECT_TRUE(Has(block, "options: P=" + printer + "|O=ICON1:|M=" + config.model + "|R=0")) << block;
}

// The preferences dialog as the test drives it.
struct FakeDialog : CPreferencesDialog {
    // The defaults describe a dialog that was confirmed with the icon switched on; each case below
    // changes one field at most.
    bool constructed = true;
    int result = IDOK, tray = 1, modalCalls = 0;
    std::string printer, port, driver;
    bool IsConstructed() const override { return constructed; }
    void SetPrinter(const char* p, const char* o, const char* d) override {
        printer = p;
        port = o;
        driver = d;
    }
    int DoModal() override {
        ++modalCalls;
        return result;
    }
    int TrayIconEnabled() const override { return tray; }
};

TEST_F(IconProgramTest, PreferencesApplyTheStatusIconChoiceOnlyAfterOk) {
    std::string runValue;
    auto runValueOf = [&] {
        CRegistryKey run;
        char value[1024] = "";
        return run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, false, 0) && run.GetText(printer.c_str(), "", value, sizeof value)
                   ? std::string(value)
                   : std::string("<none>");
    };
    FakeDialog broken;
    broken.constructed = false;
    // A dialog that was not constructed gives 1, like a cancelled one, but is never shown.
    EXPECT_EQ(RunPreferences(broken, printer.c_str(), config.model.c_str(), "ICON1:"), 1);
    EXPECT_EQ(broken.modalCalls, 0);

    FakeDialog cancel;
    cancel.result = IDCANCEL;
    EXPECT_EQ(RunPreferences(cancel, printer.c_str(), config.model.c_str(), "ICON1:"), 1);
    EXPECT_EQ(runValueOf(), "<none>");

    FakeDialog ok;
    EXPECT_EQ(RunPreferences(ok, printer.c_str(), config.model.c_str(), "ICON1:"), 0);
    EXPECT_EQ(ok.printer, printer);
    EXPECT_EQ(ok.port, "ICON1:");
    EXPECT_EQ(ok.driver, config.driver);
    // The value starts with the quoted program and /A, where the direct start uses /F.
    EXPECT_EQ(runValueOf().find("\"" + tray.program + "\" /A \""), 0u) << runValueOf();
    const std::string started = tray.Start(1);
    EXPECT_NE(started.find("|R=0"), std::string::npos) << started;

    FakeDialog off;
    off.tray = 0;
    EXPECT_EQ(RunPreferences(off, printer.c_str(), config.model.c_str(), "ICON1:"), 0);
    // OK with the icon off removes the value and starts the program once more, with R=1.
    EXPECT_EQ(runValueOf(), "<none>");
    const std::string stopped = tray.Start(2);
    EXPECT_NE(stopped.find("|R=1"), std::string::npos) << stopped;
    // Nothing started for the cancelled dialog.
    EXPECT_TRUE(WaitForText(tray.journal, "start\r\n", 2, 0));
    // With 0 ms each call looks just once. At least two starts but not three means exactly two,
    // one for each confirmed dialog.
    EXPECT_FALSE(WaitForText(tray.journal, "start\r\n", 3, 0));
}

// The decoy is a real program that would have run: show that an unquoted line reaches it.
TEST_F(IconProgramTest, WithoutQuotesThePathWouldHaveStartedTheDecoy) {
    // Without quotes Windows cuts the path at the first blank and tries "<temp>\pwtq<pid>.exe",
    // which is the decoy.
    ASSERT_EQ(StartExe((tray.program + " /P3 \"abc\"").c_str()), 1);
    const std::string block = tray.Start(1);
    EXPECT_TRUE(Has(block, "module: " + tray.decoy)) << block;
}

}  // namespace
