#include "foundation/ConfigStore.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/LanguageSection.h"
#include "foundation/Registry.h"

namespace {

// 0 means no override. It applies to the whole process and has no lock.
unsigned g_langOverride = 0;

// The result has no trailing backslash: "C:\p\m.ini" gives "C:\p". A path without a backslash
// gives an empty text.
std::string FolderOf(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    return slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string();
}

// The whole [Language] section; it is read whole whatever its length.
std::vector<LanguageEntry> ReadLanguageEntries(const char* profile) {
    std::vector<char> buf(260);
    for (;;) {
        DWORD got = ::GetPrivateProfileSectionA("Language", buf.data(), static_cast<DWORD>(buf.size()), profile);
        // Windows returns the buffer size minus 2 when the section did not fit, so a smaller count
        // means it was read whole. Otherwise the buffer grows fourfold from 260 and stops at
        // 1064960 bytes, the first size past the limit, where the text is taken as it is.
        if (got + 2 < buf.size() || buf.size() >= (1u << 20)) {
            return ParseLanguageEntries(buf.data(), got);
        }
        buf.resize(buf.size() * 4);
    }
}

std::string ResDllOf(const std::string& section, const char* profile) {
    char name[PWT_PATH] = "";
    ::GetPrivateProfileStringA(section.c_str(), "ResDll", "", name, sizeof name, profile);
    return name;
}

}  // namespace

void SetLanguageOverride(unsigned langId) { g_langOverride = langId; }
unsigned CurrentLanguageId() { return g_langOverride ? g_langOverride : ::GetUserDefaultLangID(); }

// The search also matches folders, which GetInstallFolder relies on, but not a path ending in a
// backslash.
bool FileExists(const char* path) {
    if (!path || !*path) return false;
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA(path, &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::FindClose(h);
    return true;
}

int SelectLanguageSection(char* section, int* size, const char* profile, LanguageRule rule,
                          const char* installFolder) {
    if (!profile || !*profile) return -1;
    if (!section || !size) return -3;
    std::vector<LanguageEntry> entries = ReadLanguageEntries(profile);
    // The Order rule without an installation folder falls back to the profile's folder, as the
    // Monitor rule does.
    std::string folder = rule == LanguageRule::Order && installFolder ? std::string(installFolder) : FolderOf(profile);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // A section counts as usable when it names a ResDll and that file exists in the folder chosen
    // above.
    auto usable = [&](const std::string& name) {
        std::string dll = ResDllOf(name, profile);
        return !dll.empty() && FileExists((folder + "\\" + dll).c_str());
    };
    std::string chosen = rule == LanguageRule::Order
                             ? ChooseLanguageSectionForOrder(entries, CurrentLanguageId(), usable)
                             : ChooseLanguageSection(entries, CurrentLanguageId(), usable);
    // The terminating zero needs room too, so a name of 5 characters requires a size of 6. An
    // empty choice is no error and returns 0, which is why callers that need a section also test
    // its first character.
    if (static_cast<int>(chosen.size()) >= *size) {
        *size = static_cast<int>(chosen.size()) + 1;
        return -4;
    }
    std::memcpy(section, chosen.c_str(), chosen.size() + 1);
    return static_cast<int>(chosen.size());
}

int ReadLangText(const char* key, char* out, int size, const char* profile) {
    if (!out || size <= 0) return -1;
    out[0] = '\0';
    char section[PWT_PATH];
    int len = sizeof section;
    if (SelectLanguageSection(section, &len, profile) < 0 || !section[0]) return -1;
    ::GetPrivateProfileStringA(section, key, "", out, static_cast<DWORD>(size), profile);
    return out[0] ? 0 : -1;
}

int ReadLangNumber(const char* key, int def, const char* profile) {
    char section[PWT_PATH];
    int len = sizeof section;
    if (SelectLanguageSection(section, &len, profile) < 0) return -1;
    return static_cast<int>(::GetPrivateProfileIntA(section, key, def, profile));
}

int GetProfilePath(const char* model, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!model || !*model) return 0;
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, false, 0)) return 0;
    return key.GetText(model, "", out, size) && out[0] ? 1 : 0;
}

// No size is passed, so the caller's buffer must hold PWT_PATH characters.
int GetDriverName(const char* model, char* out, DriverNameSource source) {
    if (!out) return 0;
    out[0] = '\0';
    char profile[PWT_PATH];
    if (!model || !*model || !GetProfilePath(model, profile, sizeof profile)) return 0;
    char name[PWT_PATH] = "";
    const char* section = source == DriverNameSource::ModelSection ? model : "Install";
    DWORD got = ::GetPrivateProfileStringA(section, "DRVNAME", "", name, sizeof name, profile);
    // A value that filled the buffer was cut; it names no real driver.
    if (got > 0 && got != PWT_PATH - 2) {
        std::snprintf(out, PWT_PATH, "%s", name);
    } else {
        std::snprintf(out, PWT_PATH, "KARVO %s", model);
    }
    return 1;
}

int GetDriverKeyPath(const char* driver, const char* model, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    char name[PWT_PATH];
    // A given driver name is used as it stands; the model is consulted only when it is missing.
    if (driver && *driver) {
        std::snprintf(name, sizeof name, "%s", driver);
    } else if (!GetDriverName(model, name)) {
        return 0;
    }
    int n = std::snprintf(out, size, "%s\\%s", PWT_KEY_DRIVERS, name);
    // A path that was cut would name a different key, so it is reported as a failure.
    return n > 0 && static_cast<DWORD>(n) < size ? 1 : 0;
}

// The output buffer must hold PWT_PATH characters, whatever the value's length.
int GetDriverValue(char* out, const char* valueName, const char* driver, const char* model) {
    if (!out) return 0;
    out[0] = '\0';
    char path[PWT_PATH * 2];
    if (!GetDriverKeyPath(driver, model, path, sizeof path)) return 0;
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, path, false, 0)) return 0;
    return key.GetText(valueName, "", out, PWT_PATH) ? 1 : 0;
}

int GetInstallFolder(char* out, const char* driver, const char* model) {
    if (!out) return 0;
    out[0] = '\0';
    char candidate[PWT_PATH] = "";
    bool derived = false;
    // The driver key's InstallPath comes first. If it is missing or empty, the folder that holds
    // the model's profile stands in for it.
    if (!GetDriverValue(candidate, "InstallPath", driver, model) || !candidate[0]) {
        char profile[PWT_PATH];
        if (!GetProfilePath(model, profile, sizeof profile)) return 0;
        std::string folder = FolderOf(profile);
        if (folder.empty()) return 0;
        std::snprintf(candidate, sizeof candidate, "%s", folder.c_str());
        derived = true;
    }
    size_t len = std::strlen(candidate);
    while (len > 0 && candidate[len - 1] == '\\') candidate[--len] = '\0';
    // The trailing backslashes are gone by now because FileExists would fail on them. The 2 leaves
    // room for the single backslash added back below and the zero, so 258 characters are the most
    // that fit.
    if (len == 0 || len + 2 > PWT_PATH || !FileExists(candidate)) return 0;
    // A folder derived from the profile is stored in the driver key, so later calls find it there.
    // The result does not depend on whether storing worked.
    if (derived) {
        char keyPath[PWT_PATH * 2];
        if (GetDriverKeyPath(driver, model, keyPath, sizeof keyPath))
            SetDriverValue(keyPath, "InstallPath", candidate);  // needs admin rights; may fail
    }
    std::snprintf(out, PWT_PATH, "%s\\", candidate);
    return 1;
}

// Succeeds only if the registered file exists; a stale path is cleared so that the caller cannot
// start it by mistake.
int GetProgramPath(char* out, const char* valueName, const char* driver, const char* model) {
    if (!GetDriverValue(out, valueName, driver, model)) return 0;
    if (FileExists(out)) return 1;
    out[0] = '\0';
    return 0;
}

int GetResourceModulePath(char* out, const char* driver, const char* model, LanguageRule rule) {
    if (!out) return 0;
    out[0] = '\0';
    char profile[PWT_PATH];
    if (!GetProfilePath(model, profile, sizeof profile)) return 0;
    char folder[PWT_PATH] = "";
    bool haveFolder = GetInstallFolder(folder, driver, model) != 0;
    char section[PWT_PATH];
    int len = sizeof section;
    // Without a section name there is no ResDll entry to look up, so an empty choice fails here as
    // well.
    if (SelectLanguageSection(section, &len, profile, rule, haveFolder ? folder : nullptr) < 0 || !section[0])
        return 0;
    char dll[PWT_PATH] = "";
    ::GetPrivateProfileStringA(section, "ResDll", "", dll, sizeof dll, profile);
    if (!dll[0]) return 0;
    // Without an installation folder the module is looked for beside the current folder.
    int n = std::snprintf(out, PWT_PATH, "%s%s", haveFolder ? folder : ".\\", dll);
    // A module path that did not fit is cleared instead of being returned cut.
    if (n <= 0 || n >= PWT_PATH) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

// Unlike GetProgramPath, this does not check that the file exists, so the caller must expect a
// start to fail.
int GetOrderProgramPath(char* out, const char* driver, const char* model, DWORD size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    char value[PWT_PATH];
    if (!GetDriverValue(value, "DepExe", driver, model) || !value[0]) return 0;
    std::snprintf(out, size, "%s", value);
    return 1;
}

int SetDriverValue(const char* keyPath, const char* valueName, const char* text) {
    CRegistryKey key;
    // Full access is requested, so an account without those rights on the key gets 0 and nothing
    // is changed.
    if (!key.Open(HKEY_LOCAL_MACHINE, keyPath, false, KEY_ALL_ACCESS)) return 0;
    return key.SetText(valueName, text) ? 1 : 0;
}

std::string OrderKeyPath(const char* driver) {
    return std::string("Software\\KARVO\\") + (driver ? driver : "") + " CO_URL";
}

bool HasOrderKey(const char* driverName) {
    if (!driverName || !*driverName) return false;
    CRegistryKey key;
    return key.Open(HKEY_LOCAL_MACHINE, OrderKeyPath(driverName).c_str(), false, KEY_READ);
}
