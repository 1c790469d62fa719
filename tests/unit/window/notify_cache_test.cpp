// The notification settings the status window keeps between statuses: asked again only
// after the registry under the watched key changed, whoever wrote it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "foundation/Registry.h"
#include "status/StatusEnvironment.h"
#include "window/NotifyCache.h"

namespace {

// Counts the questions that reach the system.
class CCountingSource : public CNoStatusEnvironment {
public:
    // Only code 7 follows `choice`, so a test can change the answer behind the cache; other codes
    // report mode 0.
    int NotifySetting(int code, int* sound, int* mode) override {
        ++asked;
        if (sound) *sound = 1;
        if (mode) *mode = code == 7 ? choice : 0;
        return 0;
    }
    bool DailyLimit(uint32_t* date, uint32_t* bits) override {
        ++asked;
        if (date) *date = 20260101;
        if (bits) *bits = 0;
        return true;
    }
    // One counter for both kinds of question, so the totals expected below add settings and daily
    // limits together.
    int asked = 0;
    int choice = 1;
};

// The test's name is part of `root`, so no two cases write under the same watched key.
class NotifyCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::string("Software\\PwtNotifyCacheTest\\") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an interrupted run may have left.
        DeleteKeyTree(HKEY_CURRENT_USER, root.c_str());
        CRegistryKey key;
        // Creates the whole path, so `root` exists by the time a test watches it.
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, (root + "\\P0\\Notify").c_str(), true, KEY_ALL_ACCESS));
    }
    void TearDown() override { DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()); }
    int Mode(CNotifyCache& cache, int code) {
        // -1 is a mode the source never gives, so an answer that was not filled in cannot pass for
        // 0 or 1.
        int sound = 0, mode = -1;
        EXPECT_EQ(cache.NotifySetting(code, &sound, &mode), 0);
        return mode;
    }
    std::string root;
};

TEST_F(NotifyCacheTest, AskedOnceUntilAWriteUnderTheWatchedKey) {
    CCountingSource source;
    CNotifyCache cache(source);
    ASSERT_TRUE(cache.Watch(root.c_str()));
    EXPECT_EQ(Mode(cache, 7), 1);
    EXPECT_EQ(Mode(cache, 7), 1);
    EXPECT_EQ(Mode(cache, 9), 0);
    uint32_t date = 0;
    EXPECT_TRUE(cache.DailyLimit(&date, nullptr));
    EXPECT_TRUE(cache.DailyLimit(&date, nullptr));
    // Five questions, three reach the source: code 7, code 9 and the daily limit, once each.
    EXPECT_EQ(source.asked, 3);
    EXPECT_FALSE(cache.Refresh());

    // Another thread stands for the other program: the write lands two keys below.
    source.choice = 0;
    // A failed ASSERT in here leaves only the lambda; the test body goes on after the join.
    std::thread writer([this] {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, (root + "\\P0\\Notify").c_str(), false, KEY_ALL_ACCESS));
        ASSERT_TRUE(key.SetNumber("007", 0));
    });
    // The write has to be complete before Refresh looks for it.
    writer.join();
    EXPECT_TRUE(cache.Refresh());
    EXPECT_EQ(Mode(cache, 7), 0);
    EXPECT_EQ(source.asked, 4);
    // Watched again: a second write is seen too, and nothing without one.
    EXPECT_FALSE(cache.Refresh());
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, (root + "\\P0").c_str(), false, KEY_ALL_ACCESS));
        ASSERT_TRUE(key.SetNumber("SoundNotifyEnable", 0));
    }
    // `choice` is still 0, so the write alone, not a different answer, makes the cache ask again:
    // 4 becomes 5.
    EXPECT_TRUE(cache.Refresh());
    EXPECT_EQ(Mode(cache, 7), 0);
    EXPECT_EQ(source.asked, 5);
}

// Pumps the thread's queue until `message` comes for `window` or the time is up.
bool WaitForPosted(HWND window, UINT message, DWORD ms) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const DWORD start = ::GetTickCount();
    do {
        // Messages are removed without being dispatched, and others for this window are dropped on
        // the way. The queue is looked at once even when `ms` is 0.
        MSG m;
        while (::PeekMessageA(&m, window, 0, 0, PM_REMOVE))
            if (m.message == message) return true;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    } while (::GetTickCount() - start < ms);
    return false;
}

TEST_F(NotifyCacheTest, AWindowIsToldOfEachChangeWithoutAsking) {
    const UINT kChanged = WM_APP + 7;
    // A message-only window: it is never shown but has a queue to post to.
    HWND window = ::CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        // The inner block destroys the cache before the window it posts to.
        CCountingSource source;
        CNotifyCache cache(source);
        ASSERT_TRUE(cache.Watch(root.c_str()));
        ASSERT_TRUE(cache.NotifyWindow(window, kChanged));
        EXPECT_EQ(Mode(cache, 7), 1);
        // Passing takes the full 300 ms, as nothing may arrive.
        EXPECT_FALSE(WaitForPosted(window, kChanged, 300)) << "nothing written yet";
        EXPECT_FALSE(cache.Refresh());

        // The mode starts at 1 and goes to 0, then 1, so a stale answer fails in either round. The
        // second round also needs the watch to be still active after the first change.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            source.choice = round;
            CRegistryKey key;
            ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, (root + "\\P0\\Notify").c_str(), false, KEY_ALL_ACCESS));
            ASSERT_TRUE(key.SetNumber("007", round));
            ASSERT_TRUE(WaitForPosted(window, kChanged, 5000));
            EXPECT_TRUE(cache.Refresh());
            EXPECT_EQ(Mode(cache, 7), round);
            EXPECT_FALSE(cache.Refresh());
        }
        // One question before the loop and one in each round.
        EXPECT_EQ(source.asked, 3);
    }
    ::DestroyWindow(window);
}

TEST_F(NotifyCacheTest, ForgetAndAMissingKeyKeepNothing) {
    CCountingSource source;
    CNotifyCache cache(source);
    ASSERT_TRUE(cache.Watch(root.c_str()));
    Mode(cache, 7);
    cache.Forget();
    // Forget counts as a change although nothing was written.
    EXPECT_TRUE(cache.Refresh());
    Mode(cache, 7);
    EXPECT_EQ(source.asked, 2);

    CNotifyCache unwatched(source);
    // Without a watch nothing would tell of a change, so both questions below go through: 2 + 2 =
    // 4.
    EXPECT_FALSE(unwatched.Watch((root + "\\Missing").c_str()));
    Mode(unwatched, 7);
    Mode(unwatched, 7);
    EXPECT_EQ(source.asked, 4);
}

}  // namespace
