// The "key=value;key=value;" texts of IPP's printer-supply and printer-alert (PWG 5100.9),
// and the folded form in which their keywords are compared. Pure.
#pragma once
#include <cstdint>
#include <string>

// Lower case without separators: "Light-Magenta", "light_magenta" and "lightMagenta" meet.
std::string FoldedWord(const std::string& s);

// The value of `key` (lower case, no separators), the text's keys in any case; "" when
// the text has none.
std::string KeyValueField(const std::string& text, const char* key);

// The value of `key` as a decimal number; false when it is missing or no number.
bool KeyValueNumber(const std::string& text, const char* key, int64_t& out);
