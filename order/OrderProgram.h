// The start sequence of pwtorder: every way out ends the program quietly with 0, since
// it is started by other programs and a message would only puzzle the user.
#pragma once

int RunOrderProgram(const char* commandLine);
