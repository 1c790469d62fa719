// A printer's active alerts as it lists them: the rows of the Printer MIB's alert table,
// or the values of IPP's printer-alert, which names its codes, groups and severities in
// the MIB's words. Each row keeps the printer's numbers and the MIB's names for them; a
// code the tables here do not know keeps its number, or the printer's own word, and is
// never taken for another. Pure code, built natively for fuzzing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kxapi/IppCodec.h"
#include "kxapi/KxApiTypes.h"
#include "kxapi/PrinterMib.h"

struct AlertInfo {
    uint32_t index = 0;     // the printer's own row number
    int severity = 0;       // PrtAlertSeverityLevelTC, 0 not told
    int group = 0;          // PrtAlertGroupTC, 0 not told
    int groupIndex = -1;    // -1 not told
    int code = 0;           // PrtAlertCodeTC, 0 not told or a word without a known number
    std::string codeName;   // the MIB's name of the code, else the printer's own word
};

enum { kMaxAlerts = KX_MAX_ALERTS };

// The MIB's names of the textual conventions' values; nullptr for a value they lack.
const char* AlertCodeName(int code);
const char* AlertGroupName(int group);
const char* AlertSeverityName(int severity);
// The value of a name (any case, separators ignored) or of a decimal number; 0 when
// neither.
int AlertCodeOfName(const std::string& text);
int AlertGroupOfName(const std::string& text);
int AlertSeverityOfName(const std::string& text);

// From a Get-Printer-Attributes answer's printer-alert ("code=coverOpen;severity=critical;
// group=cover;groupindex=1;index=3;"); a value without a code is left out. At most
// kMaxAlerts.
std::vector<AlertInfo> ReadIppAlerts(const IppMessage& response);

// The alert table's rows of one device, in row order; a row without a code is left out.
// At most kMaxAlerts.
std::vector<AlertInfo> ReadMibAlerts(const CMibAnswers& answers, uint32_t device);

// The records of class 104, every text NUL-terminated.
std::vector<KxAlertRecord> PackAlerts(const std::vector<AlertInfo>& alerts);
