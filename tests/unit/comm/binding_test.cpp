// The library binding against a test library that counts its calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comm/KxApiBinding.h"
#include "comm/KxChannel.h"
#include "foundation/ByteOrder.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "tests/unit/comm/FakeKxApi.h"

namespace {

// A driver key of this process's own: test cases run side by side in one prefix.
std::string DriverName() { return "KARVO FAKE " + std::to_string(::GetCurrentProcessId()); }

// Holds the process ID through DriverName, so TearDown can delete the whole key without touching
// that of a test process running beside it.
std::string DriverKey() { return std::string(PWT_KEY_DRIVERS) + "\\" + DriverName(); }

// The folder of the test program, without a closing backslash; the test libraries are looked for
// there.
std::string OwnFolder() {
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path);
    return s.substr(0, s.find_last_of("\\/"));
}

class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::snprintf(m_info.driver, sizeof m_info.driver, "%s", DriverName().c_str());
        PublishPrinterInfo(&m_info);
    }
    void TearDown() override {
        EXPECT_EQ(KxApi().UserCount(), 0);
        EXPECT_FALSE(KxApi().IsLoaded()) << "the last client must unload the library";
        PublishPrinterInfo(nullptr);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, DriverKey().c_str());
        if (m_fake) ::FreeLibrary(m_fake);
    }
    // Points the driver key at the test library and resets what it counts. The test holds
    // a reference of its own so the counts survive the binding's unloading.
    void UseLibrary(const char* file) {
        const std::string path = OwnFolder() + "\\" + file;
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, DriverKey().c_str(), true, 0));
        ASSERT_TRUE(key.SetText("KXAPI32", path.c_str()));
        m_fake = ::LoadLibraryA(path.c_str());
        ASSERT_NE(m_fake, nullptr) << path;
        auto get = reinterpret_cast<PFN_FakeKxState>(reinterpret_cast<void*>(::GetProcAddress(m_fake, "FakeKxGetState")));
        ASSERT_NE(get, nullptr);
        m_state = get();
        *m_state = FakeKxState{{}, 0, 0, KX_ERR_BUFFER_SMALL, 0, 0, 1, {{KX_CHANNEL_STATUS, KX_CAP_STATUS}}, 0, 0, 0, 0};
    }

    CPrinterInfo m_info;
    HMODULE m_fake = nullptr;
    FakeKxState* m_state = nullptr;
};

// Polling threads come and go while others call the library: when the last user goes the
// library is released, unless a user came meanwhile, and the next user initialises it
// again. No call may run beside an initialise or a release, nor into a library that is
// not initialised. Two rounds: users that overlap (a last user's going meets a new one's
// calls), and users with gaps between them (the library goes and comes back often).
TEST_F(BindingTest, CallsNeverRunBesideALoadOrARelease) {
    UseLibrary("kxfake.dll");
    for (const bool gaps : {false, true}) {
        SCOPED_TRACE(gaps ? "with gaps" : "overlapping");
        const LONG loadsBefore = m_state->calls[FAKE_INITIALIZE];
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([gaps] {
                for (int i = 0; i < 150; ++i) {
                    {
                        CKxApiClient client;
                        int size = 0;
                        client.GetStatus(7, nullptr, &size);
                        if (!gaps) client.GetStatus(7, nullptr, &size);
                    }
                    if (gaps && i % 16 == 0) ::Sleep(3);
                }
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(m_state->overlaps, 0);
        EXPECT_EQ(m_state->calls[FAKE_INITIALIZE], m_state->calls[FAKE_RELEASE]);
        if (gaps)
            EXPECT_GT(m_state->calls[FAKE_INITIALIZE] - loadsBefore, 5)
                << "the users seldom all went: little was released beside a call";
    }
    EXPECT_GT(m_state->calls[FAKE_GET_STATUS], 0);
}

// Follows one call counter through the whole test. A list that is not cached costs two library
// calls and a cached one none, so the counter goes 2, 4, 6, 8 as the lists of printer P, printer
// Q, port P and again printer Q are fetched.
TEST_F(BindingTest, CachedChannelListMakesNoSecondLibraryCall) {
    UseLibrary("kxfake.dll");
    {
        CKxChannel a(KX_KIND_PRINTER, "P", KX_CHANNEL_STATUS, KX_CAP_STATUS);
        EXPECT_EQ(a.GetChannelNumber(), static_cast<unsigned>(KX_CHANNEL_STATUS));
        CKxChannel b(KX_KIND_PRINTER, "P", KX_CHANNEL_STATUS, KX_CAP_STATUS);
        EXPECT_EQ(b.GetChannelNumber(), static_cast<unsigned>(KX_CHANNEL_STATUS));
        // The return value is the number of entries, also when the list comes from the cache.
        EXPECT_EQ(KxApi().KXGetAvailableChannel(KX_KIND_PRINTER, "P"), 1);
        EXPECT_EQ(m_state->calls[FAKE_GET_AVAILABLE_CHANNEL], 2);  // one size call, one data call
        EXPECT_EQ(m_state->calls[FAKE_INITIALIZE], 1);
        // Each channel object counts as one user of the shared binding.
        EXPECT_EQ(KxApi().UserCount(), 2);
        // Each printer has a list of its own; asking for one leaves the other's cached.
        CKxChannel other(KX_KIND_PRINTER, "Q", KX_CHANNEL_STATUS, KX_CAP_STATUS);
        EXPECT_EQ(other.GetChannelNumber(), static_cast<unsigned>(KX_CHANNEL_STATUS));
        EXPECT_EQ(m_state->calls[FAKE_GET_AVAILABLE_CHANNEL], 4);
        CKxChannel port(KX_KIND_PORT, "P", KX_CHANNEL_STATUS, KX_CAP_STATUS);
        // Constructing the channel with a number and a capability is enough to fetch the list; no
        // method has been called on it yet.
        EXPECT_EQ(m_state->calls[FAKE_GET_AVAILABLE_CHANNEL], 6) << "a port is not the printer of that name";
        std::vector<uint8_t> cached;
        EXPECT_EQ(KxApi().CachedChannelList(KX_KIND_PRINTER, "P", cached), 1);
        ASSERT_GE(cached.size(), 8u);
        // The cached bytes keep the library's layout, so the channel number is the little-endian
        // word at the start of an 8-byte entry.
        EXPECT_EQ(ReadLe32(cached.data()), static_cast<uint32_t>(KX_CHANNEL_STATUS));
        EXPECT_EQ(KxApi().KXGetAvailableChannel(KX_KIND_PRINTER, "Q"), 1);
        EXPECT_EQ(m_state->calls[FAKE_GET_AVAILABLE_CHANNEL], 6);
        KxApi().ForgetChannelList(KX_KIND_PRINTER, "Q");
        EXPECT_EQ(KxApi().KXGetAvailableChannel(KX_KIND_PRINTER, "Q"), 1);
        EXPECT_EQ(m_state->calls[FAKE_GET_AVAILABLE_CHANNEL], 8) << "a forgotten list is asked for again";
        EXPECT_EQ(KxApi().KXGetAvailableChannel(KX_KIND_PRINTER, "P"), 1);
        EXPECT_EQ(m_state->calls[FAKE_GET_AVAILABLE_CHANNEL], 8) << "only that printer's";
    }
    // The end of the block destroyed all four channels; only the last of them brings the user
    // count to 0 and releases the library.
    EXPECT_EQ(m_state->calls[FAKE_RELEASE], 1);
    std::vector<uint8_t> cached;
    EXPECT_EQ(KxApi().CachedChannelList(KX_KIND_PRINTER, "P", cached), 0) << "the release empties the cache";
}

// Covers the exchange behind the list: a call with a null buffer for the size, then a call for the
// data. Failures in either step must come back to the caller and leave nothing in the cache.
TEST_F(BindingTest, ChannelListTwoCallProtocol) {
    UseLibrary("kxfake.dll");
    m_state->channelCount = 2;
    m_state->channels[1][0] = KX_CHANNEL_NETWORK;
    {
        CKxApiClient client;
        EXPECT_EQ(KxApi().KXGetAvailableChannel(KX_KIND_PRINTER, "P"), 2);
        // Two entries of 8 bytes need 16; a larger buffer is allowed.
        EXPECT_GE(m_state->lastDataSize, 16);
        EXPECT_EQ(KxApi().KXGetAvailableChannel(KX_KIND_PRINTER, nullptr), 0);
    }
    struct Case {
        int sizeResult, dataResult, expected;
    } cases[] = {
        {0, 0, -1},      // a size call must say -4
        {-6, 0, -6},     // its failure is handed on
        {-4, -9, -9},    // so is the data call's
        {-4, 3, -1},     // a count beyond the bytes given is not believed
    };
    // The channel made in each round is the binding's only user, so its end unloads the library
    // and the next round starts with an empty cache. In the last row the fake asks for 2 * 8 = 16
    // bytes and then claims 3 entries, which would take 24, so the answer is -1.
    for (const Case& c : cases) {
        m_state->sizeCallResult = c.sizeResult;
        m_state->dataCallResult = c.dataResult;
        m_state->channelCount = 2;
        CKxChannel channel(KX_KIND_PRINTER, "P");
        EXPECT_EQ(KxApi().KXGetAvailableChannel(KX_KIND_PRINTER, "P"), c.expected) << c.sizeResult << "/" << c.dataResult;
        EXPECT_EQ(channel.FindChannel(KX_CHANNEL_STATUS, 0), -1);
        std::vector<uint8_t> cached;
        EXPECT_EQ(KxApi().CachedChannelList(KX_KIND_PRINTER, "P", cached), 0);
    }
    m_state->sizeCallResult = -6;
    CKxChannel channel(KX_KIND_PRINTER, "P");
    EXPECT_EQ(channel.FindChannel(KX_CHANNEL_STATUS, 0), -1);
    // FindChannel says only -1; the library's own code is kept for GetLastResult.
    EXPECT_EQ(channel.GetLastResult(), -6);
}

TEST_F(BindingTest, SupplyRecordsAreTakenOnlyAsFarAsWritten) {
    UseLibrary("kxfake.dll");
    for (KxSupplyRecord& r : m_state->supplies) {
        std::memset(&r, 'x', sizeof r);  // texts without their terminating NUL
        r.kind = KX_SUPPLY_TONER;
    }
    struct Case {
        int result, size, expected;
    } cases[] = {
        {2, 160, 2},
        {3, 160, 2},    // a count beyond the bytes written is not believed
        {2, 100, 1},    // nor a record only partly written
        {-2, 0, 0},     // a library that does not know the class: no supplies
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        m_state->supplyResult = c.result;
        m_state->supplySize = c.size;
        CKxChannel channel(KX_KIND_PRINTER, "P");
        std::vector<KxSupplyRecord> out;
        EXPECT_EQ(channel.GetSupplies(out), c.expected) << c.result << "/" << c.size;
        ASSERT_EQ(out.size(), static_cast<size_t>(c.expected));
        for (const KxSupplyRecord& r : out) {
            EXPECT_EQ(std::strlen(r.name), sizeof r.name - 1);
            EXPECT_EQ(std::strlen(r.colorant), sizeof r.colorant - 1);
        }
    }
}

// FindChannel has three answers: 1 when a channel qualifies, 0 when the list was read but nothing
// in it does, and -1 when no search took place or the list could not be had.
TEST_F(BindingTest, CapabilityOnlyInTheHighHalfDoesNotQualify) {
    UseLibrary("kxfake.dll");
    m_state->channels[0][1] = 0x00040000;
    {
        CKxChannel channel(KX_KIND_PRINTER, "P");
        EXPECT_EQ(channel.FindChannel(KX_CHANNEL_STATUS, KX_CAP_STATUS), 0);
        EXPECT_EQ(channel.GetChannelNumber(), 0u);
        EXPECT_EQ(channel.GetChannelInfo(), 0u);
        // With no channel chosen, Open gives up before it reaches the library.
        EXPECT_EQ(channel.Open(), 0);
        EXPECT_EQ(m_state->calls[FAKE_OPEN_CHANNEL], 0);
        EXPECT_EQ(channel.FindChannel(KX_CHANNEL_STATUS, 0), 1);  // no requirement: found
    }
    // The new capability is seen only because the block above has ended: its channel was the last
    // user, and the release emptied the cache. The low half, 0x8004, now meets the requirement,
    // and GetChannelInfo returns that half alone.
    m_state->channels[0][1] = 0x00048004;
    CKxChannel channel(KX_KIND_PRINTER, "P");
    EXPECT_EQ(channel.FindChannel(KX_CHANNEL_STATUS, KX_CAP_STATUS), 1);
    EXPECT_EQ(channel.GetChannelInfo(), 0x8004u);
    // 7 is the handle the fake gives for every open.
    EXPECT_EQ(channel.Open(), 7);
    EXPECT_EQ(channel.FindChannel(KX_CHANNEL_STATUS, 0), -1) << "an open channel is not searched again";
    EXPECT_EQ(channel.GetHandle(), 7);
    channel.Close();
    EXPECT_EQ(channel.GetHandle(), 0);
    EXPECT_EQ(m_state->calls[FAKE_CLOSE_CHANNEL], 1);
}

TEST_F(BindingTest, OnlyNameKindsZeroAndOneAreTaken) {
    UseLibrary("kxfake.dll");
    CKxChannel channel(5, "P");
    EXPECT_EQ(channel.FindChannel(KX_CHANNEL_STATUS, 0), -1);
    EXPECT_EQ(channel.GetLastResult(), KX_NO_NAME);
    // The kind is refused before the library is asked for a list.
    EXPECT_EQ(m_state->calls[FAKE_GET_AVAILABLE_CHANNEL], 0);
}

// The library loads but cannot be used. It stays loaded while it has clients, yet none of its
// functions may be called, not even the ones it does export.
TEST_F(BindingTest, LibraryLackingAnExportIsNeverInitialised) {
    UseLibrary("kxfake_nosend.dll");
    {
        CKxApiClient client;
        EXPECT_EQ(client.IsUsable(), 0);
        EXPECT_EQ(client.GetLastResult(), KX_NOT_INITIALIZED);
        EXPECT_TRUE(KxApi().IsLoaded());
        // The null pointers are harmless only because the call ends in the binding; the fake would
        // write through the size pointer.
        EXPECT_EQ(client.GetStatus(1, nullptr, nullptr), KX_NOT_INITIALIZED);
        CKxApiClient second;
        EXPECT_EQ(second.IsUsable(), 0);
    }
    EXPECT_EQ(m_state->calls[FAKE_INITIALIZE], 0);
    // Without a successful KXInitialize there must be no KXRelease either.
    EXPECT_EQ(m_state->calls[FAKE_RELEASE], 0);
    EXPECT_EQ(m_state->calls[FAKE_GET_STATUS], 0);
}

TEST_F(BindingTest, FailedInitialisationIsTriedAgainByTheNextClient) {
    UseLibrary("kxfake.dll");
    m_state->initResult = -3;
    {
        CKxApiClient first;
        EXPECT_EQ(first.IsUsable(), 0);
        EXPECT_EQ(first.GetLastResult(), -3);
        m_state->initResult = 0;
        CKxApiClient second;
        EXPECT_EQ(second.IsUsable(), 1);
        // The first client made no attempt of its own. Usability belongs to the shared binding, so
        // the second client's success, the second KXInitialize call, serves both.
        EXPECT_EQ(first.IsUsable(), 1);
        EXPECT_EQ(m_state->calls[FAKE_INITIALIZE], 2);
    }
    // Two attempts but one success, hence one release.
    EXPECT_EQ(m_state->calls[FAKE_RELEASE], 1);
}

// The count can reach 0 while a client still exists. The client's destructor must then neither
// take the count below 0 nor release the library a second time.
TEST_F(BindingTest, ClientDestroyedAtUserCountZeroReleases) {
    UseLibrary("kxfake.dll");
    {
        CKxApiClient client;
        EXPECT_EQ(client.IsUsable(), 1);
        EXPECT_EQ(client.Send(3, "ab", 2), 2);
        // The last result is what the library returned, here the 2 bytes sent, so it is not always
        // an error code.
        EXPECT_EQ(client.GetLastResult(), 2);
        KxApi().RemoveUser();  // someone else's release: the count reaches 0 early
        EXPECT_EQ(KxApi().UserCount(), 0);
        EXPECT_FALSE(KxApi().IsLoaded());
        EXPECT_EQ(m_state->calls[FAKE_RELEASE], 1);
    }
    EXPECT_EQ(KxApi().UserCount(), 0);
    EXPECT_EQ(m_state->calls[FAKE_RELEASE], 1);
    // A later client loads and initialises it again.
    CKxApiClient again;
    EXPECT_EQ(again.IsUsable(), 1);
    // The fixture's own reference kept the fake in memory, so the count goes on from 1 instead of
    // starting afresh.
    EXPECT_EQ(m_state->calls[FAKE_INITIALIZE], 2);
}

// Leaves every message to the default handling; the test needs the window only to exist.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcA(w, m, wp, lp); }

TEST(WaitForInstall, GoesOnWithoutTheSetupWindowAndTimesOutWhileItStays) {
    DWORD start = ::GetTickCount();
    EXPECT_EQ(CKxApiBase::WaitForInstall(180, 1000), 1);
    // Less than a single wait of 1000 ms, so the function must return without sleeping once. The
    // unsigned difference stays right even when the tick count wraps.
    EXPECT_LT(::GetTickCount() - start, 500u);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "InstallExeClass";
    ASSERT_NE(::RegisterClassA(&wc), 0);
    // Created with the class and title of the setup window, but never made visible: existing is
    // enough to be waited for.
    HWND w = ::CreateWindowA("InstallExeClass", "Printwatch3 Environment Check", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                             nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    start = ::GetTickCount();
    EXPECT_EQ(CKxApiBase::WaitForInstall(3, 50), 0);
    // Three waits of 50 ms make 150; the bound is 140 because GetTickCount moves in steps of some
    // 10 to 16 ms.
    EXPECT_GE(::GetTickCount() - start, 140u);
    ::DestroyWindow(w);
    EXPECT_EQ(CKxApiBase::WaitForInstall(3, 50), 1);
}

}  // namespace
