/*
 * Turns the profile's language lines into entries and picks the section to use for a Windows
 * language number. ParseLanguageEntries keeps file order, and that order settles ties in
 * PickLanguageEntry. The two Choose functions run the pick for the user's language, then for 1033,
 * and ask the caller's callback whether a section can be used. They differ in what they do when
 * neither pick passes.
 */
#include "foundation/LanguageSection.h"

#include <cstring>

// "0x10" gives 16, because the x is skipped and the leading zero adds nothing. Text without hex
// digits gives 0.
unsigned ParseLooseHex(const std::string& text) {
    unsigned value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else continue;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

std::vector<LanguageEntry> ParseLanguageEntries(const char* block, size_t length) {
    std::vector<LanguageEntry> out;
    if (!block) return out;
    size_t pos = 0;
    // An empty string ends the list, as in a double-NUL block; the length check ends it when that
    // is absent.
    while (pos < length && block[pos] != '\0') {
        size_t end = pos;
        while (end < length && block[end] != '\0') ++end;
        std::string line(block + pos, end - pos);
        pos = end + 1;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        LanguageEntry e;
        e.section = line.substr(0, eq);
        std::string lang = line.substr(eq + 1);
        size_t comma = lang.find(',');
        std::string primary = lang.substr(0, comma);
        std::string sub;
        if (comma != std::string::npos) {
            sub = lang.substr(comma + 1);
            size_t next = sub.find(',');
            // Anything after a second comma is dropped: "DEU=07,01,5" gives primary 7 and sub 1.
            if (next != std::string::npos) sub.resize(next);
        }
        e.primary = ParseLooseHex(primary);
        e.sub = ParseLooseHex(sub);
        out.push_back(e);
    }
    return out;
}

int PickLanguageEntry(const std::vector<LanguageEntry>& entries, unsigned langId) {
    if (entries.empty()) return -1;
    // A LANGID packs both numbers: 1031 is 0x407, which gives primary 7 and sub 1.
    const unsigned primary = langId & 0x3FF;
    const unsigned sub = (langId >> 10) & 0x3F;
    int primaryMatch = -1, english = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const LanguageEntry& e = entries[i];
        if (e.primary == primary && e.sub == sub) return static_cast<int>(i);
        // Only remembered, since an exact match may still follow; the test for a negative index
        // keeps the first one in file order.
        if (primaryMatch < 0 && e.primary == primary) primaryMatch = static_cast<int>(i);
        if (english < 0 && e.primary == 9) english = static_cast<int>(i);
    }
    if (primaryMatch >= 0) return primaryMatch;
    if (english >= 0) return english;
    return 0;
}

std::string ChooseLanguageSection(const std::vector<LanguageEntry>& entries, unsigned langId,
                                  const LanguageSectionUsable& usable) {
    int pick = PickLanguageEntry(entries, langId);
    if (pick >= 0 && usable(entries[pick].section)) return entries[pick].section;
    // 1033 is US English, so this pick prefers it, then other English, then the first entry.
    pick = PickLanguageEntry(entries, 1033);
    if (pick >= 0 && usable(entries[pick].section)) return entries[pick].section;
    for (const LanguageEntry& e : entries)
        if (usable(e.section)) return e.section;
    return std::string();
}

std::string ChooseLanguageSectionForOrder(const std::vector<LanguageEntry>& entries, unsigned langId,
                                          const LanguageSectionUsable& usable) {
    int pick = PickLanguageEntry(entries, langId);
    if (pick >= 0 && usable(entries[pick].section)) return entries[pick].section;
    pick = PickLanguageEntry(entries, 1033);
    // The callback is not asked here, so the returned section may have no module file.
    return pick >= 0 ? entries[pick].section : std::string();
}
