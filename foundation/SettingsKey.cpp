/*
 * Finds the subkey of a list under HKEY_CURRENT_USER whose "Name" value equals the given name, and
 * returns its path. It opens the subkeys one after another and takes the first match. The key's
 * own name plays no part in the comparison. Entries that cannot be opened or have no name are
 * passed over, so one bad entry does not end the search.
 */
#include "foundation/SettingsKey.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foundation/Registry.h"

int FindSettingsKey(const char* listKey, const char* name, NameMatch match, char* out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!listKey || !name || !*name) return 0;
    CRegistryKey list;
    if (!list.Open(HKEY_CURRENT_USER, listKey, false, KEY_READ)) return 0;
    for (DWORD index = 0;; ++index) {
        char sub[256];
        DWORD subLen = sizeof sub;
        LONG rc = ::RegEnumKeyExA(list.Get(), index, sub, &subLen, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;  // no entry of ours has such a long name
        if (rc != ERROR_SUCCESS) return 0;
        char path[MAX_PATH * 2];
        std::snprintf(path, sizeof path, "%s\\%s", listKey, sub);
        CRegistryKey entry;
        if (!entry.Open(HKEY_CURRENT_USER, path, false, KEY_READ)) continue;
        char stored[320];
        if (!entry.GetText("Name", "", stored, sizeof stored) || !stored[0]) continue;
        bool same = match == NameMatch::ExactCase ? std::strcmp(stored, name) == 0 : lstrcmpiA(stored, name) == 0;
        if (!same) continue;
        int n = std::snprintf(out, size, "%s", path);
        // A cut path could name a different key, so a buffer that is too small gives an empty
        // result and 0.
        if (n < 0 || static_cast<size_t>(n) >= size) {
            out[0] = '\0';
            return 0;
        }
        return 1;
    }
}
