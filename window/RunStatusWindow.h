// The status window's roles as the program's entry runs them: the polling thread, the
// background monitor and the window, started and ended in the order they need.
#pragma once

class CPrinterInfo;

enum { ROLE_STATUS_WINDOW = 1, ROLE_BACKGROUND_MONITOR = 5 };

// Role 1: the window opened by the user (detail layout); role 5: the background monitor
// (hidden until a status pops it up). 1 when the window ran, 0 when it did not start (a
// running copy took the request, the start failed, or the role is unknown). exitCode, if
// given, gets the window's result (2 when it did not run).
int RunStatusWindow(CPrinterInfo& info, int role, int* exitCode = nullptr);
