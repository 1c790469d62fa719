/*
 * Turns the alerts a printer reports into fixed-size records. One reader parses the text values of
 * an IPP answer, the other walks the cells of the MIB's alert table, and both fill the same
 * AlertInfo rows, which PackAlerts then copies into KxAlertRecord. The constant name tables are
 * read both ways: number to name for display, and name or decimal text to number for IPP. Both
 * readers check ranges before they store a number, because PackAlerts casts severity and group to
 * 16 bits without a test of its own.
 */
#include "kxapi/AlertList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kxapi/KeyValueText.h"
#include "kxapi/SupplyList.h"  // mib::kAlertGroupIndex

namespace {

// One row of a name table. The values have gaps (code 38 is followed by 501), so the tables are
// searched by value and not indexed. No table has a row for 0, which leaves 0 free to mean "not
// told".
struct Named {
    int value;
    const char* name;
};

// PrtAlertCodeTC of RFC 3805.
const Named kCodes[] = {
    {1, "other"}, {2, "unknown"}, {3, "coverOpen"}, {4, "coverClosed"}, {5, "interlockOpen"},
    {6, "interlockClosed"}, {7, "configurationChange"}, {8, "jam"}, {9, "subunitMissing"},
    {10, "subunitLifeAlmostOver"}, {11, "subunitLifeOver"}, {12, "subunitAlmostEmpty"}, {13, "subunitEmpty"},
    {14, "subunitAlmostFull"}, {15, "subunitFull"}, {16, "subunitNearLimit"}, {17, "subunitAtLimit"},
    {18, "subunitOpened"}, {19, "subunitClosed"}, {20, "subunitTurnedOn"}, {21, "subunitTurnedOff"},
    {22, "subunitOffline"}, {23, "subunitPowerSaver"}, {24, "subunitWarmingUp"}, {25, "subunitAdded"},
    {26, "subunitRemoved"}, {27, "subunitResourceAdded"}, {28, "subunitResourceRemoved"},
    {29, "subunitRecoverableFailure"}, {30, "subunitUnrecoverableFailure"},
    {31, "subunitRecoverableStorageError"}, {32, "subunitUnrecoverableStorageError"},
    {33, "subunitMotorFailure"}, {34, "subunitMemoryExhausted"}, {35, "subunitUnderTemperature"},
    {36, "subunitOverTemperature"}, {37, "subunitTimingFailure"}, {38, "subunitThermistorFailure"},
    {501, "doorOpen"}, {502, "doorClosed"}, {503, "poweredUp"}, {504, "poweredDown"}, {505, "printerNMSReset"},
    {506, "printerManualReset"}, {507, "printerReadyToPrint"},
    {801, "inputMediaTrayMissing"}, {802, "inputMediaSizeChange"}, {803, "inputMediaWeightChange"},
    {804, "inputMediaTypeChange"}, {805, "inputMediaColorChange"}, {806, "inputMediaFormPartsChange"},
    {807, "inputMediaSupplyLow"}, {808, "inputMediaSupplyEmpty"}, {809, "inputManualInputRequest"},
    {810, "inputTrayPositionFailure"}, {811, "inputTrayElevationFailure"}, {812, "inputCannotFeedSizeSelected"},
    {901, "outputMediaTrayMissing"}, {902, "outputMediaTrayAlmostFull"}, {903, "outputMediaTrayFull"},
    {904, "outputMailboxSelectFailure"},
    {1001, "markerFuserUnderTemperature"}, {1002, "markerFuserOverTemperature"}, {1003, "markerFuserTimingFailure"},
    {1004, "markerFuserThermistorFailure"}, {1005, "markerAdjustingPrintQuality"},
    {1101, "markerTonerEmpty"}, {1102, "markerInkEmpty"}, {1103, "markerPrintRibbonEmpty"},
    {1104, "markerTonerAlmostEmpty"}, {1105, "markerInkAlmostEmpty"}, {1106, "markerPrintRibbonAlmostEmpty"},
    {1107, "markerWasteTonerReceptacleAlmostFull"}, {1108, "markerWasteInkReceptacleAlmostFull"},
    {1109, "markerWasteTonerReceptacleFull"}, {1110, "markerWasteInkReceptacleFull"},
    {1111, "markerOpcLifeAlmostOver"}, {1112, "markerOpcLifeOver"}, {1113, "markerDeveloperAlmostEmpty"},
    {1114, "markerDeveloperEmpty"}, {1115, "markerTonerCartridgeMissing"},
    {1301, "mediaPathMediaTrayMissing"}, {1302, "mediaPathMediaTrayAlmostFull"}, {1303, "mediaPathMediaTrayFull"},
    {1304, "mediaPathCannotDuplexMediaSelected"},
    {1501, "interpreterMemoryIncrease"}, {1502, "interpreterMemoryDecrease"}, {1503, "interpreterCartridgeAdded"},
    {1504, "interpreterCartridgeDeleted"}, {1505, "interpreterResourceAdded"}, {1506, "interpreterResourceDeleted"},
    {1507, "interpreterResourceUnavailable"}, {1509, "interpreterComplexPageEncountered"},
    {1801, "alertRemovalOfBinaryChangeEntry"},
};

// PrtAlertGroupTC.
const Named kGroups[] = {
    {1, "other"}, {3, "hostResourcesMIBStorageTable"}, {4, "hostResourcesMIBDeviceTable"}, {5, "generalPrinter"},
    {6, "cover"}, {7, "localization"}, {8, "input"}, {9, "output"}, {10, "marker"}, {11, "markerSupplies"},
    {12, "markerColorant"}, {13, "mediaPath"}, {14, "channel"}, {15, "interpreter"}, {16, "consoleDisplayBuffer"},
    {17, "consoleLights"}, {18, "alert"}, {30, "finDevice"}, {31, "finSupply"}, {32, "finSupplyMediaInput"},
    {33, "finAttribute"},
};

// PrtAlertSeverityLevelTC.
const Named kSeverities[] = {{1, "other"}, {3, "critical"}, {4, "warning"}, {5, "warningBinaryChangeEvent"}};

// The array's size is deduced, so a table can grow without a count to maintain. The result points
// to a string literal and stays valid for the life of the program.
template <size_t N>
const char* NameOf(const Named (&table)[N], int value) {
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return nullptr;
}

template <size_t N>
int ValueOf(const Named (&table)[N], const std::string& text) {
    // A decimal number is returned as it stands, even when the table has no row for it: "9999"
    // gives 9999. Nine digits at most keep the value, up to 999999999, inside an int for atoi.
    if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos)
        return std::atoi(text.c_str());
    // Both sides are folded by the same function, so the table can keep the MIB's own spelling. A
    // text that folds to nothing is turned away before the search.
    const std::string f = FoldedWord(text);
    if (f.empty()) return 0;
    for (const Named& n : table)
        if (f == FoldedWord(n.name)) return n.value;
    return 0;
}

// A keyword as the record may hold it: letters, digits and the separators of keywords.
std::string Keyword(const std::string& text) {
    // Stops at the first character that is no part of a keyword and keeps what came before it:
    // "cover open" gives "cover", and a text that starts with a blank gives "".
    std::string out;
    for (char c : text) {
        // One byte of the record's field stays free for the terminating zero.
        if (out.size() >= sizeof(KxAlertRecord::codeName) - 1) break;
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        if (!word) break;
        out += c;
    }
    return out;
}

// Writes no terminator: the target must be zeroed beforehand, and at most size - 1 bytes are
// copied, so the last byte stays zero. A null text leaves the field empty.
void Copy(char* to, size_t size, const char* text) {
    if (!text) return;
    std::memcpy(to, text, std::min(std::strlen(text), size - 1));
}

}  // namespace

const char* AlertCodeName(int code) { return NameOf(kCodes, code); }
const char* AlertGroupName(int group) { return NameOf(kGroups, group); }
const char* AlertSeverityName(int severity) { return NameOf(kSeverities, severity); }
int AlertCodeOfName(const std::string& text) { return ValueOf(kCodes, text); }
int AlertGroupOfName(const std::string& text) { return ValueOf(kGroups, text); }
int AlertSeverityOfName(const std::string& text) { return ValueOf(kSeverities, text); }

std::vector<AlertInfo> ReadIppAlerts(const IppMessage& m) {
    std::vector<AlertInfo> list;
    const IppAttribute* alerts = m.Find("printer-alert");
    // The limit counts the alerts accepted, not the values looked at, so values skipped for lack
    // of a code take no room. A response without the attribute gives an empty list.
    for (size_t i = 0; alerts && i < alerts->values.size() && list.size() < kMaxAlerts; ++i) {
        const std::string& text = alerts->values[i].bytes;
        const std::string code = KeyValueField(text, "code");
        if (code.empty()) continue;
        AlertInfo a;
        a.code = AlertCodeOfName(code);
        // Three outcomes: "coverOpen" gives code 3 and the table's spelling; "9999" keeps its
        // number and has no name; an unknown word keeps code 0 and is stored as its own name.
        if (const char* known = AlertCodeName(a.code)) a.codeName = known;
        else if (a.code == 0) a.codeName = Keyword(code);  // a word of its own: kept, with no number
        // The record holds 16 bits of each: a number beyond them is no value of the MIB's.
        auto small = [](int v) { return v > 0 && v <= 0x7FFF ? v : 0; };
        // A value above 0x7FFF becomes 0, "not told", because the later cast to int16_t would turn
        // it into another number: 40000 would come out negative.
        a.severity = small(AlertSeverityOfName(KeyValueField(text, "severity")));
        a.group = small(AlertGroupOfName(KeyValueField(text, "group")));
        int64_t n = 0;
        // -1 is let through because it is also the field's "not told" value; if the field is
        // absent or out of range, the default of -1 stays.
        if (KeyValueNumber(text, "groupindex", n) && n >= -1 && n <= 0x7FFFFFFF) a.groupIndex = static_cast<int>(n);
        // Without a usable index the value's position, counted from 1, stands in. Skipped values
        // count too: if the first value has no code, the second still gets 2.
        a.index = KeyValueNumber(text, "index", n) && n > 0 && n <= 0x7FFFFFFF ? static_cast<uint32_t>(n)
                                                                              : static_cast<uint32_t>(i + 1);
        list.push_back(a);
    }
    return list;
}

std::vector<AlertInfo> ReadMibAlerts(const CMibAnswers& answers, uint32_t device) {
    const COid& e = mib::AlertEntry();
    // Looks up one cell of the table: the column for this device with the row number appended. A
    // missing cell or one that is not an INTEGER gives false and leaves `out` untouched, so
    // callers test the result before they use the value.
    auto number = [&](uint32_t column, uint32_t row, int64_t& out) {
        COid o = mib::Column(e, column, device);
        o.push_back(row);
        const auto it = answers.find(o);
        if (it == answers.end() || !it->second.hasNumber || it->second.tag != kTagInteger) return false;
        out = it->second.number;
        return true;
    };
    std::vector<AlertInfo> list;
    // The code column decides which rows exist. The answers are ordered by OID, so lower_bound
    // finds the first cell of this column and device, and the loop ends at the first OID outside
    // that prefix.
    const COid prefix = mib::Column(e, mib::kAlertCode, device);
    for (auto it = answers.lower_bound(prefix); it != answers.end() && OidIsBelow(it->first, prefix); ++it) {
        if (list.size() >= kMaxAlerts) break;
        // A row's OID is the prefix plus exactly one number; a longer or shorter one has no row
        // number to take from its end.
        if (it->first.size() != prefix.size() + 1) continue;
        const uint32_t row = it->first.back();
        int64_t code = 0, v = 0;
        if (!number(mib::kAlertCode, row, code) || code < 1 || code > 0x7FFFFFFF) continue;
        AlertInfo a;
        a.index = row;
        a.code = static_cast<int>(code);
        if (const char* name = AlertCodeName(a.code)) a.codeName = name;
        // The other columns are optional: a cell that is missing or out of range leaves the
        // default of AlertInfo and does not cost the row.
        if (number(mib::kAlertSeverity, row, v) && v > 0 && v <= 0x7FFF) a.severity = static_cast<int>(v);
        if (number(mib::kAlertGroup, row, v) && v > 0 && v <= 0x7FFF) a.group = static_cast<int>(v);
        if (number(mib::kAlertGroupIndex, row, v) && v >= -1 && v <= 0x7FFFFFFF) a.groupIndex = static_cast<int>(v);
        list.push_back(a);
    }
    return list;
}

std::vector<KxAlertRecord> PackAlerts(const std::vector<AlertInfo>& alerts) {
    std::vector<KxAlertRecord> out;
    for (const AlertInfo& a : alerts) {
        if (out.size() >= kMaxAlerts) break;
        KxAlertRecord r;
        // Zeroes the padding and the tail of every text field as well; Copy relies on this for its
        // terminators.
        std::memset(&r, 0, sizeof r);
        r.index = a.index;
        r.code = a.code;
        r.severity = static_cast<int16_t>(a.severity);
        r.group = static_cast<int16_t>(a.group);
        r.groupIndex = a.groupIndex;
        Copy(r.codeName, sizeof r.codeName, a.codeName.c_str());
        // A group or severity without a row in its table, 0 included, gives a null name here and
        // so an empty text in the record, while the number is still passed on.
        Copy(r.groupName, sizeof r.groupName, AlertGroupName(a.group));
        Copy(r.severityName, sizeof r.severityName, AlertSeverityName(a.severity));
        out.push_back(r);
    }
    return out;
}
