// The option grammar shared by every program of the system and by the status icon
// program: "/NAME" options, an optional decimal length field, a quoted value. Pure code
// (no Win32) so it can be tested with tables and fuzzed natively.
#pragma once
#include <cstddef>

enum {
    CMDLINE_TEXT_SIZE = 260,   // stored command line, including the zero
    CMDLINE_NAME_SIZE = 64,    // option name buffer
    CMDLINE_VALUE_SIZE = 260,  // option value buffer
    OPTFILE_LINE_SIZE = 1300,  // option file line buffer
};

// Finds the n-th option (from 0) of text[0..length). Returns -1 if there is none (both
// outputs emptied), else the value's length as the grammar counts it (the length field,
// or the length of the first quoted run). The name is copied in every case, the value
// only when one is taken; both are cut to their buffers and always terminated. A length
// field that runs past the text takes only the bytes that exist.
int FindOptionInText(const char* text, size_t length, int n, char* name, size_t nameSize, char* value,
                     size_t valueSize);

// Splits one option file line: the name from the first "/" up to a digit, blank, tab,
// CR, LF, double quote or "/"; the value between the first double quote after the name and
// the last double quote of the line (inner quotes are kept). A line without "/" gives
// false. A line without a quote pair gives an empty value.
bool SplitOptionFileLine(const char* line, char* name, size_t nameSize, char* value, size_t valueSize);
