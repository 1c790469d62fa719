/*
 * Turns the numbers of a status into button and bar decisions without touching a window.
 * DecideButtons settles which button bits count, and its flags are the input PlanButtons needs to
 * place them on the three controls. The level functions cut raw bytes to 0..100. Nothing is kept
 * between calls.
 */
#include "window/SectionRules.h"

#include "resources/PaperSizes.h"

SButtonDecision DecideButtons(const SButtonInput& in) {
    SButtonDecision d{in.flags, false, false};
    if (in.jobRelation == 2 && in.jobFigure != 3 && (in.flags & BTN_CONTROLS)) {
        // Another computer's job: this user must not control it.
        d.flags = 0;
    } else if (in.flags & BTN_CANCEL) {
        d.nativeCancel = true;
    } else if (in.hasData && in.printingState == 2 && in.jobRelation == 1 &&
               !(in.statusFlags & STATUS_FLAG_NO_ADDED_CANCEL)) {
        // With no bits PlanButtons uses OK by itself, but once Cancel is set OK needs its own bit
        // or it would vanish.
        if (d.flags == 0) d.flags = BTN_OK;
        d.flags |= BTN_CANCEL;
        d.addedCancel = true;
    }
    return d;
}

// For BTN_A alone, A takes slot 0, Cancel slot 1 and B slot 2; OK is unused, so defaultIndex is 0
// and closeEnabled is false.
SButtonPlan PlanButtons(unsigned flags) {
    SButtonPlan p{};
    p.okUsed = flags == 0 || (flags & BTN_OK);
    p.okDefault = p.okUsed;
    p.defaultIndex = -1;

    // Used roles fill the controls from the left; unused ones take the rest from the right.
    static const unsigned kOrder[3] = {BTN_CANCEL, BTN_B, BTN_A};
    int next = 0;
    int lastUsed = -1;
    for (unsigned role : kOrder) {
        if (!(flags & role)) continue;
        p.roleAt[next] = role;
        p.used[next] = true;
        lastUsed = next;
        ++next;
    }
    int free = 2;
    for (int i = 2; i >= 0; --i) {
        unsigned role = kOrder[i];
        if (flags & role) continue;
        p.roleAt[free] = role;
        p.used[free] = false;
        --free;
    }
    if (!p.okDefault && lastUsed >= 0) p.defaultIndex = lastUsed;
    p.closeEnabled = (flags & BTN_ANY) == 0 || (flags & BTN_OK);
    return p;
}

unsigned ButtonTextId(unsigned role) {
    switch (role) {
    case BTN_A: return 1650;
    case BTN_B: return 1651;
    case BTN_CANCEL: return 1652;
    default: return 0;
    }
}

unsigned PaperSizeStringId(unsigned code) { return PaperSizeTextId(code); }

// 0xFF reads as -1 and gives 0, whereas SupplyLevel turns 200 into 100.
int PaperLevel(unsigned char value) {
    int v = static_cast<signed char>(value);
    if (v > 100) return 100;
    return v < 0 ? 0 : v;
}

int SupplyLevel(unsigned char value) { return value > 100 ? 100 : value; }

STonerBar TonerBar(unsigned char value) {
    if (value == 0xFF) return {TONER_HIDDEN, 0};
    if (value == 0xFE) return {TONER_UNKNOWN, 100};
    return {TONER_LEVEL, SupplyLevel(value)};
}
