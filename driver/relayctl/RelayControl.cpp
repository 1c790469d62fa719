// pwtrelay.dll: installs, starts, asks and removes the status-sharing agent of one printer
// driver. The agent's whole state is two numbers under HKLM RELAY_STATE_KEY\<driver key>,
// so every process sees the same agent and the state outlives the caller, as a service's
// would. Changing the agent takes the time named by the driver key's "RelayDelay"
// (milliseconds, 0 when missing, read again while it runs), which lets a person or a test
// see the caller wait for as long as they look.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/relayctl/RelayControl.h"

#define RELAY_EXPORT extern "C" __declspec(dllexport)

namespace {

const char kDriverKeys[] = "software\\KARVO\\PWT3\\Driver\\";
const DWORD kMaxDelayMs = 60000;

// Names reach the registry as part of a key path, so a separator or an over-long name
// would address another key than the caller's own.
bool UsableName(const char* name) {
    if (!name || !*name) return false;
    const size_t len = std::strlen(name);
    return len < 200 && std::strchr(name, '\\') == nullptr;
}

void KeyPath(char* out, size_t size, const char* prefix, const char* name) {
    std::snprintf(out, size, "%s%s", prefix, name);
}

// A value of the driver key as a number, whether setup wrote it as text or as a DWORD.
DWORD DriverNumber(const char* driverKey, const char* value, DWORD def) {
    char path[300];
    KeyPath(path, sizeof path, kDriverKeys, driverKey);
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return def;
    BYTE data[64] = {};
    DWORD type = 0, size = sizeof data - 1;
    DWORD result = def;
    if (::RegQueryValueExA(key, value, nullptr, &type, data, &size) == ERROR_SUCCESS) {
        if ((type == REG_DWORD) && size == sizeof(DWORD)) {
            std::memcpy(&result, data, sizeof result);
        } else if (type == REG_SZ) {
            data[size] = 0;
            result = static_cast<DWORD>(std::strtoul(reinterpret_cast<char*>(data), nullptr, 10));
        }
    }
    ::RegCloseKey(key);
    return result;
}

void DriverText(const char* driverKey, const char* value, char* out, DWORD size) {
    out[0] = '\0';
    char path[300];
    KeyPath(path, sizeof path, kDriverKeys, driverKey);
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD type = 0, bytes = size - 1;
    if (::RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        bytes = 0;
    out[bytes < size ? bytes : size - 1] = '\0';
    ::RegCloseKey(key);
}

// One line per call in the file named by the driver key's "RelayLog", for whoever wants
// to see what the agent was asked to do and when.
void Log(const char* driverKey, const char* line, int answer) {
    char path[MAX_PATH];
    DriverText(driverKey, "RelayLog", path, sizeof path);
    if (!path[0]) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    std::fprintf(f, "%02u:%02u:%02u.%03u %s -> %d\n", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, line, answer);
    std::fclose(f);
}

// The delay is read again while it runs, so whoever set a long one to look at the
// caller's waiting can end it early by lowering it.
void TakeTime(const char* driverKey) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD ms = DriverNumber(driverKey, "RelayDelay", 0);
        if (ms > kMaxDelayMs) ms = kMaxDelayMs;
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= ms) return;
        ::Sleep(ms - elapsed < 50 ? ms - elapsed : 50);
    }
}

class CStateKey {
public:
    ~CStateKey() { if (m_key) ::RegCloseKey(m_key); }
    bool Open(const char* driverKey, bool create) {
        char path[300];
        KeyPath(path, sizeof path, RELAY_STATE_KEY "\\", driverKey);
        LONG r = create ? ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_ALL_ACCESS, nullptr, &m_key, nullptr)
                        : ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &m_key);
        if (r != ERROR_SUCCESS) m_key = nullptr;
        return m_key != nullptr;
    }
    bool Get(const char* name, DWORD& value) const {
        DWORD type = 0, size = sizeof value;
        return ::RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD;
    }
    bool Set(const char* name, DWORD value) {
        return ::RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
               ERROR_SUCCESS;
    }
    bool IsInstalled() const {
        DWORD installed = 0;
        return Get("Installed", installed) && installed == 1;
    }

private:
    HKEY m_key = nullptr;
};

int Install(const char* driverKey) {
    CStateKey key;
    if (!key.Open(driverKey, true)) return RELAY_ERR_REGISTRY;
    // Installing again leaves a running agent running.
    DWORD state = 0;
    if (!key.IsInstalled() || !key.Get("State", state)) {
        if (!key.Set("State", RELAY_STATE_STOPPED)) return RELAY_ERR_REGISTRY;
    }
    return key.Set("Installed", 1) ? 0 : RELAY_ERR_REGISTRY;
}

int Start(const char* driverKey, int start) {
    CStateKey key;
    if (!key.Open(driverKey, false) || !key.IsInstalled()) return RELAY_ERR_NOT_INSTALLED;
    return key.Set("State", start ? RELAY_STATE_RUNNING : RELAY_STATE_STOPPED) ? 0 : RELAY_ERR_REGISTRY;
}

int Check(const char* driverKey, int* state) {
    CStateKey key;
    if (!key.Open(driverKey, false) || !key.IsInstalled()) return RELAY_ERR_NOT_INSTALLED;
    DWORD value = 0;
    if (!key.Get("State", value)) return RELAY_ERR_REGISTRY;
    *state = static_cast<int>(value);
    return 0;
}

int Uninstall(const char* driverKey) {
    char path[300];
    KeyPath(path, sizeof path, RELAY_STATE_KEY "\\", driverKey);
    const LONG r = ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
    // Removing an agent that is not there leaves the wanted state: no agent.
    return (r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND) ? 0 : RELAY_ERR_REGISTRY;
}

}  // namespace

RELAY_EXPORT int __cdecl InstallRelay(const char* driverKey) {
    if (!UsableName(driverKey)) return RELAY_ERR_ARGUMENT;
    TakeTime(driverKey);
    const int r = Install(driverKey);
    Log(driverKey, "InstallRelay", r);
    return r;
}

RELAY_EXPORT int __cdecl StartRelay(const char* driverKey, int start) {
    if (!UsableName(driverKey)) return RELAY_ERR_ARGUMENT;
    TakeTime(driverKey);
    const int r = Start(driverKey, start);
    Log(driverKey, start ? "StartRelay 1" : "StartRelay 0", r);
    return r;
}

RELAY_EXPORT int __cdecl CheckRelay(const char* driverKey, int* state) {
    if (!UsableName(driverKey) || !state) return RELAY_ERR_ARGUMENT;
    *state = RELAY_STATE_STOPPED;
    const int r = Check(driverKey, state);
    char line[32];
    std::snprintf(line, sizeof line, "CheckRelay %d", *state);
    Log(driverKey, line, r);
    return r;
}

RELAY_EXPORT int __cdecl UninstallRelay(const char* driverKey) {
    if (!UsableName(driverKey)) return RELAY_ERR_ARGUMENT;
    TakeTime(driverKey);
    const int r = Uninstall(driverKey);
    Log(driverKey, "UninstallRelay", r);
    return r;
}
