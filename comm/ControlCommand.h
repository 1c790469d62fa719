// Printer control commands on the command channel and the data that comes back on it.
// Each call is one user of the communication library for its duration and does nothing
// when the library is not usable.
#pragma once
#include <windows.h>

#include <string>

// Sends the command: as SNMP when `network` (the network flag wins over `direct`), as
// the 2-byte direct packet when `direct`, else as the local packet. Returns 1; 0 when an
// SNMP command is refused for its community (ReadSnmpCommunity).
int SendControlCommand(int handle, BYTE code, int network, BYTE id, int direct);
// The reset packet locally, or the SNMP request for code 1 and ID 0. Returns 1, or 0 as
// SendControlCommand.
int ResetPrinterEx(int handle, int network);
// The SNMP request for the code and ID, with the configured community. Returns 1; 0, with
// nothing sent, when the configured community cannot be used.
int StatusControlDirect(int handle, BYTE code, BYTE id);
// 1 with the waiting data (LocalAlloc'ed, the caller frees it with LocalFree), 0 when
// nothing waits, -1 on failure.
int ReadCommandData(int handle, BYTE** data, int* length);

enum { SNMP_COMMUNITY_MAX = 255 };
// The SNMP community: the driver key value "SnmpCommunity", "harbor" when it is missing or
// empty. It is a credential of the printer and is never written to the trace. false, with
// a trace line naming the problem, when a value is there but cannot be used (longer than
// SNMP_COMMUNITY_MAX bytes, not a text): no command may then go out, with the built-in
// community least of all.
bool ReadSnmpCommunity(std::string* community);
