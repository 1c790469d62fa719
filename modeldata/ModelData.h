// Record layouts of the model data that the printer driver binds by name. The driver
// reads them in place, so each layout is fixed to the byte.
#pragma once
#include <stdint.h>

struct PaperOrientation {
    uint32_t paper;        // DMPAPER_ number; 256 is the user-defined size
    uint32_t reserved;     // always 0
    uint32_t orientation;  // 0, or 2 (DMORIENT_LANDSCAPE)
};
static_assert(sizeof(PaperOrientation) == 12, "paper orientation record is 12 bytes");

// One registry value (or, with a null value name, one key) the driver installs. Every
// field is 64 bits wide so the record reads the same from any 64-bit consumer.
struct RegistryRecord {
    const wchar_t* subkey;     // relative to the component root; null: the printer's own data
    const wchar_t* valueName;  // null: the key only has to exist
    uint64_t type;             // 1 REG_SZ, 4 REG_DWORD
    const wchar_t* text;       // REG_SZ data; null for numbers and key-only records
    uint64_t number;           // REG_DWORD data
};
static_assert(sizeof(RegistryRecord) == 40, "registry record is five 64-bit fields");
static_assert(sizeof(wchar_t) == 2, "wide strings are UTF-16");

enum { kPaperOrientationCount = 24, kComponentRecordCount = 9 };
