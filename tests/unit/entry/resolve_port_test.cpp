/*
 * Checks ResolvePort against two printers registered on the real spooler, one on LPT1: and one on
 * Ne01:. The suite setup makes the driver and the printers once, and the table test then compares
 * both the return value and the text left in the caller's port buffer.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <string>

#include "pwtmon/StartSequence.h"

namespace {

// A printer on the real spooler of the test prefix; Wine accepts any port name.
class ResolvePortTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char exe[MAX_PATH];
        ::GetModuleFileNameA(nullptr, exe, sizeof exe);
        DRIVER_INFO_3A di = {};
        di.cVersion = 3;
        di.pName = const_cast<char*>("Port Test Driver");
        // The test program itself stands in for the driver's files, as a path that certainly
        // exists.
        di.pDriverPath = di.pDataFile = di.pConfigFile = exe;
        ::AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&di));
        AddOne("Port Test LPT", "LPT1:");
        AddOne("Port Test Net", "Ne01:");
    }
    static void AddOne(const char* name, const char* port) {
        HANDLE h = nullptr;
        // A printer that already exists is kept, so repeated runs do not fail on adding it twice.
        if (::OpenPrinterA(const_cast<char*>(name), &h, nullptr)) {
            ::ClosePrinter(h);
            return;
        }
        PRINTER_INFO_2A pi = {};
        pi.pPrinterName = const_cast<char*>(name);
        pi.pPortName = const_cast<char*>(port);
        pi.pDriverName = const_cast<char*>("Port Test Driver");
        pi.pPrintProcessor = const_cast<char*>("WinPrint");
        pi.pDatatype = const_cast<char*>("RAW");
        h = ::AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
        // A driver that could not be added shows up here, as its own result is not looked at.
        ASSERT_NE(h, nullptr) << ::GetLastError();
        ::ClosePrinter(h);
    }
};

TEST_F(ResolvePortTest, PortsThatFitAndThoseThatDoNot) {
    struct Case { const char* printer; const char* port; int result; const char* after; } cases[] = {
        {"Port Test LPT", "LPT1:", 1, "LPT1:"},
        {"Port Test LPT", "lpt1:", 1, "LPT1:"},
        {"Port Test LPT", "LPT1", 1, "LPT1:"},   // without the trailing colon
        {"Port Test LPT", "COM1:", 0, "COM1:"},
        {"Port Test LPT", "FILE:", 0, "FILE:"},  // never fits
        {"Port Test LPT", "", 0, ""},
        {"Port Test LPT", "Ne07:", 1, "LPT1:"},  // a network port name is the spooler's
        {"", "LPT9:", 1, "LPT9:"},               // printer named by its port only
        {"No Such Printer", "LPT9:", 1, "LPT9:"},
        {"Port Test Net", "NE01", 1, "Ne01:"},  // the spooler port without its colon
    };
    for (const Case& c : cases) {
        // ResolvePort may rewrite the buffer, so each case starts from a fresh copy: Ne07: goes in
        // for the LPT printer and LPT1: comes out, while a refused port such as COM1: stays as
        // given.
        char port[320];
        std::snprintf(port, sizeof port, "%s", c.port);
        EXPECT_EQ(ResolvePort(c.printer, port), c.result) << c.printer << " / " << c.port;
        EXPECT_STREQ(port, c.after) << c.printer << " / " << c.port;
    }
}

}  // namespace
