// The entry of pwtmon: parses the command line, completes the printer record, loads the
// language module and runs the chosen role. Returns the process exit code.
#pragma once
#include <windows.h>

int RunStartSequence(HINSTANCE instance, const char* commandLine);
