/*
 * Keeps the registry list of watched printers under HKEY_CURRENT_USER, one numbered subkey per
 * printer. Registration looks a name up first and, on a miss, prunes the list and then adds a key.
 * Pruning asks a CPrinterPresence about each named entry, then walks a second list in which the
 * name alone decides. The functions share no state in memory: what one leaves for the next is in
 * the registry, and the key path RegisterPrinter hands out has the form ImportDisplaySettings
 * expects.
 */
#include "monitor/MonitoredPrinters.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/Registry.h"
#include "foundation/Spooler.h"
#include "status/NotifyItems.h"

namespace {

const char kLocalList[] = PWT_KEY_QRLTARGET;
const char kPortList[] = PWT_KEY_QRNTARGET;

class CSpoolerPresence : public CPrinterPresence {
public:
    Answer Check(const char* printerName) override {
        SPrinterDetails details;
        // Pruning deletes a named entry on Gone alone, so a printer that opens but cannot be read
        // must not end up there. A readable record without a driver or print processor does count
        // as Gone.
        switch (ReadPrinterDetails(printerName, details)) {
        case SpoolerAnswer::CannotOpen:
            return Gone;
        case SpoolerAnswer::Unreadable:
            return Unknown;
        default:
            return details.driver.empty() || details.printProcessor.empty() ? Gone : Present;
        }
    }
};

}  // namespace

CPrinterPresence& SpoolerPresence() {
    // Built on the first call and kept until the program ends; callers get a reference and must
    // not delete it.
    static CSpoolerPresence presence;
    return presence;
}

// The lookup comes first, so a known printer costs no pruning. Pruning before adding lets the new
// entry take a number that a removed one has freed. Every nonzero code of AddMonitoredPrinter
// becomes 0 here, also 1, where the key and its name were written.
int RegisterPrinter(const char* printerName, char* outKeyPath) {
    if (FindMonitoredPrinter(kLocalList, printerName, outKeyPath) == 0) return 1;
    PruneMonitoredPrinters();
    return AddMonitoredPrinter(printerName, outKeyPath) == 0 ? 2 : 0;
}

int AddMonitoredPrinter(const char* name, char* outKeyPath) {
    CRegistryKey list;
    if (!list.Open(HKEY_CURRENT_USER, kLocalList, true, 0)) return 4;
    // The lowest free number; a number whose key exists is taken, whatever it holds.
    for (unsigned long long n = 0; n < 100000; ++n) {
        // Sixteen digits keep the names equally long: n = 12 gives P0000000000000012, 17
        // characters and the null.
        char sub[32];
        std::snprintf(sub, sizeof sub, "P%016llu", n);
        HKEY key;
        DWORD disposition = 0;
        // Creating and testing are one call: the disposition tells whether the key is new, so two
        // copies running at once cannot both take the same number.
        if (::RegCreateKeyExA(list.Get(), sub, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition) != ERROR_SUCCESS)
            return 3;
        if (disposition == REG_OPENED_EXISTING_KEY) {
            ::RegCloseKey(key);
            continue;
        }
        // Filled in before the values are written, so the caller also has the path when the result
        // is 1 or 2. The buffer must hold MAX_PATH bytes.
        std::snprintf(outKeyPath, MAX_PATH, "%s\\%s", kLocalList, sub);
        const DWORD zero = 0, ten = 10;
        // The length stored for a REG_SZ value includes the terminating null.
        const size_t len = std::strlen(name) + 1;
        bool named = ::RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                                      static_cast<DWORD>(len)) == ERROR_SUCCESS;
        ::RegSetValueExA(key, "Setting", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
        ::RegSetValueExA(key, "Timer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ten), sizeof ten);
        DWORD setting = 1, size = sizeof setting, type = 0;
        LONG rc = ::RegQueryValueExA(key, "Setting", nullptr, &type, reinterpret_cast<BYTE*>(&setting), &size);
        ::RegCloseKey(key);
        if (!named) return 2;
        return (rc == ERROR_SUCCESS && setting == 0) ? 0 : 1;
    }
    return 3;
}

int PruneMonitoredPrinters() { return PruneMonitoredPrinters(SpoolerPresence()); }

int PruneMonitoredPrinters(CPrinterPresence& presence) {
    int result = 0;
    CRegistryKey list;
    if (list.Open(HKEY_CURRENT_USER, kLocalList, false, KEY_ALL_ACCESS)) {
        char sub[256];
        for (DWORD index = 0;; ++index) {
            DWORD len = sizeof sub;
            if (::RegEnumKeyExA(list.Get(), index, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            char path[MAX_PATH];
            std::snprintf(path, sizeof path, "%s\\%s", kLocalList, sub);
            CRegistryKey entry;
            if (!entry.Open(HKEY_CURRENT_USER, path, false, KEY_ALL_ACCESS)) continue;
            char name[MAX_PATH] = "";
            entry.GetText("Name", "", name, sizeof name);
            // An entry without a name goes without asking the spooler; a named one stays on
            // Present and on Unknown.
            if (name[0] && presence.Check(name) != CPrinterPresence::Gone) continue;
            // Mark first, so a reader that still holds the key sees that it is going away.
            entry.SetNumber("Setting", 255);
            entry.Close();
            DeleteKeyTree(HKEY_CURRENT_USER, path);
            // The index keeps rising: the entry that moved into this place waits for the
            // next pruning.
        }
    } else {
        result = -1;
    }
    CRegistryKey ports;
    if (ports.Open(HKEY_CURRENT_USER, kPortList, false, KEY_ALL_ACCESS)) {
        char sub[256];
        for (DWORD index = 0;;) {
            DWORD len = sizeof sub;
            if (::RegEnumKeyExA(ports.Get(), index, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            char path[MAX_PATH];
            std::snprintf(path, sizeof path, "%s\\%s", kPortList, sub);
            CRegistryKey entry;
            char name[MAX_PATH] = "";
            if (entry.Open(HKEY_CURRENT_USER, path, false, 0)) entry.GetText("Name", "", name, sizeof name);
            entry.Close();
            // A deleted entry lets the next one move into its index; one that stayed is
            // passed, so every turn removes or passes an entry.
            if (!name[0] && DeleteKeyTree(HKEY_CURRENT_USER, path) == 0) continue;
            ++index;
        }
    } else {
        result = -1;
    }
    return result;
}

int ImportDisplaySettings(const char* profile, const char* section, const char* keyPath) {
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, keyPath, false, KEY_ALL_ACCESS)) return 1;
    // These three are always written, as 0 when the profile lacks them. The group below is written
    // only when the profile has a value, with -1 standing for a missing one, so an absent entry
    // leaves the key as it was.
    for (const char* name : {"SoundNotifyEnable", "TrayIconEnable", "TrayIconSelected"})
        key.SetNumber(name, ::GetPrivateProfileIntA(section, name, 0, profile));
    for (const char* name : {"InkNearEndB", "InkNearEndC", "SizeUnitH", "SlipMax", "MaxCaset", "MaxIC", "PaperNearEnd"}) {
        int value = static_cast<int>(::GetPrivateProfileIntA(section, name, -1, profile));
        if (value != -1) key.SetNumber(name, static_cast<DWORD>(value));
    }
    // Seeding comes last, so a result of 4 leaves the display settings above already written.
    return SeedNotifyValues(keyPath, section, profile) ? 0 : 4;
}
