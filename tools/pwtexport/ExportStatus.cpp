// The status object holds the one status that won (its number), the consumables-low bits
// and the levels of the reply. A condition here is therefore "the status the printer
// shows is this one", plus the low bits that hold whatever status wins: two faults at once
// show as the one of higher precedence, as they do in the status window. Waste toner is
// not among the conditions: the status tables have no status for it (a full waste box
// shows as "needs attention").
#include <windows.h>

#include "tools/pwtexport/ExportStatus.h"

#include <algorithm>
#include <string>

#include "window/SectionRules.h"

namespace {

struct ConditionRule {
    const char* name;
    int low, high;   // status numbers that show the condition (inclusive range)
    int lowBit;      // a consumables-low bit that shows it whatever the status, -1 none
    int low2, high2; // a second range, 0 0 for none
};

// Status numbers of the status tables (status/StatusTables.cpp).
const ConditionRule kRules[] = {
    {"door_open", 4235, 4236, -1, 0, 0},
    {"jam", 4002, 4002, -1, 4025, 4025},
    {"media_empty", 4008, 4008, -1, 0, 0},
    {"media_needed", 4011, 4011, -1, 0, 0},
    {"media_low", 2004, 2004, -1, 0, 0},
    {"media_size_mismatch", 3000, 3000, -1, 0, 0},
    {"toner_empty", 4241, 4241, -1, 0, 0},
    {"toner_missing", 4237, 4237, -1, 0, 0},
    {"toner_low", -1, -1, 6, 0, 0},
    {"drum_missing", 4238, 4238, -1, 0, 0},
    {"drum_low", -1, -1, 0, 0, 0},
    {"output_full", 4012, 4012, -1, 0, 0},
    {"output_almost_full", 2568, 2568, -1, 0, 0},
    {"offline", 3001, 3001, -1, 0, 0},
    {"paused", 1006, 1006, -1, 0, 0},
    {"memory_full", 3002, 3002, -1, 0, 0},
    {"duplex_fault", 3003, 3003, -1, 0, 0},
    {"service_requested", 6000, 6999, -1, 0, 0},
    {"attention", 2, 4, -1, 0, 0},
};
const int kRuleCount = sizeof kRules / sizeof kRules[0];

bool Holds(const ConditionRule& r, int number, unsigned lowBits) {
    if (r.low >= 0 && number >= r.low && number <= r.high) return true;
    if (r.low2 > 0 && number >= r.low2 && number <= r.high2) return true;
    return r.lowBit >= 0 && (lowBits & (1u << r.lowBit)) != 0;
}

bool Condition(const PrinterSample& s, const char* name) {
    for (const auto& c : s.conditions)
        if (std::string(c.first) == name) return c.second;
    return false;
}

}  // namespace

const char* const* SampleConditionNames(int* count) {
    static const char* names[kRuleCount];
    for (int i = 0; i < kRuleCount; ++i) names[i] = kRules[i].name;
    if (count) *count = kRuleCount;
    return names;
}

void FillSampleFromStatus(const CStatusObject& status, HINSTANCE__* textModule, PrinterSample& out) {
    const int number = status.StatusNumber();
    const unsigned lowBits = status.GetConsumablesLowBits();
    out.statusCode = number;
    switch (status.GetSeverity()) {
    case STATUS_SEVERITY_ERROR: out.severity = SAMPLE_SEVERITY_ERROR; break;
    case STATUS_SEVERITY_WARNING: out.severity = SAMPLE_SEVERITY_WARNING; break;
    default: out.severity = SAMPLE_SEVERITY_OK;
    }
    out.conditions.clear();
    for (const ConditionRule& r : kRules) out.conditions.emplace_back(r.name, Holds(r, number, lowBits));
    out.supplies.clear();
    out.trays.clear();
    out.jobActive = status.GetPrintingState() == PRINTING_ACTIVE;
    out.jobHost = out.jobActive ? status.JobHostName() : std::string();
    if (!status.HasData()) return;

    const unsigned char* block = reinterpret_cast<const unsigned char*>(&status.Block());
    // 0xFF: no such supply; 0xFE: a toner whose level the printer cannot tell.
    const unsigned char toner = block[BLOCK_TONER_LEVEL];
    if (toner != 0xFF) {
        SupplySample t;
        t.supply = "toner";
        t.kind = "toner";
        t.colorant = "black";
        t.levelKnown = toner != 0xFE;
        t.ratio = t.levelKnown ? SupplyLevel(toner) / 100.0 : 0;
        t.state = Condition(out, "toner_empty")  ? "empty"
                  : Condition(out, "toner_low") ? "low"
                  : t.levelKnown               ? "ok"
                                               : "unknown";
        out.supplies.push_back(t);
    }
    const unsigned char second = block[BLOCK_SECOND_LEVEL];
    if (second != 0xFF) {
        SupplySample d;
        d.supply = "drum";
        d.kind = "opc";
        d.levelKnown = true;
        d.ratio = SupplyLevel(second) / 100.0;
        d.state = Condition(out, "drum_missing") ? "empty" : Condition(out, "drum_low") ? "low" : "ok";
        out.supplies.push_back(d);
    }
    const unsigned char tray = block[BLOCK_TRAY_CODE];
    if (tray != 0) {
        TraySample t;
        t.tray = std::to_string(tray);
        const unsigned id = PaperSizeStringId(block[BLOCK_PAPER_SIZE]);
        char size[256] = "";
        if (id && textModule) ::LoadStringA(reinterpret_cast<HINSTANCE>(textModule), id, size, sizeof size);
        t.media = size;
        t.levelKnown = true;
        t.ratio = PaperLevel(block[BLOCK_PAPER_LEVEL]) / 100.0;
        out.trays.push_back(t);
    }
}
