#include "comm/StopperRules.h"

int RankStatus(int severityA, int itemA, int severityB, int itemB) {
    if (severityA != severityB) return severityA > severityB ? 1 : -1;
    if (severityA == STOPPER_RANK_WARNING && itemA != itemB) {
        if (itemA == 4) return 1;
        if (itemB == 4) return -1;
    }
    return 0;
}

StopperVerdict DecideStopper(int kind, bool differs, bool popupDue, int layoutType, int rank) {
    if (kind == 1) return differs ? STOPPER_ACCEPT_AND_CANCEL : STOPPER_KEEP;
    if (kind != 2 && kind != 3) return STOPPER_ACCEPT;
    // A hidden window, or a kind-3 stopper on anything but a pop-up, has nothing to hold.
    if (layoutType == 1 || (kind == 3 && layoutType != 2)) return STOPPER_ACCEPT_AND_CANCEL;
    if (!popupDue) return STOPPER_KEEP;
    return rank >= 0 ? STOPPER_ACCEPT_AND_CANCEL : STOPPER_KEEP;
}
