// One printer the status icon program shows: its record, what its icon shows now, the
// icon's place with the shell, and its watcher.
#pragma once
#include <windows.h>

#include <string>

#include "driver/trayicon/TrayNotice.h"
#include "driver/trayicon/TrayWatcher.h"

struct CWatchedPrinter {
    std::string name, driver, port, model, resourcePath, orderProgram;
    UINT id = 0;
    int image = 0;  // TrayIconSelected
    int state = 0;  // TrayState
    int number = 10;
    std::string message, tip;
    bool added = false;
    HMODULE module = nullptr;  // the language module, for the menu and the picked icon
    HMODULE english = nullptr;  // the model's English module, for texts the other lacks
    CTrayWatcher watcher;
    HWND sink = nullptr;  // where the watcher's thread posts
    DWORD lastShow = 0;
    CTrayNotices notices;  // when a balloon tells of it
    bool heldTraced = false;
    bool soundOn = false;  // its user asked for sounds with the notices
    int sound = 0;         // the sound of its status
    int lossSound = 0;     // and of its last loss of connection, for a balloon told later
};

// The printer's monitor program, pwtmon.exe in its driver's install folder; empty when
// the folder is not known.
std::string MonitorPath(const CWatchedPrinter& p);
// Starts the printer's monitor with its status window, plus `extra` options (" /E").
void StartMonitor(const CWatchedPrinter& p, const char* extra);
// Starts the consumables ordering program for the printer.
void StartOrder(const CWatchedPrinter& p);
// The model's English language module, loaded at the first use (null when the printer's
// own module is the English one or none is found).
HMODULE EnglishModule(CWatchedPrinter& p);

// A text of a language module; empty when the module lacks it.
std::string ModuleText(HMODULE module, UINT id);
// Whether a byte starts a double-byte character in the user's code page.
bool IsLeadByte(unsigned char c);
