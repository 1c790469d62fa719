#include "window/DialogRules.h"

int DecideDialogType(bool popupDue, int currentType, bool autoHide, bool keep, int stopperKind) {
    if (popupDue) return currentType == 1 ? 2 : currentType;
    if (autoHide) return (keep || stopperKind == 1) ? 1 : 0;
    return currentType;
}

SPlacement DecidePlacement(int width, int height, int screenWidth, int screenHeight, bool useStored,
                           uint32_t storedX, uint32_t storedY) {
    SPlacement p{(screenWidth - width) / 2, (screenHeight - height) / 2, false};
    if (!useStored) return p;
    int x = static_cast<int>(storedX), y = static_cast<int>(storedY);
    bool xUsable = x <= screenWidth && static_cast<long long>(x) + width >= 0;
    bool yUsable = y <= screenHeight && static_cast<long long>(y) + height >= 0;
    if (xUsable) p.x = x;
    if (yUsable) p.y = y;
    p.writeBack = !xUsable || !yUsable;
    return p;
}

SControlAction ControlButtonAction(int role, uint32_t statusFlags) {
    const bool keepsJob = (statusFlags & 0x00800000) != 0;
    switch (role) {
    case 1: return {true, (statusFlags & 0x00100000) ? 0 : 3, 1002, false};
    case 2: return {true, 0, 1002, keepsJob};
    case 3: return {true, keepsJob ? -2 : 1, 1000, false};
    case 4: return {true, -1, 1000, false};
    default: return {false, 0, 0, false};
    }
}

int StatusClassOf(int statusNumber, int severity) {
    if (statusNumber == 20 || statusNumber == 30) return 3;
    if (severity == 1) return 2;
    if (severity == 2) return 1;
    return 0;
}

int RequestKind(int firstRequestByte) { return firstRequestByte == 8 ? 1 : 3; }

SDailyStep DailyLimitStep(uint32_t seenBits, uint32_t currentBits) {
    SDailyStep s{false, false, 0, currentBits};
    if (seenBits != 0 && currentBits == 0) s.resetDate = true;
    if (seenBits & ~currentBits) {
        s.writeBits = true;
        s.bits = seenBits & currentBits;
    }
    return s;
}

uint32_t DateNumber(int year, int month, int day) {
    return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}
