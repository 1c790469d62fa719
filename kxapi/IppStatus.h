// What an IPP printer says about itself, turned into the printer's status reply: the
// status code by one precedence table, levels, condition bits and the job host. Pure
// code; the table is written out once more in README.md.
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

// The status code and condition bits of a state and its reasons, with the fallback to
// the tray level for printers that say "none" while a tray is empty.
struct IppCondition {
    uint16_t code;
    uint16_t bits;
};
IppCondition IppConditionOf(int state, const std::vector<std::string>& reasons, bool trayEmpty);

// The whole reply state. A job host on a loopback address is this computer.
KxPrinterState MapPrinterState(const IppPrinterFacts& printer, const IppJobFacts* job,
                               const std::string& thisComputer);

// printer-device-id when it names a model, else one made from printer-make-and-model.
std::string IppDeviceId(const IppPrinterFacts& printer);
// The paper size code of a PWG media name; 0xFE for a size the table does not know.
uint8_t PaperSizeCodeOf(const std::string& media);
