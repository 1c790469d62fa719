#include <windows.h>

#include "status/StatusEnvironmentWin32.h"

#include <cstdio>
#include <cstring>

#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"
#include "status/HostAddresses.h"
#include "status/NotifyItems.h"

void CWin32StatusEnvironment::SetComputer(const std::string& name) {
    m_computerGiven = true;
    m_computer = name;
}

void CWin32StatusEnvironment::SetAddresses(const std::vector<std::string>& addresses) {
    m_addressesGiven = true;
    m_addresses = addresses;
}

void CWin32StatusEnvironment::SetCapabilities(uint32_t bits) {
    m_capabilitiesGiven = true;
    m_capabilities = bits;
}

void CWin32StatusEnvironment::SetPrinter(const std::string& printer) {
    m_printerGiven = true;
    m_printer = printer;
}

bool CWin32StatusEnvironment::ComputerName(char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (m_computerGiven) {
        if (m_computer.empty()) return false;
        std::snprintf(out, size, "%s", m_computer.c_str());
        return true;
    }
    DWORD len = static_cast<DWORD>(size);
    return ::GetComputerNameA(out, &len) != 0;
}

int CWin32StatusEnvironment::HostAddresses(const char* host, char* buffer, int* size) {
    if (!m_addressesGiven) return GetHostAddresses(host, buffer, size);
    if (!host || !size) return -1;
    const int room = *size;
    bool fitted = true;
    int count = 0;
    // Counting goes on after the buffer is full, so *size ends as the whole need: three addresses
    // and 32 bytes of room fill two slots, set *size to 48 and return -8. An empty list returns 1
    // with size 0, even without a buffer.
    for (const std::string& a : m_addresses) {
        if (buffer && (count + 1) * 16 <= room)
            std::snprintf(buffer + count * 16, 16, "%s", a.c_str());
        else
            fitted = false;
        ++count;
    }
    *size = count * 16;
    return fitted ? 1 : -8;
}

bool CWin32StatusEnvironment::SettingsKeyPath(std::string& out) const {
    out.clear();
    if (m_printerGiven) {
        char path[MAX_PATH];
        if (m_printer.empty() || FindMonitoredPrinter(PWT_KEY_QRLTARGET, m_printer.c_str(), path) != 0) return false;
        out = path;
        return true;
    }
    const CPrinterInfo* info = GetPrinterInfo();
    if (!info || !info->settingsKey[0]) return false;
    out = info->settingsKey;
    return true;
}

int CWin32StatusEnvironment::NotifySetting(int code, int* sound, int* mode) {
    if (m_printerGiven) {
        // An empty name must not reach ReadNotifySetting, which would then search by port and
        // might find a real printer.
        if (m_printer.empty()) {
            if (sound) *sound = 0;
            if (mode) *mode = 0;
            return 1;
        }
        return ReadNotifySetting(m_printer.c_str(), "", code, sound, mode);
    }
    const CPrinterInfo* info = GetPrinterInfo();
    // The entry this copy registered at start is where the search by name ends. Reading it
    // directly, while it still names the printer, spares walking the user's list several
    // times for every status, a walk that grows with every printer the user watches.
    if (info && info->printer[0] && ::_strnicmp(info->settingsKey, PWT_KEY_QRLTARGET "\\", sizeof PWT_KEY_QRLTARGET) == 0) {
        // The sizeof above counts the terminator, which makes up for the added backslash, so the
        // whole prefix is compared. The stored name must still match the printer; if it does not,
        // or the key cannot be opened, the search below runs instead.
        CRegistryKey entry;
        char name[MAX_PATH] = "";
        if (entry.Open(HKEY_CURRENT_USER, info->settingsKey, false, KEY_READ) &&
            entry.GetText("Name", "", name, sizeof name) && ::lstrcmpiA(name, info->printer) == 0)
            return ReadNotifySettingAt(info->settingsKey, code, sound, mode);
    }
    return ReadNotifySetting(info ? info->printer : "", info ? info->port : "", code, sound, mode);
}

bool CWin32StatusEnvironment::DailyLimit(uint32_t* date, uint32_t* bits) {
    std::string path;
    if (!SettingsKeyPath(path)) return false;
    path += "\\";
    path += PWT_NOTIFY_SUBKEY;
    CRegistryKey notify;
    // Opened for all access, as the window writes these values on the same key.
    if (!notify.Open(HKEY_CURRENT_USER, path.c_str(), false, KEY_ALL_ACCESS)) return false;
    // The type is tested first, so a value stored as something other than a number reads 0, like a
    // missing one.
    if (date) *date = notify.IsNumber(PWT_VALUE_POPUP_DATE) ? notify.GetNumber(PWT_VALUE_POPUP_DATE, 0) : 0;
    if (bits) *bits = notify.IsNumber(PWT_VALUE_CONSUMABLE_BIT) ? notify.GetNumber(PWT_VALUE_CONSUMABLE_BIT, 0) : 0;
    return true;
}

uint32_t CWin32StatusEnvironment::Today() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return now.wYear * 10000u + now.wMonth * 100u + now.wDay;
}

// Null means nothing is traced: the mask is zero, the allocation failed or the scope is inactive.
// The other trace methods accept that null, so callers need not test it.
void* CWin32StatusEnvironment::TraceOpen(const char* name) {
    if (GetTraceMask() == 0) return nullptr;
    CTraceScope* scope = new (std::nothrow) CTraceScope(name);
    if (scope && !scope->IsActive()) {
        delete scope;
        return nullptr;
    }
    return scope;
}

void CWin32StatusEnvironment::TraceLine(void* scope, const char* text) {
    // The text goes in as an argument, not as the format, so percent signs in it are written as
    // they stand.
    if (scope) static_cast<CTraceScope*>(scope)->Write("%s", text);
}

void CWin32StatusEnvironment::TraceDump(void* scope, const void* bytes, size_t length) {
    if (scope) static_cast<CTraceScope*>(scope)->Dump(bytes, length);
}

void CWin32StatusEnvironment::TraceClose(void* scope) { delete static_cast<CTraceScope*>(scope); }

IStatusEnvironment& DefaultStatusEnvironment() {
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static CWin32StatusEnvironment env;
    return env;
}
