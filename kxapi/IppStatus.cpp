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
    CODE_WASTE_ALMOST_FULL = 2580,
    CODE_ATTENTION_WARNING = 2581,
    CODE_OFFLINE = 3001,
    CODE_ATTENTION_ERROR = 3010,
    CODE_JAM = 4002,
    CODE_PAPER_EMPTY = 4008,
    CODE_OUTPUT_FULL = 4012,
    CODE_TOP_COVER = 4235,
    CODE_REAR_COVER = 4236,
    CODE_NO_TONER = 4237,
    CODE_TONER_EMPTY = 4241,
    CODE_WASTE_FULL = 4250,
    CODE_DRUM_OVER = 4251,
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
    RANK_WASTE_FULL,
    RANK_DRUM_OVER,
    RANK_OFFLINE,
    RANK_OUTPUT_FULL,
    RANK_ATTENTION_ERROR,
    // A stopped printer is paused unless it names a fault: that is why it stopped.
    RANK_STOPPED,
    RANK_ATTENTION_WARNING,
    RANK_SUPPLY_LOW,
    RANK_WASTE_ALMOST_FULL,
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
const Form kJam = {RANK_JAM, CODE_JAM, 0};
const Form kTopCover = {RANK_COVER, CODE_TOP_COVER, 0};
const Form kRearCover = {RANK_COVER, CODE_REAR_COVER, 0};
const Form kPaperEmpty = {RANK_MEDIA_EMPTY, CODE_PAPER_EMPTY, 0};
const Form kTonerEmpty = {RANK_SUPPLY_EMPTY, CODE_TONER_EMPTY, BIT_TONER};
const Form kNoToner = {RANK_SUPPLY_EMPTY, CODE_NO_TONER, 0};
const Form kWasteFull = {RANK_WASTE_FULL, CODE_WASTE_FULL, 0};
const Form kDrumOver = {RANK_DRUM_OVER, CODE_DRUM_OVER, BIT_DRUM};
const Form kPaused = {RANK_STOPPED, CODE_PAUSED, 0};
const Form kOffline = {RANK_OFFLINE, CODE_OFFLINE, 0};
const Form kOutputFull = {RANK_OUTPUT_FULL, CODE_OUTPUT_FULL, 0};
const Form kAttentionError = {RANK_ATTENTION_ERROR, CODE_ATTENTION_ERROR, 0};
const Form kAttentionWarning = {RANK_ATTENTION_WARNING, CODE_ATTENTION_WARNING, 0};
const Form kTonerLow = {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_TONER};
const Form kDrumLow = {RANK_SUPPLY_LOW, CODE_CONSUMABLES_LOW, BIT_DRUM};
const Form kWasteAlmostFull = {RANK_WASTE_ALMOST_FULL, CODE_WASTE_ALMOST_FULL, 0};
const Form kPaperLow = {RANK_MEDIA_LOW, CODE_PAPER_LOW, 0};
const Form kOutputAlmostFull = {RANK_OUTPUT_ALMOST_FULL, CODE_OUTPUT_NEARLY_FULL, 0};

// How much a reason says: its suffix ("-error" or none, "-warning", "-report"), raised to
// an error while the printer is stopped.
enum Grade { GRADE_ERROR, GRADE_WARNING, GRADE_REPORT, GRADE_COUNT };

// The keyword without its suffix names the condition. A fixed condition (something is
// physically wrong or used up) gives its status whatever the grade; a graded one has a
// form per grade. Keywords of one condition share its id, so that a printer's generic and
// specific names of it give one entry. `named`: the detail text names the keyword.
struct Row {
    const char* keyword;
    IppConditionId id;
    Form forms[GRADE_COUNT];  // error, warning, report
    bool named;
};

#define FIXED(f) {f, f, f}
const Row kRows[] = {
    {"media-jam", IPP_COND_JAM, FIXED(kJam), false},
    {"input-media-tray-jam", IPP_COND_JAM, FIXED(kJam), false},
    {"input-media-tray-feed-error", IPP_COND_JAM, FIXED(kJam), false},
    {"cover-open", IPP_COND_COVER, FIXED(kTopCover), false},
    {"interlock-open", IPP_COND_COVER, FIXED(kTopCover), false},
    {"door-open", IPP_COND_DOOR, FIXED(kRearCover), false},
    {"input-tray-missing", IPP_COND_TRAY_MISSING, FIXED(kAttentionError), true},
    {"media-empty", IPP_COND_MEDIA_EMPTY, FIXED(kPaperEmpty), false},
    {"media-needed", IPP_COND_MEDIA_EMPTY, FIXED(kPaperEmpty), false},
    {"media-low", IPP_COND_MEDIA_LOW, FIXED(kPaperLow), false},
    {"output-area-full", IPP_COND_OUTPUT_FULL, FIXED(kOutputFull), false},
    {"output-area-almost-full", IPP_COND_OUTPUT_ALMOST_FULL, FIXED(kOutputAlmostFull), false},
    {"output-tray-missing", IPP_COND_OTHER, {kAttentionError, kAttentionWarning, kNothing}, true},
    {"toner-empty", IPP_COND_TONER_EMPTY, FIXED(kTonerEmpty), false},
    {"marker-supply-empty", IPP_COND_TONER_EMPTY, FIXED(kTonerEmpty), false},
    {"marker-supply-missing", IPP_COND_TONER_MISSING, FIXED(kNoToner), false},
    {"marker-toner-cartridge-missing", IPP_COND_TONER_MISSING, FIXED(kNoToner), false},
    {"toner-low", IPP_COND_TONER_LOW, FIXED(kTonerLow), false},
    {"marker-supply-low", IPP_COND_TONER_LOW, FIXED(kTonerLow), false},
    {"marker-waste-full", IPP_COND_WASTE_FULL, FIXED(kWasteFull), false},
    {"marker-waste-toner-receptacle-full", IPP_COND_WASTE_FULL, FIXED(kWasteFull), false},
    {"marker-waste-almost-full", IPP_COND_WASTE_ALMOST_FULL, FIXED(kWasteAlmostFull), false},
    {"marker-waste-toner-receptacle-almost-full", IPP_COND_WASTE_ALMOST_FULL, FIXED(kWasteAlmostFull), false},
    {"developer-empty", IPP_COND_DEVELOPER_EMPTY, FIXED(kAttentionError), true},
    {"marker-developer-empty", IPP_COND_DEVELOPER_EMPTY, FIXED(kAttentionError), true},
    {"developer-low", IPP_COND_DEVELOPER_LOW, FIXED(kAttentionWarning), true},
    {"marker-developer-almost-empty", IPP_COND_DEVELOPER_LOW, FIXED(kAttentionWarning), true},
    {"opc-near-eol", IPP_COND_DRUM_LOW, FIXED(kDrumLow), false},
    {"opc-life-over", IPP_COND_DRUM_OVER, FIXED(kDrumOver), false},
    {"fuser-over-temp", IPP_COND_FUSER, {kAttentionError, kAttentionWarning, kNothing}, true},
    {"fuser-under-temp", IPP_COND_FUSER, {kAttentionError, kAttentionWarning, kNothing}, true},
    {"offline", IPP_COND_OFFLINE, {kOffline, kOffline, kNothing}, false},
    {"shutdown", IPP_COND_OFFLINE, {kOffline, kOffline, kNothing}, false},
    // No fault, whatever the grade: the printer was told to stop, or is getting there.
    {"paused", IPP_COND_PAUSED, FIXED(kPaused), false},
    {"moving-to-paused", IPP_COND_PAUSED, FIXED(kPaused), false},
    {"spool-area-full", IPP_COND_OTHER, {kAttentionError, kAttentionWarning, kNothing}, true},
    {"timed-out", IPP_COND_OTHER, {kAttentionError, kAttentionWarning, kNothing}, true},
    {"stopped-partly", IPP_COND_OTHER, {kAttentionError, kAttentionWarning, kNothing}, true},
    {"other", IPP_COND_OTHER, {kAttentionError, kAttentionWarning, kNothing}, true},
    // A printer on its way to the device: what it prints next is not known yet.
    {"connecting-to-device", IPP_COND_NONE, FIXED(kNothing), false},
    {"none", IPP_COND_NONE, FIXED(kNothing), false},
};
#undef FIXED

// A keyword no row knows: the printer's own (with a domain prefix) or a standard one this
// table leaves out. It keeps its grade and is named in the detail.
const Row kUnknownRow = {"", IPP_COND_OTHER, {kAttentionError, kAttentionWarning, kNothing}, true};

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

// Whole keywords first, so that a name ending in "-error" is not taken for a grade.
const Row* RowOf(const std::string& reason, Grade& grade) {
    grade = GRADE_ERROR;
    if (const Row* r = FindRow(reason)) return r;
    std::string base = reason;
    if (EndsWith(reason, "-error", base)) grade = GRADE_ERROR;
    else if (EndsWith(reason, "-warning", base)) grade = GRADE_WARNING;
    else if (EndsWith(reason, "-report", base)) grade = GRADE_REPORT;
    if (const Row* r = FindRow(base)) return r;
    // A printer that keeps its keywords in a short buffer cuts the suffix of a long one
    // ("marker-waste-almost-full-warnin"): a known condition with the start of a suffix.
    const size_t dash = reason.rfind('-');
    if (dash != std::string::npos && dash + 1 < reason.size()) {
        const std::string cut = reason.substr(dash + 1);
        const Grade grades[] = {GRADE_ERROR, GRADE_WARNING, GRADE_REPORT};
        const char* const names[] = {"error", "warning", "report"};
        for (int i = 0; i < 3; ++i) {
            if (std::strncmp(names[i], cut.c_str(), cut.size()) != 0 || cut.size() >= std::strlen(names[i])) continue;
            if (const Row* r = FindRow(reason.substr(0, dash))) {
                grade = grades[i];
                return r;
            }
        }
    }
    return &kUnknownRow;
}

// printer-alert (PWG 5100.9) names its code as in the Printer MIB: the names and numbers
// of the codes that are one of the reasons above.
struct AlertName {
    const char* name;
    int code;
    const char* reason;
};
const AlertName kAlertNames[] = {
    {"coverOpen", 3, "cover-open"},
    {"interlockOpen", 5, "interlock-open"},
    {"jam", 8, "media-jam"},
    {"doorOpen", 501, "door-open"},
    {"inputMediaTrayMissing", 801, "input-tray-missing"},
    {"inputMediaSupplyLow", 807, "media-low"},
    {"inputMediaSupplyEmpty", 808, "media-empty"},
    {"outputMediaTrayMissing", 901, "output-tray-missing"},
    {"outputMediaTrayAlmostFull", 902, "output-area-almost-full"},
    {"outputMediaTrayFull", 903, "output-area-full"},
    {"markerFuserUnderTemperature", 1001, "fuser-under-temp"},
    {"markerFuserOverTemperature", 1002, "fuser-over-temp"},
    {"markerTonerEmpty", 1101, "toner-empty"},
    {"markerTonerAlmostEmpty", 1104, "toner-low"},
    {"markerWasteTonerReceptacleAlmostFull", 1107, "marker-waste-almost-full"},
    {"markerWasteTonerReceptacleFull", 1109, "marker-waste-full"},
    {"markerOpcLifeAlmostOver", 1111, "opc-near-eol"},
    {"markerOpcLifeOver", 1112, "opc-life-over"},
    {"markerDeveloperAlmostEmpty", 1113, "developer-low"},
    {"markerDeveloperEmpty", 1114, "developer-empty"},
    {"markerTonerCartridgeMissing", 1115, "marker-toner-cartridge-missing"},
};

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

}  // namespace

// Computed in 64 bits on purpose: the target's `long` is 32 bits, and capacities counted
// in impressions or tenths of grams reach level*100 > 2^31 (50,000,000 of 100,000,000
// read 7 % that way). Levels and capacities are at most 9 digits, so this is exact.
int IppLevelPercent(int level, int max, bool unitIsPercent) {
    if (level < 0) return -1;
    if (max > 0) {
        if (level >= max) return 100;
        return static_cast<int>(static_cast<int64_t>(level) * 100 / max);
    }
    if (unitIsPercent) return level > 100 ? 100 : level;
    return -1;
}

namespace {

int Percent(int level, int max, bool unitIsPercent) { return IppLevelPercent(level, max, unitIsPercent); }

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

// The tray the window shows: the first one whose level the printer knows, else the first
// one, whose level is then shown as what the printer says of it.
const IppTray* ShownTray(const std::vector<IppTray>& trays, size_t& index) {
    for (size_t i = 0; i < trays.size(); ++i)
        if (trays[i].max > 0 && trays[i].level >= 0) {
            index = i;
            return &trays[i];
        }
    index = 0;
    return trays.empty() ? nullptr : &trays[0];
}

// What a level without a number is (RFC 3805's forms, which printer-supply shares): -1
// other, meaning no restriction; -2 unknown; -3 some remaining.
uint8_t LevelState(int level, int max, bool unitIsPercent) {
    if (IppLevelPercent(level, max, unitIsPercent) >= 0) return kKxStateKnown;
    if (level == -3) return kKxStateSomeRemaining;
    if (level == -1 || max == -1) return kKxStateUnrestricted;
    return kKxStateUnknown;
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
    f.alerts = IppTexts(m.Find("printer-alert"));
    f.alertDescriptions = IppTexts(m.Find("printer-alert-description"));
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

std::vector<IppReasonEntry> IppReasonsOf(const IppPrinterFacts& p) {
    std::vector<IppReasonEntry> out;
    for (const std::string& r : p.reasons) out.push_back({r, std::string()});
    for (size_t i = 0; i < p.alerts.size(); ++i) {
        const std::string code = Field(p.alerts[i], "code");
        const std::string severity = Field(p.alerts[i], "severity");
        const std::string description = i < p.alertDescriptions.size() ? p.alertDescriptions[i] : std::string();
        // An alert that only happened is no state; an empty one or "other" says nothing
        // the reasons do not.
        if (code.empty() || code == "other" || code == "1" || severity == "warningBinaryChangeEvent") continue;
        const char* suffix = severity == "critical" ? "-error" : severity == "warning" ? "-warning" : "-report";
        const char* reason = nullptr;
        for (const AlertName& a : kAlertNames)
            if (code == a.name || code == std::to_string(a.code)) reason = a.reason;
        if (reason) out.push_back({std::string(reason) + suffix, std::string()});
        else out.push_back({code + suffix, description.empty() ? code : description});
    }
    return out;
}

IppCondition IppConditionOf(int state, const std::vector<IppReasonEntry>& reasons, bool trayEmpty) {
    Form best = state == IPP_PRINTER_STOPPED      ? kPaused
                : state == IPP_PRINTER_PROCESSING ? Form{RANK_PROCESSING, CODE_PRINTING, 0}
                                                  : Form{RANK_IDLE, CODE_READY, 0};
    IppCondition c{0, 0, {}, std::string()};
    auto addEntry = [&c](IppConditionId id) {
        for (IppConditionId e : c.entries)
            if (e == id) return false;
        c.entries.push_back(id);
        return true;
    };
    if (trayEmpty) {
        addEntry(IPP_COND_MEDIA_EMPTY);
        if (kPaperEmpty.rank < best.rank) best = kPaperEmpty;
    }
    for (const IppReasonEntry& reason : reasons) {
        if (reason.keyword.empty()) continue;
        Grade grade;
        const Row* row = RowOf(reason.keyword, grade);
        // A stopped printer stopped for a reason: whatever it grades it as, it is the fault.
        if (state == IPP_PRINTER_STOPPED && grade == GRADE_WARNING) grade = GRADE_ERROR;
        const Form f = row->forms[grade];
        if (f.rank == RANK_NOTHING) continue;
        const bool fresh = addEntry(row->id) || row->id == IPP_COND_OTHER;
        c.bits = static_cast<uint16_t>(c.bits | f.bits);
        if (row->named && fresh) {
            const std::string& name = reason.text.empty() ? reason.keyword : reason.text;
            AddReasonName(c.reason, name);
        }
        if (f.rank < best.rank) best = f;
    }
    c.code = best.code;
    return c;
}

IppCondition IppConditionOf(int state, const std::vector<std::string>& reasons, bool trayEmpty) {
    std::vector<IppReasonEntry> entries;
    for (const std::string& r : reasons) entries.push_back({r, std::string()});
    return IppConditionOf(state, entries, trayEmpty);
}

KxPrinterState MapPrinterState(const IppPrinterFacts& p, const IppJobFacts* job, const std::string& thisComputer) {
    KxPrinterState s;
    size_t trayIndex = 0;
    const IppTray* tray = ShownTray(p.trays, trayIndex);
    const IppCondition c = IppConditionOf(p.state, IppReasonsOf(p), tray && tray->level == 0);
    s.status = c.code;
    s.condition = c.bits;
    s.extended = true;
    s.reason = c.reason;
    s.model = KxModelOfDeviceId(IppDeviceId(p));
    // The activity byte is what tells a printing printer from an idle one, whatever
    // condition the status names (a jam while printing is still a job under way).
    s.activity = p.state == IPP_PRINTER_PROCESSING ? 1 : 0;

    if (const IppSupply* toner = Toner(p.supplies)) {
        const bool percent = Normal(toner->unit) == "percent";
        const int pct = Percent(toner->level, toner->max, percent);
        s.toner = pct < 0 ? static_cast<uint8_t>(kKxLevelUnknown) : static_cast<uint8_t>(pct);
        s.tonerState = LevelState(toner->level, toner->max, percent);
    }
    for (const IppSupply& d : p.supplies) {
        if (!IsDrum(d)) continue;
        const bool percent = Normal(d.unit) == "percent";
        const int pct = Percent(d.level, d.max, percent);
        if (pct >= 0) s.second = static_cast<uint8_t>(pct);
        s.secondState = LevelState(d.level, d.max, percent);
        break;
    }

    if (tray) {
        s.tray = static_cast<uint8_t>(trayIndex + 1 < 0xFE ? trayIndex + 1 : 0xFE);
        const int pct = Percent(tray->level, tray->max, false);
        s.paperLevel = static_cast<uint8_t>(pct < 0 ? 0 : pct);
        s.paperState = LevelState(tray->level, tray->max, false);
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
