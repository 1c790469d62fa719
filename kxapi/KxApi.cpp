// KXAPI.DLL: the driver's bidirectional communication library. It reaches each printer at
// the endpoint recorded for its printer or port name, through the link of that
// endpoint's kind (PrinterLink.h). No call waits on the network for longer than
// kKxTimeoutMs in total; a connection that broke is made again by the next call on the
// channel. Calls on different channels, and calls that name a printer, run side by side:
// one printer that stopped answering never holds another's.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "kxapi/KxEndpoint.h"
#include "kxapi/KxSocket.h"
#include "kxapi/KxWire.h"
#include "kxapi/PrinterLink.h"
#include "kxapi/SnmpLink.h"
#include "foundation/Trace.h"

#define KXAPI_EXPORT extern "C" __declspec(dllexport)

namespace {

// One process may watch every printer of the session, with two channels each.
const int kMaxChannels = 1024;

// A short lock for the channel table, the init count and the Winsock flag. No call waits
// on the network while holding it: each channel's link has a lock of its own, so a
// printer that stopped answering holds only the calls on its own channels.
CRITICAL_SECTION g_lock;
int g_initCount = 0;
bool g_winsock = false;
// Counts the releases that emptied the table: a channel opened across one is not kept.
unsigned g_generation = 0;

class CGuard {
public:
    explicit CGuard(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
    ~CGuard() { ::LeaveCriticalSection(&m_cs); }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

bool IsInitialized() {
    CGuard guard(g_lock);
    return g_winsock;
}

const char kNoEndpoint[] = "no endpoint is recorded for this name";

// The endpoint recorded for a name, or the name itself for kind 2; KX_ERR_NO_ENDPOINT for
// none, or one that no link can serve, with why.
int LookupEndpoint(int kind, const char* name, KxEndpoint& ep, const char*& why) {
    why = kNoEndpoint;
    if (kind == KX_KIND_ENDPOINT) {
        if (!name || !ParseEndpoint(name, ep)) return KX_ERR_NO_ENDPOINT;
        // Whoever names an address only asks it; trusting a certificate is the install's.
        ep.noFirstUse = true;
        return 0;
    }
    if ((kind != KX_KIND_PORT && kind != KX_KIND_PRINTER) || !name || !*name) return KX_ERR_NO_ENDPOINT;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, KX_ENDPOINTS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return KX_ERR_NO_ENDPOINT;
    char text[1400] = "";
    DWORD size = sizeof text - 1, type = 0;
    const LONG r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return KX_ERR_NO_ENDPOINT;
    text[size < sizeof text ? size : sizeof text - 1] = '\0';
    if (ParseEndpointText(text, ep) != KX_ENDPOINT_OK) {
        why = "the recorded endpoint is not one the library reads";
        return KX_ERR_NO_ENDPOINT;
    }
    why = "the SnmpCommunity setting is too long";
    return ResolveSnmpCommunity(kind, name, ep) == KxCommunitySource::SettingTooLong ? KX_ERR_ARGUMENT : 0;
}

// The cause of each name's last failure, for class 102; "" after a success. Names compare
// without case, as the spooler's do.
SRWLOCK g_failureLock = SRWLOCK_INIT;
std::map<std::string, std::string> g_failures;

std::string FailureKey(const char* name) {
    std::string key(name);
    if (!key.empty()) ::CharLowerBuffA(&key[0], static_cast<DWORD>(key.size()));
    return key;
}

// The name a failure is kept and traced under: none for an endpoint given as the name
// (kind 2), which may hold a community and which every probe would add to the table.
const char* FailureName(int kind, const char* name) { return kind == KX_KIND_ENDPOINT ? nullptr : name; }

// A call's result for the name: a failure's cause kept and traced, a success clears it.
int Noted(const char* name, int r, const char* why) {
    if (!name || !*name || r == KX_ERR_BUFFER_SMALL) return r;
    const char* text = r >= 0 ? "" : why && *why ? why : "the call failed";
    {
        ::AcquireSRWLockExclusive(&g_failureLock);
        g_failures[FailureKey(name)] = text;
        ::ReleaseSRWLockExclusive(&g_failureLock);
    }
    if (r < 0) {
        ApplyTraceMaskSetting(false);
        CTraceScope trace("KXAPI", TRACE_LEVEL_POLL);
        trace.Write("%s: %s (%d)\n", name, text, r);
    }
    return r;
}

int LastFailure(const char* name, void* buf, int* size) {
    std::string text;
    ::AcquireSRWLockShared(&g_failureLock);
    const auto found = g_failures.find(FailureKey(name));
    if (found != g_failures.end()) text = found->second;
    ::ReleaseSRWLockShared(&g_failureLock);
    const int need = static_cast<int>(text.size() + 1);
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    *size = need;
    return static_cast<int>(text.size());
}

// A link of its own, for the calls that name a printer.
int NamedLink(int kind, const char* name, std::unique_ptr<CPrinterLink>& link) {
    KxEndpoint ep;
    const char* why = "";
    const int r = LookupEndpoint(kind, name, ep, why);
    return r < 0 ? Noted(FailureName(kind, name), r, why) : CreatePrinterLink(ep, link);
}

// An open channel. The table and every call in progress on it share it, so a close that
// meets a call on another thread takes the channel out of the table at once and the
// link goes when that call is done with it.
struct Channel {
    Channel() { ::InitializeCriticalSection(&lock); }
    ~Channel() { ::DeleteCriticalSection(&lock); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Set by a close without the lock, which a call waiting on the network may hold.
    std::atomic<bool> closed{false};
    std::string name;  // as the open named it, for the cause of its last failure
    // Where its supplies and alerts are kept (classes 103 and 104): the name, or the
    // endpoint text of an endpoint given as the name, whose records go with its channel.
    std::string recordKey;
    bool endpoint = false;
    CRITICAL_SECTION lock;  // everything below
    std::unique_ptr<CPrinterLink> link;
    HWND notify = nullptr;
    bool statusPending = false;
    std::vector<uint8_t> status;
    std::deque<std::vector<uint8_t>> inbox;
};

struct Slot {
    std::shared_ptr<Channel> channel;
    bool reserved = false;  // an open in progress will fill it
};

Slot g_slots[kMaxChannels];

// Handles are 1 and up: callers take 0 for "no channel".
std::shared_ptr<Channel> FromHandle(int handle) {
    CGuard guard(g_lock);
    if (handle < 1 || handle > kMaxChannels) return nullptr;
    return g_slots[handle - 1].channel;
}

// A channel of the table, held and locked for one call; null (and no lock) for a handle
// that names none, or one closed while this call waited for it.
class CChannelCall {
public:
    explicit CChannelCall(int handle) : m_channel(FromHandle(handle)) {
        if (!m_channel) return;
        ::EnterCriticalSection(&m_channel->lock);
        if (!m_channel->closed) return;
        ::LeaveCriticalSection(&m_channel->lock);
        m_channel.reset();
    }
    ~CChannelCall() {
        if (m_channel) ::LeaveCriticalSection(&m_channel->lock);
    }
    CChannelCall(const CChannelCall&) = delete;
    CChannelCall& operator=(const CChannelCall&) = delete;

    Channel* operator->() const { return m_channel.get(); }
    Channel& operator*() const { return *m_channel; }
    explicit operator bool() const { return m_channel != nullptr; }

private:
    std::shared_ptr<Channel> m_channel;
};

// The supplies of each printer's last successful status poll, by the name its channel
// was opened with in any case (class 103), under g_lock: a copy, so that asking for them
// never waits on a channel whose poll is on the network.
std::map<std::string, std::vector<KxSupplyRecord>> g_supplies;
// The alerts of the same poll (class 104), kept alike.
std::map<std::string, std::vector<KxAlertRecord>> g_alerts;

// Takes every channel out of the table; the caller holds g_lock.
void DropAllChannels() {
    for (Slot& s : g_slots) {
        if (s.channel) s.channel->closed = true;
        s.channel.reset();
        s.reserved = false;
    }
    g_supplies.clear();
    g_alerts.clear();
    ++g_generation;
}

// The records a class keeps per printer, under the usual size rule.
template <typename Record>
int Records(const std::map<std::string, std::vector<Record>>& table, const char* name, void* buf, int* size) {
    auto it = table.find(FailureKey(name));
    const size_t count = it == table.end() ? 0 : it->second.size();
    const int need = static_cast<int>(count * sizeof(Record));
    if (count == 0) {
        *size = 0;
        return 0;
    }
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, it->second.data(), static_cast<size_t>(need));
    *size = need;
    return static_cast<int>(count);
}

void Deliver(Channel& c, int handle, std::vector<uint8_t>&& data) {
    if (data.empty()) return;
    c.inbox.push_back(std::move(data));
    if (c.notify) ::PostMessageA(c.notify, WM_KXAPI_READ, 0, static_cast<LPARAM>(handle));
}

bool ReadKeyNumber(const char* subkey, const char* name, DWORD& value) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + "\\" + subkey;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = sizeof value, v = 0;
    const LONG r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD) return false;
    value = v;
    return true;
}

bool ReadKeyText(const char* subkey, const char* name, char* out, DWORD size) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + (subkey ? std::string("\\") + subkey : std::string());
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, got = size - 1;
    const LONG r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &got);
    ::RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return false;
    out[got < size ? got : size - 1] = '\0';
    return true;
}

bool WriteKeyNumber(const char* subkey, const char* name, DWORD value) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + "\\" + subkey;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool WriteKeyText(const char* subkey, const char* name, const char* text) {
    HKEY key = nullptr;
    std::string path = std::string(KX_INFO_KEY) + "\\" + subkey;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG r = ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                    static_cast<DWORD>(std::strlen(text) + 1));
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// Component versions: "MAJOR.MINOR" texts under HKLM KXAPIInfo\Versions, named after the
// component; an empty text means the component is not installed. Without a value this
// library answers 3.00 for itself and its bidirectional part, and the sharing
// components are not installed.
int GetVersion(const char* name, void* buf, int* size) {
    const char* known[] = {"KXAPI4", "KXPBIDI", "RELAY4", "KXPSHRE4"};
    bool isKnown = false;
    for (const char* k : known) isKnown = isKnown || std::strcmp(k, name) == 0;
    if (!isKnown) return KX_ERR_ARGUMENT;
    if (!buf || *size < 8) {
        *size = 8;
        return KX_ERR_BUFFER_SMALL;
    }
    char text[32] = "";
    if (!ReadKeyText("Versions", name, text, sizeof text)) {
        if (std::strcmp(name, "KXAPI4") != 0 && std::strcmp(name, "KXPBIDI") != 0) return KX_ERR_GENERAL;
        std::snprintf(text, sizeof text, "3.00");
    }
    unsigned major = 0, minor = 0;
    if (!text[0] || std::sscanf(text, "%u.%u", &major, &minor) < 1) return KX_ERR_GENERAL;
    uint32_t words[2] = {((major & 0xFFFF) << 16) | (minor & 0xFFFF), 0};
    std::memcpy(buf, words, 8);
    *size = 8;
    return 0;
}

bool IsEnvValueName(const char* name) {
    return std::strcmp(name, "NotUseMailSlot") == 0 || std::strcmp(name, "OverRouter") == 0;
}

int EnvValue(bool set, const char* name, void* buf, int* size) {
    if (!IsEnvValueName(name)) return KX_ERR_ARGUMENT;
    if (!buf || *size < static_cast<int>(sizeof(KxEnvValue))) {
        *size = sizeof(KxEnvValue);
        return KX_ERR_BUFFER_SMALL;
    }
    KxEnvValue* record = static_cast<KxEnvValue*>(buf);
    *size = sizeof(KxEnvValue);
    if (set) return WriteKeyNumber("Environment", name, static_cast<DWORD>(record->value)) ? 1 : KX_ERR_GENERAL;
    DWORD v = 0;
    ReadKeyNumber("Environment", name, v);
    std::memset(record->name, 0, sizeof record->name);
    std::snprintf(record->name, sizeof record->name, "%s", name);
    record->value = static_cast<int32_t>(v);
    return 1;
}

int Agent(bool set, void* buf, int* size) {
    if (!buf || *size < static_cast<int>(sizeof(KxAgentInfo))) {
        *size = sizeof(KxAgentInfo);
        return KX_ERR_BUFFER_SMALL;
    }
    KxAgentInfo* a = static_cast<KxAgentInfo*>(buf);
    *size = sizeof(KxAgentInfo);
    if (set) {
        char name[sizeof a->name + 1] = "";
        std::memcpy(name, a->name, sizeof a->name);
        return WriteKeyText("Agent", "Name", name) && WriteKeyNumber("Agent", "WorkingType", a->workingType) &&
                       WriteKeyNumber("Agent", "AgentData", a->agentData)
                   ? 0
                   : KX_ERR_GENERAL;
    }
    char name[64] = "";
    if (!ReadKeyText("Agent", "Name", name, sizeof name)) std::snprintf(name, sizeof name, "KXRELAY");
    DWORD type = 0, data = 0;
    ReadKeyNumber("Agent", "WorkingType", type);
    ReadKeyNumber("Agent", "AgentData", data);
    std::memset(a, 0, sizeof *a);
    std::memcpy(a->name, name, std::min(std::strlen(name), sizeof a->name));
    a->workingType = static_cast<int32_t>(type);
    a->agentData = static_cast<int32_t>(data);
    return 0;
}

int EnvInfo(bool set, int cls, const char* name, void* buf, int* size) {
    if (!name || !size) return KX_ERR_ARGUMENT;
    switch (cls) {
    case KX_ENV_VERSION: return set ? KX_ERR_ARGUMENT : GetVersion(name, buf, size);
    case KX_ENV_VALUE: return EnvValue(set, name, buf, size);
    case KX_ENV_AGENT: return std::strcmp(name, "Agent") == 0 ? Agent(set, buf, size) : KX_ERR_ARGUMENT;
    case KX_ENV_LAST_FAILURE: return set ? KX_ERR_ARGUMENT : LastFailure(name, buf, size);
    case KX_ENV_SUPPLIES: return set ? KX_ERR_ARGUMENT : Records(g_supplies, name, buf, size);
    case KX_ENV_ALERTS: return set ? KX_ERR_ARGUMENT : Records(g_alerts, name, buf, size);
    default: return KX_ERR_ARGUMENT;
    }
}

// Option 3's value: callers hand over the window handle itself or a pointer to it. A
// window handle is recognised as such first, so the value is only read through when it
// is no window.
HWND NotifyWindowOf(void* value) {
    if (!value) return nullptr;
    HWND direct = static_cast<HWND>(value);
    if (::IsWindow(direct)) return direct;
    if (::IsBadReadPtr(value, sizeof(HWND))) return nullptr;
    HWND pointed = *static_cast<HWND*>(value);
    return ::IsWindow(pointed) ? pointed : nullptr;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ::InitializeCriticalSection(&g_lock);
    if (reason == DLL_PROCESS_DETACH) ::DeleteCriticalSection(&g_lock);
    return TRUE;
}

KXAPI_EXPORT int KXAPI_CALL KXInitialize() {
    CGuard guard(g_lock);
    if (!g_winsock) {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return KX_ERR_GENERAL;
        g_winsock = true;
    }
    ++g_initCount;
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXRelease() {
    CGuard guard(g_lock);
    if (g_initCount <= 0) return KX_ERR_NOT_INITIALIZED;
    if (--g_initCount == 0) {
        DropAllChannels();
        if (g_winsock) ::WSACleanup();
        g_winsock = false;
    }
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXGetDeviceID(int kind, const char* name, char* buf, int* size) {
    if (!IsInitialized()) return KX_ERR_NOT_INITIALIZED;
    if (!size) return KX_ERR_ARGUMENT;
    std::unique_ptr<CPrinterLink> link;
    int r = NamedLink(kind, name, link);
    if (r < 0) return r;
    std::string text;
    r = link->DeviceId(text);
    Noted(FailureName(kind, name), r, link->LastFailure());
    if (r < 0) return r;
    // The printer's text may hold anything; the caller gets it cut at the first zero and
    // always terminated.
    const size_t len = std::strlen(text.c_str());
    const int need = static_cast<int>(len + 1);
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, text.data(), len);
    buf[len] = '\0';
    *size = need;
    return static_cast<int>(len);
}

KXAPI_EXPORT int KXAPI_CALL KXGetAvailableChannel(int kind, const char* name, void* buf, int* size) {
    if (!IsInitialized()) return KX_ERR_NOT_INITIALIZED;
    if (!size) return KX_ERR_ARGUMENT;
    std::unique_ptr<CPrinterLink> link;
    int r = NamedLink(kind, name, link);
    if (r < 0) return r;
    std::vector<uint8_t> list;
    r = link->Channels(list);
    Noted(FailureName(kind, name), r, link->LastFailure());
    if (r < 0) return r;
    if (list.size() % 8 != 0) return KX_ERR_PROTOCOL;
    const int need = static_cast<int>(list.size());
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, list.data(), list.size());
    *size = need;
    return need / 8;
}

KXAPI_EXPORT int KXAPI_CALL KXOpenChannel(int kind, const char* name, unsigned channel) {
    // A slot is held for the open first, so a full table costs no connection; the
    // connection itself is made with no lock held.
    int slot = -1;
    unsigned generation = 0;
    {
        CGuard guard(g_lock);
        if (!g_winsock) return KX_ERR_NOT_INITIALIZED;
        for (int i = 0; i < kMaxChannels && slot < 0; ++i)
            if (!g_slots[i].channel && !g_slots[i].reserved) slot = i;
        if (slot < 0) return KX_ERR_GENERAL;
        g_slots[slot].reserved = true;
        generation = g_generation;
    }
    auto c = std::make_shared<Channel>();
    int r = NamedLink(kind, name, c->link);
    if (r >= 0) {
        if (FailureName(kind, name)) c->name = name;
        c->recordKey = name ? FailureKey(name) : std::string();
        c->endpoint = kind == KX_KIND_ENDPOINT;
        r = c->link->Open(channel);
        Noted(FailureName(kind, name), r, c->link->LastFailure());
    }
    CGuard guard(g_lock);
    // A release while the connection was made emptied the table: this channel is not kept.
    if (g_generation != generation) return r < 0 ? r : KX_ERR_NOT_INITIALIZED;
    g_slots[slot].reserved = false;
    if (r < 0) return r;
    g_slots[slot].channel = std::move(c);
    return slot + 1;
}

KXAPI_EXPORT int KXAPI_CALL KXCloseChannel(int handle) {
    std::shared_ptr<Channel> c;
    {
        CGuard guard(g_lock);
        if (handle < 1 || handle > kMaxChannels || !g_slots[handle - 1].channel) return KX_ERR_HANDLE;
        c = std::move(g_slots[handle - 1].channel);
        c->closed = true;
        // An endpoint's records stay only while a channel to it is open: every probed
        // address would otherwise stay in the tables.
        bool another = !c->endpoint;
        for (const Slot& s : g_slots) another = another || (s.channel && s.channel->recordKey == c->recordKey);
        if (!another) {
            g_supplies.erase(c->recordKey);
            g_alerts.erase(c->recordKey);
        }
    }
    // The link goes here, or with the last call still using it; never under the table lock,
    // since closing a connection may take a moment.
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXSetOption(int handle, int option, void* value) {
    CChannelCall c(handle);
    if (!c) return KX_ERR_HANDLE;
    if (option != KX_OPTION_NOTIFY_WINDOW) return KX_ERR_ARGUMENT;
    c->notify = NotifyWindowOf(value);
    // Data that came before the window asked is announced now.
    if (c->notify && !c->inbox.empty()) ::PostMessageA(c->notify, WM_KXAPI_READ, 0, static_cast<LPARAM>(handle));
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXGetOption(int handle, int option, void* value) {
    CChannelCall c(handle);
    if (!c) return KX_ERR_HANDLE;
    if (option != KX_OPTION_NOTIFY_WINDOW || !value) return KX_ERR_ARGUMENT;
    *static_cast<HWND*>(value) = c->notify;
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXReceiveCancel(int handle) {
    CChannelCall c(handle);
    if (!c) return KX_ERR_HANDLE;
    c->inbox.clear();
    return 0;
}

KXAPI_EXPORT int KXAPI_CALL KXGetStatus(int handle, void* buf, int* size) {
    CChannelCall c(handle);
    if (!c) return KX_ERR_HANDLE;
    if (!size) return KX_ERR_ARGUMENT;
    // The size call fetches the reply and keeps it for the data call that follows, so
    // both describe the same reply.
    if (!buf || !c->statusPending) {
        std::vector<uint8_t> reply;
        const int r = c->link->Status(reply);
        Noted(c->name.c_str(), r, c->link->LastFailure());
        c->statusPending = false;
        if (r < 0) return r;
        {
            CGuard guard(g_lock);
            // A channel closed while this poll was on the network keeps nothing: its close
            // (or the release) has already let go of its records.
            if (!c->closed) {
                g_supplies[c->recordKey] = c->link->Supplies();
                g_alerts[c->recordKey] = c->link->Alerts();
            }
        }
        if (reply.empty()) return 0;
        c->status = std::move(reply);
        c->statusPending = true;
    }
    const int need = static_cast<int>(c->status.size());
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, c->status.data(), c->status.size());
    *size = need;
    c->statusPending = false;
    return 1;
}

KXAPI_EXPORT int KXAPI_CALL KXReceive(int handle, void* buf, int* size, int flags) {
    CChannelCall c(handle);
    if (!c) return KX_ERR_HANDLE;
    if (!size) return KX_ERR_ARGUMENT;
    if (c->inbox.empty()) {
        *size = 0;
        return 0;
    }
    const std::vector<uint8_t>& front = c->inbox.front();
    const int need = static_cast<int>(front.size());
    if (!buf || *size < need) {
        *size = need;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, front.data(), front.size());
    *size = need;
    c->inbox.pop_front();
    return need;
}

KXAPI_EXPORT int KXAPI_CALL KXSend(int handle, const void* data, int length) {
    CChannelCall c(handle);
    if (!c) return KX_ERR_HANDLE;
    if (!data || length <= 0 || length > kKxMaxPayload) return KX_ERR_ARGUMENT;
    std::vector<uint8_t> reply;
    const int r = c->link->Send(static_cast<const uint8_t*>(data), static_cast<size_t>(length), reply);
    Noted(c->name.c_str(), r, c->link->LastFailure());
    if (r < 0) return r;
    Deliver(*c, handle, std::move(reply));
    return length;
}

KXAPI_EXPORT int KXAPI_CALL KXGetEnvInfo(int cls, const char* name, void* buf, int* size) {
    CGuard guard(g_lock);
    return EnvInfo(false, cls, name, buf, size);
}

KXAPI_EXPORT int KXAPI_CALL KXSetEnvInfo(int cls, const char* name, void* buf, int* size) {
    CGuard guard(g_lock);
    return EnvInfo(true, cls, name, buf, size);
}
