/*
 * Finds the module that holds a model's status sounds and plays wave resources from it, and reads
 * and writes the numbers under the printer's notification key. The player settles everything in
 * its constructor: profile, language section, install folder, then module. Any step that fails
 * leaves it disabled, and Play then returns FALSE. The registry helpers keep no state and open the
 * key anew on each call.
 */
#include "window/SoundPlayer.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "status/NotifyItems.h"
#include "ui/ModelessDialog.h"
#include "window/DialogRules.h"

CSoundPlayer::CSoundPlayer(const char* model) {
    if (!model || !*model) return;
    if (!GetProfilePath(model, m_profile, sizeof m_profile) || !m_profile[0]) return;
    int size = sizeof m_section;
    if (SelectLanguageSection(m_section, &size, m_profile) < 0 || !m_section[0]) return;
    char folder[MAX_PATH] = "";
    if (!GetInstallFolder(folder, "", model) || !folder[0]) return;
    size_t n = strnlen(folder, sizeof folder);
    // Leaves room for an added backslash and the terminator: a folder of 258 characters still fits
    // in 260 bytes, one of 259 does not.
    if (n + 2 > sizeof m_directory) return;
    std::snprintf(m_directory, sizeof m_directory, "%s%s", folder, folder[n - 1] == '\\' ? "" : "\\");

    char wavres[MAX_PATH] = "";
    ::GetPrivateProfileStringA(m_section, "WAVRES", "", wavres, sizeof wavres, m_profile);
    if (wavres[0]) {
        char path[MAX_PATH * 2];
        std::snprintf(path, sizeof path, "%s%s", m_directory, wavres);
        m_module = ::LoadLibraryA(path);
        // Only a module loaded here is freed by the destructor; the language module is borrowed. A
        // named sound module that fails to load is not replaced by the language module, so the
        // player stays disabled.
        m_ownModule = m_module != nullptr;
    } else {
        m_module = LanguageModule();
    }
    m_enabled = m_module != nullptr;
}

CSoundPlayer::~CSoundPlayer() {
    if (m_ownModule && m_module) ::FreeLibrary(m_module);
}

BOOL CSoundPlayer::Play(int waveId) {
    if (!m_enabled) return FALSE;
    // SND_ASYNC returns while the sound is still playing, and SND_NODEFAULT keeps the system's
    // default sound from replacing a missing resource.
    return ::PlaySoundA(MAKEINTRESOURCEA(waveId), m_module, SND_RESOURCE | SND_NOWAIT | SND_NODEFAULT | SND_ASYNC);
}

void CSoundPlayer::StopAll() { ::PlaySoundA(nullptr, nullptr, SND_PURGE); }

namespace {
bool NotifyKeyPath(const char* settingsKey, char* out, size_t size) {
    if (!settingsKey || !*settingsKey) return false;
    int n = std::snprintf(out, size, "%s\\%s", settingsKey, PWT_NOTIFY_SUBKEY);
    // snprintf returns the length it needed, so a path that was cut is refused instead of opening
    // a different key.
    return n > 0 && static_cast<size_t>(n) < size;
}

bool IsDigitsOnly(const char* name) {
    int n = static_cast<int>(std::strlen(name));
    if (n == 0) return false;
    WORD types[256];
    // The type array holds one entry per character, so a longer name must be turned away before
    // the call fills it.
    if (n > 256) return false;
    if (!::GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, name, n, types)) return false;
    for (int i = 0; i < n; ++i)
        if (!(types[i] & C1_DIGIT)) return false;
    return true;
}
}  // namespace

int WriteNotifyValue(const char* settingsKey, const char* name, DWORD value) {
    char path[MAX_PATH * 2];
    if (!NotifyKeyPath(settingsKey, path, sizeof path)) return 0;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, path, false, KEY_ALL_ACCESS)) return 0;
    return key.SetNumber(name, value) ? 1 : 0;
}

bool HasOnceADayItem(const char* settingsKey) {
    char path[MAX_PATH * 2];
    if (!NotifyKeyPath(settingsKey, path, sizeof path)) return false;
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, path, false, KEY_READ)) return false;
    char name[256];
    for (DWORD i = 0;; ++i) {
        if (!key.ValueNameAt(i, name, sizeof name) || !name[0]) return false;
        if (IsDigitsOnly(name) && key.IsNumber(name) && key.GetNumber(name, 0) == NOTIFY_ONCE_A_DAY) return true;
    }
}

DWORD TodayNumber() {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    // Local time makes the day turn at the user's own midnight.
    return DateNumber(t.wYear, t.wMonth, t.wDay);
}
