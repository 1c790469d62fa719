// The status window's decisions that are plain arithmetic: which layout a status calls
// for, where the pop-up goes, what a control button sends, the class of a status for the
// background monitor, and the once-a-day bookkeeping of consumables bits.
#pragma once
#include <cstdint>

// Layout type after a status: popupDue and the current type first; without a due pop-up
// a window that may hide itself goes to hidden (1) while monitoring goes on or a command
// stopper of kind 1 runs, else it ends (0).
int DecideDialogType(bool popupDue, int currentType, bool autoHide, bool keep, int stopperKind);

enum : uint32_t { POSITION_NOT_SAVED = 0x70000000 };

struct SPlacement {
    int x, y;
    bool writeBack;  // a stored coordinate was not usable: both chosen ones are stored
};
// Centred unless stored coordinates are given and keep some of the window on the screen
// area (cx, cy); each coordinate is checked on its own.
SPlacement DecidePlacement(int width, int height, int screenWidth, int screenHeight, bool useStored,
                           uint32_t storedX, uint32_t storedY);

// What pressing a control button does, by the button's role.
struct SControlAction {
    bool valid;
    int code;        // negative: a printer reset
    int dummyStatus; // shown at once while the printer works on it
    bool pending;    // sent only if the next status is still the same
};
SControlAction ControlButtonAction(int role, uint32_t statusFlags);

// 3 communication error, 2 error, 1 warning, 0 otherwise (severity 1 error, 2 warning).
int StatusClassOf(int statusNumber, int severity);

// Request of an open request packet from its first asking byte (8 monitor, 9 show; 0 none).
int RequestKind(int firstRequestByte);

// After each status: b0 the bits seen last, b the current consumables-low bits.
struct SDailyStep {
    bool resetDate;   // every consumable is fine again
    bool writeBits;   // some bits went away: the remembered bits keep only the rest
    uint32_t bits;    // value for ConsumablesLow_Bit when writeBits
    uint32_t seen;    // the new b0
};
SDailyStep DailyLimitStep(uint32_t seenBits, uint32_t currentBits);

// Local date as year * 10000 + month * 100 + day.
uint32_t DateNumber(int year, int month, int day);
