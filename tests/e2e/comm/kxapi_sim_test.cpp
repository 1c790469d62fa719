// KXAPI.DLL against printersim.exe: what a printer says reaches the caller, what the
// caller sends reaches the printer, and a printer that misbehaves never holds a call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "comm/CommandReply.h"
#include "comm/ControlCommand.h"
#include "comm/ControlPacket.h"
#include "comm/KxApiBinding.h"
#include "kxapi/KxApiTypes.h"
#include "kxapi/KxWire.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"
#include "tests/e2e/comm/SimHarness.h"

namespace {

// Gives two capital digits a byte with single spaces between, the form in which the simulator's
// log is searched: FF and 77 become "FF 77". The buffer just holds a space, two digits and the
// terminating zero.
std::string Hex(const std::vector<uint8_t>& b) {
    std::string s;
    char pair[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", b[i]);
        s += pair;
    }
    return s;
}

// The library loaded straight from the build's folder, as a driver's tool would.
class CKxLibrary {
public:
    // A missing library or export leaves its pointer null instead of failing here, so a test has
    // to check Ok before its first call.
    CKxLibrary() {
        m_module = ::LoadLibraryA((BinFolder() + "\\KXAPI.DLL").c_str());
        if (!m_module) return;
        Init = Get<PFN_KXInitialize>("KXInitialize");
        Release = Get<PFN_KXRelease>("KXRelease");
        DeviceID = Get<PFN_KXGetDeviceID>("KXGetDeviceID");
        Channels = Get<PFN_KXGetAvailableChannel>("KXGetAvailableChannel");
        Open = Get<PFN_KXOpenChannel>("KXOpenChannel");
        Close = Get<PFN_KXCloseChannel>("KXCloseChannel");
        SetOption = Get<PFN_KXSetOption>("KXSetOption");
        Status = Get<PFN_KXGetStatus>("KXGetStatus");
        Receive = Get<PFN_KXReceive>("KXReceive");
        Send = Get<PFN_KXSend>("KXSend");
        GetEnv = Get<PFN_KXGetEnvInfo>("KXGetEnvInfo");
        SetEnv = Get<PFN_KXSetEnvInfo>("KXSetEnvInfo");
        if (Init) Init();
    }
    ~CKxLibrary() {
        // Release points into the module, so it has to run before the module is freed.
        if (Release) Release();
        if (m_module) ::FreeLibrary(m_module);
    }
    bool Ok() const { return m_module && Init && Release && DeviceID && Channels && Open && Close && SetOption &&
                             Status && Receive && Send && GetEnv && SetEnv; }

    // Asks twice: the null buffer gets the size, the second call the bytes. Any first result but
    // "buffer too small" goes back to the caller with an empty reply.
    std::vector<uint8_t> GetStatus(int handle, int* result) {
        int size = 0;
        *result = Status(handle, nullptr, &size);
        if (*result != KX_ERR_BUFFER_SMALL) return {};
        std::vector<uint8_t> reply(static_cast<size_t>(size));
        *result = Status(handle, reply.data(), &size);
        // The second call tells how much it wrote. A failed one leaves an empty reply, which
        // PassesMarkerChecks then rejects by its length.
        reply.resize(*result > 0 ? static_cast<size_t>(size) : 0);
        return reply;
    }

    PFN_KXInitialize Init = nullptr;
    PFN_KXRelease Release = nullptr;
    PFN_KXGetDeviceID DeviceID = nullptr;
    PFN_KXGetAvailableChannel Channels = nullptr;
    PFN_KXOpenChannel Open = nullptr;
    PFN_KXCloseChannel Close = nullptr;
    PFN_KXSetOption SetOption = nullptr;
    PFN_KXGetStatus Status = nullptr;
    PFN_KXReceive Receive = nullptr;
    PFN_KXSend Send = nullptr;
    PFN_KXGetEnvInfo GetEnv = nullptr;
    PFN_KXSetEnvInfo SetEnv = nullptr;

private:
    template <typename T>
    T Get(const char* name) {
        // An export that is not there gives null, which Ok reports.
        return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
    }
    HMODULE m_module = nullptr;
};

// Where the network command first shows in the simulator's log, whatever request ID the
// monitor gave it, and that ID (0 when it is not there).
size_t FindCommand(const std::string& log, const std::string& community, uint8_t code, uint8_t id, int* requestId) {
    // npos is the greatest size_t, so the first hit is always smaller, and a search without a hit
    // never replaces an earlier one.
    size_t first = std::string::npos;
    *requestId = 0;
    for (int r = 1; r <= kMaxCommandRequestId; ++r) {
        const size_t at =
            log.find("udp snmp " + Hex(SnmpCommandRequest(community, code, id, static_cast<uint8_t>(r))));
        // The earliest place in the log wins, not the lowest request ID. With ID 5 at offset 100
        // and ID 2 at offset 300, the answer is offset 100 and ID 5.
        if (at < first) {
            first = at;
            *requestId = r;
        }
    }
    return first;
}

// Returns the request ID, or 0 when the time is up, because FindCommand resets the ID on every
// try. The whole log is read each time, so an earlier command with the same community, code and id
// counts as well.
int WaitForCommand(const CSim& sim, const std::string& community, uint8_t code, uint8_t id, DWORD ms) {
    const DWORD start = ::GetTickCount();
    int requestId = 0;
    // The log is looked at before the clock, so even a wait of 0 ms looks once. The unsigned
    // difference stays right when the tick count wraps round.
    while (FindCommand(sim.Log(), community, code, id, &requestId) == std::string::npos &&
           ::GetTickCount() - start < ms)
        ::Sleep(50);
    return requestId;
}

bool PassesMarkerChecks(const std::vector<uint8_t>& r) {
    // The length comes first: the checks behind it, and the tests' own reads up to offset 122,
    // index the reply without looking at its size again.
    if (r.size() < 251 || r[0] != 0xFF || r[3] < 0xF7 || r[16] != 0xC2) return false;
    for (int i = 4; i < 16; ++i)
        if (r[i]) return false;
    return true;
}

TEST(KxApiSim, DeviceIdAndChannelListsOfLocalAndNetworkPrinters) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim local, net;
    ASSERT_TRUE(local.Start(UniquePrinterName("local"), "FS-1", false));
    ASSERT_TRUE(net.Start(UniquePrinterName("net"), "FS-2", true));

    int size = 0;
    // A null buffer asks for the size. "Buffer too small" is the expected answer here and shows
    // that the printer was reached.
    ASSERT_EQ(kx.DeviceID(KX_KIND_PRINTER, local.printer.c_str(), nullptr, &size), KX_ERR_BUFFER_SMALL);
    std::vector<char> id(static_cast<size_t>(size));
    ASSERT_GE(kx.DeviceID(KX_KIND_PRINTER, local.printer.c_str(), id.data(), &size), 0);
    EXPECT_NE(std::string(id.data()).find("MDL:FS-1;"), std::string::npos) << id.data();
    int small = 4;
    // Filled beforehand, so that even a partly written answer would show.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(kx.DeviceID(KX_KIND_PORT, local.portName.c_str(), tiny, &small), KX_ERR_BUFFER_SMALL);
    EXPECT_EQ(tiny[0], 'x') << "a short buffer is left alone";
    EXPECT_EQ(kx.DeviceID(KX_KIND_PRINTER, "nobody's printer", nullptr, &size), KX_ERR_NO_ENDPOINT);

    // The list is made of pairs, a channel and its capabilities. The order counts, since the whole
    // vector is compared.
    struct Case {
        CSim* sim;
        std::vector<uint32_t> expected;
    } cases[] = {
        {&local, {KX_CHANNEL_STATUS, KX_CAP_STATUS}},
        {&net, {KX_CHANNEL_STATUS, KX_CAP_STATUS | KX_CAP_NETWORK, KX_CHANNEL_NETWORK, KX_CAP_NETWORK}},
    };
    for (const Case& c : cases) {
        size = 0;
        ASSERT_EQ(kx.Channels(KX_KIND_PRINTER, c.sim->printer.c_str(), nullptr, &size), KX_ERR_BUFFER_SMALL);
        // The size is in bytes and each entry takes 4. The call itself returns the number of
        // pairs: 1 for the local printer with its two words, 2 for the network printer with four.
        std::vector<uint32_t> list(static_cast<size_t>(size) / 4);
        EXPECT_EQ(kx.Channels(KX_KIND_PRINTER, c.sim->printer.c_str(), list.data(), &size),
                  static_cast<int>(c.expected.size() / 2));
        EXPECT_EQ(list, c.expected);
    }
    // A channel the printer does not have cannot be opened.
    EXPECT_LT(kx.Open(KX_KIND_PRINTER, local.printer.c_str(), KX_CHANNEL_NETWORK), 0);
}

TEST(KxApiSim, StatusReplyCarriesTheFieldsSetOnTheControlPort) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("status"), "FS-1", false));
    // Gives each field a value of its own, so a field read from the wrong place does not pass by
    // chance.
    ASSERT_EQ(sim.Control("set status=4011 toner=50 host=PC1 bits=0x4001 detailB=3"), "ok\n");
    const int h = kx.Open(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    int r = 0;
    std::vector<uint8_t> reply = kx.GetStatus(h, &r);
    ASSERT_EQ(r, 1);
    // Stops the test here if the reply is short, because the lines below index it directly.
    ASSERT_TRUE(PassesMarkerChecks(reply)) << Hex(reply);
    // Low byte first: 4011 is 0x0FAB, so offset 18 holds 0xAB and offset 19 holds 0x0F.
    EXPECT_EQ(reply[18] | (reply[19] << 8), 4011);
    EXPECT_EQ(reply[22] | (reply[23] << 8), 3);
    EXPECT_EQ(reply[122], 50);
    // The condition bits come high byte first, unlike the status code: 0x40 at offset 117 and 0x01
    // at 118.
    EXPECT_EQ((reply[117] << 8) | reply[118], 0x4001);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&reply[45])), "PC1");

    // The channel stays open across the change, so the next poll has to fetch the new value and
    // not repeat the former reply.
    ASSERT_EQ(sim.Control("set toner 20"), "ok\n");
    reply = kx.GetStatus(h, &r);
    ASSERT_EQ(r, 1);
    EXPECT_EQ(reply[122], 20);
    // The native protocol tells its levels in the reply only: no supply records, and the
    // class cannot be set.
    KxSupplyRecord records[4];
    // The size goes in as the room available and comes back as the bytes used, here 0.
    int size = sizeof records;
    EXPECT_EQ(kx.GetEnv(KX_ENV_SUPPLIES, sim.printer.c_str(), records, &size), 0);
    EXPECT_EQ(size, 0);
    size = sizeof records;
    EXPECT_EQ(kx.SetEnv(KX_ENV_SUPPLIES, sim.printer.c_str(), records, &size), KX_ERR_ARGUMENT);

    ASSERT_EQ(sim.Control("fault malformed"), "ok\n");
    // The library hands on a malformed reply as a success, so the marker check is the caller's
    // task. The second round shows that the channel still works after the first.
    for (int i = 0; i < 2; ++i) {
        reply = kx.GetStatus(h, &r);
        EXPECT_EQ(r, 1);
        EXPECT_FALSE(PassesMarkerChecks(reply));
    }
    kx.Close(h);
}

// The binding of this test program, pointed at the build's library.
class CBindingSetup {
public:
    // A driver key of this process's own: test cases run side by side in one prefix.
    CBindingSetup() {
        std::snprintf(m_info.driver, sizeof m_info.driver, "KARVO SIMTEST %lu", ::GetCurrentProcessId());
        std::snprintf(m_info.driverKey, sizeof m_info.driverKey, "%s\\%s", PWT_KEY_DRIVERS, m_info.driver);
        CRegistryKey key;
        // The entry under this key names the library to load. Tests declare this object before
        // their client, so the key is there first and is removed last.
        key.Open(HKEY_LOCAL_MACHINE, m_info.driverKey, true, 0);
        key.SetText("KXAPI32", (BinFolder() + "\\KXAPI.DLL").c_str());
        PublishPrinterInfo(&m_info);
    }
    ~CBindingSetup() {
        // Withdrawn before the key is deleted, so the published information does not name a key
        // that is gone.
        PublishPrinterInfo(nullptr);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, m_info.driverKey);
    }
    // Handed out by address, and withdrawn in the destructor while it still exists.
    CPrinterInfo m_info;
};

TEST(KxApiSim, CommandBytesArriveInTheSimulatorsLogByteForByte) {
    CBindingSetup setup;
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("log"), "FS-1", true));
    CKxApiClient client;
    ASSERT_EQ(client.IsUsable(), 1);
    // Two channels to the same printer: commands on the status channel show up in the log as "tcp"
    // lines, those on the network channel as "udp snmp" lines.
    const int local = client.OpenChannel(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS);
    const int net = client.OpenChannel(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_NETWORK);
    ASSERT_GT(local, 0);
    ASSERT_GT(net, 0);

    // With a last argument of 0 the command goes out as the four bytes FF 77 C3 03. With 1, below,
    // the same command is the two bytes 71 77.
    EXPECT_EQ(SendControlCommand(local, 3, 0, 0x77, 0), 1);
    EXPECT_TRUE(sim.WaitForLogLine("tcp 10000006 FF 77 C3 03", 3000)) << sim.Log();
    EXPECT_EQ(SendControlCommand(local, 3, 0, 0x77, 1), 1);
    EXPECT_TRUE(sim.WaitForLogLine("tcp 10000006 71 77", 3000)) << sim.Log();
    EXPECT_EQ(ResetPrinterEx(local, 0), 1);
    EXPECT_TRUE(sim.WaitForLogLine("tcp 10000006 FF FF C4 00", 3000)) << sim.Log();

    EXPECT_EQ(SendControlCommand(net, 3, 1, 0x77, 1), 1);  // the network flag wins over direct
    // The request ID is chosen by the sender and not known here, so the log is searched for each
    // possible one. A result above 0 means that the command arrived.
    const int first = WaitForCommand(sim, "harbor", 3, 0x77, 3000);
    EXPECT_GT(first, 0) << sim.Log();
    EXPECT_EQ(ResetPrinterEx(net, 1), 1);
    const int second = WaitForCommand(sim, "harbor", 1, 0, 3000);
    EXPECT_GT(second, 0) << sim.Log();
    EXPECT_NE(first, second) << "each command has a request ID of its own";

    // The community is a setting of the driver key, and a secret: traced it is not.
    CRegistryKey key;
    // Changed while the client and its channels are open: the next command must use the new
    // community without a reopen.
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, setup.m_info.driverKey, true, 0));
    ASSERT_TRUE(key.SetText("SnmpCommunity", "backyard"));
    char folder[MAX_PATH] = "", trace[MAX_PATH] = "";
    ::GetTempPathA(sizeof folder, folder);
    ::GetTempFileNameA(folder, "trc", 0, trace);
    SetTraceFilePath(trace);
    SetTraceMask(0x1F);
    EXPECT_EQ(StatusControlDirect(net, 2, 0x77), 1);
    // Tracing stops before the file is read, so the text searched below covers this one command.
    SetTraceMask(0);
    EXPECT_GT(WaitForCommand(sim, "backyard", 2, 0x77, 3000), 0) << sim.Log();
    std::string traced;
    // Read as raw bytes and appended by length, since a chunk has no terminating zero.
    if (FILE* f = std::fopen(trace, "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) traced.append(chunk, n);
        std::fclose(f);
    }
    ::DeleteFileA(trace);
    // Shows that the trace was really written. Without it, the missing community on the next line
    // would prove nothing.
    EXPECT_NE(traced.find("Command : 2"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("backyard"), std::string::npos) << traced;
    key.DeleteValue("SnmpCommunity");
    client.CloseChannel(local);
    client.CloseChannel(net);
}

// A community that is there but cannot be used refuses the command: nothing goes out,
// the built-in community least of all, and the trace says why without the value.
TEST(KxApiSim, UnusableCommunityRefusesTheCommand) {
    CBindingSetup setup;
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("community"), "FS-1", true));
    CKxApiClient client;
    ASSERT_EQ(client.IsUsable(), 1);
    const int net = client.OpenChannel(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_NETWORK);
    ASSERT_GT(net, 0);
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, setup.m_info.driverKey, true, 0));
    char folder[MAX_PATH] = "", trace[MAX_PATH] = "";
    ::GetTempPathA(sizeof folder, folder);
    ::GetTempFileNameA(folder, "trc", 0, trace);
    SetTraceFilePath(trace);
    SetTraceMask(0x1F);
    // One byte more than the 255 that are taken. A single repeated letter lets even a piece of the
    // value be found in the trace.
    const std::string overlong(256, 'q');
    ASSERT_TRUE(key.SetText("SnmpCommunity", overlong.c_str()));
    // The three ways to send a network command must each refuse, since each of them needs the
    // community.
    EXPECT_EQ(StatusControlDirect(net, 2, 0x77), 0);
    EXPECT_EQ(SendControlCommand(net, 3, 1, 0x77, 0), 0);
    EXPECT_EQ(ResetPrinterEx(net, 1), 0);
    const DWORD number = 7;
    // Written with the registry call itself because SetText stores text, and the case needs a
    // value of another type.
    ASSERT_EQ(::RegSetValueExA(key.Get(), "SnmpCommunity", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                               sizeof number),
              ERROR_SUCCESS);
    EXPECT_EQ(StatusControlDirect(net, 2, 0x77), 0);
    // The longest that is taken, in the long length form; after it, the refused ones would
    // have arrived.
    const std::string longest(255, 'k');
    ASSERT_TRUE(key.SetText("SnmpCommunity", longest.c_str()));
    EXPECT_EQ(StatusControlDirect(net, 2, 0x77), 1);
    SetTraceMask(0);
    SetTraceFilePath(nullptr);
    EXPECT_GT(WaitForCommand(sim, longest, 2, 0x77, 3000), 0) << sim.Log();
    const std::string log = sim.Log();
    int requestId = 0;
    // The first network line of the whole log must be the command with the longest community. Had
    // any refused command gone out, its line would stand earlier and the two positions would
    // differ.
    EXPECT_EQ(log.find("udp snmp "), FindCommand(log, longest, 2, 0x77, &requestId)) << log;
    // Looks for the built-in community as hex bytes, the form the log has them in, in case it went
    // out in some other packet.
    EXPECT_EQ(log.find(Hex(std::vector<uint8_t>{'h', 'a', 'r', 'b', 'o', 'r'})), std::string::npos) << log;
    std::string traced;
    if (FILE* f = std::fopen(trace, "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) traced.append(chunk, n);
        std::fclose(f);
    }
    ::DeleteFileA(trace);
    // One message for each kind of refusal: 256 bytes for the overlong text, and "not a readable
    // text" for the number.
    EXPECT_NE(traced.find("SnmpCommunity of the driver key is 256 bytes, more than 255"), std::string::npos) << traced;
    EXPECT_NE(traced.find("SnmpCommunity of the driver key is not a readable text"), std::string::npos) << traced;
    EXPECT_EQ(traced.find("qqqq"), std::string::npos) << "the value was traced";
    EXPECT_EQ(traced.find("kkkk"), std::string::npos) << "the value was traced";
    key.DeleteValue("SnmpCommunity");
    client.CloseChannel(net);
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return ::DefWindowProcA(w, m, wp, lp); }

// A message-only window has no display and receives what is posted to it. The class stays
// registered, so registering it again fails, and the result is not looked at because the window
// can still be created from the existing class.
HWND MakeWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "CommSimTestWindow";
    ::RegisterClassA(&wc);
    return ::CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// Must run on the thread that made the window, since PeekMessage reads only the calling thread's
// queue. Other messages for the window are removed and dropped on the way. The queue is read at
// least once, even with a wait of 0 ms.
bool WaitForMessage(HWND w, UINT message, LPARAM* lParam, DWORD ms) {
    const DWORD start = ::GetTickCount();
    do {
        MSG m;
        while (::PeekMessageA(&m, w, 0, 0, PM_REMOVE)) {
            if (m.message == message) {
                if (lParam) *lParam = m.lParam;
                return true;
            }
        }
        ::Sleep(10);
    } while (::GetTickCount() - start < ms);
    return false;
}

TEST(KxApiSim, CommandAnswersAreReadBackAfterTheReadMessage) {
    CBindingSetup setup;
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("answer"), "FS-1", true));
    HWND w = MakeWindow();
    ASSERT_NE(w, nullptr);
    CKxApiClient client;
    ASSERT_EQ(client.IsUsable(), 1);
    struct Case {
        unsigned channel;
        bool network;
    } cases[] = {{KX_CHANNEL_NETWORK, true}, {KX_CHANNEL_STATUS, false}};
    // The same window serves both rounds. The handle carried in the message tells which channel it
    // speaks of.
    for (const Case& c : cases) {
        const int h = client.OpenChannel(KX_KIND_PRINTER, sim.printer.c_str(), c.channel);
        ASSERT_GT(h, 0);
        // Both forms of the value name the window.
        ASSERT_EQ(client.SetOption(h, KX_OPTION_NOTIFY_WINDOW, c.network ? static_cast<void*>(&w) : w), 0);
        BYTE* data = nullptr;
        int length = 0;
        // Rules out an answer left from before, which the check after the command would otherwise
        // accept.
        EXPECT_EQ(ReadCommandData(h, &data, &length), 0) << "nothing waits yet";
        SendControlCommand(h, 3, c.network ? 1 : 0, 0x77, 0);
        LPARAM which = 0;
        // The answer arrives some time after the command, so the message is waited for before
        // reading.
        ASSERT_TRUE(WaitForMessage(w, WM_KXAPI_READ, &which, 3000)) << c.channel;
        EXPECT_EQ(which, h);
        // On 1 the data belongs to the caller, who frees it with LocalFree.
        ASSERT_EQ(ReadCommandData(h, &data, &length), 1);
        EXPECT_EQ(IsCommandReply(data, static_cast<size_t>(length), c.network, 0x77), 1) << c.channel;
        ::LocalFree(data);
        // The first read took the one answer, so nothing may be left.
        EXPECT_EQ(ReadCommandData(h, &data, &length), 0);
        client.CloseChannel(h);
    }
    ::DestroyWindow(w);
}

// An answer that comes after its command gave up waiting arrives just before the next
// command's answer: the next command gets its own, and nothing else is left waiting.
TEST(KxApiSim, ALateNetworkAnswerIsNotTakenForTheNextCommand) {
    CBindingSetup setup;
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("late"), "FS-1", true));
    CKxApiClient client;
    ASSERT_EQ(client.IsUsable(), 1);
    const int h = client.OpenChannel(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_NETWORK);
    ASSERT_GT(h, 0);
    ASSERT_EQ(sim.Control("fault late"), "ok\n");
    BYTE* data = nullptr;
    int length = 0;
    // The result 1 says that the command was sent, not that it was answered, which is why the read
    // that follows gives 0.
    ASSERT_EQ(SendControlCommand(h, 3, 1, 0x77, 0), 1);
    EXPECT_EQ(ReadCommandData(h, &data, &length), 0) << "sent, no answer";
    // The printer got it and holds its answer back: a late answer is on its way.
    ASSERT_GT(WaitForCommand(sim, "harbor", 3, 0x77, 3000), 0);
    // Uses another code and id than the first command, so the two answers can be told apart.
    ASSERT_EQ(SendControlCommand(h, 2, 1, 0x55, 0), 1);
    ASSERT_EQ(ReadCommandData(h, &data, &length), 1);
    EXPECT_EQ(IsCommandReply(data, static_cast<size_t>(length), true, 0x55), 1) << "the late answer was taken";
    ::LocalFree(data);
    // The late answer must have been discarded, not queued behind the right one.
    EXPECT_EQ(ReadCommandData(h, &data, &length), 0);
    client.CloseChannel(h);
}

TEST(KxApiSim, SilentOrDroppingPrinterNeverHoldsACall) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("hang"), "FS-1", false));
    const int h = kx.Open(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    // The two faults differ: with "hang" the connection stays silent, with "drop" it is lost. Both
    // have to end in a negative code within the time limit.
    for (const char* fault : {"fault hang", "fault drop"}) {
        ASSERT_EQ(sim.Control(fault), "ok\n");
        const DWORD start = ::GetTickCount();
        int r = 0;
        kx.GetStatus(h, &r);
        const DWORD spent = ::GetTickCount() - start;
        EXPECT_LT(r, 0) << fault;
        // Leaves a second over the library's own limit of 2 s.
        EXPECT_LE(spent, 3000u) << fault;
        int size = 0;
        // The call by name has to fail as well, not just the one on the open channel.
        EXPECT_LT(kx.DeviceID(KX_KIND_PRINTER, sim.printer.c_str(), nullptr, &size), 0) << fault;
    }
    ASSERT_EQ(sim.Control("fault none"), "ok\n");
    // Uses the handle opened before the faults, so a failed call must not spoil the channel for
    // good.
    int r = 0;
    kx.GetStatus(h, &r);
    EXPECT_EQ(r, 1) << "the next call opens the connection again";
    kx.Close(h);
}

// Calls waiting on a printer that stopped answering hold only that printer: the other's
// status, device ID and channels go on meanwhile, and a close that meets the waiting
// call does not pull the link from under it. Kx is the library itself or the binding.
template <typename Kx>
void SilentPrinterHoldsOnlyItsOwnCalls(Kx& kx) {
    CSim silent, lively;
    ASSERT_TRUE(silent.Start(UniquePrinterName("silent"), "FS-1", false));
    ASSERT_TRUE(lively.Start(UniquePrinterName("lively"), "FS-1", false));
    const int hs = kx.Open(KX_KIND_PRINTER, silent.printer.c_str(), KX_CHANNEL_STATUS);
    const int hl = kx.Open(KX_KIND_PRINTER, lively.printer.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(hs, 0);
    ASSERT_GT(hl, 0);
    // Set after both channels are open, so the silence meets the calls and not the opening.
    ASSERT_EQ(silent.Control("fault hang"), "ok\n");

    std::atomic<int> started{0};
    std::atomic<bool> statusDone{false}, idDone{false};
    // Start as successes, so a call that never wrote its result would fail the checks at the end.
    // They are plain ints because they are read after the joins.
    int statusResult = 1, idResult = 1;
    std::thread status([&] {
        ++started;
        kx.GetStatus(hs, &statusResult);
        statusDone = true;
    });
    std::thread id([&] {
        int size = 0;
        // Counted just before the call, so it shows that the thread runs, not that its call is
        // already waiting. The rounds below give it time to get there.
        ++started;
        idResult = kx.DeviceID(KX_KIND_PRINTER, silent.printer.c_str(), nullptr, &size);
        idDone = true;
    });
    while (started < 2) ::Sleep(1);
    // Each waits up to the library's limit of 2 s; a process-wide lock would let at most
    // one round of the other printer's calls through meanwhile. Once the rounds show the
    // silent channel's call is under way, that channel is closed under it.
    int rounds = 0, closeResult = 1;
    bool allGood = true, closed = false, closedWhileWaiting = false;
    // Ends as soon as one of the two waiting calls returns, because later rounds would no longer
    // show that the printers are independent.
    while (!statusDone && !idDone) {
        int r = 0;
        kx.GetStatus(hl, &r);
        int size = 0;
        const int idr = kx.DeviceID(KX_KIND_PRINTER, lively.printer.c_str(), nullptr, &size);
        const int extra = kx.Open(KX_KIND_PRINTER, lively.printer.c_str(), KX_CHANNEL_STATUS);
        if (extra > 0) kx.Close(extra);
        // Collected rather than asserted: an ASSERT leaves the function at once, and destroying a
        // thread that was not joined ends the process.
        allGood = allGood && r == 1 && idr == KX_ERR_BUFFER_SMALL && extra > 0;
        // A round during which a wait ended is not counted, since its calls may have gone through
        // after that wait.
        if (statusDone || idDone) break;
        if (++rounds == 3) {
            closeResult = kx.Close(hs);
            closed = true;
            // Read right after Close returns. If the status call were already over, the close
            // might have waited for it.
            closedWhileWaiting = !statusDone;
        }
    }
    status.join();
    id.join();
    EXPECT_TRUE(allGood);
    EXPECT_GE(rounds, 3) << "the lively printer's calls waited for the silent one";
    // Without three full rounds the channel was not closed, and the checks of the close below
    // would mean nothing.
    ASSERT_TRUE(closed);
    EXPECT_EQ(closeResult, 0);
    EXPECT_TRUE(closedWhileWaiting) << "the close waited for the call in progress";
    // Both waited for the printer (a close before the call would have given "no handle").
    EXPECT_LT(statusResult, 0);
    EXPECT_NE(statusResult, KX_ERR_HANDLE);
    EXPECT_LT(idResult, 0);
    int size = 0;
    // The closed handle is refused although a call was under way on it when it was closed.
    EXPECT_EQ(kx.Status(hs, nullptr, &size), KX_ERR_HANDLE);
    int r = 0;
    kx.GetStatus(hl, &r);
    EXPECT_EQ(r, 1);
    kx.Close(hl);
}

// The binding's calls, each through a client of its own as the polling threads have.
class CBoundLibrary {
public:
    // The temporary client lives until the call has returned, so each call goes through a new one,
    // and so do the calls from several threads.
    int Open(int kind, const char* name, unsigned channel) { return CKxApiClient().OpenChannel(kind, name, channel); }
    int Close(int handle) { return CKxApiClient().CloseChannel(handle); }
    int DeviceID(int kind, const char* name, char* buf, int* size) {
        return CKxApiClient().GetDeviceID(kind, name, buf, size);
    }
    int Status(int handle, void* buf, int* size) { return CKxApiClient().GetStatus(handle, buf, size); }
    // Both calls go through one client. The reply keeps the size that the first call told, and the
    // callers here look at the result only.
    std::vector<uint8_t> GetStatus(int handle, int* result) {
        CKxApiClient client;
        int size = 0;
        *result = client.GetStatus(handle, nullptr, &size);
        if (*result != KX_ERR_BUFFER_SMALL) return {};
        std::vector<uint8_t> reply(static_cast<size_t>(size));
        *result = client.GetStatus(handle, reply.data(), &size);
        return reply;
    }
    bool Ok() const { return m_holder.IsUsable() == 1; }

private:
    CKxApiClient m_holder;  // keeps the library loaded between the calls
};

TEST(KxApiSim, SilentPrinterHoldsOnlyItsOwnCalls) {
    // Without a CBindingSetup: the library is loaded by its path and needs no driver key.
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    SilentPrinterHoldsOnlyItsOwnCalls(kx);
}

TEST(KxApiSim, SilentPrinterHoldsOnlyItsOwnCallsThroughTheBinding) {
    // Built before kx and destroyed after it, so the published key stands for as long as kx has a
    // client.
    CBindingSetup setup;
    CBoundLibrary kx;
    ASSERT_TRUE(kx.Ok());
    SilentPrinterHoldsOnlyItsOwnCalls(kx);
}


// The status icon program holds two channels for every printer of the session.
TEST(KxApiSim, OneProcessHoldsTheChannelsOfManyPrinters) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("many"), "FS-1", false));
    std::vector<int> handles;
    // Enough for two channels on each of 60 printers. One simulator serves them all, so the number
    // of open handles is what is tested.
    for (int i = 0; i < 120; ++i) handles.push_back(kx.Open(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS));
    for (int h : handles) EXPECT_GT(h, 0);
    int r = 0;
    // The last handle must work as well, not merely have been given out.
    kx.GetStatus(handles.back(), &r);
    EXPECT_EQ(r, 1);
    for (int h : handles)
        if (h > 0) EXPECT_EQ(kx.Close(h), 0);
}

TEST(KxApiSim, RestartedSimulatorIsReachedByTheNextCall) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    const std::string name = UniquePrinterName("restart");
    CSim sim;
    ASSERT_TRUE(sim.Start(name, "FS-1", false));
    // The second simulator must listen on this same port, since the handle was opened for a
    // printer reached there.
    const int port = sim.port;
    const int h = kx.Open(KX_KIND_PRINTER, name.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    int r = 0;
    kx.GetStatus(h, &r);
    ASSERT_EQ(r, 1);
    sim.Kill();
    kx.GetStatus(h, &r);
    // Shows that the first simulator is really gone. Otherwise the success at the end could have
    // come from it.
    EXPECT_LT(r, 0);
    CSim again;
    ASSERT_TRUE(again.Start(name, "FS-1", false, port));
    // Uses the handle from before the restart: the library has to make a new connection by itself.
    kx.GetStatus(h, &r);
    EXPECT_EQ(r, 1);
    kx.Close(h);
}

TEST(KxApiSim, SimulatorSurvivesGarbage) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("garbage"), "FS-1", false));
    // The lengths are given because the second text holds a zero byte, where a string made from
    // the bare literal would stop. The others are a foreign protocol, a long run of zeros and a
    // beginning without its rest.
    const std::vector<std::string> junk = {"GET / HTTP/1.0\r\n\r\n", std::string("KX\x05\x00\xFF\xFF\xFF\x7F", 8),
                                           std::string(5000, '\0'), std::string("KX\x04", 3)};
    for (const std::string& j : junk) {
        SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<u_short>(sim.port));
        // Each piece of junk gets a connection of its own, so this also shows that the simulator
        // still accepts after the one before.
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::send(s, j.data(), static_cast<int>(j.size()), 0);
        ::closesocket(s);
    }
    const int h = kx.Open(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    int r = 0;
    // A proper request after all the junk must still get its status.
    kx.GetStatus(h, &r);
    EXPECT_EQ(r, 1);
    kx.Close(h);
}

// A "printer" that answers every request with the given bytes.
class CBadPrinter {
public:
    explicit CBadPrinter(std::string answer) : m_answer(std::move(answer)) {
        StartWinsock();
        m_listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        // The port is left 0, so the system picks a free one, which getsockname then tells.
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 4);
        int len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        // Started last, because the thread uses the answer and the listening socket as soon as it
        // runs.
        m_thread = std::thread([this] {
            for (;;) {
                SOCKET c = ::accept(m_listen, nullptr, nullptr);
                if (c == INVALID_SOCKET) return;
                // Reads up to 64 bytes once and ignores what they say. The pause after the answer
                // leaves the caller time to read before the connection closes.
                char buf[64];
                ::recv(c, buf, sizeof buf, 0);
                ::send(c, m_answer.data(), static_cast<int>(m_answer.size()), 0);
                ::Sleep(100);
                ::closesocket(c);
            }
        });
    }
    ~CBadPrinter() {
        ::closesocket(m_listen);
        // Closing the listening socket makes accept fail, which ends the thread. The join has to
        // come after it, or it would wait without end.
        m_thread.join();
    }
    int port = 0;

private:
    std::string m_answer;
    SOCKET m_listen;
    std::thread m_thread;
};

TEST(KxApiSim, BadFramesFromThePrinterGiveNegativeCodes) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    std::vector<uint8_t> oversize = KxResponse(KXOP_DEVICE_ID, 0, nullptr, 0);
    oversize[8] = 0xFF;
    oversize[9] = 0xFF;
    oversize[10] = 0xFF;
    // A well-formed answer, but to another operation than the device ID that is asked for.
    const std::vector<uint8_t> wrongOp = KxResponse(KXOP_STATUS, 0, "MDL:X;", 6);
    // Sent without its last three bytes, so the caller waits for data that does not come.
    const std::vector<uint8_t> cut = KxResponse(KXOP_DEVICE_ID, 0, "MDL:X;", 6);
    const std::string answers[] = {
        "HTTP/1.0 200 OK\r\n\r\n",
        std::string(oversize.begin(), oversize.end()),
        std::string(wrongOp.begin(), wrongOp.end()),
        std::string(cut.begin(), cut.end() - 3),
    };
    for (const std::string& a : answers) {
        // Lives for one round: its destructor stops the thread before the next answer gets a port
        // of its own.
        CBadPrinter bad(a);
        const std::string name = UniquePrinterName("bad");
        ASSERT_TRUE(SetEndpoint(name, "127.0.0.1:" + std::to_string(bad.port)));
        int size = 0;
        const DWORD start = ::GetTickCount();
        EXPECT_LT(kx.DeviceID(KX_KIND_PRINTER, name.c_str(), nullptr, &size), 0) << a.size();
        // A frame that is cut short must run into the library's time limit and not hold the call.
        EXPECT_LE(::GetTickCount() - start, 3000u);
    }
}

// A port that was just free: nobody listens there.
int ClosedPort(int type = SOCK_STREAM) {
    StartWinsock();
    SOCKET s = ::socket(AF_INET, type, type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::closesocket(s);
    return ntohs(addr.sin_port);
}

// "?" stands for a failed query, so the tests can tell it from "", which means that no failure is
// recorded.
std::string LastFailure(CKxLibrary& kx, const std::string& name) {
    int size = 0;
    if (kx.GetEnv(KX_ENV_LAST_FAILURE, name.c_str(), nullptr, &size) != KX_ERR_BUFFER_SMALL || size < 1) return "?";
    std::vector<char> text(static_cast<size_t>(size));
    // The text becomes a std::string before the buffer it lies in is destroyed.
    return kx.GetEnv(KX_ENV_LAST_FAILURE, name.c_str(), text.data(), &size) >= 0 ? text.data() : "?";
}

// The causes the library can tell apart come back as codes of their own, which the
// support tool can read again as text by the printer's name until a call succeeds.
TEST(KxApiSim, EachPrinterKeepsTheCauseOfItsLastFailure) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("cause"), "FS-1", false));
    struct Case {
        const char* what;
        std::string endpoint;
        int expected;
        const char* cause;
    } cases[] = {
        {"nobody listens", "127.0.0.1:" + std::to_string(ClosedPort()), KX_ERR_REFUSED, "refused"},
        {"the name does not resolve", "no-such-printer.invalid:9100", KX_ERR_RESOLVE, "does not resolve"},
    };
    for (const Case& c : cases) {
        // Each case has a printer name of its own, so the cause read back cannot come from the
        // case before.
        const std::string name = UniquePrinterName("cause");
        ASSERT_TRUE(SetEndpoint(name, c.endpoint));
        int size = 0;
        EXPECT_EQ(kx.DeviceID(KX_KIND_PRINTER, name.c_str(), nullptr, &size), c.expected) << c.what;
        const std::string cause = LastFailure(kx, name);
        EXPECT_NE(cause.find(c.cause), std::string::npos) << c.what << ": " << cause;
        // The same name now leads to the running simulator. "Buffer too small" counts as a
        // successful call and must clear the recorded cause.
        ASSERT_TRUE(SetEndpoint(name, "127.0.0.1:" + std::to_string(sim.port)));
        EXPECT_EQ(kx.DeviceID(KX_KIND_PRINTER, name.c_str(), nullptr, &size), KX_ERR_BUFFER_SMALL) << c.what;
        EXPECT_EQ(LastFailure(kx, name), "") << c.what;
    }
    // A channel keeps the cause of its own calls: a poll of a printer that went away.
    const int h = kx.Open(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    sim.Kill();
    int r = 0;
    kx.GetStatus(h, &r);
    // The channel was opened while the printer lived, so the cause comes from the poll and not
    // from the opening.
    EXPECT_EQ(r, KX_ERR_REFUSED);
    EXPECT_NE(LastFailure(kx, sim.printer).find("refused"), std::string::npos) << LastFailure(kx, sim.printer);
    kx.Close(h);
    // An unknown name gives an empty text and not an error, which LastFailure would show as "?".
    EXPECT_EQ(LastFailure(kx, "a printer never asked for"), "");
}

// A network command to a port that refuses it (ICMP port unreachable) is a failure, not
// a command sent without an answer; so is a Printer MIB poll there.
TEST(KxApiSim, AClosedSnmpPortIsAFailureNotAnUnansweredCommand) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("icmp"), "FS-1", true));
    const std::string closed = std::to_string(ClosedPort(SOCK_DGRAM));
    // Replaces the entry that Start wrote: the TCP port still leads to the simulator, and the SNMP
    // port alone is closed.
    ASSERT_TRUE(SetEndpoint(sim.printer, "127.0.0.1:" + std::to_string(sim.port) + ";network;snmp=" + closed));
    const int h = kx.Open(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_NETWORK);
    ASSERT_GT(h, 0);
    // Built here and sent straight through the library, so any request ID will do.
    const std::vector<uint8_t> command = SnmpCommandRequest("harbor", 3, 0x77, 9);
    int r = kx.Send(h, command.data(), static_cast<int>(command.size()));
    // The refusal may come with this datagram or the next.
    if (r > 0) r = kx.Send(h, command.data(), static_cast<int>(command.size()));
    EXPECT_EQ(r, KX_ERR_REFUSED);
    kx.Close(h);

    // This entry names the closed port as the printer itself, so the device ID has to be asked for
    // over SNMP.
    const std::string mib = UniquePrinterName("icmpmib");
    ASSERT_TRUE(SetEndpoint(mib, "snmp://127.0.0.1:" + closed));
    int size = 0;
    EXPECT_EQ(kx.DeviceID(KX_KIND_PRINTER, mib.c_str(), nullptr, &size), KX_ERR_REFUSED);
}

TEST(KxApiSim, ScenarioStepsChangeWhatThePrinterReports) {
    char folder[MAX_PATH] = "", file[MAX_PATH] = "";
    ::GetTempPathA(sizeof folder, folder);
    ::GetTempFileNameA(folder, "scn", 0, file);
    FILE* f = std::fopen(file, "wb");
    ASSERT_NE(f, nullptr);
    // The "at" steps count seconds from the start. The "on command" step names the id in decimal:
    // 119 is the 0x77 sent below.
    std::fputs("# jam after a second, cleared by the user's command\n"
               "at 0 set status=1000\n"
               "at 1 set status=4011\n"
               "on command 119 set status=1000 detailB=9\n", f);
    std::fclose(f);
    CBindingSetup setup;
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("scenario"), "FS-1", false, 0, std::string("--scenario \"") + file + "\""));
    CKxApiClient client;
    const int h = client.OpenChannel(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    // Gives -1 for any failure. That equals none of the codes waited for, so the loop polls on and
    // the final check fails clearly.
    auto status = [&] {
        int size = 0;
        if (client.GetStatus(h, nullptr, &size) != KX_ERR_BUFFER_SMALL) return -1;
        std::vector<uint8_t> r(static_cast<size_t>(size));
        // The size is checked before the status code is read from offsets 18 and 19.
        if (client.GetStatus(h, r.data(), &size) != 1 || size < 24) return -1;
        return r[18] | (r[19] << 8);
    };
    const DWORD start = ::GetTickCount();
    int seen = status();
    // The step comes after one second, and up to five are allowed for a slow machine.
    while (seen != 4011 && ::GetTickCount() - start < 5000) {
        ::Sleep(100);
        seen = status();
    }
    EXPECT_EQ(seen, 4011);
    SendControlCommand(h, 3, 0, 0x77, 0);
    // Asked once without waiting, so the simulator must have applied the step by the time it
    // answers the next poll.
    EXPECT_EQ(status(), 1000);
    client.CloseChannel(h);
    ::DeleteFileA(file);

    CSim broken;
    f = std::fopen(file, "wb");
    ASSERT_NE(f, nullptr);
    // A toner value of 300 is refused by the simulator, so Start must report failure.
    std::fputs("at 1 set toner=300\n", f);
    std::fclose(f);
    EXPECT_FALSE(broken.Start(UniquePrinterName("badscenario"), "FS-1", false, 0, std::string("--scenario \"") + file + "\""))
        << "a bad scenario stops the start";
    ::DeleteFileA(file);
}

TEST(KxApiSim, BadArgumentsAreRefused) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    CSim sim;
    ASSERT_TRUE(sim.Start(UniquePrinterName("args"), "FS-1", false));
    int size = 0;
    char buf[8];
    // Handles are above 0 when an open succeeds, so 0 stands for one never given out, and 999 for
    // a number not in use.
    EXPECT_EQ(kx.Status(0, buf, &size), KX_ERR_HANDLE);
    EXPECT_EQ(kx.Status(999, buf, &size), KX_ERR_HANDLE);
    EXPECT_EQ(kx.DeviceID(7, sim.printer.c_str(), nullptr, &size), KX_ERR_NO_ENDPOINT) << "name kinds are 0 and 1";
    // The size is where the library reads the room in the buffer, so a buffer without it is
    // refused.
    EXPECT_EQ(kx.DeviceID(KX_KIND_PRINTER, sim.printer.c_str(), buf, nullptr), KX_ERR_ARGUMENT);
    const int h = kx.Open(KX_KIND_PRINTER, sim.printer.c_str(), KX_CHANNEL_STATUS);
    ASSERT_GT(h, 0);
    EXPECT_EQ(kx.Send(h, nullptr, 4), KX_ERR_ARGUMENT);
    EXPECT_EQ(kx.Send(h, buf, 0), KX_ERR_ARGUMENT);
    // Asks for 1048576 bytes from a buffer of 8, so the length must be refused before any byte is
    // read.
    EXPECT_EQ(kx.Send(h, buf, 1 << 20), KX_ERR_ARGUMENT);
    EXPECT_EQ(kx.SetOption(h, 9, nullptr), KX_ERR_ARGUMENT);
    EXPECT_EQ(kx.Receive(h, nullptr, nullptr, 0), KX_ERR_ARGUMENT);
    EXPECT_EQ(kx.Close(h), 0);
    // The second close must give an error and not touch whatever the first one freed.
    EXPECT_EQ(kx.Close(h), KX_ERR_HANDLE) << "a closed handle is gone";
}

TEST(KxApiSim, EnvironmentInformation) {
    CKxLibrary kx;
    ASSERT_TRUE(kx.Ok());
    unsigned char version[8] = {};
    int size = 8;
    ASSERT_GE(kx.GetEnv(KX_ENV_VERSION, "KXAPI4", version, &size), 0);
    uint32_t word;
    // Copied because the bytes of a char array may not be aligned for a 32-bit read.
    std::memcpy(&word, version, 4);
    EXPECT_EQ(word, 0x00030000u);
    EXPECT_LT(kx.GetEnv(KX_ENV_VERSION, "KXPSHRE4", version, &size), 0) << "not installed unless recorded";

    KxEnvValue v = {};
    std::snprintf(v.name, sizeof v.name, "OverRouter");
    v.value = 1;
    size = sizeof v;
    EXPECT_GE(kx.SetEnv(KX_ENV_VALUE, "OverRouter", &v, &size), 0);
    // Starts zeroed, so the 1 checked below must have come from the library.
    KxEnvValue back = {};
    size = sizeof back;
    EXPECT_GT(kx.GetEnv(KX_ENV_VALUE, "OverRouter", &back, &size), 0);
    EXPECT_EQ(back.value, 1);
    // Sets the value to 0 again, so it does not stay at 1 after the test.
    v.value = 0;
    kx.SetEnv(KX_ENV_VALUE, "OverRouter", &v, &size);

    size = 0;
    ASSERT_EQ(kx.GetEnv(KX_ENV_AGENT, "Agent", nullptr, &size), KX_ERR_BUFFER_SMALL);
    // The size told here is passed on to the next call, so KxAgentInfo has to have room for 24
    // bytes.
    EXPECT_EQ(size, 24);
    KxAgentInfo agent = {};
    EXPECT_GE(kx.GetEnv(KX_ENV_AGENT, "Agent", &agent, &size), 0);
    // A value name that is not known counts as a bad argument, not as a value of 0.
    EXPECT_EQ(kx.GetEnv(KX_ENV_VALUE, "NoSuchValue", &back, &size), KX_ERR_ARGUMENT);
}

}  // namespace
