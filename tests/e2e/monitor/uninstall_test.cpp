/*
 * Starts two copies of one model in separate host processes, runs the uninstall command for that
 * model and checks that both copies shut down. The log files are the hosts' channel back: "ready"
 * has to appear in each before the uninstall begins, and "closed" is expected in each afterwards.
 * The delay window is looked up by the monitor copy's process id, so this must happen while that
 * process is still running.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "monitor/InstanceTable.h"
#include "monitor/Monitor.h"
#include "tests/e2e/monitor/E2EProcess.h"

namespace {

struct FindArgs {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK MatchDelayWindow(HWND w, LPARAM lp) {
    auto* a = reinterpret_cast<FindArgs*>(lp);
    char cls[64] = "";
    DWORD owner = 0;
    ::GetWindowThreadProcessId(w, &owner);
    ::GetClassNameA(w, cls, sizeof cls);
    // The class alone is not enough, since another process may own a window of the same class.
    if (owner == a->pid && std::string(cls) == PWT_BACKMON_CLASS) {
        a->found = w;
        // Stopping early makes EnumWindows return FALSE on a hit, so the result is read from
        // found.
        return FALSE;
    }
    return TRUE;
}

// The monitor-mode delay window a process keeps after its pause.
HWND DelayWindowOf(DWORD pid) {
    FindArgs args{pid, nullptr};
    ::EnumWindows(MatchDelayWindow, reinterpret_cast<LPARAM>(&args));
    return args.found;
}

// The program's own uninstall branch against running copies of the model: the watching
// copies' windows and the monitors' delay windows are closed.
TEST(UninstallTest, UninstallClosesRunningCopiesOfTheModel) {
    // The process id keeps concurrent runs apart: process 4120 uses model "UNI-4120".
    const std::string model = "UNI-" + std::to_string(::GetCurrentProcessId());
    char name[INSTANCE_NAME_SIZE];
    InstanceTableName(model.c_str(), name, sizeof name);
    HANDLE table = OpenInstanceTable(name);
    ASSERT_NE(table, nullptr);

    const std::string statusLog = TempFile("uninstall-status") + ".log";
    const std::string monitorLog = TempFile("uninstall-monitor") + ".log";
    ::DeleteFileA(statusLog.c_str());
    ::DeleteFileA(monitorLog.c_str());
    const std::string host = "\"" + TestFolder() + "instancehost.exe\" ";
    CChildProcess status, monitor;
    ASSERT_TRUE(status.Start(host + "\"" + statusLog + "\" \"" + model + "\" \"Uninstall Status Printer\" anna 1"));
    ASSERT_TRUE(monitor.Start(host + "\"" + monitorLog + "\" \"" + model + "\" \"Uninstall Monitor Printer\" anna 5"));
    ASSERT_TRUE(WaitForText(statusLog, "ready") && WaitForText(monitorLog, "ready"));
    HWND delay = DelayWindowOf(monitor.Pid());
    ASSERT_NE(delay, nullptr);

    CChildProcess uninstall;
    ASSERT_TRUE(uninstall.Start("\"" + TestFolder() + "..\\bin\\pwtmon.exe\" /U /M \"" + model + "\""));
    EXPECT_EQ(uninstall.Wait(60000), 0);
    // Checked before the copies' exits are awaited, so the window must be gone once the uninstall
    // command has returned.
    EXPECT_FALSE(::IsWindow(delay));
    EXPECT_EQ(status.Wait(), 0);
    EXPECT_EQ(monitor.Wait(), 0);
    EXPECT_NE(ReadText(statusLog).find("closed"), std::string::npos);
    EXPECT_NE(ReadText(monitorLog).find("closed"), std::string::npos);
    ::CloseHandle(table);
    ::DeleteFileA(statusLog.c_str());
    ::DeleteFileA(monitorLog.c_str());
}

}  // namespace
