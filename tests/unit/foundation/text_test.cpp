/*
 * Checks the string class, whose copies share one buffer until one of them is written to. The
 * tests follow that sharing through appends and direct buffer writes, then cover the clamping of
 * substrings, formatting with an estimated length, and loading from resources.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/Text.h"

namespace {

TEST(Text, CopySharesUntilWritten) {
    CText a("printer");
    CText b(a);
    EXPECT_EQ(a.c_str(), b.c_str());  // copying alone allocates nothing
    EXPECT_TRUE(a.IsShared());
    // The write must split b off first, or a would change with it; afterwards a is the sole owner
    // again.
    b.Append(" ready");
    EXPECT_STREQ(a, "printer");
    EXPECT_STREQ(b, "printer ready");
    EXPECT_FALSE(a.IsShared());
}

TEST(Text, WriteBufferMakesPrivateCopy) {
    CText a("abc");
    CText b = a;
    char* p = b.WriteBuffer(10);
    p[0] = 'X';
    // Sets the length anew from the text, 3, and not from the 10 asked for.
    b.CommitBuffer();
    EXPECT_STREQ(a, "abc");
    EXPECT_STREQ(b, "Xbc");
    EXPECT_EQ(b.Length(), 3);
}

TEST(Text, EmptyValuesShareOneBuffer) {
    CText a, b("");
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_FALSE(a.IsShared());
}

TEST(Text, Substrings) {
    const CText t("abcdef");
    // Ranges are clamped, not refused: a start of -3 counts as 0 with the count kept, and a start
    // at or past the end gives an empty text.
    struct Case { int first, count; const char* want; } cases[] = {
        {0, 3, "abc"}, {2, 100, "cdef"}, {6, 1, ""}, {10, 2, ""}, {-3, 2, "ab"}, {1, -1, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(t.Sub(c.first, c.count), c.want) << c.first << "," << c.count;
    EXPECT_STREQ(t.Tail(100), "abcdef");
    EXPECT_STREQ(t.Tail(2), "ef");
    EXPECT_STREQ(t.Head(-1), "");
    // The argument is a set of characters: x does not occur, so the cut is at d.
    EXPECT_STREQ(t.HeadBefore("dx"), "abc");
    EXPECT_EQ(t.IndexOf('d'), 3);
    EXPECT_EQ(t.IndexOf("ef"), 4);
    EXPECT_EQ(t.IndexOf('z'), -1);
    EXPECT_EQ(t.Compare("abcdeg"), -1);
    EXPECT_EQ(t.Compare("abcdef"), 0);
    EXPECT_EQ(t.Compare("abc"), 1);
}

TEST(Text, AppendSelfAndConcatenate) {
    CText t("ab");
    // The source is the very buffer being grown, so it must stay readable until it has been
    // copied.
    t.Append(t);
    EXPECT_STREQ(t, "abab");
    CText u = t + "-" + CText("x");
    EXPECT_STREQ(u, "abab-x");
    t.Append('!');
    EXPECT_STREQ(t, "abab!");
}

TEST(Text, FormatLongerThanItsEstimate) {
    CText t;
    std::string big(5000, 'q');
    t.FormatText("%s|%d|%5.1f|%c|%s", big.c_str(), -12345, 3.25, 'z', static_cast<const char*>(nullptr));
    // 3.25 is exact in binary, and the expected 3.2 is that tie going to the even digit.
    std::string want = big + "|-12345|  3.2|z|(null)";
    EXPECT_EQ(std::string(t.c_str()), want);
    EXPECT_EQ(t.Length(), static_cast<int>(want.size()));
    t.FormatText("%*d", 40, 7);
    EXPECT_EQ(t.Length(), 40);
}

TEST(Text, EstimateCountsConversions) {
    // A width above the basic 32 wins, giving 40, and a precision caps a string, so abcdef under
    // %.3s counts 3.
    struct Case { const char* fmt; int want; } cases[] = {
        {"abc", 3}, {"%d", 32}, {"%40d", 40}, {"%f", 128}, {"%.3s", 3}, {"%c%%", 3},
    };
    for (const Case& c : cases) {
        CText t;
        // Arguments are only counted, so pass enough generic ones.
        struct Helper {
            static int Run(const char* f, ...) {
                va_list ap;
                va_start(ap, f);
                int n = CText::EstimateFormatLength(f, ap);
                va_end(ap);
                return n;
            }
        };
        // A double and a pointer travel differently from an int in variable arguments, so these
        // formats need arguments of their own type.
        int got = std::string(c.fmt) == "%f" ? Helper::Run(c.fmt, 1.0)
                  : std::string(c.fmt) == "%.3s" ? Helper::Run(c.fmt, "abcdef")
                                                 : Helper::Run(c.fmt, 1, 2);
        EXPECT_EQ(got, c.want) << c.fmt;
    }
}

TEST(Text, MissingResourceStaysEmpty) {
    CText t;
    EXPECT_FALSE(t.LoadFromResource(54321, ::GetModuleHandleA(nullptr)));
    EXPECT_TRUE(t.IsEmpty());
    CText implicit(54321u);
    EXPECT_TRUE(implicit.IsEmpty());
}

}  // namespace
