// A condition is "the status the printer shows is this one" (the status tables' numbers,
// status/StatusTables.cpp), or a consumables-low bit, or a supply's own condition, which
// hold whatever status wins. Two faults at once therefore show as the one of higher
// precedence, as they do in the status window, plus every low or empty supply.
#include "tools/pwtexport/SampleFromStatus.h"

#include <cstring>
#include <string>

namespace {

enum Source { BY_NUMBER, BY_LOW_BIT, BY_SUPPLY };

struct ConditionRule {
    const char* name;
    int low, high;       // status numbers that show it (inclusive); a second range below
    int low2, high2;
    int lowBit;          // a consumables-low bit that shows it, -1 none
    int supplyKind;      // a supply of this kind (ESupplyKind) in this condition shows it, -1 none
    ESupplyCondition supplyCondition;
};

const int kNone = -1;
const ConditionRule kRules[] = {
    {"door_open", 4235, 4236, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"jam", 4002, 4002, 4025, 4025, kNone, kNone, ESupplyCondition::Fine},
    {"media_empty", 4008, 4008, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"media_needed", 4011, 4011, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"media_low", 2004, 2004, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"media_size_mismatch", 3000, 3000, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"toner_empty", 4241, 4241, 0, 0, kNone, static_cast<int>(ESupplyKind::Toner), ESupplyCondition::Empty},
    {"toner_missing", 4237, 4237, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"toner_low", kNone, kNone, 0, 0, 6, static_cast<int>(ESupplyKind::Toner), ESupplyCondition::Low},
    {"drum_missing", 4238, 4238, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"drum_end_of_life", 4251, 4251, 0, 0, kNone, static_cast<int>(ESupplyKind::Drum), ESupplyCondition::Empty},
    {"drum_low", kNone, kNone, 0, 0, 0, static_cast<int>(ESupplyKind::Drum), ESupplyCondition::Low},
    {"waste_full", 4250, 4250, 0, 0, kNone, static_cast<int>(ESupplyKind::WasteToner), ESupplyCondition::Empty},
    {"waste_almost_full", 2580, 2580, 0, 0, kNone, static_cast<int>(ESupplyKind::WasteToner), ESupplyCondition::Low},
    {"output_full", 4012, 4012, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"output_almost_full", 2568, 2568, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"offline", 3001, 3001, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"paused", 1006, 1006, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"memory_full", 3002, 3002, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"duplex_fault", 3003, 3003, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    {"service_requested", 6000, 6999, 0, 0, kNone, kNone, ESupplyCondition::Fine},
    // "Check the printer" and the conditions the tables have no words for (the printer's
    // own words are in the detail text).
    {"attention", 2, 4, 3010, 3010, kNone, kNone, ESupplyCondition::Fine},
    {"attention_warning", 2581, 2581, 0, 0, kNone, kNone, ESupplyCondition::Fine},
};
const int kRuleCount = sizeof kRules / sizeof kRules[0];

bool Holds(const ConditionRule& r, const SDecodedStatus& s) {
    const int n = s.statusNumber;
    if (r.low != kNone && n >= r.low && n <= r.high) return true;
    if (r.low2 > 0 && n >= r.low2 && n <= r.high2) return true;
    if (r.lowBit != kNone && (s.consumablesLow & (1u << r.lowBit)) != 0) return true;
    if (r.supplyKind != kNone)
        for (const SDecodedSupply& u : s.supplies)
            if (static_cast<int>(u.kind) == r.supplyKind && u.condition == r.supplyCondition) return true;
    return false;
}

const char* SupplyState(const SDecodedSupply& u) {
    if (u.condition == ESupplyCondition::Empty) return "empty";
    if (u.condition == ESupplyCondition::Low) return "low";
    return u.level.state == ELevelState::Unknown ? "unknown" : "ok";
}

}  // namespace

std::string LabelWord(const char* name) {
    std::string w = name;
    for (char& c : w)
        if (c == '-') c = '_';
    return w;
}

const char* const* SampleConditionNames(int* count) {
    static const char* names[kRuleCount];
    for (int i = 0; i < kRuleCount; ++i) names[i] = kRules[i].name;
    if (count) *count = kRuleCount;
    return names;
}

void FillSampleFromStatus(const SDecodedStatus& status, PrinterSample& out) {
    out.statusCode = status.statusNumber;
    switch (status.severity) {
    case EStatusSeverity::Ok: out.severity = SAMPLE_SEVERITY_OK; break;
    case EStatusSeverity::Warning: out.severity = SAMPLE_SEVERITY_WARNING; break;
    default: out.severity = SAMPLE_SEVERITY_ERROR;
    }
    out.conditions.clear();
    for (const ConditionRule& r : kRules) out.conditions.emplace_back(r.name, Holds(r, status));

    out.supplies.clear();
    for (const SDecodedSupply& u : status.supplies) {
        if (u.level.state == ELevelState::None) continue;
        SupplySample s;
        s.kind = LabelWord(SupplyKindName(u.kind));
        s.colorant = u.colorant;
        // Two supplies of one kind and colorant (a second toner bottle) stay apart.
        int same = 0;
        for (const SupplySample& other : out.supplies) same += other.kind == s.kind && other.colorant == s.colorant;
        s.supply = s.kind + (s.colorant.empty() ? "" : "_" + s.colorant) + (same ? "_" + std::to_string(same + 1) : "");
        s.levelKnown = u.level.IsKnown();
        s.ratio = s.levelKnown ? u.level.percent / 100.0 : 0;
        s.state = SupplyState(u);
        out.supplies.push_back(s);
    }
    out.trays.clear();
    if (status.tray.present) {
        TraySample t;
        t.tray = status.tray.name.empty() ? std::to_string(status.tray.code) : status.tray.name;
        t.media = status.tray.paperSize;
        t.levelKnown = status.tray.level.IsKnown();
        t.ratio = t.levelKnown ? status.tray.level.percent / 100.0 : 0;
        out.trays.push_back(t);
    }
    out.jobActive = status.printing == EPrintingState::Printing;
    out.jobHost = out.jobActive ? status.jobHost : std::string();
}

void FillSampleAlerts(const std::vector<KxAlertRecord>& alerts, PrinterSample& out) {
    out.alerts.clear();
    for (const KxAlertRecord& r : alerts) {
        AlertSample a;
        a.index = std::to_string(r.index);
        // Two rows under one number would be one series twice: the first stands.
        bool seen = false;
        for (const AlertSample& other : out.alerts) seen = seen || other.index == a.index;
        if (seen) continue;
        // The library's name of a value, else its number; empty when the printer told none.
        auto word = [](const char* name, size_t size, int number) {
            const std::string text(name, strnlen(name, size));
            return !text.empty() ? text : number != 0 ? std::to_string(number) : std::string();
        };
        a.code = word(r.codeName, sizeof r.codeName, r.code);
        a.severity = word(r.severityName, sizeof r.severityName, r.severity);
        a.group = word(r.groupName, sizeof r.groupName, r.group);
        out.alerts.push_back(a);
    }
}
