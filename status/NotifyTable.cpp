/*
 * Holds the fixed table of notification items and answers lookups in it by code or by position.
 * Each walk stops at the first row whose text is 0, so a row placed after that one would never be
 * found.
 */
#include "status/NotifyItems.h"

namespace {

const NotifyItemRow kItems[] = {
    {-1, 12, 1, 1},
    {3000, 11, 1, 1},
    {3001, 14, 1, 0},
    {3002, 4, 2, 1},
    {3003, 7, 2, 1},
    {3004, 9, 2, 1},
    {0, 0, 0, 0},
};

}  // namespace

const NotifyItemRow* NotifyItemTable() { return kItems; }

const NotifyItemRow* FindNotifyItem(int code) {
    for (const NotifyItemRow* r = kItems; r->text != 0; ++r)
        if (r->code == code) return r;
    return nullptr;
}

int ListedNotifyItemCount() {
    int n = 0;
    for (const NotifyItemRow* r = kItems; r->text != 0; ++r)
        if (r->text != -1) ++n;
    return n;
}

const NotifyItemRow* ListedNotifyItem(int index) {
    if (index < 0) return nullptr;
    // The index counts down only on named rows, because the text test comes first: index 1 skips
    // the -1 row, passes code 11 and returns the row of code 14.
    for (const NotifyItemRow* r = kItems; r->text != 0; ++r)
        if (r->text != -1 && index-- == 0) return r;
    return nullptr;
}

int UnlistedNotifyCode(int index) {
    if (index < 0) return -1;
    for (const NotifyItemRow* r = kItems; r->text != 0; ++r)
        if (r->text == -1 && index-- == 0) return r->code;
    return -1;
}

bool IsUnlistedNotifyItem(int code) {
    const NotifyItemRow* r = FindNotifyItem(code);
    return r && r->text == -1;
}
