/*
 * Passes the command line to RunStartSequence, whose result becomes the exit code.
 */
#include <windows.h>

#include "monitor/StartSequence.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    return RunStartSequence(instance, commandLine);
}
