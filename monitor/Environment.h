// Two questions about the running system that the preferences dialog asks: is the user an
// administrator, and is this a terminal server. Every failure answers 0.
#pragma once
#include <windows.h>

int IsUserAdmin();
int IsTerminalServer();
// 1 when the suite is listed (exactly, with case) in the REG_MULTI_SZ "ProductSuite" of
// HKLM "System\CurrentControlSet\Control\ProductOptions".
int HasProductSuite(const char* suite);

// The same reading of any key, so the rules can be tried without touching the machine's.
int HasProductSuiteIn(HKEY root, const char* path, const char* suite);

// The terminal server decision over a GetVersion word; the two probes are asked only
// where the version leaves the answer open.
struct CTerminalServerProbes {
    virtual ~CTerminalServerProbes() = default;
    virtual int HasSuite(const char* suite) = 0;
    // 1 when the system reports the terminal services suite; 0 also when it cannot say.
    virtual int VerifyTerminalSuite() = 0;
};
int TerminalServerFromVersion(DWORD version, CTerminalServerProbes& probes);
