#pragma once
// Each takes the arguments after "pwtdiag" (argv[0] is the subcommand) and returns the
// process exit code.
int DiagCommandLine(int argc, char** argv);
int DiagLanguageSection(int argc, char** argv);
// Exit codes: 0 ready or printing, 1 warning, 2 error, 3 no communication, 4 bad use.
int DiagLiveStatus(int argc, char** argv);
// The bytes of a control command; whether a file's data answers the user's command.
int DiagControlCommand(int argc, char** argv);
int DiagCommandReply(int argc, char** argv);

#include "tools/pwtdiag/DiagStatus.h"
