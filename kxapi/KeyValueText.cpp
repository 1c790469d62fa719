/*
 * Looks up one field by scanning the text left to right, first match winning; the number reader
 * builds on that lookup.
 */
#include "kxapi/KeyValueText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

std::string FoldedWord(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '-' && c != '_' && c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string KeyValueField(const std::string& text, const char* key) {
    size_t at = 0;
    const size_t n = std::strlen(key);
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        const size_t eq = text.find('=', at);
        // For "type=toner;level=50" and "level", at is 11, eq 16 and end 19, giving "50"; an '='
        // past end belongs to a later field.
        if (eq != std::string::npos && eq < end && eq - at == n && FoldedWord(text.substr(at, n)) == key)
            return text.substr(eq + 1, end - eq - 1);
        at = end + 1;
    }
    return std::string();
}

bool KeyValueNumber(const std::string& text, const char* key, int64_t& out) {
    const std::string v = KeyValueField(text, key);
    if (v.empty() || v.size() > 19) return false;
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    // Trailing characters, as in "50%", reject the value and leave out untouched.
    if (!end || *end != '\0') return false;
    out = n;
    return true;
}
