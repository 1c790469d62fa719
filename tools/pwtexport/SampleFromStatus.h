// A decoded status (status/DecodedStatus.h, the record every face reads) as the
// exporter's sample: conditions, severity, supplies, tray and job. Pure.
#pragma once
#include <string>

#include <vector>

#include "kxapi/KxApiTypes.h"
#include "status/DecodedStatus.h"
#include "tools/pwtexport/PrinterSample.h"

// Fills the status part of the sample; the printer, model, protocol, up and duration are
// the poll's and left alone.
void FillSampleFromStatus(const SDecodedStatus& status, PrinterSample& out);

// The printer's active alerts (the library's class 104) as the sample's, each row once.
void FillSampleAlerts(const std::vector<KxAlertRecord>& alerts, PrinterSample& out);

// A word of the decoded status's vocabulary ("waste-toner") as a label value
// ("waste_toner"): underscores, as Prometheus's own labels have.
std::string LabelWord(const char* name);

// The condition names in the order they are emitted.
const char* const* SampleConditionNames(int* count);
