// Status texts: the message and detail text of a status object and their pieces. The
// composition is pure and takes its strings from a loader; the Win32 half
// (StatusTexts.cpp) loads them from the language module.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "status/StatusObject.h"

struct DetailTextRow {
    int32_t statusCode;
    int32_t bit;
    int32_t stringId;
    int32_t group;
    int32_t flags;
};

// The first detail text row for a status code and bit, or null.
const DetailTextRow* DetailRow(int statusCode, int bit, int recordFlags);

// A string of the language module; empty when it does not load.
using StringLoader = std::function<std::string(unsigned id)>;

// Replaces the first "%s" of a loaded text by value; other % signs are left alone, since
// a text from a resource module is not trusted as a printf format.
std::string ReplaceFirstFormat(const std::string& text, const std::string& value);
// The number in exactly `digits` digits, leading zeros included, each as its digit text.
std::string DigitTextWith(const StringLoader& load, int number, int digits);
// The message with the status code put in where the record asks for it; "" when the
// message string does not load.
std::string ComposeMessage(const CStatusObject& status, const StringLoader& load);
// The detail list of a detail string (empty when it has no "%s" or no row applies).
std::string BuildDetailList(const CStatusObject& status, const std::string& detail, const StringLoader& load);
// The detail text; "" when the detail string does not load.
std::string ComposeDetailText(const CStatusObject& status, const StringLoader& load);

// Win32: the loader over a module (null: the process's language module).
StringLoader ModuleStringLoader(HINSTANCE__* module);
CText DigitText(int number, int digits, HINSTANCE__* module = nullptr);
