// The one decoded record of a status object (status/DecodedStatus.h), made here so that
// every face reads the same decisions: which texts, which severity, which levels are
// numbers and which are not. Pure: texts come through a loader.
#pragma once
#include <string>

#include "status/DecodedStatus.h"
#include "status/StatusObject.h"
#include "status/StatusTexts.h"

// The cause of a connection failure from the library's code; None for a code that tells
// no cause (or no failure).
EConnectionFailure ConnectionFailureOf(int libraryCode);
// The message string of a cause that has texts of its own (its detail text is 10
// above), 0 for the others: they keep the failure status's own texts.
unsigned ConnectionFailureMessageId(EConnectionFailure cause);

// The record of a status object; texts from the loader, "\r\n" kept as "\n".
SDecodedStatus DecodeStatus(const CStatusObject& status, const StringLoader& load);
