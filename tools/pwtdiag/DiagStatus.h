#pragma once
// pwtdiag decode FILE [options] / pwtdiag option CODE [options]: a status reply or an
// option code as the program turns it into a status object. argv[0] is the subcommand.
int DiagDecode(int argc, char** argv);
int DiagOption(int argc, char** argv);
