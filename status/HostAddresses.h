// This computer's identity for the job host check, from the system.
#pragma once

// Dotted IPv4 texts of a host, each in its own 16-byte slot of buffer while *size leaves
// room; *size becomes 16 x the number of addresses. 1 all fitted (also none), -8 not all
// fitted, -1 bad arguments, -2 no socket library, -3 an entry point is missing, -4 the
// start failed, -5 version 1.1 was not granted, -6 the lookup failed, -7 no address list.
int GetHostAddresses(const char* host, char* buffer, int* size);
