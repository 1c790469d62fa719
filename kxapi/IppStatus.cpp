#include "kxapi/IppStatus.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Status codes of the monitor's own tables that IPP conditions land on.
enum : uint16_t {
    CODE_READY = 1000,
    CODE_PRINTING = 1002,
    CODE_PAUSED = 1006,
    CODE_PAPER_LOW = 2004,
    CODE_OUTPUT_NEARLY_FULL = 2568,
    CODE_CONSUMABLES_LOW = 2571,
    CODE_OFFLINE = 3001,
    CODE_JAM = 4002,
    CODE_PAPER_EMPTY = 4008,
    CODE_OUTPUT_FULL = 4012,
    CODE_TOP_COVER = 4235,
    CODE_REAR_COVER = 4236,
    CODE_NO_TONER = 4237,
    CODE_TONER_EMPTY = 4241,
    CODE_ATTENTION = 3,
};

// Condition bits of the consumables-low records: bit 0 the second consumable (drum),
// bit 6 the toner.
enum : uint16_t { BIT_DRUM = 0x0001, BIT_TONER = 0x0040 };

// Precedence: a lower rank wins.
enum Rank {
    RANK_JAM = 1,
    RANK_COVER,
    RANK_MEDIA_EMPTY,
    RANK_SUPPLY_EMPTY,
    RANK_STOPPED,
    RANK_OFFLINE,
    RANK_OUTPUT_FULL,
    RANK_ATTENTION,
    RANK_SUPPLY_LOW,
    RANK_MEDIA_LOW,
    RANK_OUTPUT_ALMOST_FULL,
    RANK_PROCESSING,
    RANK_IDLE,
    RANK_NOTHING,
};

struct Form {
    Rank rank;
    uint16_t code;
    uint16_t bits;
};
const Form kNothing = {RANK_NOTHING, 0, 0};

// Each known keyword with its error form (no suffix or "-error") and its warning form
// ("-warning" or "-report"). A condition without a warning form gives nothing then.
struct Row {
    const char* keyword;
    Form error;
    Form warning;
};

const Row kRows[] = {
    {"media-jam", {RANK_JAM, CODE_JAM, 0}, kNothing},
    {"input-media-tray-feed-error", {RANK_JAM, CODE_JAM, 0}, kNothing},
    {"cover-open", {RANK_COVER, CODE_TOP_COVER, 0}, kNothing},
    {"interlock-open", {RANK_COVER, CODE_TOP_COVER, 0}, kNothing},
    {"door-open", {RANK_COVER, CODE_REAR_COVER, 0}, kNothing},
    {"media-empty", {RANK_MEDIA_EMPTY, CODE_PAPER_EMPTY, 0}, {RANK_MEDIA_LOW, CODE_PAPER_LOW, 0}},
    {"media-needed", {RANK_MEDIA_EMPTY, CODE_PAPER_EMPTY, 0}, {RANK_MEDIA_LOW, CODE_PAPER_LOW, 0}},
    {"toner-empty", {RANK_SUPPLY_EMPTY, CODE_TONER_EMPTY, BIT_TONER}, {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_TONER}},
    {"marker-supply-empty", {RANK_SUPPLY_EMPTY, CODE_TONER_EMPTY, BIT_TONER},
     {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_TONER}},
    {"marker-supply-missing", {RANK_SUPPLY_EMPTY, CODE_NO_TONER, 0}, kNothing},
    {"toner-low", {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_TONER}, {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_TONER}},
    {"marker-supply-low", {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_TONER},
     {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_TONER}},
    {"opc-near-eol", {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_DRUM}, {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_DRUM}},
    {"opc-life-over", {RANK_ATTENTION, CODE_ATTENTION, BIT_DRUM}, {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_DRUM}},
    // No fault, whatever the suffix: the printer was told to stop, or is getting there.
    {"paused", {RANK_STOPPED, CODE_PAUSED, 0}, {RANK_STOPPED, CODE_PAUSED, 0}},
    {"moving-to-paused", {RANK_STOPPED, CODE_PAUSED, 0}, {RANK_STOPPED, CODE_PAUSED, 0}},
    {"connecting-to-device", kNothing, kNothing},
    {"offline", {RANK_OFFLINE, CODE_OFFLINE, 0}, kNothing},
    {"shutdown", {RANK_OFFLINE, CODE_OFFLINE, 0}, kNothing},
    {"output-area-full", {RANK_OUTPUT_FULL, CODE_OUTPUT_FULL, 0},
     {RANK_OUTPUT_ALMOST_FULL, CODE_OUTPUT_NEARLY_FULL, 0}},
    {"output-area-almost-full", {RANK_OUTPUT_ALMOST_FULL, CODE_OUTPUT_NEARLY_FULL, 0},
     {RANK_OUTPUT_ALMOST_FULL, CODE_OUTPUT_NEARLY_FULL, 0}},
    {"media-low", {RANK_MEDIA_LOW, CODE_PAPER_LOW, 0}, {RANK_MEDIA_LOW, CODE_PAPER_LOW, 0}},
    // The tables have no waste toner status: a full box needs attention, a nearly full
    // one has nothing to show.
    {"marker-waste-full", {RANK_ATTENTION, CODE_ATTENTION, 0}, kNothing},
    {"marker-waste-almost-full", kNothing, kNothing},
    {"spool-area-full", {RANK_ATTENTION, CODE_ATTENTION, 0}, kNothing},
    {"none", kNothing, kNothing},
};

const Row* FindRow(const std::string& keyword) {
    for (const Row& r : kRows)
        if (keyword == r.keyword) return &r;
    return nullptr;
}

bool EndsWith(const std::string& s, const char* suffix, std::string& base) {
    const size_t n = std::strlen(suffix);
    if (s.size() <= n || s.compare(s.size() - n, n, suffix) != 0) return false;
    base = s.substr(0, s.size() - n);
    return true;
}

// Whole keywords first, so that a name ending in "-error" is not taken for a severity.
Form FormOf(const std::string& reason) {
    if (const Row* r = FindRow(reason)) return r->error;
    std::string base;
    if (EndsWith(reason, "-error", base)) {
        const Row* r = FindRow(base);
        return r ? r->error : Form{RANK_ATTENTION, CODE_ATTENTION, 0};
    }
    if (EndsWith(reason, "-warning", base)) {
        const Row* r = FindRow(base);
        return r ? r->warning : Form{RANK_ATTENTION, CODE_ATTENTION, 0};
    }
    if (EndsWith(reason, "-report", base)) {
        // Information: at most the warning form, and nothing for a condition not known.
        const Row* r = FindRow(base);
        return r ? r->warning : kNothing;
    }
    if (reason.empty()) return kNothing;
    return {RANK_ATTENTION, CODE_ATTENTION, 0};
}

// "key=value;key=value" of printer-supply and printer-input-tray.
std::string Field(const std::string& text, const char* key) {
    const std::string k = std::string(key) + "=";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, k.size(), k) == 0) return text.substr(at + k.size(), end - at - k.size());
        at = end + 1;
    }
    return std::string();
}

int FieldNumber(const std::string& text, const char* key, int missing) {
    const std::string v = Field(text, key);
    if (v.empty() || v.size() > 9) return missing;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    return end && *end == '\0' ? static_cast<int>(n) : missing;
}

std::string Normal(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsToner(const IppSupply& s) {
    const std::string t = Normal(s.type);
    return t == "toner" || t == "tonercartridge";
}

bool IsDrum(const IppSupply& s) {
    const std::string t = Normal(s.type);
    return t == "opc" || t == "photoconductor" || t == "drum";
}

// Percent of a supply or tray; -1 when the printer gives no number (-1, -2, -3: other,
// unknown, some remaining).
int Percent(int level, int max, bool unitIsPercent) {
    if (level < 0) return -1;
    if (max > 0) {
        const long p = static_cast<long>(level) * 100 / max;
        return p > 100 ? 100 : static_cast<int>(p);
    }
    if (unitIsPercent) return level > 100 ? 100 : level;
    return -1;
}

// The black toner when there are several; the first of them otherwise.
const IppSupply* Toner(const std::vector<IppSupply>& supplies) {
    const IppSupply* first = nullptr;
    for (const IppSupply& s : supplies) {
        if (!IsToner(s)) continue;
        if (Normal(s.colorant) == "black") return &s;
        if (!first) first = &s;
    }
    return first;
}

// The tray the window shows: the first one whose level the printer knows.
const IppTray* ShownTray(const std::vector<IppTray>& trays, size_t& index) {
    for (size_t i = 0; i < trays.size(); ++i)
        if (trays[i].max > 0 && trays[i].level >= 0) {
            index = i;
            return &trays[i];
        }
    return nullptr;
}

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.compare(0, 4, "127.") == 0 ||
           host.compare(0, 11, "::ffff:127.") == 0;
}

}  // namespace

IppPrinterFacts ReadPrinterFacts(const IppMessage& m) {
    IppPrinterFacts f;
    f.state = IppInteger(m.Find("printer-state"), 0, 0);
    f.reasons = IppTexts(m.Find("printer-state-reasons"));
    for (const std::string& s : IppTexts(m.Find("printer-supply"))) {
        IppSupply supply;
        supply.type = Field(s, "type");
        supply.colorant = Field(s, "colorantname");
        supply.unit = Field(s, "unit");
        supply.level = FieldNumber(s, "level", -2);
        supply.max = FieldNumber(s, "maxcapacity", -2);
        f.supplies.push_back(supply);
    }
    if (f.supplies.empty()) {
        // Older printers: parallel marker lists, levels in percent.
        const IppAttribute* levels = m.Find("marker-levels");
        const std::vector<std::string> types = IppTexts(m.Find("marker-types"));
        const std::vector<std::string> colors = IppTexts(m.Find("marker-names"));
        for (size_t i = 0; levels && i < levels->values.size() && i < types.size(); ++i) {
            IppSupply supply;
            supply.type = types[i];
            supply.colorant = i < colors.size() && Normal(colors[i]).find("black") != std::string::npos ? "black" : "";
            supply.unit = "percent";
            supply.level = IppInteger(levels, i, -2);
            supply.max = 100;
            f.supplies.push_back(supply);
        }
    }
    for (const std::string& t : IppTexts(m.Find("printer-input-tray"))) {
        IppTray tray;
        tray.name = Field(t, "name");
        tray.level = FieldNumber(t, "level", -2);
        tray.max = FieldNumber(t, "maxcapacity", -2);
        f.trays.push_back(tray);
    }
    f.mediaReady = IppTexts(m.Find("media-ready"));
    if (const IppAttribute* col = m.Find("media-col-ready")) {
        for (const IppValue& v : col->values) {
            std::string source, size;
            for (const IppAttribute& member : v.members) {
                if (member.name == "media-source") source = IppText(&member);
                if (member.name == "media-size-name") size = IppText(&member);
            }
            f.mediaColReady.emplace_back(source, size);
        }
    }
    f.makeAndModel = IppText(m.Find("printer-make-and-model"));
    f.deviceId = IppText(m.Find("printer-device-id"));
    if (const IppAttribute* ops = m.Find("operations-supported"))
        for (size_t i = 0; i < ops->values.size(); ++i) f.operations.push_back(IppInteger(ops, i));
    return f;
}

std::vector<IppJobFacts> ReadJobs(const IppMessage& m) {
    std::vector<IppJobFacts> jobs;
    for (const std::vector<const IppAttribute*>& group : m.Groups(IPP_TAG_JOB)) {
        IppJobFacts job;
        for (const IppAttribute* a : group) {
            if (a->name == "job-id") job.id = IppInteger(a);
            else if (a->name == "job-state") job.state = IppInteger(a);
            else if (a->name == "job-originating-host-name") job.host = IppText(a);
            else if (a->name == "job-originating-user-name") job.user = IppText(a);
        }
        jobs.push_back(job);
    }
    return jobs;
}

const IppJobFacts* ProcessingJob(const std::vector<IppJobFacts>& jobs) {
    for (const IppJobFacts& j : jobs)
        if (j.state == IPP_JOB_PROCESSING && j.id > 0) return &j;
    return nullptr;
}

IppCondition IppConditionOf(int state, const std::vector<std::string>& reasons, bool trayEmpty) {
    Form best = state == IPP_PRINTER_STOPPED      ? Form{RANK_STOPPED, CODE_PAUSED, 0}
                : state == IPP_PRINTER_PROCESSING ? Form{RANK_PROCESSING, CODE_PRINTING, 0}
                                                  : Form{RANK_IDLE, CODE_READY, 0};
    if (trayEmpty && RANK_MEDIA_EMPTY < best.rank) best = {RANK_MEDIA_EMPTY, CODE_PAPER_EMPTY, 0};
    uint16_t bits = 0;
    for (const std::string& reason : reasons) {
        const Form f = FormOf(reason);
        bits = static_cast<uint16_t>(bits | f.bits);
        if (f.rank < best.rank) best = f;
    }
    return {best.code, bits};
}

KxPrinterState MapPrinterState(const IppPrinterFacts& p, const IppJobFacts* job, const std::string& thisComputer) {
    KxPrinterState s;
    size_t trayIndex = 0;
    const IppTray* tray = ShownTray(p.trays, trayIndex);
    const IppCondition c = IppConditionOf(p.state, p.reasons, tray && tray->level == 0);
    s.status = c.code;
    s.condition = c.bits;

    if (const IppSupply* toner = Toner(p.supplies)) {
        const int pct = Percent(toner->level, toner->max, Normal(toner->unit) == "percent");
        s.toner = pct < 0 ? static_cast<uint8_t>(kKxLevelUnknown) : static_cast<uint8_t>(pct);
    }
    for (const IppSupply& d : p.supplies) {
        if (!IsDrum(d)) continue;
        const int pct = Percent(d.level, d.max, Normal(d.unit) == "percent");
        if (pct >= 0) s.second = static_cast<uint8_t>(pct);
        break;
    }

    if (tray) {
        s.tray = static_cast<uint8_t>(trayIndex + 1 < 0xFE ? trayIndex + 1 : 0xFE);
        s.paperLevel = static_cast<uint8_t>(Percent(tray->level, tray->max, false));
        std::string media;
        for (const auto& col : p.mediaColReady)
            if (col.first == tray->name && !col.second.empty()) media = col.second;
        if (media.empty() && !p.mediaReady.empty()) media = p.mediaReady.front();
        s.paperSize = media.empty() ? 0 : PaperSizeCodeOf(media);
    }

    if (job && p.state == IPP_PRINTER_PROCESSING) s.jobHost = IsLoopback(job->host) ? thisComputer : job->host;
    return s;
}

std::string IppDeviceId(const IppPrinterFacts& p) {
    if (p.deviceId.find("MDL:") != std::string::npos) return p.deviceId;
    std::string model;
    for (char c : p.makeAndModel)
        if (c != ';' && c != ':' && static_cast<unsigned char>(c) >= 0x20) model += c;
    return "MFG:;MDL:" + model + ";CLS:PRINTER;";
}

uint8_t PaperSizeCodeOf(const std::string& media) {
    static const struct {
        const char* prefix;
        uint8_t code;
    } kSizes[] = {
        {"iso_a5_", 13},           {"iso_a4_", 14},        {"jis_b5_", 15},          {"jis_b4_", 16},
        {"na_letter_", 24},        {"na_legal_", 25},      {"na_executive_", 30},    {"na_ledger_", 31},
        {"na_invoice_", 32},       {"om_folio_", 33},      {"na_monarch_", 34},      {"na_number-10_", 35},
        {"iso_dl_", 36},           {"iso_c5_", 37},        {"iso_c4_", 38},          {"iso_c6_", 39},
        {"na_letter-plus_", 44},   {"iso_a4-extra_", 52},  {"iso_a3_", 60},
        {"iso_b5_", 64},           {"iso_a6_", 80},        {"iso_b6_", 81},          {"jpn_hagaki_", 90},
        {"jpn_oufuku_", 91},       {"na_number-9_", 92},   {"na_personal_", 99},     {"na_foolscap_", 76},
        {"na_oficio_", 72},        {"prc_16k_", 75},       {"prc_8k_", 43},
    };
    for (const auto& s : kSizes)
        if (media.compare(0, std::strlen(s.prefix), s.prefix) == 0) return s.code;
    return 0xFE;
}
