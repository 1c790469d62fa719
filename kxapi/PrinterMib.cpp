#include "kxapi/PrinterMib.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kxapi/AlertList.h"

namespace mib {

namespace {

COid Make(const char* text) {
    COid oid;
    ParseOidText(text, oid);
    return oid;
}

}  // namespace

const COid& DeviceType() {
    static const COid o = Make("1.3.6.1.2.1.25.3.2.1.2");
    return o;
}
const COid& DevicePrinter() {
    static const COid o = Make("1.3.6.1.2.1.25.3.1.5");
    return o;
}
const COid& DeviceDescr() {
    static const COid o = Make("1.3.6.1.2.1.25.3.2.1.3");
    return o;
}
const COid& DeviceStatus() {
    static const COid o = Make("1.3.6.1.2.1.25.3.2.1.5");
    return o;
}
const COid& PrinterStatus() {
    static const COid o = Make("1.3.6.1.2.1.25.3.5.1.1");
    return o;
}
const COid& PrinterErrorState() {
    static const COid o = Make("1.3.6.1.2.1.25.3.5.1.2");
    return o;
}
const COid& SuppliesEntry() {
    static const COid o = Make("1.3.6.1.2.1.43.11.1.1");
    return o;
}
const COid& InputEntry() {
    static const COid o = Make("1.3.6.1.2.1.43.8.2.1");
    return o;
}
const COid& AlertEntry() {
    static const COid o = Make("1.3.6.1.2.1.43.18.1.1");
    return o;
}

COid Column(const COid& entry, uint32_t column, uint32_t device) {
    COid o = entry;
    o.push_back(column);
    o.push_back(device);
    return o;
}

COid Instance(const COid& base, uint32_t device) {
    COid o = base;
    o.push_back(device);
    return o;
}

}  // namespace mib

uint32_t MibErrorBits(const uint8_t* bytes, size_t size) {
    uint32_t bits = 0;
    for (size_t octet = 0; octet < size && octet < 2; ++octet)
        for (int i = 0; i < 8; ++i)
            if (bytes[octet] & (0x80 >> i)) bits |= 1u << (octet * 8 + static_cast<size_t>(i));
    return bits & ((1u << kErrBitCount) - 1);
}

namespace {

// Status codes of the status tables that the conditions pick.
enum : uint16_t {
    kStatusReady = 1000,
    kStatusPrinting = 1002,
    kStatusWarmingUp = 1007,
    kStatusSleep = 1012,
    kStatusPaperLow = 2004,
    kStatusOutputNearFull = 2568,
    kStatusConsumablesLow = 2571,
    kStatusSizeMismatch = 3000,
    kStatusOffline = 3001,
    kStatusMemoryFull = 3002,
    kStatusDuplex = 3003,
    kStatusJam = 4002,
    kStatusPaperEmpty = 4008,
    kStatusManualFeed = 4011,
    kStatusOutputFull = 4012,
    kStatusOutputJam = 4025,
    kStatusCoverOpen = 4235,
    kStatusNoToner = 4237,
    kStatusNoDrum = 4238,
    kStatusTonerEmpty = 4241,
    kStatusWasteFull = 4250,
    kStatusDrumOver = 4251,
    kStatusWasteAlmostFull = 2580,
    kStatusService = 6000,
    // The printer says something is wrong that the tables have no words for: as an
    // error, or as a warning, so that every face grades it alike.
    kStatusAttention = 3010,
    kStatusAttentionWarning = 2581,
};

// Consumables-low bits as the status window shows them: bit 0 the second consumable
// (drum unit), bit 6 the toner.
enum : uint16_t { kBitDrumLow = 0x0001, kBitTonerLow = 0x0040 };

struct ConditionRow {
    MibCondition condition;
    uint16_t status;
    uint16_t bits;
};

const ConditionRow kConditions[kCondCount] = {
    {kCondJam, kStatusJam, 0},
    {kCondOutputJam, kStatusOutputJam, 0},
    {kCondDoorOpen, kStatusCoverOpen, 0},
    {kCondPaperEmpty, kStatusPaperEmpty, 0},
    {kCondManualFeed, kStatusManualFeed, 0},
    {kCondTonerEmpty, kStatusTonerEmpty, 0},
    {kCondTonerMissing, kStatusNoToner, 0},
    {kCondDrumMissing, kStatusNoDrum, 0},
    {kCondWasteFull, kStatusWasteFull, 0},
    {kCondDrumOver, kStatusDrumOver, kBitDrumLow},
    {kCondService, kStatusService, 0},
    {kCondOutputFull, kStatusOutputFull, 0},
    {kCondMemoryFull, kStatusMemoryFull, 0},
    {kCondDuplex, kStatusDuplex, 0},
    {kCondSizeMismatch, kStatusSizeMismatch, 0},
    {kCondOffline, kStatusOffline, 0},
    {kCondAttention, kStatusAttention, 0},
    {kCondOutputNearFull, kStatusOutputNearFull, 0},
    {kCondAttentionWarning, kStatusAttentionWarning, 0},
    {kCondTonerLow, kStatusConsumablesLow, kBitTonerLow},
    {kCondDrumLow, kStatusConsumablesLow, kBitDrumLow},
    {kCondWasteAlmostFull, kStatusWasteAlmostFull, 0},
    {kCondPaperLow, kStatusPaperLow, 0},
};

// hrPrinterDetectedErrorState bit → condition.
const MibCondition kErrorConditions[kErrBitCount] = {
    kCondPaperLow,       // lowPaper
    kCondPaperEmpty,     // noPaper
    kCondTonerLow,       // lowToner
    kCondTonerEmpty,     // noToner
    kCondDoorOpen,       // doorOpen
    kCondJam,            // jammed
    kCondOffline,        // offline
    kCondService,        // serviceRequested
    kCondAttention,      // inputTrayMissing: no code of its own
    kCondAttention,      // outputTrayMissing
    kCondTonerMissing,   // markerSupplyMissing
    kCondOutputNearFull, // outputNearFull
    kCondOutputFull,     // outputFull
    kCondPaperEmpty,     // inputTrayEmpty
    kCondAttention,      // overduePreventMaint
};

// prtAlertGroup values that tell a jam's place and what a sub-unit alert is about.
enum { kGroupInput = 8, kGroupOutput = 9, kGroupMarker = 10, kGroupSupplies = 11, kGroupMediaPath = 13 };
// prtAlertSeverityLevel: an event that only happened, not a state.
enum { kSeverityEvent = 5 };
enum { kAlertPowerSaver = 23, kAlertWarmingUp = 24 };

// -1: an alert that is no fault (closed, added, powered up, ...); kCondCount: unknown.
int AlertCondition(int64_t code, int64_t group) {
    switch (code) {
    case 3: case 5: case 18: case 501: return kCondDoorOpen;  // cover, interlock, sub-unit, door open
    case 8: return group == kGroupOutput ? kCondOutputJam : kCondJam;
    case 9:  // sub-unit missing
        if (group == kGroupSupplies || group == kGroupMarker) return kCondTonerMissing;
        return kCondAttention;
    case 10: return group == kGroupSupplies || group == kGroupMarker ? kCondTonerLow : kCondAttention;
    case 11: return group == kGroupSupplies || group == kGroupMarker ? kCondTonerEmpty : kCondAttention;
    case 12: return group == kGroupInput ? kCondPaperLow : group == kGroupSupplies ? kCondTonerLow : kCondAttention;
    case 13: return group == kGroupInput ? kCondPaperEmpty : group == kGroupSupplies ? kCondTonerEmpty : kCondAttention;
    case 14: return group == kGroupOutput ? kCondOutputNearFull : kCondAttention;
    case 15: return group == kGroupOutput ? kCondOutputFull : kCondAttention;
    case 22: return kCondOffline;
    case 30: case 32: case 33: case 35: case 36: case 37: case 38:
    case 1003: case 1004: return kCondService;
    case 1001: return kCondAttentionWarning;  // fuser under temperature: it may be warming up
    case 1002: case 1114: return kCondAttention;  // fuser over temperature, developer empty
    case 1113: return kCondAttentionWarning;  // developer almost empty
    case 34: return kCondMemoryFull;
    case 807: return kCondPaperLow;
    case 801: case 901: case 1301: return kCondAttention;  // a tray is missing
    case 808: return kCondPaperEmpty;
    case 809: return kCondManualFeed;
    case 812: return kCondSizeMismatch;
    case 902: case 1302: return kCondOutputNearFull;
    case 903: case 1303: return kCondOutputFull;
    case 1101: return kCondTonerEmpty;
    case 1104: return kCondTonerLow;
    case 1107: return kCondWasteAlmostFull;
    case 1109: return kCondWasteFull;
    case 1111: return kCondDrumLow;
    case 1112: return kCondDrumOver;
    case 1115: return kCondTonerMissing;
    case 1304: return kCondDuplex;
    // States and events that are no fault.
    case 4: case 6: case 7: case 19: case 20: case 21: case 23: case 24: case 25: case 26: case 27: case 28:
    case 502: case 503: case 504: case 505: case 506: case 507:
    case 802: case 803: case 804: case 805: case 806:
    case 1005:
    case 1501: case 1502: case 1503: case 1504: case 1505: case 1506: case 1509:
    case 1801:
        return -1;
    default: return kCondCount;
    }
}

// The alert's name in RFC 3805 for the detail text, where the status has no words for it.
std::string AlertName(int64_t code) {
    const char* name = code > 0 && code <= 0x7FFFFFFF ? AlertCodeName(static_cast<int>(code)) : nullptr;
    return name ? name : "alert " + std::to_string(code);
}

bool Number(const CMibAnswers& a, const COid& oid, int64_t& out) {
    auto it = a.find(oid);
    if (it == a.end() || !it->second.hasNumber || it->second.tag != kTagInteger) return false;
    out = it->second.number;
    return true;
}

const SnmpValue* Text(const CMibAnswers& a, const COid& oid) {
    auto it = a.find(oid);
    return it != a.end() && it->second.tag == kTagOctetString ? &it->second : nullptr;
}

// Printable ASCII, cut at the first NUL and at `limit` bytes, blanks trimmed; the
// separators of a device ID become blanks, any other byte `other`. A model's bytes must
// all count when it is compared, so there `other` is not a blank that trimming drops.
std::string CleanText(const std::vector<uint8_t>& bytes, size_t limit, char other = ' ') {
    std::string s;
    for (uint8_t b : bytes) {
        if (b == 0 || s.size() >= limit) break;
        if (b == ';' || b == ':') s += ' ';
        else s += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : other;
    }
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The rows of one device in a walked table: the row indexes found under any column.
std::vector<uint32_t> Rows(const CMibAnswers& a, const COid& entry, uint32_t column, uint32_t device) {
    const COid prefix = mib::Column(entry, column, device);
    std::vector<uint32_t> rows;
    for (auto it = a.lower_bound(prefix); it != a.end() && OidIsBelow(it->first, prefix); ++it)
        if (it->first.size() == prefix.size() + 1) rows.push_back(it->first.back());
    return rows;
}

COid Cell(const COid& entry, uint32_t column, uint32_t device, uint32_t row) {
    COid o = mib::Column(entry, column, device);
    o.push_back(row);
    return o;
}

}  // namespace

// level*100 overflows int64 above 2^63/100 (an 8-byte INTEGER reaches 2^63): the share
// is summed a hundred times as a remainder below the capacity instead, exactly and
// without a product.
int MibLevelPercent(bool haveLevel, int64_t level, bool haveMax, int64_t max) {
    if (!haveLevel || !haveMax || level < 0 || max <= 0) return -1;
    if (level >= max) return 100;
    const uint64_t l = static_cast<uint64_t>(level), m = static_cast<uint64_t>(max);
    uint64_t rest = 0;  // below m, so rest + l stays below 2^64
    int percent = 0;
    for (int i = 0; i < 100; ++i) {
        rest += l;
        if (rest >= m) {
            rest -= m;
            ++percent;
        }
    }
    return percent;
}

namespace {

int Percent(bool haveLevel, int64_t level, bool haveMax, int64_t max) {
    return MibLevelPercent(haveLevel, level, haveMax, max);
}

enum { kClassReceptacle = 4 };
enum { kTypeToner = 3, kTypeOpc = 9, kTypeTonerCartridge = 21 };
enum { kInputManual = 5 };

bool ContainsBlack(const SnmpValue* v) {
    if (!v) return false;
    std::string s;
    for (uint8_t b : v->bytes) s += static_cast<char>(std::tolower(b));
    return s.find("black") != std::string::npos;
}

// What a level without a number is: -1 other, meaning no restriction; -2 unknown; -3
// some remaining; a capacity of -1 has no restriction either.
uint8_t LevelState(bool haveLevel, int64_t level, bool haveMax, int64_t max) {
    if (MibLevelPercent(haveLevel, level, haveMax, max) >= 0) return kKxStateKnown;
    if (haveLevel && level == -3) return kKxStateSomeRemaining;
    if ((haveLevel && level == -1) || (haveMax && max == -1)) return kKxStateUnrestricted;
    return kKxStateUnknown;
}

struct Supply {
    bool found = false;
    int percent = -1;
    uint8_t state = kKxStateNone;
};

// The toner (black when there are several) and the drum unit among the supplies that
// are consumed; a receptacle (waste toner) fills, so its level is no toner level.
void ReadSupplies(const CMibAnswers& a, uint32_t device, Supply& toner, Supply& drum) {
    const COid& e = mib::SuppliesEntry();
    bool tonerIsBlack = false;
    for (uint32_t row : Rows(a, e, mib::kSupplyType, device)) {
        int64_t type = 0, cls = 0, level = 0, max = 0;
        if (!Number(a, Cell(e, mib::kSupplyType, device, row), type)) continue;
        if (Number(a, Cell(e, mib::kSupplyClass, device, row), cls) && cls == kClassReceptacle) continue;
        const bool haveLevel = Number(a, Cell(e, mib::kSupplyLevel, device, row), level);
        const bool haveMax = Number(a, Cell(e, mib::kSupplyMax, device, row), max);
        const int percent = Percent(haveLevel, level, haveMax, max);
        if (type == kTypeToner || type == kTypeTonerCartridge) {
            const bool black = ContainsBlack(Text(a, Cell(e, mib::kSupplyDescription, device, row)));
            if (!toner.found || (black && !tonerIsBlack)) {
                toner.found = true;
                toner.percent = percent;
                toner.state = LevelState(haveLevel, level, haveMax, max);
                tonerIsBlack = black;
            }
        } else if (type == kTypeOpc && !drum.found) {
            drum.found = true;
            drum.percent = percent;
            drum.state = LevelState(haveLevel, level, haveMax, max);
        }
    }
}

struct Input {
    bool found = false;
    int percent = -1;
    uint8_t state = kKxStateNone;
    bool empty = false;
    uint8_t size = 0;
};

// The tray the printer feeds from by itself: the first input that is not the manual
// feed, else the first input.
Input ReadInput(const CMibAnswers& a, uint32_t device) {
    const COid& e = mib::InputEntry();
    std::vector<uint32_t> rows = Rows(a, e, mib::kInputLevel, device);
    for (uint32_t r : Rows(a, e, mib::kInputType, device))
        if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
    if (rows.empty()) return Input();
    std::sort(rows.begin(), rows.end());
    uint32_t chosen = rows.front();
    for (uint32_t r : rows) {
        int64_t type = 0;
        if (!Number(a, Cell(e, mib::kInputType, device, r), type) || type != kInputManual) {
            chosen = r;
            break;
        }
    }
    Input in;
    in.found = true;
    int64_t level = 0, max = 0, unit = 0, feed = 0, xfeed = 0;
    const bool haveLevel = Number(a, Cell(e, mib::kInputLevel, device, chosen), level);
    const bool haveMax = Number(a, Cell(e, mib::kInputMax, device, chosen), max);
    in.percent = Percent(haveLevel, level, haveMax, max);
    in.state = LevelState(haveLevel, level, haveMax, max);
    // A tray that holds paper (capacity above 0) and reports none left is empty.
    in.empty = haveLevel && haveMax && level == 0 && max > 0;
    const SnmpValue* name = Text(a, Cell(e, mib::kInputMediaName, device, chosen));
    if (!Number(a, Cell(e, mib::kInputDimUnit, device, chosen), unit)) unit = 0;
    if (!Number(a, Cell(e, mib::kInputFeedDim, device, chosen), feed)) feed = -1;
    if (!Number(a, Cell(e, mib::kInputXFeedDim, device, chosen), xfeed)) xfeed = -1;
    in.size = MibPaperSize(name ? CleanText(name->bytes, 64) : std::string(), unit, feed, xfeed);
    return in;
}

struct PaperRow {
    uint8_t code;
    int w, h;  // millimetres, portrait
    const char* names;  // lower-case names, '|' between them
};

const PaperRow kPapers[] = {
    {14, 210, 297, "a4|iso-a4|iso_a4"},
    {13, 148, 210, "a5|iso-a5|iso_a5"},
    {80, 105, 148, "a6|iso-a6|iso_a6"},
    {60, 297, 420, "a3|iso-a3|iso_a3"},
    {15, 182, 257, "b5|jis-b5|jis b5|jis_b5"},
    {16, 257, 364, "b4|jis-b4|jis b4|jis_b4"},
    {81, 128, 182, "b6|jis-b6|jis_b6"},
    {64, 176, 250, "iso-b5|iso b5|iso_b5"},
    {24, 216, 279, "letter|ltr|na-letter|na_letter|us letter"},
    {25, 216, 356, "legal|lgl|na-legal|na_legal|us legal"},
    {30, 184, 267, "executive|exec|na_executive"},
    {31, 279, 432, "ledger|tabloid|na_ledger"},
    {32, 140, 216, "statement|na_invoice"},
    {33, 216, 330, "folio|na_foolscap|om_folio"},
    {34, 98, 191, "monarch|na_monarch|envelope monarch"},
    {35, 105, 241, "com10|com-10|#10|na_number-10|envelope #10"},
    {36, 110, 220, "dl|iso_dl|envelope dl"},
    {37, 162, 229, "c5|iso_c5|envelope c5"},
    {38, 229, 324, "c4|iso_c4|envelope c4"},
    {90, 100, 148, "postcard|jpn_hagaki"},
};

uint8_t SizeOfDimensions(double wMm, double hMm) {
    if (wMm > hMm) std::swap(wMm, hMm);
    for (const PaperRow& p : kPapers)
        if (std::abs(wMm - p.w) <= 2.0 && std::abs(hMm - p.h) <= 2.0) return p.code;
    return 0;
}

bool NameListHas(const char* names, const std::string& name) {
    const char* p = names;
    while (*p) {
        const char* bar = std::strchr(p, '|');
        const size_t n = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
        if (name.size() == n && name.compare(0, n, p, n) == 0) return true;
        if (!bar) break;
        p = bar + 1;
    }
    return false;
}

// Self-describing names end with the size: "iso_a4_210x297mm", "na_letter_8.5x11in".
bool DimensionsOfName(const std::string& name, double& w, double& h) {
    const size_t us = name.rfind('_');
    if (us == std::string::npos) return false;
    const std::string tail = name.substr(us + 1);
    const size_t x = tail.find('x');
    if (x == std::string::npos || tail.size() < 5) return false;
    const std::string unit = tail.substr(tail.size() - 2);
    if (unit != "mm" && unit != "in") return false;
    char* end = nullptr;
    const std::string ws = tail.substr(0, x), hs = tail.substr(x + 1, tail.size() - 3 - x);
    w = std::strtod(ws.c_str(), &end);
    if (ws.empty() || *end) return false;
    h = std::strtod(hs.c_str(), &end);
    if (hs.empty() || *end) return false;
    if (unit == "in") {
        w *= 25.4;
        h *= 25.4;
    }
    return w > 0 && h > 0;
}

}  // namespace

uint8_t MibPaperSize(const std::string& mediaName, int64_t dimUnit, int64_t feed, int64_t xfeed) {
    std::string name;
    for (char c : mediaName) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!name.empty()) {
        for (const PaperRow& p : kPapers)
            if (NameListHas(p.names, name)) return p.code;
        double w = 0, h = 0;
        if (DimensionsOfName(name, w, h)) {
            const uint8_t code = SizeOfDimensions(w, h);
            if (code) return code;
        }
    }
    // Dimensions: -1 other, -2 unknown; units 3 (1/10000 inch) and 4 (micrometres).
    if (feed <= 0 || xfeed <= 0 || feed > 10000000 || xfeed > 10000000) return 0;
    double scale = 0;
    if (dimUnit == 3) scale = 25.4 / 10000.0;
    else if (dimUnit == 4) scale = 1.0 / 1000.0;
    else return 0;
    return SizeOfDimensions(static_cast<double>(feed) * scale, static_cast<double>(xfeed) * scale);
}

uint16_t MibConditionStatus(MibCondition c) { return c < kCondCount ? kConditions[c].status : static_cast<uint16_t>(kStatusAttention); }

uint16_t MibConditionBits(MibCondition c) { return c < kCondCount ? kConditions[c].bits : 0; }

uint32_t MibPrinterDevice(const CMibAnswers& a) {
    const COid& column = mib::DeviceType();
    for (auto it = a.upper_bound(column); it != a.end() && OidIsBelow(it->first, column); ++it) {
        if (it->first.size() != column.size() + 1) continue;
        if (it->second.tag == kTagOid && it->second.oid == mib::DevicePrinter() && it->first.back() != 0)
            return it->first.back();
    }
    return 0;
}

std::string MibDeviceId(const CMibAnswers& a, uint32_t device) {
    const SnmpValue* descr = Text(a, mib::Instance(mib::DeviceDescr(), device));
    const std::string text = descr ? CleanText(descr->bytes, 64, '?') : std::string();
    const size_t blank = text.find(' ');
    const std::string maker = text.substr(0, blank);
    std::string model = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    const size_t first = model.find_first_not_of(' ');
    model = first == std::string::npos ? std::string() : model.substr(first);
    return "MFG:" + maker + ";MDL:" + model + ";";
}

MibPoll MibPrinterState(const CMibAnswers& a, uint32_t device) {
    MibPoll poll;
    KxPrinterState& s = poll.state;
    uint32_t& conditions = poll.conditions;
    auto add = [&conditions](int c) {
        if (c >= 0 && c < kCondCount) conditions |= 1u << c;
    };

    if (const SnmpValue* v = Text(a, mib::Instance(mib::PrinterErrorState(), device))) {
        const uint32_t bits = MibErrorBits(v->bytes.data(), v->bytes.size());
        for (int b = 0; b < kErrBitCount; ++b)
            if (bits & (1u << b)) add(kErrorConditions[b]);
    }

    const COid& e = mib::AlertEntry();
    bool sleeping = false, warming = false;
    for (uint32_t row : Rows(a, e, mib::kAlertCode, device)) {
        int64_t code = 0, severity = 0, group = 0;
        if (!Number(a, Cell(e, mib::kAlertCode, device, row), code)) continue;
        // A sub-unit saving power or warming up is no fault, but what the printer does.
        if (code == kAlertPowerSaver) sleeping = true;
        if (code == kAlertWarmingUp) warming = true;
        if (Number(a, Cell(e, mib::kAlertSeverity, device, row), severity) && severity == kSeverityEvent) continue;
        if (!Number(a, Cell(e, mib::kAlertGroup, device, row), group)) group = 0;
        int c = AlertCondition(code, group);
        // An alert the table does not know is graded by its own severity: critical(3) is
        // a fault, anything else a warning.
        if (c == kCondCount) c = severity == 3 ? kCondAttention : kCondAttentionWarning;
        if (c == kCondAttention || c == kCondAttentionWarning) {
            const std::string name = AlertName(code);
            AddReasonName(s.reason, name);
        }
        add(c);
    }

    s.extended = true;
    // hrDeviceDescr is read at every poll: the model it names goes with the status.
    if (Text(a, mib::Instance(mib::DeviceDescr(), device))) s.model = KxModelOfDeviceId(MibDeviceId(a, device));
    Supply toner, drum;
    ReadSupplies(a, device, toner, drum);
    s.tonerState = toner.state;
    s.secondState = drum.state;
    if (!toner.found) s.toner = kKxLevelNone;
    else s.toner = toner.percent < 0 ? static_cast<uint8_t>(kKxLevelUnknown) : static_cast<uint8_t>(toner.percent);
    // The second consumable has no "unknown" form: without a number it is not shown.
    s.second = drum.found && drum.percent >= 0 ? static_cast<uint8_t>(drum.percent) : static_cast<uint8_t>(kKxLevelNone);

    const Input in = ReadInput(a, device);
    if (in.found) {
        s.tray = 1;
        s.paperSize = in.size;
        // The reply's paper level has no unknown form; a level the printer cannot tell
        // is sent as 0xFF, its no-value byte, rather than a number it did not give.
        s.paperLevel = in.percent >= 0 ? static_cast<uint8_t>(in.percent) : 0xFF;
        s.paperState = in.state;
        if (in.empty) add(kCondPaperEmpty);
    } else {
        s.tray = kKxNoTray;
    }

    int64_t deviceStatus = 0, printerStatus = 0;
    const bool haveDevice = Number(a, mib::Instance(mib::DeviceStatus(), device), deviceStatus);
    const bool havePrinter = Number(a, mib::Instance(mib::PrinterStatus(), device), printerStatus);
    // hrDeviceStatus warning(3) or down(5) says something is wrong; without a known
    // cause the printer needs attention, it is not ready.
    const bool faultConditions = (conditions & ((1u << kCondOutputNearFull) - 1)) != 0;
    const bool warnConditions = conditions != 0;
    if (haveDevice && deviceStatus == 5 && !faultConditions) add(kCondAttention);
    if (haveDevice && deviceStatus == 3 && !warnConditions) add(kCondAttentionWarning);

    for (const ConditionRow& row : kConditions)
        if (conditions & (1u << row.condition)) s.condition |= row.bits;
    s.status = kStatusReady;
    for (const ConditionRow& row : kConditions) {
        if (conditions & (1u << row.condition)) {
            s.status = row.status;
            break;
        }
    }
    // The activity byte tells a printing printer from an idle one, whatever the status.
    s.activity = havePrinter && printerStatus == 4 ? 1 : 0;
    if (s.status == kStatusReady && havePrinter) {
        if (printerStatus == 4) s.status = kStatusPrinting;
        else if (printerStatus == 5) s.status = kStatusWarmingUp;
    }
    if (s.status == kStatusReady && warming) s.status = kStatusWarmingUp;
    else if (s.status == kStatusReady && sleeping) s.status = kStatusSleep;
    return poll;
}
