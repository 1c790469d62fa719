// pwtorder: where to order the consumables of one printer.
#include <windows.h>

#include "order/OrderProgram.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    try {
        return RunOrderProgram(commandLine);
    } catch (...) {
        return 0;
    }
}
