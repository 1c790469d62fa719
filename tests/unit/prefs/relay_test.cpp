// CControlRelay against a fake agent control library, and the real pwtrelay.dll's state.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "driver/relayctl/RelayControl.h"
#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "prefs/ControlRelay.h"

namespace {

// The cast through void* keeps compilers from warning about converting between unlike function
// pointer types. A missing export comes back as null, so callers test the pointer before they call
// through it.
template <typename T>
T ExportAs(HMODULE module, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// Cuts the running executable's path after its last backslash and appends the file, so
// C:\t\prefs.exe with "fakerelay.dll" gives C:\t\fakerelay.dll. The result does not depend on the
// current directory, and the file may itself be a relative path.
std::string BesideTest(const char* file) {
    char path[MAX_PATH];
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    folder.resize(folder.find_last_of('\\') + 1);
    return folder + file;
}

// A driver key of its own for each test, removed afterwards.
class CDriverKey {
public:
    explicit CDriverKey(const char* name) : m_name(name), m_path(std::string(PWT_KEY_DRIVERS) + "\\" + name) {
        // Values left by a run that broke off would otherwise leak into this one, above all where
        // a test relies on a value being absent.
        DeleteKeyTree(HKEY_LOCAL_MACHINE, m_path.c_str());
    }
    ~CDriverKey() { DeleteKeyTree(HKEY_LOCAL_MACHINE, m_path.c_str()); }
    void Set(const char* value, DWORD number) {
        CRegistryKey key;
        // The constructor leaves no key behind, so the first Set depends on Open creating it. A
        // failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, m_path.c_str(), true, 0));
        ASSERT_TRUE(key.SetNumber(value, number));
    }
    void Set(const char* value, const std::string& text) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, m_path.c_str(), true, 0));
        ASSERT_TRUE(key.SetText(value, text.c_str()));
    }
    const char* Name() const { return m_name.c_str(); }

private:
    std::string m_name;
    std::string m_path;
};

// The fake library as loaded into this process; CControlRelay's LoadLibrary gets the same
// module, so what it calls shows up here.
class CFake {
public:
    // This reference of its own keeps the module, and with it the recorded calls, alive after a
    // relay under test has been destroyed.
    CFake() : m_module(::LoadLibraryA(BesideTest("fakerelay.dll").c_str())) {
        m_setup = ExportAs<SetupFn>(m_module, "FakeRelaySetup");
        m_calls = ExportAs<CallsFn>(m_module, "FakeRelayCalls");
    }
    ~CFake() { if (m_module) ::FreeLibrary(m_module); }
    // Must hold before Answers or Calls is used, since both call through these pointers unchecked.
    bool Ok() const { return m_setup && m_calls; }
    // Setting the answers also empties the call record, so each use starts a new observation. The
    // delay slows InstallRelay and UninstallRelay only.
    void Answers(int checkAnswer, int checkState, int startAnswer = 0, int uninstallAnswer = 0, DWORD delay = 0) {
        m_setup(checkAnswer, checkState, startAnswer, uninstallAnswer, delay);
    }
    std::string Calls(DWORD* thread = nullptr) const {
        char out[2048];
        const DWORD t = m_calls(out, sizeof out);
        if (thread) *thread = t;
        return out;
    }

private:
    typedef void(__cdecl* SetupFn)(int, int, int, int, DWORD);
    typedef DWORD(__cdecl* CallsFn)(char*, int);
    HMODULE m_module;
    SetupFn m_setup = nullptr;
    CallsFn m_calls = nullptr;
};

// Peeks at least once, then waits in slices of at most 20 ms until the time is up. Unsigned
// subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
// 32 ms. A null window accepts the message for any window of this thread.
bool TakeMessage(HWND window, UINT message, MSG* got, DWORD waitMs) {
    const DWORD start = ::GetTickCount();
    do {
        if (::PeekMessageA(got, window, message, message, PM_REMOVE)) return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_POSTMESSAGE);
    } while (::GetTickCount() - start < waitMs);
    return false;
}

// Members are destroyed in reverse order: the relay goes first, while the library is still loaded
// and the driver key still exists.
class ControlRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fake.Ok()) << "fakerelay.dll beside the test";
        // Both values have to be in the registry before Initialize, which decides from them
        // whether there is a library to load.
        driver.Set("RelayType", 1);
        driver.Set("RelayControlDll", BesideTest("fakerelay.dll"));
        ASSERT_TRUE(relay.Initialize(driver.Name()));
        fake.Answers(0, 0);
    }
    CDriverKey driver{"PrefsTest Relay"};
    CFake fake;
    CControlRelay relay;
};

}  // namespace

TEST(ControlRelayInitialize, FailsAndAnswersMinusOneWithoutAUsableLibrary) {
    CFake fake;
    ASSERT_TRUE(fake.Ok());
    struct Case {
        const char* what;
        bool relayType;
        DWORD type;
        const char* dll;  // null: no value
    } cases[] = {
        {"no RelayType", false, 0, "fakerelay.dll"},
        {"RelayType 0", true, 0, "fakerelay.dll"},
        {"RelayType 2", true, 2, "fakerelay.dll"},
        {"no RelayControlDll", true, 1, nullptr},
        {"library missing", true, 1, "nosuchrelay.dll"},
        {"an export missing", true, 1, "fakerelay_partial.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new key for each row, so a value written for one case cannot satisfy the next.
        CDriverKey driver("PrefsTest Relay Init");
        if (c.relayType) driver.Set("RelayType", c.type);
        if (c.dll) driver.Set("RelayControlDll", BesideTest(c.dll));
        fake.Answers(0, 0);
        CControlRelay relay;
        EXPECT_FALSE(relay.Initialize(driver.Name()));
        EXPECT_FALSE(relay.IsLoaded());
        // An arbitrary mark: still finding 7 below shows that a failed CheckRelay leaves the
        // caller's variable alone.
        int state = 7;
        EXPECT_EQ(-1, relay.InstallRelay());
        EXPECT_EQ(-1, relay.StartRelay(1));
        EXPECT_EQ(-1, relay.CheckRelay(&state));
        EXPECT_EQ(-1, relay.UninstallRelay());
        EXPECT_EQ(-1, relay.ControlRelay(RELAY_COMMAND_INSTALL_START, nullptr, 0));
        EXPECT_EQ(7, state);
        EXPECT_EQ("", fake.Calls());
    }
    CControlRelay relay;
    EXPECT_FALSE(relay.Initialize("PrefsTest No Such Driver"));
}

// A 9 marks an answer that must not surface as the result. The fake's InstallRelay returns 5, yet
// command 1 yields 0, so that answer is dropped. Command 2 passes on StartRelay's 6 only when the
// check answers 0 with state 0; with state 2 or answer -3 it skips the start and yields 0.
TEST_F(ControlRelayTest, CommandsDoTheirWorkAndAnswerTheirResult) {
    struct Case {
        int command;
        int checkAnswer, checkState, startAnswer, uninstallAnswer;
        const char* calls;
        int result;
    } cases[] = {
        {1, 0, 0, 9, 9, "InstallRelay;", 0},
        {2, 0, 0, 6, 9, "InstallRelay;CheckRelay;StartRelay1;", 6},
        {2, 0, 2, 6, 9, "InstallRelay;CheckRelay;", 0},  // already running
        {2, -3, 0, 6, 9, "InstallRelay;CheckRelay;", 0},  // state not valid
        {3, 0, 2, 9, -8, "UninstallRelay;", -8},
        {4, 0, 0, 9, 9, "", 0},
        {0, 0, 0, 9, 9, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " check " << c.checkAnswer << "/" << c.checkState);
        fake.Answers(c.checkAnswer, c.checkState, c.startAnswer, c.uninstallAnswer);
        EXPECT_EQ(c.result, relay.ControlRelayMain(c.command, nullptr, 0));
        // Expands the short form in the table. In "InstallRelay;" the semicolon is at 12;
        // inserting 17 characters moves it to 29, and stepping on by 18 lands at 30, just past it.
        // A smaller step would find the same semicolon again and never finish.
        std::string expected = c.calls;
        // Every call names the driver key.
        for (size_t at = 0; (at = expected.find(';', at)) != std::string::npos; at += std::strlen("(PrefsTest Relay);"))
            expected.insert(at, "(PrefsTest Relay)");
        EXPECT_EQ(expected, fake.Calls());
    }
}

TEST_F(ControlRelayTest, WithoutAWindowTheCommandRunsHereAndPostsNothing) {
    HWND window = ::CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    DWORD thread = 0;
    EXPECT_EQ(0, relay.ControlRelay(RELAY_COMMAND_UNINSTALL, nullptr, WM_AGENT_CONTROL_RET));
    EXPECT_EQ("UninstallRelay(PrefsTest Relay);", fake.Calls(&thread));
    EXPECT_EQ(::GetCurrentThreadId(), thread);
    // A window without a message number counts as no notification either. The 200 ms below leave
    // time for a late post to show up.
    EXPECT_EQ(0, relay.ControlRelay(RELAY_COMMAND_UNINSTALL, window, 0));
    MSG msg;
    EXPECT_FALSE(TakeMessage(nullptr, WM_AGENT_CONTROL_RET, &msg, 200));
    ::DestroyWindow(window);
}

TEST_F(ControlRelayTest, WorkerThreadPostsCommandAndResult) {
    HWND window = ::CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    fake.Answers(0, 0, 42, 0);
    // The 0 says only that the command was launched; StartRelay's 42 arrives later in lParam.
    EXPECT_EQ(0, relay.ControlRelay(RELAY_COMMAND_INSTALL_START, window, WM_AGENT_CONTROL_RET));
    MSG msg;
    ASSERT_TRUE(TakeMessage(window, WM_AGENT_CONTROL_RET, &msg, 5000));
    EXPECT_EQ(static_cast<WPARAM>(RELAY_COMMAND_INSTALL_START), msg.wParam);
    EXPECT_EQ(42, static_cast<int>(msg.lParam));
    DWORD thread = 0;
    // Read after the message has arrived, when the worker has made its last library call.
    fake.Calls(&thread);
    EXPECT_NE(::GetCurrentThreadId(), thread);
    ::DestroyWindow(window);
}

TEST_F(ControlRelayTest, ASecondCommandWaitsForTheFirstThread) {
    HWND window = ::CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // The delay keeps the first command busy long enough that a second one that did not wait would
    // overtake it.
    fake.Answers(0, 0, 0, 0, 400);
    ASSERT_EQ(0, relay.ControlRelay(RELAY_COMMAND_INSTALL_START, window, WM_AGENT_CONTROL_RET));
    ASSERT_EQ(0, relay.ControlRelay(RELAY_COMMAND_UNINSTALL, window, WM_AGENT_CONTROL_RET));
    // The first command was complete before the second one was even started.
    const std::string calls = fake.Calls();
    // Only the beginning is compared, because the second command may or may not have recorded its
    // UninstallRelay by now.
    EXPECT_EQ(0u, calls.find("InstallRelay(PrefsTest Relay);CheckRelay(PrefsTest Relay);StartRelay1(PrefsTest Relay);"))
        << calls;
    MSG first, second;
    ASSERT_TRUE(TakeMessage(window, WM_AGENT_CONTROL_RET, &first, 5000));
    ASSERT_TRUE(TakeMessage(window, WM_AGENT_CONTROL_RET, &second, 5000));
    EXPECT_EQ(2u, first.wParam);
    EXPECT_EQ(3u, second.wParam);
    ::DestroyWindow(window);
}

TEST_F(ControlRelayTest, DestructionWaitsForARunningCommand) {
    HWND window = ::CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    // State 2 means already running, so the command ends with CheckRelay and no StartRelay
    // follows.
    fake.Answers(0, 2, 0, 0, 300);
    {
        // The inner scope runs the destructor while InstallRelay is still sleeping. Finding both
        // calls right after the brace, without waiting for a message, proves that it blocked until
        // the worker was done.
        CControlRelay other;
        ASSERT_TRUE(other.Initialize(driver.Name()));
        ASSERT_EQ(0, other.ControlRelay(RELAY_COMMAND_INSTALL_START, window, WM_AGENT_CONTROL_RET));
    }
    EXPECT_EQ("InstallRelay(PrefsTest Relay);CheckRelay(PrefsTest Relay);", fake.Calls());
    ::DestroyWindow(window);
}

// The agent control library that ships: its state outlives the module and the caller.
TEST(RelayLibrary, KeepsTheAgentStateAcrossLoads) {
    const char* name = "PrefsTest Agent";
    CDriverKey driver(name);
    driver.Set("RelayDelay", std::string("0"));
    // State kept from an earlier run would make the first check below find the agent installed.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, (std::string(RELAY_STATE_KEY) + "\\" + name).c_str());
    const std::string path = BesideTest("..\\bin\\pwtrelay.dll");
    // Each use loads and unloads the library, so the second body sees only what was stored outside
    // the module. A failed ASSERT in the body returns from the body alone, and FreeLibrary still
    // runs.
    auto withLibrary = [&](auto body) {
        HMODULE module = ::LoadLibraryA(path.c_str());
        ASSERT_TRUE(module) << path;
        body(ExportAs<PFN_InstallRelay>(module, "InstallRelay"),
             ExportAs<PFN_StartRelay>(module, "StartRelay"),
             ExportAs<PFN_CheckRelay>(module, "CheckRelay"),
             ExportAs<PFN_UninstallRelay>(module, "UninstallRelay"));
        ::FreeLibrary(module);
    };
    int state = -1;
    withLibrary([&](PFN_InstallRelay install, PFN_StartRelay start, PFN_CheckRelay check, PFN_UninstallRelay) {
        ASSERT_TRUE(install && start && check);
        EXPECT_EQ(RELAY_ERR_NOT_INSTALLED, check(name, &state));
        EXPECT_EQ(RELAY_ERR_NOT_INSTALLED, start(name, 1));
        EXPECT_EQ(0, install(name));
        EXPECT_EQ(0, check(name, &state));
        EXPECT_EQ(RELAY_STATE_STOPPED, state);
        EXPECT_EQ(0, start(name, 1));
    });
    withLibrary([&](PFN_InstallRelay install, PFN_StartRelay, PFN_CheckRelay check, PFN_UninstallRelay uninstall) {
        EXPECT_EQ(0, check(name, &state));
        EXPECT_EQ(RELAY_STATE_RUNNING, state);
        EXPECT_EQ(0, install(name));  // installing again keeps it running
        EXPECT_EQ(0, check(name, &state));
        EXPECT_EQ(RELAY_STATE_RUNNING, state);
        EXPECT_EQ(0, uninstall(name));
        // Uninstalling an agent that is already gone also counts as success.
        EXPECT_EQ(0, uninstall(name));
        EXPECT_EQ(RELAY_ERR_NOT_INSTALLED, check(name, &state));
        // A name that would reach outside the agent's own key is refused.
        EXPECT_EQ(RELAY_ERR_ARGUMENT, install("..\\Driver"));
        EXPECT_EQ(RELAY_ERR_ARGUMENT, install(""));
        // The agent is uninstalled by now, so this answer shows that the null pointer is rejected
        // before the state is looked up.
        EXPECT_EQ(RELAY_ERR_ARGUMENT, check(name, nullptr));
    });
}
