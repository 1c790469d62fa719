/*
 * Tests command line reading from the bottom up: first the grammar functions that pick one option
 * out of a text or split one line of an option file, then CCommandLine, which turns the options
 * into fields. The later tests write real files in the temporary folder, because options can also
 * come from a file named with /F or /A. They check the values read and also whether the file is
 * still there afterwards.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/CommandLine.h"
#include "foundation/CommandLineGrammar.h"

namespace {

// The result is -1 when there is no option number n, 0 when the option has no value, and otherwise
// the value's length. A length field is returned as it stands, so /P99 gives 99 even though the
// value is empty.
struct Opt {
    int result;
    std::string name, value;
};

// The text goes in as pointer and length, and the two buffers are turned into strings, which
// relies on them being terminated even when nothing is found.
Opt Find(const std::string& text, int n) {
    char name[CMDLINE_NAME_SIZE], value[CMDLINE_VALUE_SIZE];
    int r = FindOptionInText(text.data(), text.size(), n, name, sizeof name, value, sizeof value);
    return {r, name, value};
}

TEST(Grammar, OptionsOfACommandLine) {
    struct Case {
        const char* text;
        int n;
        int result;
        const char* name;
        const char* value;
    } cases[] = {
        {" /P5 \"Laser\" /M5 \"LX-10\" /R", 0, 5, "P", "Laser"},
        {" /P5 \"Laser\" /M5 \"LX-10\" /R", 1, 5, "M", "LX-10"},
        {" /P5 \"Laser\" /M5 \"LX-10\" /R", 2, 0, "R", ""},
        {" /P5 \"Laser\" /M5 \"LX-10\" /R", 3, -1, "", ""},
        {" /P \"Laser\" /M \"LX-10\" /R", 1, 5, "M", "LX-10"},
        {" /P \"Laser\" /M \"LX-10\" /R", 2, 0, "R", ""},
        // A length field lets the value hold quotes and slashes; the scan resumes after it.
        {" /P7 \"a\"/b\"c\" /mon", 0, 7, "P", "a\"/b\"c\""},
        {" /P6 \"a\"/b\"c\" /mon", 1, 0, "mon", ""},
        // The name ends at the first digit.
        {"/P12 \"printer name\"", 0, 12, "P", "printer name"},
        // A value without a length field runs to the next quote.
        {"/P \"a/b\" /D \"drv\"", 0, 3, "P", "a/b"},
        {"/P \"a/b\" /D \"drv\"", 1, 3, "D", "drv"},
        // A length field larger than the text takes only what is there.
        {"/P99 \"abc\"", 0, 99, "P", ""},
        {"/P9 \"abc\"xxxxx", 0, 9, "P", "abc\"xxxxx"},
        {"/P \"unterminated", 0, 12, "P", "unterminated"},
        {"no options here", 0, -1, "", ""},
        {"\"/X\" /Y", 0, 0, "Y", ""},
    };
    for (const Case& c : cases) {
        Opt o = Find(c.text, c.n);
        EXPECT_EQ(o.result, c.result) << c.text << " #" << c.n;
        EXPECT_EQ(o.name, c.name) << c.text << " #" << c.n;
        EXPECT_EQ(o.value, c.value) << c.text << " #" << c.n;
    }
}

TEST(Grammar, OverlongInputIsCut) {
    std::string longName = "/" + std::string(300, 'N') + " \"v\"";
    Opt o = Find(longName, 0);
    EXPECT_EQ(o.name.size(), CMDLINE_NAME_SIZE - 1u);
    std::string longValue = "/P \"" + std::string(1000, 'v') + "\"";
    o = Find(longValue, 0);
    // The result is the full length of 1000 although the value was cut to its buffer, so it must
    // not be used as an index into that buffer.
    EXPECT_EQ(o.result, 1000);
    EXPECT_EQ(o.value.size(), CMDLINE_VALUE_SIZE - 1u);
    // A length field far beyond 32 bits must neither wrap round to a small number nor read past
    // the text; the value comes out empty.
    std::string huge = "/P999999999999999999 \"x\"";
    o = Find(huge, 0);
    EXPECT_EQ(o.value, "");
}

// In a file line the value runs to the last quote, so inner quotes need no escape. Without a
// closing quote the value is empty, unlike on the command line, where an unterminated value is
// still taken. A refused line leaves both buffers as empty strings.
TEST(Grammar, OptionFileLines) {
    struct Case { const char* line; bool ok; const char* name; const char* value; } cases[] = {
        {"/P \"Laser\"\n", true, "P", "Laser"},
        {"/P \"say \"hi\" now\"\r\n", true, "P", "say \"hi\" now"},
        {"/MON\n", true, "MON", ""},
        {"P \"no slash\"\n", false, "", ""},
        {"/J unquoted\n", true, "J", ""},
        {"/M \"one", true, "M", ""},
    };
    for (const Case& c : cases) {
        char name[CMDLINE_NAME_SIZE], value[CMDLINE_VALUE_SIZE];
        EXPECT_EQ(SplitOptionFileLine(c.line, name, sizeof name, value, sizeof value), c.ok) << c.line;
        EXPECT_STREQ(name, c.name) << c.line;
        EXPECT_STREQ(value, c.value) << c.line;
    }
}

TEST(CommandLine, FlagsNamesAndRepeats) {
    CCommandLine cl;
    // Option names match in either case and the last repeat wins, so second replaces first. The
    // unknown /XYZ is passed over together with its value, and reading goes on with /D.
    cl.Parse(" /p \"first\" /P \"second\" /mon /XYZ \"ignored\" /D \"drv\" /O \"LPT1:\" /M \"LX\" /BE /BH \"h\"");
    EXPECT_STREQ(cl.printer, "second");
    EXPECT_EQ(cl.monitor, 1);
    EXPECT_STREQ(cl.driver, "drv");
    EXPECT_STREQ(cl.port, "LPT1:");
    EXPECT_STREQ(cl.model, "LX");
    EXPECT_EQ(cl.BE, 0);  // BE needs all of BH, BU, BD, BI
    CCommandLine all;
    all.Parse("/BE /BH \"1\" /BU \"2\" /BD \"3\" /BI \"4\"");
    EXPECT_EQ(all.BE, 1);
}

TEST(CommandLine, OrderDialectIgnoresMonitorOptions) {
    CCommandLine cl(CommandLineDialect::Order);
    // The skipped /BT takes its value with it, so /CO after it is still found.
    cl.Parse("/MON /DLG /BT \"x\" /CO /P \"p\"");
    EXPECT_EQ(cl.monitor, 0);
    EXPECT_EQ(cl.passDLG, 0);
    EXPECT_STREQ(cl.BT, "");
    EXPECT_EQ(cl.CO, 1);
}

std::string TempPath(const char* name) {
    char folder[MAX_PATH];
    GetTempFolder(folder, sizeof folder);
    return std::string(folder) + name;
}

bool Exists(const std::string& p) { return ::GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(CommandLine, OptionFileRoundTripAndDeletion) {
    CCommandLine out;
    out.SetPrinterName("Office \"Laser\"");
    out.SetModelName("LX-10");
    out.monitor = 1;
    out.CO = 1;
    ASSERT_EQ(out.SaveToTempFile(), 1);
    char path[MAX_PATH * 2];
    out.OptionFilePath(path, sizeof path);
    // Binary mode keeps the carriage returns visible to the comparison below.
    std::ifstream in(path, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file has to be closed before it is parsed again, as Windows would refuse to delete it
    // while this stream holds it open.
    in.close();
    EXPECT_EQ(body, "/P \"Office \"Laser\"\"\r\n/M \"LX-10\"\r\n/MON\r\n/CO\r\n");

    // A bare name given with /F is found in the temporary folder and deleted after reading.
    CCommandLine back;
    back.Parse((std::string("/F \"") + out.fileName + "\"").c_str());
    EXPECT_STREQ(back.printer, "Office \"Laser\"");
    EXPECT_STREQ(back.model, "LX-10");
    EXPECT_EQ(back.monitor, 1);
    EXPECT_FALSE(Exists(path));
}

TEST(CommandLine, AFileIsReadAndKeptAndWinsOverF) {
    std::string a = TempPath("pwt_a_opt.tmp"), f = TempPath("pwt_f_opt.tmp");
    {
        // Each temporary stream is closed at the end of its statement, so the text is on disk
        // before Parse opens the files.
        std::ofstream(a) << "/P \"from A\"\nskipped line\n/M \"LX\"\n";
        std::ofstream(f) << "/P \"from F\"\n";
    }
    CCommandLine cl;
    // /F comes first on the line and still loses to /A. Its file survives because it is not read,
    // and the line without a slash in the other file does not stop the lines after it.
    cl.Parse(("/F \"" + f + "\" /A \"" + a + "\"").c_str());
    EXPECT_STREQ(cl.printer, "from A");
    EXPECT_STREQ(cl.model, "LX");
    EXPECT_TRUE(Exists(a));
    EXPECT_TRUE(Exists(f));
    ::DeleteFileA(a.c_str());
    ::DeleteFileA(f.c_str());
}

TEST(CommandLine, LongOptionFileLinesStayBounded) {
    std::string p = TempPath("pwt_long_opt.tmp");
    {
        std::ofstream o(p);
        // This line, about 1005 bytes long, fits the line limit and its value is cut only when
        // stored. The 5000-byte one exceeds the limit and loses its closing quote.
        o << "/P \"" << std::string(1000, 'x') << "\"\n";
        o << "/O \"" << std::string(5000, 'o') << "\"\n";
        o << std::string(3000, 'y') << "/D \"tail of nothing\"\n";
        o << "/M \"LX\"\n";
    }
    CCommandLine cl;
    cl.Parse(("/F \"" + p + "\"").c_str());
    EXPECT_EQ(std::string(cl.printer).size(), CMDLINE_VALUE_SIZE - 1u);  // value cut to its field
    EXPECT_STREQ(cl.port, "");  // closing quote beyond the 1299-byte line: no value
    EXPECT_STREQ(cl.driver, "");  // the rest of an over-long line is not a line of its own
    // Reading finds its place again after two over-long lines, so the short last line still
    // counts.
    EXPECT_STREQ(cl.model, "LX");
    EXPECT_FALSE(Exists(p));
}

}  // namespace
