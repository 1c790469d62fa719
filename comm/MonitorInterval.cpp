/*
 * Converts interval texts to seconds with strtol, which stops at the comma: "15,60" gives 15.
 */
#include "comm/MonitorInterval.h"

#include <cstdlib>

int IntervalSeconds(const char* text) {
    if (!text) return -1;
    const long v = std::strtol(text, nullptr, 10);
    if (v <= 0 || v > 86400) return -1;
    return static_cast<int>(v);
}

int DefaultIntervalSeconds(const char* text, bool network) {
    if (!text) return -1;
    const long v = std::strtol(text, nullptr, 10);
    if (v < 0 || v > 86400) return -1;
    // Unlike above, 0 is accepted here; 20 becomes 60 for a network printer.
    return static_cast<int>(network ? v * 3 : v);
}
