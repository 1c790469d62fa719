/*
 * Checks the texts a status object produces: code digits, messages, detail lists, the protocol
 * error and the host name. Strings come from a resource module loaded by the fixture, or from a
 * small lambda where just the list building is tested. Objects are either decoded from reply
 * bytes, which picks their record from the tables, or assembled by hand when a test needs a
 * message and flags of its own choosing.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "foundation/Text.h"
#include "status/StatusInfo.h"
#include "status/StatusTexts.h"
#include "tests/unit/status/StatusFixtures.h"

namespace {

// The test module is built beside the test program.
class TextModule : public ::testing::Test {
protected:
    // The module is mapped as data: its strings can be loaded, but none of its code runs. The
    // computer name matches the Host("PC1") of the replies, so their jobs count as this
    // computer's.
    void SetUp() override {
        m_module = ::LoadLibraryExA("status_test_strings.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr);
        m_env.computer = "PC1";
    }
    void TearDown() override { ::FreeLibrary(m_module); }
    // Can return null, for instance when the reply is malformed or no record fits, so callers
    // assert the result before using it.
    std::unique_ptr<CStatusObject> FromReply(const ReplyBuilder& r) {
        CStatusInfo info;
        return std::unique_ptr<CStatusObject>(
            info.CreateStatusObject(KX_CHANNEL_STATUS, r.bytes.data(), r.bytes.size(), 0));
    }
    // Bypasses the tables, so that any message id can be combined with any status flags.
    CStatusObject WithFlags(uint16_t code, int statusFlags, int message) {
        StatusDataBlock b;
        std::memset(&b, 0, sizeof b);
        b.statusCode = code;
        StatusRecordBlock r = {1, code, -1, 0, 0, message, 3060, 5000, 6000, 0, 0, statusFlags, 0};
        return CStatusObject(&b, r, {{-1, -1, 0, 1}}, {{0, 1, 0, 0}});
    }
    HMODULE m_module = nullptr;
    CFakeEnvironment m_env;
};

// Each digit is loaded as a string of its own, which the test module marks with angle brackets.
// Short numbers are padded with zeros, and long ones lose their leading digits: 12345 in four
// places is 2345.
TEST_F(TextModule, DigitTexts) {
    EXPECT_STREQ(DigitText(7, 4, m_module).c_str(), "<0><0><0><7>");
    EXPECT_STREQ(DigitText(6123, 4, m_module).c_str(), "<6><1><2><3>");
    EXPECT_STREQ(DigitText(12345, 4, m_module).c_str(), "<2><3><4><5>");  // exactly four
    EXPECT_STREQ(DigitText(5, 1, m_module).c_str(), "<5>");
}

TEST_F(TextModule, MessageShowsTheCodeWhereTheRecordAsks) {
    std::unique_ptr<CStatusObject> service = FromReply(ReplyBuilder().Code(6123).Host("PC1"));
    ASSERT_TRUE(service);
    char buffer[128] = "untouched";
    service->GetMessage(m_module, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Service call <6><1><2><3>");
    // Cut to the capacity.
    char small[10];
    // Ten bytes hold nine characters and the terminator.
    service->GetMessage(m_module, small, sizeof small);
    EXPECT_STREQ(small, "Service c");

    struct Case {
        // Flag 0x800 shows the code's last two decimal digits without a leading zero: 1205 gives
        // 5, 1234 gives 34 and 1200 gives a single 0.
        uint16_t code;
        const char* text;
    } twoDigit[] = {{1205, "Service call <5>"}, {1234, "Service call <3><4>"}, {1200, "Service call <0>"}};
    for (const Case& c : twoDigit) {
        WithFlags(c.code, 0x800, 3046).GetMessage(m_module, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.code;
    }
    WithFlags(1000, 0, 3046).GetMessage(m_module, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Service call %s");  // no digits asked for: as loaded

    // A message that does not load leaves the caller's text alone.
    std::strcpy(buffer, "prepared");
    WithFlags(1000, 0x4, 3999).GetMessage(m_module, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "prepared");
}

// The text before "%s" on its line, here "* ", is repeated for the entries after the first. The
// first one gets it from the detail string itself, so it must not be added twice.
TEST_F(TextModule, DetailListWithPrefixAndSeparator) {
    std::unique_ptr<CStatusObject> low = FromReply(ReplyBuilder().Code(2571).Condition(0x0041).Host("PC1"));
    ASSERT_TRUE(low);
    char buffer[256] = "";
    const int n = low->GetDetailText(m_module, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Replace soon:\r\n* Drum low / * Toner low\r\nOrder now.");
    // The returned length leaves out the terminator.
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));

    std::unique_ptr<CStatusObject> one = FromReply(ReplyBuilder().Code(2571).Condition(0x0040).Host("PC1"));
    ASSERT_TRUE(one);
    one->GetDetailText(m_module, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Replace soon:\r\n* Toner low\r\nOrder now.");

    // Main table records have no bit: the detail string as loaded.
    std::unique_ptr<CStatusObject> ready = FromReply(ReplyBuilder().Code(1000).Host("PC1"));
    ASSERT_TRUE(ready);
    EXPECT_GT(ready->GetDetailText(m_module, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Printer is ready.\r\nNothing to do.");

    // A detail string that does not load: length 0.
    std::unique_ptr<CStatusObject> service = FromReply(ReplyBuilder().Code(4002).Host("PC1"));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->GetDetailText(m_module, buffer, sizeof buffer), 0);
}

TEST(DetailList, PrefixRulesAndRepeats) {
    CFakeEnvironment env;
    // Stands in for a module: 1382 is the separator, 3010 and 3011 are the rows for bits 0 and 6,
    // and other ids load as empty.
    auto load = [](unsigned id) -> std::string {
        switch (id) {
        case 1382: return ", ";
        case 3010: return "D";
        case 3011: return "T";
        default: return "";
        }
    };
    // One extra per bit, in the given order, with repeats kept, so removing them is left to
    // BuildDetailList.
    auto object = [](std::vector<int> bits) {
        StatusDataBlock b;
        std::memset(&b, 0, sizeof b);
        StatusRecordBlock r = {1, 2571, -1, 2, 0x05, 3028, 3068, 5002, 6005, 1, 0, 0, 0};
        std::vector<StatusRecordExtra> extras;
        for (int bit : bits) extras.push_back({bit, -1, 0, 9});
        return CStatusObject(&b, r, extras, {{3004, 9, 2, 1}});
    };
    struct Case {
        // The prefix runs from the start of the line to "%s". For "x\r\n- %s" it is "- ", and "D,
        // - T" results once the separator is put between the entries.
        const char* detail;
        std::vector<int> bits;
        const char* list;
    } cases[] = {
        {"%s", {0, 6}, "D, T"},              // "%s" at the start: no prefix
        {"a\n%s", {0, 6}, "D, T"},           // at the start of its line
        {"x\r\n- %s", {0, 6}, "D, - T"},
        {"- %s", {0, 0, 6, 6}, "D, - T"},    // a repeated row is taken once
        {"- %s", {0, 14, 6}, "D, - T"},      // no row for bit 14
        {"- %s", {0, 300, 6}, ""},           // a bit out of range empties the list
        {"- %s", {-1}, ""},
        {"no format", {0, 6}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildDetailList(object(c.bits), c.detail, load), c.list) << c.detail;
    EXPECT_EQ(DetailRow(2571, 0, 0)->stringId, 3010);
    // Bit 6 is found with 0x08 as the third argument too. An unknown bit or status code gives
    // null.
    EXPECT_EQ(DetailRow(2571, 6, 0x08)->stringId, 3011);
    EXPECT_EQ(DetailRow(2571, 14, 0), nullptr);
    EXPECT_EQ(DetailRow(0, 0, 0), nullptr);
}

TEST_F(TextModule, ProtocolErrorText) {
    std::unique_ptr<CStatusObject> o = FromReply(ReplyBuilder().Code(1000).Host("PC1"));
    ASSERT_TRUE(o);
    o->MutableBlock().protocolError = 0x1F;
    HMODULE previous = CText::DefaultModule();
    // GetProtocolErrorText takes no module and loads from the default one. The old default is put
    // back before the checks, so a failure here cannot affect other tests.
    CText::SetDefaultModule(m_module);
    CText text;
    o->GetProtocolErrorText(text);
    CText::SetDefaultModule(previous);
    // The code is shown in hexadecimal: 0x1F appears as 1F.
    EXPECT_STREQ(text.c_str(), "Protocol error 1Fh");
    CText host;
    EXPECT_EQ(o->GetStatusText(host), 1);
    EXPECT_STREQ(host.c_str(), "PC1");
}

}  // namespace
