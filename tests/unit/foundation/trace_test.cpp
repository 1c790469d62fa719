/*
 * Checks the trace log by writing to a real file and reading it back, and the hex dump by its
 * returned text. A CTraceScope writes a heading when it opens and a rule when it closes, with
 * nested scopes indented. Mask and file path are shared by the whole process, so the fixture sets
 * the path before a test and clears both after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Trace.h"

namespace {

// Each test writes to a file of its own in the test folder and strips the tick prefix.
class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = std::string("trace_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        // A file left by an interrupted run would break the tests that expect none, or an exact
        // number of lines.
        std::remove(path_.c_str());
        SetTraceFilePath(path_.c_str());
    }
    void TearDown() override {
        // The mask goes to 0 before the path is cleared, so tracing is off by the time there is no
        // file set.
        SetTraceMask(0);
        SetTraceFilePath(nullptr);
        std::remove(path_.c_str());
    }
    // Gives an empty list when the file does not exist. Lines keep their 14-character prefix,
    // which callers skip with substr.
    std::vector<std::string> Lines() {
        std::ifstream in(path_);
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.push_back(line);
        }
        return out;
    }
    std::string path_;
};

TEST_F(TraceTest, NothingIsWrittenWhileTheMaskIsZero) {
    SetTraceMask(0);
    {
        CTraceScope s("CMonitor::Init");
        s.Write("x=%d\n", 1);
        s.Dump("abc", 3);
    }
    // Opened directly because Lines cannot tell a missing file from an empty one.
    std::FILE* f = std::fopen(path_.c_str(), "r");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
}

TEST_F(TraceTest, LevelsSelectedByMaskBits) {
    // Bit 0 selects the main level and bit 1 the poll level; mask 4 is nonzero but selects
    // neither.
    struct Case { unsigned mask; bool main; bool poll; } cases[] = {
        {1, true, false}, {2, false, true}, {3, true, true}, {4, false, false},
    };
    for (const Case& c : cases) {
        std::remove(path_.c_str());
        SetTraceMask(c.mask);
        { CTraceScope a("Main", TRACE_LEVEL_MAIN); }
        { CTraceScope b("Poll", TRACE_LEVEL_POLL); }
        std::string all;
        for (auto& l : Lines()) all += l + "\n";
        EXPECT_EQ(all.find("Main") != std::string::npos, c.main) << c.mask;
        EXPECT_EQ(all.find("Poll") != std::string::npos, c.poll) << c.mask;
    }
}

TEST_F(TraceTest, ScopeLinesNestAndUseThePrefix) {
    SetTraceMask(1);
    {
        CTraceScope outer("Outer::Run");
        // Destroyed before outer, so its closing rule comes first. Three heading lines for each of
        // two scopes, one value and two closing rules make nine lines.
        CTraceScope inner("Inner::Run");
        inner.Write("value %d\n", 42);
    }
    std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 9u);
    for (const std::string& l : lines) {
        ASSERT_GE(l.size(), 14u);
        // Ten characters of tick count come first, then these four, so the text starts at column
        // 14.
        EXPECT_EQ(l.substr(10, 4), ".0: ") << l;
    }
    EXPECT_EQ(lines[0].substr(14), "");
    EXPECT_EQ(lines[1].substr(14), "---");
    EXPECT_EQ(lines[2].substr(14), "Outer::Run");
    EXPECT_EQ(lines[3].substr(14), "  ");
    EXPECT_EQ(lines[4].substr(14), "  ---");
    EXPECT_EQ(lines[5].substr(14), "  Inner::Run");
    EXPECT_EQ(lines[6].substr(14), "    value 42");
    EXPECT_EQ(lines[7].substr(14), "  ---");
    EXPECT_EQ(lines[8].substr(14), "---");
}

TEST_F(TraceTest, ScopeOpenedWhileOffStaysSilent) {
    SetTraceMask(0);
    {
        CTraceScope s("Quiet");
        // Whether a scope writes is settled when it opens. Turning the mask on later brings
        // neither the text nor a closing rule without its heading.
        SetTraceMask(1);
        s.Write("late\n");
    }
    EXPECT_TRUE(Lines().empty());
}

TEST(TraceDump, SeventeenBytesMakeTwoRows) {
    unsigned char bytes[17];
    for (int i = 0; i < 17; ++i) bytes[i] = static_cast<unsigned char>(0x41 + i);
    // Unprintable, so the text column must show a dot; the sixteen bytes before it are A to P.
    bytes[16] = 0x01;
    std::string text = FormatTraceDump(bytes, 17, 0);
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 4u);
    // This line has no 14 leading blanks because the log prefix will stand there; the other lines
    // bring them to line up below it.
    EXPECT_EQ(lines[0], "      00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF");
    EXPECT_EQ(lines[1], std::string(14, ' ') +
                            "-----+--+--+--+--+--+--+--+--+-+--+--+--+--+--+--+--+--+-+----------------+");
    EXPECT_EQ(lines[2], std::string(14, ' ') +
                            "0000: 41 42 43 44 45 46 47 48 - 49 4a 4b 4c 4d 4e 4f 50   ABCDEFGHIJKLMNOP");
    // One byte leaves seven gaps of three, two for the dash, and eight more gaps of three, so the
    // text column stays in place.
    EXPECT_EQ(lines[3], std::string(14, ' ') + "0010: 01" + std::string(7 * 3, ' ') + "  " +
                            std::string(8 * 3, ' ') + "   ." + std::string(15, ' '));
}

TEST(TraceDump, DepthIndentsEveryLine) {
    std::string text = FormatTraceDump("A", 1, 2);
    // Depth 2 means four blanks, two per level.
    EXPECT_EQ(text.rfind("    ", 0), 0u);
    EXPECT_NE(text.find(std::string(14 + 4, ' ') + "0000: 41"), std::string::npos);
}

}  // namespace
