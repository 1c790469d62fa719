// The status polling thread against printersim: its progress bits, its messages, the
// option codes it stores for each failure, its commands and its interval texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "comm/KxApiBinding.h"
#include "comm/StatusThread.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"
#include "tests/e2e/comm/SimHarness.h"

namespace {

const char kModel[] = "FS-1";

// A printer record pointing at the build's library, with its own driver key and profile.
class CPrinterSetup {
public:
    CPrinterSetup(const std::string& printer, const char* interval, int statusErrors = 0) {
        static LONG n = 0;
        std::snprintf(info.printer, sizeof info.printer, "%s", printer.c_str());
        std::snprintf(info.model, sizeof info.model, "%s", kModel);
        std::snprintf(info.driver, sizeof info.driver, "KARVO THREADTEST %lu-%ld", ::GetCurrentProcessId(),
                      ::InterlockedIncrement(&n));
        std::snprintf(info.driverKey, sizeof info.driverKey, "%s\\%s", PWT_KEY_DRIVERS, info.driver);
        char folder[MAX_PATH] = "";
        ::GetTempPathA(sizeof folder, folder);
        std::snprintf(info.profilePath, sizeof info.profilePath, "%spwt3_%s.ini", folder, info.driver + 6);
        ::WritePrivateProfileStringA(kModel, "EnableGetStatusErr", statusErrors ? "1" : "0", info.profilePath);
        key.Open(HKEY_LOCAL_MACHINE, info.driverKey, true, 0);
        key.SetText("KXAPI32", (BinFolder() + "\\KXAPI.DLL").c_str());
        if (interval) key.SetText("LocalMonitoringTimer", interval);
        PublishPrinterInfo(&info);
    }
    ~CPrinterSetup() {
        PublishPrinterInfo(nullptr);
        key.Close();
        DeleteKeyTree(HKEY_LOCAL_MACHINE, info.driverKey);
        ::DeleteFileA(info.profilePath);
    }
    CPrinterInfo info;
    CRegistryKey key;
};

// Records every value the progress bits take.
class CWatchedThread : public CStatusThread {
public:
    std::vector<unsigned> Seen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

protected:
    void SetThreadInfo(unsigned bits) override {
        CStatusThread::SetThreadInfo(bits);
        const unsigned now = GetThreadInfo(0);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_seen.empty() || m_seen.back() != now) m_seen.push_back(now);
    }

private:
    std::mutex m_mutex;
    std::vector<unsigned> m_seen;
};

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcA(w, m, wp, lp); }

// A message-only window of the test thread and what the worker posted to it.
class CTestWindow {
public:
    CTestWindow() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "CommThreadTestWindow";
        ::RegisterClassA(&wc);
        hwnd = ::CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    ~CTestWindow() { ::DestroyWindow(hwnd); }
    // Pumps until `message` came `count` more times or the time is up; true if it did.
    bool Wait(UINT message, int count, DWORD ms) {
        const DWORD start = ::GetTickCount();
        int got = 0;
        do {
            MSG m;
            while (::PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) {
                if (m.message == WM_STT_GET_MODELID) ++modelIds;
                if (m.message == WM_STT_GET_STATUS) {
                    ++statuses;
                    if (observer) observer();
                }
                if (m.message == message && ++got >= count) return true;
            }
            ::Sleep(10);
        } while (::GetTickCount() - start < ms);
        return false;
    }
    HWND hwnd = nullptr;
    int modelIds = 0, statuses = 0;
    std::function<void()> observer;
};

TEST(StatusThreadSim, ProgressBitsMessagesAndStatusObject) {
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("thread"), kModel, false));
    CPrinterSetup setup(sim.printer, "1");
    CTestWindow window;
    CWatchedThread thread;
    thread.SetWindow(window.hwnd);
    ASSERT_EQ(thread.Initialize(&setup.info), 1);
    EXPECT_EQ(thread.Initialize(&setup.info), 0) << "a second Initialize changes nothing";
    int state = -1, code = -1;
    EXPECT_EQ(thread.GetInitResult(&state, &code), 1);
    EXPECT_EQ(state, 0);

    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 3, 10000));
    EXPECT_GE(window.modelIds, 1);
    EXPECT_EQ(thread.GetThreadInfo(0), 0x1Fu);
    EXPECT_EQ(thread.GetThreadInfo(THREAD_INFO_MODEL_OK), 0x04u);
    int option = -1;
    std::vector<uint8_t> reply;
    EXPECT_EQ(thread.GetStoredStatus(&option, &code, nullptr, &reply), 1);
    EXPECT_EQ(option, 0);
    EXPECT_GE(reply.size(), 251u);
    int error = -1;
    CStatusObject* status = thread.GetStatusObject(&error);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(status->HasData());
    thread.ReleaseStatusObject(status);
    CKxChannel* command = thread.GetCommandChannel();
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->IsOpen());

    EXPECT_EQ(thread.StopThread(1), 1);
    EXPECT_EQ(thread.GetCommandChannel(), nullptr);
    EXPECT_EQ(thread.StopThread(1), 0) << "no worker left";
    const std::vector<unsigned> expected = {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x00};
    EXPECT_EQ(thread.Seen(), expected);
}

TEST(StatusThreadSim, QuietRepeatsAnnounceOnlyAChangedReply) {
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("quiet"), kModel, false));
    CPrinterSetup setup(sim.printer, "1");
    CTestWindow window;
    CStatusThread thread;
    thread.SetWindow(window.hwnd);
    ASSERT_EQ(thread.Initialize(&setup.info), 1);
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 2, 10000)) << "every reply is announced by default";
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 1, 3000)) << "an unchanged one as well";

    thread.SetQuietRepeats(true);
    window.Wait(WM_STT_GET_STATUS, 1, 1500);  // a reply fetched before the switch
    EXPECT_FALSE(window.Wait(WM_STT_GET_STATUS, 1, 3500)) << "three polls of an unchanged printer";
    ASSERT_EQ(sim.Control("set toner=20"), "ok\n");
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 1, 5000)) << "a changed reply";
    std::vector<uint8_t> reply;
    EXPECT_EQ(thread.GetStoredStatus(nullptr, nullptr, nullptr, &reply), 1);
    EXPECT_FALSE(window.Wait(WM_STT_GET_STATUS, 1, 2500)) << "and then quiet again";

    // A printer that stops answering is a change; the same failure again is not.
    ASSERT_EQ(sim.Control("fault drop"), "ok\n");
    int option = 0;
    for (int i = 0; i < 10 && option == 0; ++i) {
        window.Wait(WM_STT_GET_STATUS, 1, 3000);
        thread.GetStoredStatus(&option, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(option, OPTION_COMM_FAILURE);
    EXPECT_FALSE(window.Wait(WM_STT_GET_STATUS, 1, 3500));

    thread.SetQuietRepeats(false);
    EXPECT_TRUE(window.Wait(WM_STT_GET_STATUS, 2, 6000)) << "every reply again";
    thread.StopThread(1);
}

TEST(StatusThreadSim, AnotherModelGivesOption40AtEveryInterval) {
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("model"), kModel, false));
    ASSERT_EQ(sim.Control("fault model FS-9"), "ok\n");
    CPrinterSetup setup(sim.printer, "1");
    CTestWindow window;
    CStatusThread thread;
    std::vector<int> options;
    window.observer = [&] {
        int option = 0;
        thread.GetStoredStatus(&option, nullptr, nullptr, nullptr);
        options.push_back(option);
    };
    thread.SetWindow(window.hwnd);
    ASSERT_EQ(thread.Initialize(&setup.info), 1);
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 4, 10000));
    EXPECT_GE(window.modelIds, 3);
    EXPECT_EQ(thread.GetThreadInfo(THREAD_INFO_MODEL_OK), 0u);
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0], OPTION_NO_STATUS) << "stored by Initialize, before the first device ID";
    for (size_t i = 1; i < options.size(); ++i) EXPECT_EQ(options[i], OPTION_MODEL_DIFFERS) << i;
    int error = -1;
    CStatusObject* status = thread.GetStatusObject(&error);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->StatusNumber(), OPTION_MODEL_DIFFERS);
    EXPECT_EQ(error, 0);
    thread.ReleaseStatusObject(status);
}

// A printer that drops its connections, or one that is gone (its port refuses, a code
// the library tells apart), is a failed connection all the same.
TEST(StatusThreadSim, DroppedConnectionStoresCommunicationOrCheckFailure) {
    for (int statusErrors : {0, 1})
    for (bool gone : {false, true}) {
        SCOPED_TRACE(statusErrors);
        SCOPED_TRACE(gone ? "gone" : "dropping");
        CSim sim;
        ASSERT_TRUE(sim.Start(UniquePrinterName("drop"), kModel, false));
        CPrinterSetup setup(sim.printer, "1", statusErrors);
        CTestWindow window;
        CStatusThread thread;
        thread.SetWindow(window.hwnd);
        ASSERT_EQ(thread.Initialize(&setup.info), 1);
        ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 2, 10000));
        if (gone) sim.Kill();
        else ASSERT_EQ(sim.Control("fault drop"), "ok\n");
        int option = 0, code = 0;
        for (int i = 0; i < 10 && option == 0; ++i) {
            window.Wait(WM_STT_GET_STATUS, 1, 3000);
            thread.GetStoredStatus(&option, &code, nullptr, nullptr);
        }
        EXPECT_EQ(option, statusErrors ? OPTION_CHECK_FAILURE : OPTION_COMM_FAILURE);
        EXPECT_LT(code, 0);
        if (gone) EXPECT_EQ(code, KX_ERR_REFUSED);
        int error = 0;
        CStatusObject* status = thread.GetStatusObject(&error);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->StatusNumber(), option);
        EXPECT_EQ(error, code);
        thread.ReleaseStatusObject(status);
    }
}

TEST(StatusThreadSim, PollNowIsTakenOnceAndStartsAPollAtOnce) {
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("pollnow"), kModel, false));
    CPrinterSetup setup(sim.printer, "30");
    CTestWindow window;
    CStatusThread thread;
    thread.SetWindow(window.hwnd);
    ASSERT_EQ(thread.Initialize(&setup.info), 1);
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 2, 10000));  // option 10, then the first reply
    ASSERT_FALSE(window.Wait(WM_STT_GET_STATUS, 1, 500)) << "the next poll is 30 s away";
    // A second command before the worker woke finds the first pending and is refused. The
    // worker may wake between the two calls (the scheduler decides), so the pair is tried
    // a few times; a refusal must come, and every accepted command must bring a poll.
    int refused = 0;
    for (int attempt = 0; attempt < 5 && refused == 0; ++attempt) {
        EXPECT_EQ(thread.ControlThread(THREAD_CMD_POLL_NOW), 0);
        const int second = thread.ControlThread(THREAD_CMD_POLL_NOW);
        EXPECT_TRUE(second == -1 || second == 0) << second;
        if (second == -1) ++refused;
        const DWORD start = ::GetTickCount();
        ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 1, 5000));
        EXPECT_LT(::GetTickCount() - start, 5000u);
        // A second accepted command brings a second poll; let it pass before the next try.
        if (second == 0) window.Wait(WM_STT_GET_STATUS, 1, 5000);
    }
    EXPECT_EQ(refused, 1) << "a second command while the first was pending was never refused";
    EXPECT_EQ(thread.ControlThread(THREAD_CMD_QUERY), 0) << "the worker took the command";
    EXPECT_EQ(thread.ControlThread(4), -1);
    EXPECT_EQ(thread.ControlThread(THREAD_CMD_CLEAR), 0);
}

TEST(StatusThreadSim, RestartWaitDropsTheStatusBeingFetched) {
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("restart"), kModel, false));
    CPrinterSetup setup(sim.printer, "2");
    CTestWindow window;
    CStatusThread thread;
    std::vector<DWORD> arrivals;
    window.observer = [&] { arrivals.push_back(::GetTickCount()); };
    thread.SetWindow(window.hwnd);
    ASSERT_EQ(thread.Initialize(&setup.info), 1);
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 2, 10000));
    const DWORD t0 = arrivals.back();
    ASSERT_EQ(sim.Control("set delay=1200"), "ok\n");
    // The next poll starts at t0 + 2 s and takes 1.2 s; the command comes in the middle.
    while (::GetTickCount() - t0 < 2500) window.Wait(0, 1, 20);
    const size_t before = arrivals.size();
    EXPECT_EQ(thread.ControlThread(THREAD_CMD_RESTART_WAIT), 0);
    window.Wait(0, 1, 2300);  // until t0 + 4.8 s
    EXPECT_EQ(arrivals.size(), before) << "the status fetched while the command came is dropped";
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 1, 6000)) << "polling goes on after a full interval";
    EXPECT_GE(arrivals.back() - t0, 5000u);
}

TEST(StatusThreadSim, StopDoesNotWaitLongerThanTheLibrarysTimeout) {
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("stop"), kModel, false));
    CPrinterSetup setup(sim.printer, "1");
    CTestWindow window;
    CStatusThread thread;
    thread.SetWindow(window.hwnd);
    ASSERT_EQ(thread.Initialize(&setup.info), 1);
    ASSERT_TRUE(window.Wait(WM_STT_GET_STATUS, 2, 10000));
    ASSERT_EQ(sim.Control("fault hang"), "ok\n");
    ::Sleep(1200);  // let the worker get stuck in a request
    const DWORD start = ::GetTickCount();
    EXPECT_EQ(thread.StopThread(1), 1);
    EXPECT_LE(::GetTickCount() - start, 3000u);
    EXPECT_EQ(thread.GetThreadInfo(0), 0u);
}

// A stop that comes while the worker wakes for a command must end it. The worker is woken
// by a poll command and the stop follows after a delay that sweeps the time the worker
// takes to look at the stop flag and reset its wake event; the polling thread's trace
// lengthens that time, as it does for a user who switched the trace on.
TEST(StatusThreadSim, StopRightAfterACommandIsNeverLost) {
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("stoprace"), kModel, false));
    CPrinterSetup setup(sim.printer, "1");
    char folder[MAX_PATH] = "";
    ::GetTempPathA(sizeof folder, folder);
    const std::string log = std::string(folder) + "pwt3_stoprace_" + std::to_string(::GetCurrentProcessId()) + ".log";
    SetTraceFilePath(log.c_str());
    SetTraceMask(1u << TRACE_LEVEL_POLL);
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    // About one round in ten lost the stop before it was kept.
    const int kRounds = 60;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        CStatusThread thread;
        ASSERT_EQ(thread.Initialize(&setup.info), 1);
        const DWORD start = ::GetTickCount();
        while (!thread.GetThreadInfo(THREAD_INFO_STATUS) && ::GetTickCount() - start < 10000) ::Sleep(10);
        ASSERT_TRUE(thread.GetThreadInfo(THREAD_INFO_STATUS)) << "round " << round;
        ::Sleep(50);  // into its wait for the next poll
        ASSERT_EQ(thread.ControlThread(THREAD_CMD_POLL_NOW), 0);
        LARGE_INTEGER from, now;
        ::QueryPerformanceCounter(&from);
        const LONGLONG delay = frequency.QuadPart * (round % 20) / 10000;  // 0 to 1.9 ms
        do ::QueryPerformanceCounter(&now); while (now.QuadPart - from.QuadPart < delay);
        EXPECT_EQ(thread.StopThread(0), 1);
        const DWORD stopped = ::GetTickCount();
        while (thread.GetThreadInfo(0) && ::GetTickCount() - stopped < 4000) ::Sleep(10);
        if (thread.GetThreadInfo(0)) {
            ++lost;
            thread.ControlThread(THREAD_CMD_POLL_NOW);  // a later wake still finds the flag
        }
        thread.StopThread(1);
    }
    SetTraceMask(0);
    SetTraceFilePath(nullptr);
    ::DeleteFileA(log.c_str());
    EXPECT_EQ(lost, 0) << "the worker went on polling after the stop in " << lost << " of " << kRounds << " rounds";
}

TEST(StatusThreadSim, UnusableLibraryLeavesInitState3) {
    CPrinterSetup setup(UniquePrinterName("nolib"), "1");
    setup.key.SetText("KXAPI32", "C:\\nowhere\\KXAPI.DLL");
    CStatusThread thread;
    EXPECT_EQ(thread.Initialize(&setup.info), 0);
    int state = 0, code = 0;
    EXPECT_EQ(thread.GetInitResult(&state, &code), 0);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(code, KX_NOT_INITIALIZED);
    EXPECT_EQ(thread.StopThread(1), 0);
}

TEST(MonitoringInterval, DriverKeyTextsAndTheLanguageDefault) {
    CPrinterSetup setup(UniquePrinterName("interval"), nullptr);
    struct Case {
        const char* local;
        const char* network;
        int expectedLocal, expectedNetwork;
    } cases[] = {
        {"15,60", "45", 15, 45},
        {"0", "abc", -1, -1},
        {"7", "", 7, -1},  // an empty network value falls back to the module, absent here
    };
    for (const Case& c : cases) {
        setup.key.SetText("LocalMonitoringTimer", c.local);
        setup.key.SetText("NetworkMonitoringTimer", c.network);
        EXPECT_EQ(ReadMonitoringInterval(&setup.info, 0), c.expectedLocal) << c.local;
        EXPECT_EQ(ReadMonitoringInterval(&setup.info, 1), c.expectedNetwork) << c.network;
    }
    // A record without a key path of its own finds the key through its driver name.
    const std::string keyPath = setup.info.driverKey;
    setup.info.driverKey[0] = '\0';
    EXPECT_EQ(ReadMonitoringInterval(&setup.info, 0), 7);
    std::snprintf(setup.info.driverKey, sizeof setup.info.driverKey, "%s", keyPath.c_str());
    setup.key.DeleteValue("LocalMonitoringTimer");
    setup.key.DeleteValue("NetworkMonitoringTimer");
    HMODULE strings = ::LoadLibraryA("comm_interval_strings.dll");
    ASSERT_NE(strings, nullptr);
    setup.info.resourceModule = strings;
    EXPECT_EQ(ReadMonitoringInterval(&setup.info, 0), 20);
    EXPECT_EQ(ReadMonitoringInterval(&setup.info, 1), 60);
    setup.info.resourceModule = nullptr;
    ::FreeLibrary(strings);
}

}  // namespace
