/*
 * Returns exit code 0 at once and uses neither argument.
 */
#include "monitor/StartSequence.h"

int RunStartSequence(HINSTANCE, const char*) { return 0; }
