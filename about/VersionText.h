// Version texts of the about box, without Win32 so they can be tested with tables.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// An 8-byte version record: major in the high and minor in the low half of the first
// 32-bit word. "4.02" for 4/2, "1.110" for 1/110; empty for a record shorter than 8.
std::string FormatVersionRecord(const void* record, size_t size);

struct ModuleVersion {
    bool answered;          // the library gave 0 or more for this module
    unsigned char record[8];
    char letter;
};
// "4.00K/4.01S": every answered module's version followed by its letter, in order.
std::string JoinModuleVersions(const std::vector<ModuleVersion>& modules);
