/*
 * Shows what two parts of the foundation library make of given input, as name=value lines a script
 * can compare. One subcommand parses a command line text and prints the settings found in it; the
 * other picks the language section of a profile for a chosen language number. Both check their
 * arguments before calling the library and return 2 for bad use, and the language one returns 1
 * when the profile or a section cannot be had.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "tools/pwtdiag/DiagCommands.h"

int DiagCommandLine(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pwtdiag cmdline \"TEXT\"\n");
        return 2;
    }
    CCommandLine cl;
    cl.Parse(argv[1]);
    // The map sorts by name, so the output order does not depend on the order of the calls below.
    std::map<std::string, std::string> out;
    // Empty texts and zero flags are left out, so a missing line means the setting is empty or
    // off.
    auto text = [&](const char* name, const char* value) {
        if (value[0]) out[name] = value;
    };
    auto flag = [&](const char* name, int value) {
        if (value) out[name] = "1";
    };
    text("P", cl.printer);
    text("D", cl.driver);
    text("O", cl.port);
    text("M", cl.model);
    text("F", cl.fileToRead);
    text("A", cl.fileName);
    text("J", cl.J);
    text("BH", cl.BH);
    text("BU", cl.BU);
    text("BD", cl.BD);
    text("BI", cl.BI);
    text("BN", cl.BN);
    text("BT", cl.BT);
    text("BTM", cl.BTM);
    text("EPM", cl.EPM);
    flag("R", cl.remove);
    flag("S", cl.passS);
    flag("E", cl.preferences);
    flag("C", cl.clean);
    flag("U", cl.uninstall);
    flag("MON", cl.monitor);
    flag("DLG", cl.passDLG);
    flag("BE", cl.BE);
    flag("CO", cl.CO);
    flag("COP", cl.COP);
    for (const auto& kv : out) std::printf("%s=%s\n", kv.first.c_str(), kv.second.c_str());
    return 0;
}

int DiagLanguageSection(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pwtdiag langsection PROFILE LANGID\n");
        return 2;
    }
    char* end = nullptr;
    unsigned long lang = std::strtoul(argv[2], &end, 16);
    // The number is read in base 16, so 0407 is 1031. Zero, trailing characters and anything above
    // 16 bits are refused.
    if (!end || *end || lang == 0 || lang > 0xFFFF) {
        std::fprintf(stderr, "pwtdiag: LANGID must be a hexadecimal language number, such as 0407\n");
        return 2;
    }
    char full[MAX_PATH];
    if (!::GetFullPathNameA(argv[1], sizeof full, full, nullptr) || !FileExists(full)) {
        std::fprintf(stderr, "pwtdiag: no profile file %s\n", argv[1]);
        return 1;
    }
    // The override has to be in place before the section is chosen.
    SetLanguageOverride(static_cast<unsigned>(lang));
    char section[MAX_PATH];
    int size = sizeof section;
    // Only a negative result is a failure.
    int rc = SelectLanguageSection(section, &size, full);
    if (rc < 0) {
        std::fprintf(stderr, "pwtdiag: no language section could be chosen (%d)\n", rc);
        return 1;
    }
    std::printf("section=%s\n", section);
    return 0;
}
