// The one place where the exporter reads a decoded status: a status object becomes the
// plain sample the metrics are written from. Include <windows.h> first.
#pragma once
#include "status/StatusObject.h"
#include "tools/pwtexport/PrinterSample.h"

// Fills the status part of the sample (status, severity, conditions, supplies, trays,
// job) from a status object. textModule gives the paper size names (null: none).
void FillSampleFromStatus(const CStatusObject& status, HINSTANCE__* textModule, PrinterSample& out);

// The condition names in the order they are emitted, for the README's table and tests.
const char* const* SampleConditionNames(int* count);
