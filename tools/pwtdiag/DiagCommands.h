#pragma once
// Each takes the arguments after "pwtdiag" (argv[0] is the subcommand) and returns the
// process exit code.
int DiagCommandLine(int argc, char** argv);
int DiagLanguageSection(int argc, char** argv);
#ifdef PWTDIAG_STATUS
#include "tools/pwtdiag/DiagStatus.h"
#endif
