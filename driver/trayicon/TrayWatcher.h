#pragma once

// The watcher role: `pwttray --watch OWNER PRINTERHEX`, OWNER the icon window's handle in
// hex, PRINTERHEX the printer's name (HexText). Returns the exit code.
int RunWatcher(const char* ownerText, const char* printerHex);

#define TRAY_WATCH_SWITCH "--watch"
