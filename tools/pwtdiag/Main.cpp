// pwtdiag: a console tool for support engineers. Each subcommand runs the program's own
// code on the input it is given and prints what that code made of it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/pwtdiag/DiagCommands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* usage;
};

const Command kCommands[] = {
    {"cmdline", DiagCommandLine, "cmdline \"TEXT\"             options as pwtmon parses them"},
    {"langsection", DiagLanguageSection, "langsection PROFILE LANGID   language section picked (LANGID in hex)"},
    {"decode", DiagDecode, "decode FILE [OPTION]...     one status reply decoded (OPTION: --host, --addr, ...)"},
    {"option", DiagOption, "option CODE [OPTION]...     a failure code as a status"},
    {"status", DiagLiveStatus, "status --printer NAME [--watch] [--json] [--timeout SECONDS]   the printer's status now"},
    {"command", DiagControlCommand, "command --code N --id N [--network] [--direct] [--reset] [--community TEXT]   command bytes"},
    {"reply", DiagCommandReply, "reply FILE [--network]      whether FILE answers command ID 119"},
};

int Usage() {
    std::fprintf(stderr, "usage: pwtdiag COMMAND ...\n");
    for (const Command& c : kCommands) std::fprintf(stderr, "  pwtdiag %s\n", c.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    for (const Command& c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 1, argv + 1);
    return Usage();
}
