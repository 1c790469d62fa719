/*
 * Hands the process to RunStartSequence, whose result becomes the exit code.
 */
#include <windows.h>

#include "pwtmon/StartSequence.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    return RunStartSequence(instance, commandLine);
}
