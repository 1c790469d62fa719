// The decoded status record of a status object, for the exporter. The status code is to
// build this record once for every face; until it offers that, this file is the one place
// where the exporter reads a status object. Include <windows.h> first.
#pragma once
#include "status/DecodedStatus.h"
#include "status/StatusObject.h"

// textModule gives the paper size names (null: none).
SDecodedStatus DecodedFromObject(const CStatusObject& status, HINSTANCE__* textModule);
