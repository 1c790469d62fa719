// Every option of a command line, an option file line and a [Language] block made of the
// same bytes: nothing may be read or written outside the buffers, every output stays
// terminated and within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/CommandLineGrammar.h"
#include "foundation/LanguageSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stored command line is a 260-byte field; the grammar sees at most that much.
    const size_t length = size < CMDLINE_TEXT_SIZE - 1 ? size : CMDLINE_TEXT_SIZE - 1;
    std::string text(reinterpret_cast<const char*>(data), length);
    for (int n = 0; n < 300; ++n) {
        char name[CMDLINE_NAME_SIZE];
        char value[CMDLINE_VALUE_SIZE];
        int r = FindOptionInText(text.data(), text.size(), n, name, sizeof name, value, sizeof value);
        if (std::strlen(name) >= sizeof name || std::strlen(value) >= sizeof value) std::abort();
        if (r < 0) break;
    }

    std::string line(reinterpret_cast<const char*>(data), size < OPTFILE_LINE_SIZE - 1 ? size : OPTFILE_LINE_SIZE - 1);
    line.resize(std::strlen(line.c_str()));
    char name[CMDLINE_NAME_SIZE];
    char value[CMDLINE_VALUE_SIZE];
    SplitOptionFileLine(line.c_str(), name, sizeof name, value, sizeof value);
    if (std::strlen(name) >= sizeof name || std::strlen(value) >= sizeof value) std::abort();

    std::vector<LanguageEntry> entries = ParseLanguageEntries(reinterpret_cast<const char*>(data), size);
    const unsigned lang = size >= 2 ? static_cast<unsigned>(data[0] | (data[1] << 8)) : 0x409;
    int pick = PickLanguageEntry(entries, lang);
    if (pick >= static_cast<int>(entries.size()) || (pick < 0 && !entries.empty())) std::abort();
    ChooseLanguageSection(entries, lang, [&](const std::string& s) { return !s.empty() && (s[0] & 1); });
    return 0;
}
