// The polling interval texts of the driver key ("15,60": the seconds before the comma).
// Pure.
#pragma once

// Seconds, or -1 when the text gives none (0, letters, empty).
int IntervalSeconds(const char* text);
// The language module's default: its number, three times as long for a network printer.
int DefaultIntervalSeconds(const char* text, bool network);
