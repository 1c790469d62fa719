// The journal of the status icon program: a plain text file a test or a support engineer
// reads. It goes to the file named by the environment variable PWTTRAY_LOG, else to
// pwttray.log beside the program.
//
// Each start writes one block:
//   start
//   command: <the whole command line, program path included>
//   module: <the program file that ran>
//   option-file: <path> (F|A)       when the command line names one that exists
//   file: <line>                    one per line of that file
//   option-file-kept: yes|no
//   options: P=<printer>|O=<port>|M=<model>|R=<0|1>
//   end
// The copy that keeps the icons adds one line per thing it does, each beginning with
// "trace " and the tick count, for example
//   trace 0000012345: tip "Office Laser" "Office Laser: Paper jam"
#pragma once

class CCommandLine;

// Parses the command line into options (reading and, for /F, deleting its option file,
// as every program of the driver does) and writes the start block.
void JournalStart(const char* wholeCommandLine, CCommandLine& options);

// One trace line; the format has no line break of its own.
void TrayTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
