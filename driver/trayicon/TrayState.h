// What the status icon tells of a printer: one of a few states, each drawn as a small
// mark on the icon the user picked. Pure: the mark is painted into a pixel buffer.
#pragma once
#include <cstdint>

#include "status/DecodedStatus.h"

enum TrayState {
    TRAY_WAITING = 0,  // no status yet: the icon without a mark
    TRAY_READY = 1,
    TRAY_WARNING = 2,
    TRAY_ERROR = 3,
    TRAY_NO_CONNECTION = 4,
    TRAY_STATE_COUNT = 5,
};

// The state of a status: its number (a status record's code, or one of the polling
// thread's option codes 10, 20, 30, 40) and its severity (1 error, 2 warning).
int TrayStateOf(int statusNumber, int severity);
// The state of a decoded status: the same severity as every other face, so the icon
// warns where the window warns (a consumable running low while the printer is ready).
int TrayStateOf(const SDecodedStatus& status);
const char* TrayStateName(int state);
// The mark's colour as 0xAARRGGBB; 0 for a state without a mark.
uint32_t TrayMarkColour(int state);

// Paints the state's mark into the lower right of a size x size image of 0xAARRGGBB
// pixels, rows top-down: a disc with a white rim and a white sign. Nothing for
// TRAY_WAITING or a size below 8.
void DrawTrayMark(uint32_t* pixels, int size, int state);
