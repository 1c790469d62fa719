// The shared instance table: one named, paging-file-backed mapping per model in which
// each status window and preferences dialog registers its window, so that a later copy
// for the same printer and user finds the running one.
#pragma once
#include <windows.h>

#include "foundation/InstanceRecord.h"

// Makes or opens the model's table; a new table gets its end mark. The caller closes the
// handle; null on failure.
HANDLE OpenInstanceTable(const char* name);

// See FindOrAddRecord: 0 stored, 1 a live window is registered (*liveWindow), 2 failed
// (also when the table cannot be mapped).
int FindOrAddInstance(HANDLE table, const char* printer, const char* port, const char* user, int kind,
                      HWND window, HWND* liveWindow);

// Opens the model's table and runs FindOrAddInstance; *tableHandle gets the table, which
// the caller closes when done with it. When the table cannot be opened no handle is
// given and the result is the length of the table name (above 2), which callers treat
// as neither found nor failed.
int RegisterInstance(const char* printer, const char* port, const char* user, const char* model, int kind,
                     HWND window, HWND* liveWindow, HANDLE* tableHandle);

void RemoveInstance(HANDLE table, const char* printer, const char* port, const char* user, int kind);

// Sends WM_CLOSE to the preferences dialog and the kind-3 window, and the uninstall's own
// close request to the status window (WM_CLOSE when it does not answer it), of every
// record whose printer belongs to the model.
void CloseModelWindows(const char* model);

// The uninstall's close request to a status window: unlike WM_CLOSE it ends the window
// even while it only hides on a close (a background monitor that keeps watching) or its
// close box is grayed. 0 when the message cannot be registered.
UINT UninstallCloseMessage();

// Whether the spooler's driver for the printer names the model in its "ModelID". A
// printer that cannot be opened counts as the model's (it may be gone mid-uninstall).
bool IsPrinterOfModel(const char* printer, const char* model);
