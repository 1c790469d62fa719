#include "comm/KxApiBinding.h"

#include <cstdio>
#include <cstring>

#include "foundation/ConfigStore.h"
#include "foundation/Handles.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"

namespace {

// The call lock needs no construction; the state lock is built before main() and
// destroyed after the binding, which is declared after it.
SRWLOCK g_kxLock = SRWLOCK_INIT;
CCriticalSection g_stateLock;
CKxApiBase g_kxApi;

static_assert(sizeof(CKxApiBase::Entries) == sizeof(void*) * KX_EXPORT_COUNT, "one pointer per export");

// The call lock taken alone: waits for the calls in progress, each bounded by the
// library's own time limit.
class CKxApiExclusive {
public:
    CKxApiExclusive() { ::AcquireSRWLockExclusive(&g_kxLock); }
    ~CKxApiExclusive() { ::ReleaseSRWLockExclusive(&g_kxLock); }
    CKxApiExclusive(const CKxApiExclusive&) = delete;
    CKxApiExclusive& operator=(const CKxApiExclusive&) = delete;
};

// The kind is part of the key because a port and a printer may share a name: kind 1 with "A" gives
// "1|A", kind 0 gives "0|A".
std::string CacheKey(int kind, const char* name) { return std::to_string(kind) + "|" + name; }

}  // namespace

CKxApiBase& KxApi() { return g_kxApi; }

void CKxApiBase::Lock() { ::AcquireSRWLockShared(&g_kxLock); }
void CKxApiBase::Unlock() { ::ReleaseSRWLockShared(&g_kxLock); }

CKxApiBase::CKxApiBase() = default;

CKxApiBase::~CKxApiBase() { Release(false); }

int CKxApiBase::IsReady() const {
    CLock lock(g_stateLock);
    return m_ready;
}

int CKxApiBase::InitResult() const {
    CLock lock(g_stateLock);
    return m_initResult;
}

int CKxApiBase::UserCount() const {
    CLock lock(g_stateLock);
    return m_users;
}

// Reads the module handle under the shared call lock, so it waits while a load or release is in
// progress. The caller must not hold that lock already.
bool CKxApiBase::IsLoaded() const {
    CKxApiLock lock;
    return m_library != nullptr;
}

// The window is looked for before each wait, so an absent installer costs no delay. The defaults
// give up after 180 waits of 1000 ms, about three minutes.
int CKxApiBase::WaitForInstall(int passes, DWORD waitMs) {
    CTraceScope trace("CKxApiBase::WaitForInstall");
    for (int i = 0; i < passes; ++i) {
        trace.Write("Waitloop Counter : %u\n", static_cast<unsigned>(i));
        if (!::FindWindowA("InstallExeClass", "Printwatch3 Environment Check")) {
            trace.Write("Cannot find PWT Installer\n");
            return 1;
        }
        trace.Write("Find PWT Installer\n");
        ::Sleep(waitMs);
    }
    trace.Write("Timeout Waiting for installer\n");
    return 0;
}

int CKxApiBase::Initialize() {
    CTraceScope trace("CKxApiBase::Initialize");
    // The driver's setup may be checking the system: its wait holds no lock.
    bool loaded;
    {
        CKxApiLock lock;
        loaded = m_library != nullptr;
    }
    if (!loaded && !WaitForInstall()) {
        CLock state(g_stateLock);
        m_ready = 0;
        return 0;
    }
    CKxApiExclusive exclusive;
    if (!m_library) {
        char path[PWT_PATH] = "";
        const CPrinterInfo* info = GetPrinterInfo();
        if (info && info->driver[0]) {
            char keyPath[PWT_PATH + 64];
            std::snprintf(keyPath, sizeof keyPath, "%s\\%s", PWT_KEY_DRIVERS, info->driver);
            CRegistryKey key;
            if (key.Open(HKEY_LOCAL_MACHINE, keyPath, false, KEY_READ)) key.GetText("KXAPI32", "", path, sizeof path);
        }
        if (path[0]) {
            trace.Write("KXAPIFile : %s\n", path);
            m_library = ::LoadLibraryA(path);
        }
        if (!m_library) m_library = ::LoadLibraryA(KXAPI_FILE_NAME);
        trace.Write("KXAPILoad : %d\n", static_cast<int>(reinterpret_cast<INT_PTR>(m_library)));
    }
    CLock state(g_stateLock);
    if (m_initResult >= 0) return m_ready;
    if (!m_library) return m_ready;

    Entries api = {};
    FARPROC* slots = reinterpret_cast<FARPROC*>(&api);
    for (int i = 0; i < KX_EXPORT_COUNT; ++i) {
        slots[i] = ::GetProcAddress(m_library, kKxExportNames[i]);
        // A library without every export is not ours to initialise; it stays loaded
        // until the last user goes.
        if (!slots[i]) return m_ready;
    }
    m_api = api;

    trace.Write("Before KXInitialize : %d\n", m_initResult);
    m_initResult = m_api.KXInitialize();
    if (m_initResult == 0) m_ready = 1;
    trace.Write("KXInitialize : %d\n", m_initResult);
    return m_ready;
}

int CKxApiBase::CachedChannelList(int kind, const char* name, std::vector<uint8_t>& out) const {
    out.clear();
    if (!name) return 0;
    CLock state(g_stateLock);
    const auto found = m_channelLists.find(CacheKey(kind, name));
    if (found == m_channelLists.end()) return 0;
    out = found->second.entries;
    return found->second.count;
}

void CKxApiBase::ForgetChannelList(int kind, const char* name) {
    if (!name) return;
    CLock state(g_stateLock);
    m_channelLists.erase(CacheKey(kind, name));
}

// A cached count is returned without a library call. Otherwise the list is asked for twice, first
// for its size and then for its data. Failures are not cached, so the next call asks again.
int CKxApiBase::KXGetAvailableChannel(int kind, const char* name) {
    CTraceScope trace("CKxApiBase::KXGetAvailableChannel");
    if (!name) return 0;
    const std::string cacheKey = CacheKey(kind, name);
    {
        CLock state(g_stateLock);
        const auto found = m_channelLists.find(cacheKey);
        if (found != m_channelLists.end()) return found->second.count;
    }
    CKxApiLock lock;
    if (!m_api.KXGetAvailableChannel) return InitResult();

    int size = 0;
    int r = m_api.KXGetAvailableChannel(kind, name, nullptr, &size);
    trace.Write("KXGetAvailableChannel(size) : %d\n", r);
    // With a null buffer the expected answer is KX_ERR_BUFFER_SMALL with the size filled in. Other
    // negative codes are passed on, and an unexpected 0 or positive answer becomes -1.
    if (r != KX_ERR_BUFFER_SMALL) return r < 0 ? r : -1;
    if (size < 0 || size > (1 << 20)) return -1;

    CachedList list;
    try {
        list.entries.assign(static_cast<size_t>(size) + 1, 0);
    } catch (...) {
        return -1;
    }
    // The library is told the size without the spare zero byte that was allocated behind it.
    int got = size;
    r = m_api.KXGetAvailableChannel(kind, name, list.entries.data(), &got);
    trace.Write("KXGetAvailableChannel(data) : %d\n", r);
    // The count may never claim more entries than the bytes that came.
    if (r > 0 && static_cast<long long>(r) * 8 <= size) {
        list.count = r;
        CLock state(g_stateLock);
        m_channelLists[cacheKey] = std::move(list);
        return r;
    }
    if (r > 0) return -1;
    return r == 0 ? -1 : r;
}

void CKxApiBase::AddUser() {
    CLock state(g_stateLock);
    ++m_users;
}

void CKxApiBase::RemoveUser() {
    {
        CLock state(g_stateLock);
        if (m_users > 0) --m_users;
        if (m_users > 0) return;
    }
    // The state lock is free again here, because Release takes the call lock first.
    Release(true);
}

void CKxApiBase::Release(bool onlyIfIdle) {
    CKxApiExclusive exclusive;
    // Counted again under both locks: a user that came meanwhile keeps the library, and
    // one that comes now finds it not ready and loads it again.
    CLock state(g_stateLock);
    if (onlyIfIdle && m_users > 0) return;
    m_channelLists.clear();
    // KXRelease must run while the library is still loaded and its entry is still in the table.
    if (m_initResult >= 0 && m_api.KXRelease && m_api.KXRelease() >= 0) m_initResult = KX_NOT_INITIALIZED;
    if (m_library) {
        ::FreeLibrary(m_library);
        m_library = nullptr;
        m_api = Entries();
        m_ready = 0;
        // A library unloaded while initialised is gone all the same.
        m_initResult = KX_NOT_INITIALIZED;
    }
}

CKxApiClient::CKxApiClient() : m_base(&KxApi()) {
    // The user is counted before the ready flag is read. A release by the departing last user then
    // either sees the new count and keeps the library, or finishes first and leaves it to be
    // loaded again here.
    m_base->AddUser();
    if (!m_base->IsReady()) m_base->Initialize();
    if (!m_base->IsReady()) m_lastResult = m_base->InitResult();
}

CKxApiClient::~CKxApiClient() { m_base->RemoveUser(); }

template <typename F, typename... A>
int CKxApiClient::Call(F CKxApiBase::Entries::*entry, A... args) {
    // The lock covers reading the entry as well as calling it, since Release clears the table and
    // unloads the code behind it.
    CKxApiLock lock;
    const F fn = m_base->Api().*entry;
    const int result = (fn && m_base->IsReady()) ? fn(args...) : m_base->InitResult();
    m_lastResult = result;
    return result;
}

int CKxApiClient::GetDeviceID(int kind, const char* name, char* buf, int* size) {
    return Call(&CKxApiBase::Entries::KXGetDeviceID, kind, name, buf, size);
}
int CKxApiClient::OpenChannel(int kind, const char* name, unsigned channel) {
    return Call(&CKxApiBase::Entries::KXOpenChannel, kind, name, channel);
}
int CKxApiClient::CloseChannel(int handle) { return Call(&CKxApiBase::Entries::KXCloseChannel, handle); }
int CKxApiClient::SetOption(int handle, int option, void* value) {
    return Call(&CKxApiBase::Entries::KXSetOption, handle, option, value);
}
int CKxApiClient::ReceiveCancel(int handle) { return Call(&CKxApiBase::Entries::KXReceiveCancel, handle); }
int CKxApiClient::GetStatus(int handle, void* buf, int* size) {
    return Call(&CKxApiBase::Entries::KXGetStatus, handle, buf, size);
}
int CKxApiClient::Receive(int handle, void* buf, int* size, int flags) {
    return Call(&CKxApiBase::Entries::KXReceive, handle, buf, size, flags);
}
int CKxApiClient::Send(int handle, const void* data, int length) {
    return Call(&CKxApiBase::Entries::KXSend, handle, data, length);
}
int CKxApiClient::GetEnvInfo(int cls, const char* name, void* buf, int* size) {
    return Call(&CKxApiBase::Entries::KXGetEnvInfo, cls, name, buf, size);
}
int CKxApiClient::SetEnvInfo(int cls, const char* name, void* buf, int* size) {
    return Call(&CKxApiBase::Entries::KXSetEnvInfo, cls, name, buf, size);
}
