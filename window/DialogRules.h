// The status window's decisions that are plain arithmetic: which layout a status calls
// for, where the pop-up goes, what a control button sends, the class of a status for the
// background monitor, and the once-a-day bookkeeping of consumables bits.
#pragma once
#include <cstdint>

// The status window's layouts (CDialogView::ChangeDialogType).
enum { LAYOUT_NONE = 0, LAYOUT_HIDDEN = 1, LAYOUT_POPUP = 2, LAYOUT_DETAIL = 3 };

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

// The role of a printer control button (CHostStatusSection::GetButtonRole): the A and B
// buttons, and the third button as the status's own Cancel or as the added reset.
enum { BUTTON_ROLE_NONE = 0, BUTTON_ROLE_A = 1, BUTTON_ROLE_B = 2, BUTTON_ROLE_CANCEL = 3, BUTTON_ROLE_RESET = 4 };

// What pressing a control button does, by the button's role.
struct SControlAction {
    bool valid;
    int code;        // negative: a printer reset
    int dummyStatus; // shown at once while the printer works on it
    bool pending;    // sent only if the next status is still the same
};
SControlAction ControlButtonAction(int role, uint32_t statusFlags);

// The class of a status for the background monitor.
enum { STATUS_CLASS_NORMAL = 0, STATUS_CLASS_WARNING = 1, STATUS_CLASS_ERROR = 2, STATUS_CLASS_NO_COMMUNICATION = 3 };
int StatusClassOf(int statusNumber, int severity);

// Request of an open request packet from its first asking byte (8 monitor, 9 show): the
// layout the window takes, hidden for the monitor and the detail layout otherwise.
enum { REQUEST_BYTE_MONITOR = 8 };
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
