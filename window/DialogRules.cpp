/*
 * Works out the status window's decisions from the arguments alone: no window, setting or clock is
 * touched, and carrying out the result is left to the caller.
 */
#include "window/DialogRules.h"

#include "status/StatusData.h"
#include "status/StatusObject.h"
#include "ui/Geometry.h"

int DecideDialogType(bool popupDue, int currentType, bool autoHide, bool keep, int stopperKind) {
    // Only a hidden window becomes a pop-up; an open detail layout stays as it is, and so does
    // LAYOUT_NONE.
    if (popupDue) return currentType == LAYOUT_HIDDEN ? LAYOUT_POPUP : currentType;
    if (autoHide) return (keep || stopperKind == 1) ? LAYOUT_HIDDEN : LAYOUT_NONE;
    return currentType;
}

SPlacement DecidePlacement(int width, int height, int screenWidth, int screenHeight, bool useStored,
                           uint32_t storedX, uint32_t storedY) {
    const SPoint centre = CentreOnScreen(screenWidth, screenHeight, width, height);
    SPlacement p{centre.x, centre.y, false};
    if (!useStored) return p;
    // The cast brings back negative positions: 0xFFFFFFF6 becomes -10, which is usable for a width
    // of 300 because 290 pixels remain. POSITION_NOT_SAVED becomes 1879048192, beyond the screen's
    // edge, so the centre is used and writeBack is set.
    int x = static_cast<int>(storedX), y = static_cast<int>(storedY);
    bool xUsable = x <= screenWidth && static_cast<long long>(x) + width >= 0;
    bool yUsable = y <= screenHeight && static_cast<long long>(y) + height >= 0;
    if (xUsable) p.x = x;
    if (yUsable) p.y = y;
    p.writeBack = !xUsable || !yUsable;
    return p;
}

SControlAction ControlButtonAction(int role, uint32_t statusFlags) {
    const bool keepsJob = (statusFlags & STATUS_FLAG_JOB_CONTEXT) != 0;
    switch (role) {
    case BUTTON_ROLE_A: return {true, (statusFlags & STATUS_FLAG_WINDOW_1) ? 0 : 3, STATUS_PRINTING, false};
    case BUTTON_ROLE_B: return {true, 0, STATUS_PRINTING, keepsJob};
    case BUTTON_ROLE_CANCEL: return {true, keepsJob ? -2 : 1, STATUS_READY, false};
    case BUTTON_ROLE_RESET: return {true, -1, STATUS_READY, false};
    default: return {false, 0, 0, false};
    }
}

int StatusClassOf(int statusNumber, int severity) {
    // Tested before the severity, so a lost connection is reported as such whatever severity comes
    // with it.
    if (statusNumber == STATUS_NO_CONNECTION || statusNumber == STATUS_UNREADABLE) return STATUS_CLASS_NO_COMMUNICATION;
    if (severity == STATUS_SEVERITY_ERROR) return STATUS_CLASS_ERROR;
    if (severity == STATUS_SEVERITY_WARNING) return STATUS_CLASS_WARNING;
    return STATUS_CLASS_NORMAL;
}

int RequestKind(int firstRequestByte) {
    return firstRequestByte == REQUEST_BYTE_MONITOR ? LAYOUT_HIDDEN : LAYOUT_DETAIL;
}

SDailyStep DailyLimitStep(uint32_t seenBits, uint32_t currentBits) {
    SDailyStep s{false, false, 0, currentBits};
    if (seenBits != 0 && currentBits == 0) s.resetDate = true;
    // With seen bits 110 and current bits 011, bit 100 went away, so 010 is written. The new bit
    // 001 enters only `seen`, not the written value.
    if (seenBits & ~currentBits) {
        s.writeBits = true;
        s.bits = seenBits & currentBits;
    }
    return s;
}

uint32_t DateNumber(int year, int month, int day) {
    // Month and day take two decimal digits each, so a later date always gives a larger number.
    return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}
