// Names that tie pwtorder to the driver's setup and to its other copies: the consumables
// the order key lists (foundation/ConfigStore.h names the key), and the kernel object
// names. Pure: no Win32.
#pragma once
#include <cstddef>
#include <string>

enum { ORDER_ITEM_COUNT = 14, ORDER_TEXT_SIZE = 260 };

struct COrderItem {
    const char* valueName;  // value of the order key holding where to order it
    unsigned nameString;    // its name in the language module
};
// The consumables in the order the list shows them.
extern const COrderItem kOrderItems[ORDER_ITEM_COUNT];

// "CO_Q_sxxexe <printer>" with every backslash of the printer name turned into a slash,
// since a backslash would make the name a path into the object namespace.
std::string OrderMutexName(const char* printer);
// The first "%s" of `pattern` replaced by `value`; the pattern is used as it is otherwise,
// so a "%" in either is never read as a format.
std::string ReplaceFirstPlaceholder(const char* pattern, const char* value);
