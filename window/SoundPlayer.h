// CSoundPlayer: plays the sound of a status from the sound module the model's profile
// names ("WAVRES" of its language section), or from the language module.
#pragma once
#include <windows.h>

class CSoundPlayer {
public:
    explicit CSoundPlayer(const char* model);
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    BOOL IsEnabled() const { return m_enabled; }
    // Nonzero if the sound started; returns at once when the device is busy.
    BOOL Play(int waveId);
    void StopAll();
    HMODULE Module() const { return m_module; }

private:
    char m_profile[MAX_PATH] = "";
    char m_section[MAX_PATH] = "";
    BOOL m_enabled = FALSE;
    HMODULE m_module = nullptr;
    char m_directory[MAX_PATH] = "";
    bool m_ownModule = false;
};

// Writes one number into the printer's "Notify" key (never created here). 1 if written.
int WriteNotifyValue(const char* settingsKey, const char* name, DWORD value);
// True when a value of the "Notify" key named by digits only holds once a day (2).
bool HasOnceADayItem(const char* settingsKey);
// Today as year * 10000 + month * 100 + day, local time.
DWORD TodayNumber();
