// Watchers of two models in one process: each one's thread posts WM_CLOSE to its own
// window. The event names get a prefix of this process so parallel runs never meet.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "order/UninstallWatcher.h"

namespace {

// A message-only window per watcher; the test pumps the thread's queue and counts the
// WM_CLOSE each one receives.
class CloseCounter {
public:
    CloseCounter() {
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "PwtOrderTestCloseCounter";
            ::RegisterClassA(&wc);
            registered = true;
        }
        window = ::CreateWindowExA(0, "PwtOrderTestCloseCounter", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   nullptr, nullptr);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CloseCounter() { ::DestroyWindow(window); }
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_CLOSE) {
            if (auto* self = reinterpret_cast<CloseCounter*>(::GetWindowLongPtrA(w, GWLP_USERDATA))) ++self->closes;
            return 0;
        }
        return ::DefWindowProcA(w, m, wp, lp);
    }
    HWND window = nullptr;
    int closes = 0;
};

// Pumps messages until `done` holds or the time is up.
template <typename Pred>
bool PumpUntil(Pred done, DWORD ms = 5000) {
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
        if (done()) return true;
        if (::GetTickCount() - start > ms) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void Drain() {
    DWORD start = ::GetTickCount();
    PumpUntil([&] { return ::GetTickCount() - start > 200; });
}

std::string Prefix(const char* test) {
    return std::string("PwtOrderTest_") + std::to_string(::GetCurrentProcessId()) + "_" + test + "_";
}

TEST(UninstallWatcher, SignalReachesOnlyItsModelOrEveryone) {
    struct Case {
        const char* signalled;  // model given to "/U"; "" for the common event
        int closesA, closesB, closesNone;
    } cases[] = {
        {"ModelA", 1, 0, 0},
        {"", 1, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal \"" << c.signalled << "\"");
        std::string prefix = Prefix("signal") + std::to_string(n++);
        CUninstallWatcher a(prefix.c_str()), b(prefix.c_str()), none(prefix.c_str());
        ASSERT_TRUE(a.CreateEvents("ModelA"));
        ASSERT_TRUE(b.CreateEvents("ModelB"));
        ASSERT_TRUE(none.CreateEvents(""));
        CloseCounter wa, wb, wn;
        ASSERT_TRUE(a.Start(wa.window));
        ASSERT_TRUE(b.Start(wb.window));
        ASSERT_TRUE(none.Start(wn.window));
        ASSERT_TRUE(PumpUntil([&] { return a.IsRunning() && b.IsRunning() && none.IsRunning(); }));

        CUninstallWatcher signaller(prefix.c_str());
        ASSERT_TRUE(signaller.Signal(c.signalled));
        ASSERT_TRUE(PumpUntil([&] { return wa.closes + wb.closes + wn.closes == c.closesA + c.closesB + c.closesNone; }));
        Drain();
        EXPECT_EQ(wa.closes, c.closesA);
        EXPECT_EQ(wb.closes, c.closesB);
        EXPECT_EQ(wn.closes, c.closesNone);
        // A thread that saw its event has ended and no longer counts its events as made.
        EXPECT_EQ(a.IsRunning(), c.closesA == 0);
        EXPECT_EQ(a.IsCreated(), c.closesA == 0);
    }
}

TEST(UninstallWatcher, StopEndsTheThreadWithoutClosing) {
    std::string prefix = Prefix("stop");
    CUninstallWatcher w(prefix.c_str());
    ASSERT_TRUE(w.CreateEvents("ModelA"));
    CloseCounter window;
    ASSERT_TRUE(w.Start(window.window));
    ASSERT_TRUE(PumpUntil([&] { return w.IsRunning(); }));
    w.Stop();
    EXPECT_FALSE(w.IsRunning());
    EXPECT_FALSE(w.IsCreated());
    Drain();
    EXPECT_EQ(window.closes, 0);
    // Stopped: a later signal reaches nobody, and stopping again is harmless.
    CUninstallWatcher signaller(prefix.c_str());
    EXPECT_TRUE(signaller.Signal("ModelA"));
    Drain();
    EXPECT_EQ(window.closes, 0);
    w.Stop();
}

TEST(UninstallWatcher, KeepsItsFirstModelName) {
    std::string prefix = Prefix("first");
    CUninstallWatcher w(prefix.c_str());
    ASSERT_TRUE(w.CreateEvents("ModelA"));
    ASSERT_TRUE(w.CreateEvents("ModelB"));  // recreated, still for ModelA
    CloseCounter window;
    ASSERT_TRUE(w.Start(window.window));
    CUninstallWatcher signaller(prefix.c_str());
    ASSERT_TRUE(signaller.Signal("ModelB"));
    Drain();
    EXPECT_EQ(window.closes, 0);
    CUninstallWatcher signallerA(prefix.c_str());
    ASSERT_TRUE(signallerA.Signal("ModelA"));
    EXPECT_TRUE(PumpUntil([&] { return window.closes == 1; }));
}

}  // namespace
