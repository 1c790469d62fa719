// A printer's active alerts from IPP's printer-alert and the Printer MIB's alert table:
// the printer's numbers kept, the MIB's names given where they are known, and a code
// nobody here knows kept as the printer gave it, never taken for another.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kxapi/AlertList.h"
#include "kxapi/IppCodec.h"
#include "tests/unit/kxapi/IppMessageWriter.h"
#include "tests/unit/kxapi/MibValues.h"

namespace {

std::vector<AlertInfo> FromIpp(const std::vector<std::string>& values) {
    Msg m;
    m.Group(IPP_TAG_PRINTER);
    for (size_t i = 0; i < values.size(); ++i) m.Value(0x30, i ? "" : "printer-alert", values[i]);
    const std::vector<uint8_t> bytes = m.End();
    IppMessage decoded;
    EXPECT_EQ(DecodeIppMessage(bytes.data(), bytes.size(), decoded), IPP_OK);
    return ReadIppAlerts(decoded);
}

const std::string kAlert = "1.3.6.1.2.1.43.18.1.1";

// One row of device 1's alert table; a column of 0 is left out.
void Row(CMibAnswers& a, uint32_t row, int64_t severity, int64_t group, int64_t groupIndex, int64_t code) {
    const std::string r = ".1." + std::to_string(row);
    if (severity) a[O(kAlert + ".2" + r)] = Int(severity);
    if (group) a[O(kAlert + ".4" + r)] = Int(group);
    if (groupIndex) a[O(kAlert + ".5" + r)] = Int(groupIndex);
    if (code) a[O(kAlert + ".7" + r)] = Int(code);
}

TEST(AlertList, IppAlertsKeepTheirWordsAndNumbers) {
    const struct {
        const char* value;
        int code, severity, group, groupIndex;
        uint32_t index;
        const char* codeName;
    } cases[] = {
        {"code=coverOpen;severity=critical;group=cover;groupindex=1;index=7;", 3, 3, 6, 1, 7, "coverOpen"},
        // Keys and names in any case and with separators, numbers in place of names.
        {"Code=MARKER-TONER-ALMOST-EMPTY;Severity=warning;GROUP=markerSupplies;GroupIndex=4;", 1104, 4, 11, 4, 3,
         "markerTonerAlmostEmpty"},
        {"code=8;severity=3;group=13;", 8, 3, 13, -1, 4, "jam"},
        // A word of the printer's own: kept, without a number; a number without a name
        // keeps its number only.
        {"code=fuserOnFire;severity=critical;group=marker;", 0, 3, 10, -1, 5, "fuserOnFire"},
        {"code=4711;severity=9;group=99999;", 4711, 9, 0, -1, 6, ""},
        // Only a keyword's own characters are kept of an odd word.
        {"code=bad\"word;", 0, 0, 0, -1, 7, "bad"},
    };
    std::vector<std::string> values;
    for (const auto& c : cases) values.push_back(c.value);
    // No code: no alert, but it keeps its place in the list.
    values.insert(values.begin() + 1, "severity=critical;group=cover;");
    const std::vector<AlertInfo> list = FromIpp(values);
    ASSERT_EQ(list.size(), sizeof cases / sizeof cases[0]);
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(list[i].code, c.code) << c.value;
        EXPECT_EQ(list[i].severity, c.severity) << c.value;
        EXPECT_EQ(list[i].group, c.group) << c.value;
        EXPECT_EQ(list[i].groupIndex, c.groupIndex) << c.value;
        EXPECT_EQ(list[i].index, c.index) << c.value;
        EXPECT_EQ(list[i].codeName, c.codeName) << c.value;
    }
}

TEST(AlertList, MibRowsInRowOrderWithTheirNames) {
    CMibAnswers a;
    Row(a, 9, 5, 5, 0, 503);     // powered up: an event
    Row(a, 2, 3, 6, 1, 3);       // cover open
    Row(a, 4, 4, 11, 2, 1104);   // toner almost empty on supply 2
    Row(a, 5, 0, 0, 0, 1234);    // a code without a name, nothing else told
    Row(a, 6, 3, 6, 0, 0);       // no code: no alert
    a[O(kAlert + ".7.1.7")] = Str("coverOpen");  // a code of the wrong type: no alert
    a[O(kAlert + ".7.2.1")] = Int(3);            // another device's row
    const std::vector<AlertInfo> list = ReadMibAlerts(a, 1);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].index, 2u);
    EXPECT_EQ(list[0].codeName, "coverOpen");
    EXPECT_EQ(list[0].groupIndex, 1);
    EXPECT_EQ(list[1].index, 4u);
    EXPECT_EQ(list[1].codeName, "markerTonerAlmostEmpty");
    EXPECT_EQ(list[2].code, 1234);
    EXPECT_EQ(list[2].codeName, "");
    EXPECT_EQ(list[2].severity, 0);
    EXPECT_EQ(list[2].group, 0);
    EXPECT_EQ(list[2].groupIndex, -1);
    EXPECT_EQ(list[3].index, 9u);
    EXPECT_EQ(list[3].codeName, "poweredUp");

    const std::vector<KxAlertRecord> records = PackAlerts(list);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_STREQ(records[0].codeName, "coverOpen");
    EXPECT_STREQ(records[0].groupName, "cover");
    EXPECT_STREQ(records[0].severityName, "critical");
    EXPECT_STREQ(records[2].codeName, "");
    EXPECT_STREQ(records[2].groupName, "");
    EXPECT_EQ(records[2].code, 1234);
    EXPECT_STREQ(records[3].severityName, "warningBinaryChangeEvent");
    EXPECT_STREQ(records[3].groupName, "generalPrinter");
}

TEST(AlertList, ListsAreBoundedAndLongWordsCut) {
    CMibAnswers a;
    for (uint32_t row = 1; row <= 100; ++row) Row(a, row, 4, 5, 0, 1);
    EXPECT_EQ(ReadMibAlerts(a, 1).size(), static_cast<size_t>(kMaxAlerts));

    std::vector<std::string> values(100, "code=jam;");
    values[0] = "code=" + std::string(300, 'x') + ";";
    const std::vector<AlertInfo> list = FromIpp(values);
    ASSERT_EQ(list.size(), static_cast<size_t>(kMaxAlerts));
    const std::vector<KxAlertRecord> records = PackAlerts(list);
    EXPECT_EQ(std::strlen(records[0].codeName), sizeof records[0].codeName - 1);
}

}  // namespace
