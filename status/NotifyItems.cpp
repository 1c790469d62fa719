/*
 * Keeps the notification choices of a printer as numeric registry values under its settings key in
 * HKEY_CURRENT_USER. FindMonitoredPrinter turns a printer or port name into such a key path, the
 * read and write functions work on that path, and SeedNotifyValues fills in missing choices from
 * the profile or the item table.
 */
#include "status/NotifyItems.h"

#include <windows.h>

#include <cstdio>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"

namespace {

// Code 7 gives the value name "007".
void ChoiceName(int code, char (&out)[16]) { std::snprintf(out, sizeof out, "%03d", code); }

bool OpenNotifyKey(CRegistryKey& key, const char* settingsKeyPath, bool create) {
    if (!settingsKeyPath || !*settingsKeyPath) return false;
    char path[PWT_PATH + 16];
    // snprintf returns the length the full path needs, so a path that would be cut is refused
    // instead of opening a different key.
    if (std::snprintf(path, sizeof path, "%s\\%s", settingsKeyPath, PWT_NOTIFY_SUBKEY) >= static_cast<int>(sizeof path))
        return false;
    return key.Open(HKEY_CURRENT_USER, path, create, create ? KEY_READ | KEY_WRITE : KEY_READ);
}

}  // namespace

// Returns 0 when found, 1 when nothing matches or name is null, 4 when the list cannot be opened.
// outPath needs PWT_PATH bytes and is empty unless the result is 0.
int FindMonitoredPrinter(const char* listKey, const char* name, char* outPath) {
    CTraceScope trace("FindMonitoredPrinter");
    if (outPath) outPath[0] = '\0';
    CRegistryKey list;
    if (!listKey || !list.Open(HKEY_CURRENT_USER, listKey, false, KEY_READ)) return 4;
    if (!name) return 1;
    for (DWORD index = 0;; ++index) {
        char sub[256];
        DWORD len = sizeof sub;
        if (::RegEnumKeyExA(list.Get(), index, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            sub[0] == '\0')
            break;
        char path[PWT_PATH];
        // An entry that cannot be opened or read is skipped, so it does not hide the ones after
        // it.
        if (std::snprintf(path, sizeof path, "%s\\%s", listKey, sub) >= static_cast<int>(sizeof path)) continue;
        CRegistryKey entry;
        if (!entry.Open(HKEY_CURRENT_USER, path, false, KEY_READ)) continue;
        char entryName[PWT_PATH];
        if (!entry.GetText("Name", "", entryName, sizeof entryName)) continue;
        if (::lstrcmpiA(entryName, name) == 0) {
            if (outPath) std::snprintf(outPath, PWT_PATH, "%s", path);
            trace.Write("found %s at %s\n", name, path);
            return 0;
        }
    }
    return 1;
}

// Result 0 means the mode could be determined. With result 1 the mode is 0, but sound still
// carries the stored value if the settings key opened.
int ReadNotifySettingAt(const char* settingsKeyPath, int code, int* sound, int* mode) {
    int soundValue = 0, modeValue = 0;
    int result = 1;
    CRegistryKey settings;
    if (settingsKeyPath && *settingsKeyPath && settings.Open(HKEY_CURRENT_USER, settingsKeyPath, false, KEY_READ)) {
        soundValue = settings.IsNumber(PWT_VALUE_SOUND_NOTIFY) ? static_cast<int>(settings.GetNumber(PWT_VALUE_SOUND_NOTIFY, 0)) : 0;
        if (IsUnlistedNotifyItem(code)) {
            modeValue = 1;
            result = 0;
        } else {
            CRegistryKey notify;
            if (OpenNotifyKey(notify, settingsKeyPath, false)) {
                char name[16];
                ChoiceName(code, name);
                // A choice that is not stored reads as 0 with result 0; ReadNotifyChoice is the
                // one that tells it apart by returning -1.
                modeValue = notify.IsNumber(name) ? static_cast<int>(notify.GetNumber(name, 0)) : 0;
                result = 0;
            }
        }
    }
    if (sound) *sound = soundValue;
    if (mode) *mode = result == 0 ? modeValue : 0;
    return result;
}

int ReadNotifySetting(const char* printerName, const char* portName, int code, int* sound, int* mode) {
    CTraceScope trace("ReadNotifySetting");
    char path[PWT_PATH] = "";
    // The port name is used only when there is no printer name; a printer that is not found does
    // not fall back to it.
    int found = 1;
    if (printerName && *printerName)
        found = FindMonitoredPrinter(PWT_KEY_QRLTARGET, printerName, path);
    else if (portName && *portName)
        found = FindMonitoredPrinter(PWT_KEY_QRNTARGET, portName, path);
    int soundValue = 0, modeValue = 0;
    const int result = ReadNotifySettingAt(found == 0 ? path : nullptr, code, &soundValue, &modeValue);
    if (sound) *sound = soundValue;
    if (mode) *mode = modeValue;
    trace.Write("code %d: result %d sound %d mode %d\n", code, result, soundValue, modeValue);
    return result;
}

int ReadNotifyChoice(const char* settingsKeyPath, int code) {
    CRegistryKey notify;
    if (!OpenNotifyKey(notify, settingsKeyPath, false)) return -1;
    char name[16];
    ChoiceName(code, name);
    if (!notify.IsNumber(name)) return -1;
    return static_cast<int>(notify.GetNumber(name, static_cast<DWORD>(-1)));
}

int WriteNotifyChoice(const char* settingsKeyPath, int code, int choice) {
    CRegistryKey notify;
    if (!OpenNotifyKey(notify, settingsKeyPath, true)) return 0;
    char name[16];
    ChoiceName(code, name);
    return notify.SetNumber(name, static_cast<DWORD>(choice)) ? 1 : 0;
}

int ReadItemDefault(const char* profilePath, const char* modelSection, int code) {
    if (!profilePath || !*profilePath || !modelSection || !*modelSection) return -1;
    char key[16];
    std::snprintf(key, sizeof key, "ITEM%03d", code);
    return static_cast<int>(::GetPrivateProfileIntA(modelSection, key, -1, profilePath));
}

int SeedNotifyValues(const char* settingsKeyPath, const char* modelSection, const char* profilePath) {
    CTraceScope trace("SeedNotifyValues");
    int ok = 1;
    for (int i = 0; const NotifyItemRow* row = ListedNotifyItem(i); ++i) {
        // Only -1 counts as missing, so a stored 0 is kept. For a missing item 7, ITEM007=2 in the
        // profile gives the value 2, and without that line the row's default is written.
        if (ReadNotifyChoice(settingsKeyPath, row->code) != -1) continue;
        int value = ReadItemDefault(profilePath, modelSection, row->code);
        if (value == -1) value = row->defaultChoice;
        // A failed write is remembered in the result, but the remaining items are still tried.
        if (!WriteNotifyChoice(settingsKeyPath, row->code, value)) ok = 0;
        trace.Write("%03d := %d\n", row->code, value);
    }
    return ok;
}
