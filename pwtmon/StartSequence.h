// The entry of pwtmon: parses the command line, completes the printer record, loads the
// language module and runs the chosen role. Every path ends the process with code 0 except
// the roles' own results.
#pragma once
#include <windows.h>

class CCommandLine;
class CPrinterInfo;

int RunStartSequence(HINSTANCE instance, const char* commandLine);

// 1 if the port belongs to the printer (the port text may be rewritten to the spooler's
// own form, `port` holds 320 bytes), 0 if not.
int ResolvePort(const char* printer, char* port);
// A warning box without owner; null arguments take the program's caption, "Invalid
// Parameter." and an empty suffix.
void ShowParamError(const char* caption, const char* text, const char* suffix);
// Remove, uninstall and clean options.
void RunMaintenance(CCommandLine& options);
// Sends WM_CLOSE to every top-level window of the class, waiting while one lingers.
void CloseWindowsOfClass(const char* className);
// Lets the ordering program close its windows before the driver goes.
void StartOrderUninstall(const CCommandLine& options);

// Role 1: status window; role 5: background monitor. 1 when the window ran.
int ProcExecute(CCommandLine& options, CPrinterInfo& info, int role);
