/*
 * Runs the diagnostic tool as a separate process and checks its exit code and printed key=value
 * lines. The fixture writes built replies to temporary files whose quoted paths go on the command
 * line; Diag collects the output and Field picks one value from it. Command-line options take the
 * place of the fake environment, which could not reach another process. The tests share the
 * current user's printer list in the registry, so they must not run side by side.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/Registry.h"
#include "status/NotifyItems.h"
#include "tests/unit/status/StatusFixtures.h"

namespace {

struct ToolRun {
    DWORD rc;
    std::string out;
};

// Runs the tool from the build's program folder and collects what it prints.
ToolRun Diag(const std::string& args) {
    // This exit code stays if the pipe or the process cannot be created, so a tool that did not
    // start fails the checks on rc.
    ToolRun run{0xFFFFFFFF, ""};
    // The child can use the write end only if the handle is inheritable. That makes both ends
    // inheritable at first, so the read end has the flag removed before the process starts.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return run;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi;
    // The path is relative, so the tests must be started from a folder that lies beside bin.
    std::string line = "..\\bin\\pwtdiag.exe " + args;
    if (!::CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ::CloseHandle(readEnd);
        ::CloseHandle(writeEnd);
        return run;
    }
    ::CloseHandle(writeEnd);
    // Read until the tool has ended and its output is drained, not until the pipe closes:
    // a process the tool started (a system process of the prefix) may hold the pipe open
    // long after. A tool that does not end within a minute is ended.
    char buf[4096];
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD avail = 0, got = 0;
        // Peeking returns at once on an empty pipe, where a plain read would block and the time
        // limit below could not act.
        if (!::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr)) break;
        if (avail > 0) {
            if (!::ReadFile(readEnd, buf, sizeof buf, &got, nullptr) || got == 0) break;
            run.out.append(buf, got);
            // Waiting output is taken before the process is looked at, so a tool with much to
            // print cannot stall on a full pipe.
            continue;
        }
        // The wait of 20 ms also paces the loop while there is nothing to read.
        if (::WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) {
            // What it wrote just before it ended.
            while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0 &&
                   ::ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got)
                run.out.append(buf, got);
            break;
        }
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000100 gives 0x200, or 512 ms.
        if (::GetTickCount() - start > 60000) {
            ::TerminateProcess(pi.hProcess, 0xFFFFFFFF);
            break;
        }
    }
    ::WaitForSingleObject(pi.hProcess, 30000);
    ::GetExitCodeProcess(pi.hProcess, &run.rc);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(readEnd);
    // Carriage returns are dropped so that the expected texts can use plain line feeds.
    std::string clean;
    for (char c : run.out)
        if (c != '\r') clean += c;
    run.out = clean;
    return run;
}

std::string Field(const std::string& out, const std::string& key) {
    const std::string start = key + "=";
    size_t at = out.compare(0, start.size(), start) == 0 ? 0 : out.find("\n" + start);
    if (at == std::string::npos) return "<none>";
    if (at) ++at;
    at += start.size();
    return out.substr(at, out.find('\n', at) - at);
}

class DiagStatus : public ::testing::Test {
protected:
    // Removes the whole list key of the current user, not just the entry a test added.
    void TearDown() override {
        for (const std::string& f : m_files) ::DeleteFileA(f.c_str());
        DeleteKeyTree(HKEY_CURRENT_USER, PWT_KEY_QRLTARGET);
    }
    // A size of 0 writes the whole reply; another size cuts it short and must not exceed the
    // reply's length. The path comes back in quotes because the temporary folder may have spaces
    // in its name.
    std::string File(const ReplyBuilder& r, size_t size = 0) {
        char dir[MAX_PATH], path[MAX_PATH];
        ::GetTempPathA(sizeof dir, dir);
        ::GetTempFileNameA(dir, "rpl", 0, path);
        FILE* f = std::fopen(path, "wb");
        std::fwrite(r.bytes.data(), 1, size ? size : r.bytes.size(), f);
        std::fclose(f);
        m_files.push_back(path);
        return std::string("\"") + path + "\"";
    }
    std::vector<std::string> m_files;
};

TEST_F(DiagStatus, DecodePrintsEveryFieldInOrder) {
    ReplyBuilder reply = ReplyBuilder().Code(2571).Condition(0x0041).Host("PC2");
    // Toner, second consumable, paper size, paper level and tray at their reply offsets.
    reply.bytes[122] = 8;
    reply.bytes[125] = 60;
    reply.bytes[129] = 4;
    reply.bytes[135] = 2;
    reply.bytes[161] = 3;
    const ToolRun run = Diag("decode " + File(reply) + " --host PC1 --lang status_test_strings.dll");
    EXPECT_EQ(run.rc, 0u);
    // Comparing the whole output also catches lines that are added, lost or moved. A line break
    // within a text is expected as a backslash and an n, which keeps each value on one line.
    EXPECT_EQ(run.out,
              "status=2571\ncode=2571\nrelation=2\nmessage=3028\ndetail=3068\nitem=9\nitems=9,7\nextras=0,6\n"
              "severity=2\nprinting=1\nflags=0x00000000\ndisplay=0x00110001\nbuttons=0x00000000\nfigure=0\n"
              "autocommand=0\nstopper=0\npicture=5002\noverlay=6005\nparts=\nlowbits=0x0041\n"
              "toner=8\nsecond=60\npapersize=4\npaperlevel=2\ntray=3\nhost=PC2\n"
              "text.message=Replace soon\ntext.detail=Replace soon:\\n* Drum low / * Toner low\\nOrder now.\n");
    // A host name with a line break stays on its line.
    EXPECT_EQ(Field(Diag("decode " + File(ReplyBuilder().Code(1000).Host("PC\nstatus=1"))).out, "host"),
              "PC\\x0Astatus=1");
}

TEST_F(DiagStatus, DecodeStandsInForThisComputerAndThePrinter) {
    struct Case {
        ReplyBuilder reply;
        std::string options;
        std::vector<std::pair<std::string, std::string>> fields;
    } cases[] = {
        {ReplyBuilder().Code(2004).Detail(5).Host("PC1"), "--host PC1",
         {{"status", "2004"}, {"relation", "1"}, {"flags", "0x0A000000"}, {"autocommand", "2"}, {"stopper", "2"},
          {"items", "4"}}},
        {ReplyBuilder().Code(2004).Detail(1).Host("PC2"), "--host PC1",
         {{"status", "1000"}, {"code", "1000"}, {"relation", "2"}, {"autocommand", "0"}}},
        {ReplyBuilder().Code(4011).Detail(5).Activity(1).Host("PC1"), "--host PC1",
         {{"status", "4011"}, {"message", "3037"}, {"figure", "3"}, {"buttons", "0x000C0000"}, {"parts", "6011"},
          {"severity", "1"}, {"printing", "2"}}},
        {ReplyBuilder().Code(6123).Host("PC1"), "--host PC1 --network",
         {{"status", "6000"}, {"code", "6123"}, {"autocommand", "1"}, {"stopper", "1"}, {"flags", "0x05000004"}}},
        {ReplyBuilder().Code(1000).Host("192.168.0.10"), "--host PC1 --addr 10.0.0.1 --addr 192.168.0.10",
         {{"relation", "1"}}},
        {ReplyBuilder().Code(1000).Host("192.168.0.10"), "--host PC1 --addr 10.0.0.1", {{"relation", "2"}}},
        // Without --printer no settings key is read: item 9 is the first node.
        {ReplyBuilder().Code(2571).Condition(0x0041).Host("PC1"), "--host PC1", {{"item", "9"}}},
        {ReplyBuilder().Code(2571).Condition(0x0041).Host("PC1"), "--host PC1 --printer \"Diag Printer\"",
         {{"item", "7"}}},
        // Another channel: the reply is not decoded.
        {ReplyBuilder().Code(2004).Host("PC1"), "--channel 4", {{"status", "0"}, {"code", "-"}}},
    };
    {
        // The entry exists before any row runs. It sets item 9 to 0 and item 7 to 1, so the same
        // reply shows item 9 without --printer and item 7 with it.
        const std::string key = std::string(PWT_KEY_QRLTARGET) + "\\P0000000000000000";
        CRegistryKey entry;
        ASSERT_TRUE(entry.Open(HKEY_CURRENT_USER, key.c_str(), true, 0));
        ASSERT_TRUE(entry.SetText("Name", "Diag Printer"));
        ASSERT_EQ(WriteNotifyChoice(key.c_str(), 9, 0), 1);
        ASSERT_EQ(WriteNotifyChoice(key.c_str(), 7, 1), 1);
    }
    for (const Case& c : cases) {
        const ToolRun run = Diag("decode " + File(c.reply) + " " + c.options);
        EXPECT_EQ(run.rc, 0u) << c.options << "\n" << run.out;
        for (const auto& kv : c.fields) EXPECT_EQ(Field(run.out, kv.first), kv.second) << kv.first << " with " << c.options;
    }
}

TEST_F(DiagStatus, RefusalsAndOptionCodes) {
    // One byte less than the shortest reply accepted. A refused reply prints a single line and
    // exits with 1.
    ToolRun run = Diag("decode " + File(ReplyBuilder().Code(1000), 250));
    EXPECT_EQ(run.rc, 1u);
    EXPECT_EQ(run.out, "malformed=1\n");

    run = Diag("option 20");
    EXPECT_EQ(run.rc, 0u);
    EXPECT_EQ(Field(run.out, "status"), "20");
    // No reply is involved in an option run, so values that come from one print as a dash.
    EXPECT_EQ(Field(run.out, "code"), "-");
    EXPECT_EQ(Field(run.out, "item"), "11");
    EXPECT_EQ(Field(run.out, "severity"), "1");

    run = Diag("option 20 --channel 10000006");  // a kind 0 status has no record on it
    EXPECT_EQ(run.rc, 1u);
    EXPECT_EQ(run.out, "norecord=1\n");
    run = Diag("option 1000 --channel 10000006");
    EXPECT_EQ(run.rc, 0u);
    EXPECT_EQ(Field(run.out, "message"), "3020");

    // Exit code 2 marks a wrong command line, as opposed to 1 for input that was understood but
    // gave no result.
    EXPECT_EQ(Diag("option").rc, 2u);
    EXPECT_EQ(Diag("option 20 --channel").rc, 2u);
    EXPECT_EQ(Diag("decode").rc, 2u);
    EXPECT_EQ(Field(Diag("option 20").out, "toner"), "-");
    // One file per run, as the usage says.
    const std::string one = File(ReplyBuilder().Code(1000));
    run = Diag("decode " + one + " " + one);
    EXPECT_EQ(run.rc, 2u);
    EXPECT_NE(run.out.find("is not an option: one FILE or CODE, then the options"), std::string::npos) << run.out;
    EXPECT_NE(Diag("").out.find("decode FILE [OPTION]..."), std::string::npos);

    // A time-out that is not whole seconds is refused before any printer is looked for.
    for (const char* timeout : {"abc", "-5", "0", "5s", "", "2147484"}) {
        // The quotes let the empty time-out arrive as an argument of its own. 2147484 is the first
        // value refused at the top: in milliseconds it is 2147484000, above the signed 32-bit
        // limit of 2147483647, while 2147483 seconds still fit.
        run = Diag(std::string("status --printer \"No Such Printer\" --timeout \"") + timeout + "\"");
        EXPECT_EQ(run.rc, 4u) << timeout;
        EXPECT_NE(run.out.find("--timeout takes whole seconds from 1 to 2147483"), std::string::npos)
            << timeout << "\n" << run.out;
    }
    // A valid time-out gets as far as the printer lookup. Both refusals exit with 4, so only the
    // message tells them apart.
    run = Diag("status --printer \"No Such Printer\" --timeout 2");
    EXPECT_EQ(run.rc, 4u);
    EXPECT_NE(run.out.find("is not installed"), std::string::npos) << run.out;
}

}  // namespace
