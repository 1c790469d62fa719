// The command-reply decision with its findings written to the trace scope of the caller
// (the status window's IsTargetCommandResponce).
#pragma once
#include "foundation/Trace.h"

// 1 when the data answers a command with ID 119 on the given command channel.
int CheckCommandResponse(const void* data, int length, unsigned commandChannel, CTraceScope& trace);
