// Choosing the profile's language section: the pure part (no Win32), so it can be tested
// with tables and fuzzed natively.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct LanguageEntry {
    std::string section;
    unsigned primary = 0;  // primary language number (low 10 bits of a LANGID)
    unsigned sub = 0;      // sub-language number (high 6 bits)
};

// Splits the lines of a [Language] section ("DEU=07,01"); `block` holds lines separated
// by NUL bytes, as GetPrivateProfileSectionA returns them. Lines without "=" are skipped.
std::vector<LanguageEntry> ParseLanguageEntries(const char* block, size_t length);

// Reads a hexadecimal number, skipping every character that is not a hex digit.
unsigned ParseLooseHex(const std::string& text);

// Index of the entry for the language number: exact match first, then the primary
// language, then English (primary 9), then the first entry; -1 if there are none.
int PickLanguageEntry(const std::vector<LanguageEntry>& entries, unsigned langId);

// True if the section's resource module file can be found.
using LanguageSectionUsable = std::function<bool(const std::string& section)>;

// pwtmon's rule: the pick for the user's language if usable, else the pick for 1033 if
// usable, else the first usable entry in file order, else "" (nothing matches).
std::string ChooseLanguageSection(const std::vector<LanguageEntry>& entries, unsigned langId,
                                  const LanguageSectionUsable& usable);

// pwtorder's rule: the pick for the user's language if usable, else the pick for 1033
// without any check.
std::string ChooseLanguageSectionForOrder(const std::vector<LanguageEntry>& entries, unsigned langId,
                                          const LanguageSectionUsable& usable);
