// What an IPP printer says about itself, turned into the printer's status reply: the
// status code by one precedence table, levels, condition bits and the job host. Pure
// code; the table is written out once more in docs/ipp.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kxapi/IppCodec.h"
#include "kxapi/KxStatusReply.h"

enum { IPP_PRINTER_IDLE = 3, IPP_PRINTER_PROCESSING = 4, IPP_PRINTER_STOPPED = 5, IPP_JOB_PROCESSING = 5 };

struct IppSupply {
    std::string type;   // "toner", "opc", "wasteToner", ... as the printer names it
    std::string colorant;
    std::string unit;
    int level = -2;     // -1 other, -2 unknown, -3 some remaining
    int max = -2;
};

struct IppTray {
    std::string name;
    int level = -2;
    int max = -2;
};

struct IppPrinterFacts {
    int state = 0;  // printer-state; 0 when the printer did not say
    std::vector<std::string> reasons;
    std::vector<std::string> alerts;             // printer-alert: "code=...;severity=...;..."
    std::vector<std::string> alertDescriptions;  // printer-alert-description, in step
    std::vector<IppSupply> supplies;
    std::vector<IppTray> trays;
    std::vector<std::string> mediaReady;
    std::vector<std::pair<std::string, std::string>> mediaColReady;  // media-source, media-size-name
    std::string makeAndModel;
    std::string deviceId;
    std::vector<int> operations;
};

struct IppJobFacts {
    int id = 0;
    int state = 0;
    std::string host;
    std::string user;
};

IppPrinterFacts ReadPrinterFacts(const IppMessage& response);
std::vector<IppJobFacts> ReadJobs(const IppMessage& response);
// The processing job of a Get-Jobs answer, or null.
const IppJobFacts* ProcessingJob(const std::vector<IppJobFacts>& jobs);

// What a printer can name as wrong, one id per condition: the generic and the specific
// keyword of one condition (marker-supply-low, toner-low) are one entry.
enum IppConditionId {
    IPP_COND_NONE,
    IPP_COND_JAM,
    IPP_COND_COVER,
    IPP_COND_DOOR,
    IPP_COND_TRAY_MISSING,
    IPP_COND_MEDIA_EMPTY,
    IPP_COND_MEDIA_LOW,
    IPP_COND_OUTPUT_FULL,
    IPP_COND_OUTPUT_ALMOST_FULL,
    IPP_COND_TONER_EMPTY,
    IPP_COND_TONER_MISSING,
    IPP_COND_TONER_LOW,
    IPP_COND_WASTE_FULL,
    IPP_COND_WASTE_ALMOST_FULL,
    IPP_COND_DEVELOPER_EMPTY,
    IPP_COND_DEVELOPER_LOW,
    IPP_COND_DRUM_LOW,
    IPP_COND_DRUM_OVER,
    IPP_COND_FUSER,
    IPP_COND_OFFLINE,
    IPP_COND_PAUSED,
    IPP_COND_OTHER,  // a graded condition without words of its own; each one is named
};

// One reason as a keyword with its suffix, and the printer's own words for it where an
// alert gave some (else the keyword is what the detail names).
struct IppReasonEntry {
    std::string keyword;
    std::string text;
};
// printer-state-reasons, then the alerts of printer-alert as the reasons they stand for.
std::vector<IppReasonEntry> IppReasonsOf(const IppPrinterFacts& printer);

// The status code and condition bits of a state and its reasons: the keyword without its
// suffix decides the condition, the suffix and the state grade it; the tray level stands
// in for printers that say "none" while a tray is empty. `reason`: the keywords the
// detail names (a vendor's own, or one without words in the status tables).
struct IppCondition {
    uint16_t code;
    uint16_t bits;
    std::vector<IppConditionId> entries;
    std::string reason;
};
IppCondition IppConditionOf(int state, const std::vector<IppReasonEntry>& reasons, bool trayEmpty);
IppCondition IppConditionOf(int state, const std::vector<std::string>& reasons, bool trayEmpty);

// The whole reply state. A job host on a loopback address is this computer.
KxPrinterState MapPrinterState(const IppPrinterFacts& printer, const IppJobFacts* job,
                               const std::string& thisComputer);

// Percent of a supply's or tray's level of that capacity, never above 100; -1 when the
// printer gives no number (-1, -2, -3: other, unknown, some remaining; no capacity and no
// percent unit).
int IppLevelPercent(int level, int max, bool unitIsPercent);

// printer-device-id when it names a model, else one made from printer-make-and-model.
std::string IppDeviceId(const IppPrinterFacts& printer);
// The paper size code of a PWG media name; 0xFE for a size the table does not know.
uint8_t PaperSizeCodeOf(const std::string& media);
