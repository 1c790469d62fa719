/*
 * Turns binary version records into text, one at a time or joined with slashes for the modules
 * that answered.
 */
#include "about/VersionText.h"

#include <cstdio>
#include <cstring>

std::string FormatVersionRecord(const void* record, size_t size) {
    if (!record || size < 8) return std::string();
    unsigned word;
    // Copied because the record may be unaligned; on a little-endian machine the bytes 02 00 04 00
    // give 0x00040002, so "4.02".
    std::memcpy(&word, record, sizeof word);
    const unsigned major = word >> 16, minor = word & 0xFFFF;
    char text[32];
    std::snprintf(text, sizeof text, minor < 100 ? "%u.%02u" : "%u.%u", major, minor);
    return text;
}

std::string JoinModuleVersions(const std::vector<ModuleVersion>& modules) {
    std::string text;
    for (const ModuleVersion& m : modules) {
        if (!m.answered) continue;
        if (!text.empty()) text += "/";
        text += FormatVersionRecord(m.record, sizeof m.record);
        text += m.letter;
    }
    return text;
}
