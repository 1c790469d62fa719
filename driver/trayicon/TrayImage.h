// The icon a printer shows: the icon picked in the preferences, at the notification
// area's size, with the mark of its state painted on.
#pragma once
#include <windows.h>

// A new icon (the caller destroys it), or null when the module has no such icon. The
// picked icon alone for TRAY_WAITING.
HICON MakeStateIcon(HMODULE module, int iconId, int size, int state);

// The small icon's size at the DPI the window is shown with now: it changes while the
// program runs, and the shell tells of it with TaskbarCreated.
int CurrentIconSize(HWND window);
