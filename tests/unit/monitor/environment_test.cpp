/*
 * Checks three questions about the system: whether it is a terminal server, whether a product
 * suite is listed in the registry, and whether the user is an administrator. The first is driven
 * by made-up version numbers and counting probes, the second by a throw-away key under the current
 * user, and the third asks the running system.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/Registry.h"
#include "monitor/Environment.h"

namespace {

// Gives preset answers and counts the calls, so a test sees which question was asked as well as
// the outcome.
struct Probes : CTerminalServerProbes {
    int suite = 0, verify = 0;
    int suiteCalls = 0, verifyCalls = 0;
    int HasSuite(const char* name) override {
        ++suiteCalls;
        EXPECT_STREQ(name, "Terminal Server");
        return suite;
    }
    int VerifyTerminalSuite() override {
        ++verifyCalls;
        return verify;
    }
};

// Packs a version the way GetVersion does: major in the low byte, minor in the next, and the top
// bit set for the 9x family. 5.1 becomes 0x0105 and 4.10 on 9x becomes 0x80000A04.
DWORD Version(int major, int minor, bool nineX = false) {
    return static_cast<DWORD>(major) | static_cast<DWORD>(minor) << 8 | (nineX ? 0x80000000u : 0u);
}

// Version 4.0 goes by HasSuite alone, while 5.0 and 10.0 go by VerifyTerminalSuite alone. The
// third row sets verify to 1 and still expects 0, which shows that the other probe's answer is not
// used.
TEST(EnvironmentTest, TerminalServerByVersion) {
    struct Case {
        DWORD version;
        int suite, verify;
        int result, suiteCalls, verifyCalls;
    } cases[] = {
        {Version(4, 10, true), 1, 1, 0, 0, 0},  // the 9x family asks nothing
        {Version(4, 0), 1, 0, 1, 1, 0},
        {Version(4, 0), 0, 1, 0, 1, 0},
        {Version(5, 1), 0, 0, 1, 0, 0},  // later minor versions are servers without asking
        {Version(6, 2), 0, 0, 1, 0, 0},
        {Version(5, 0), 0, 1, 1, 0, 1},
        {Version(10, 0), 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        Probes p;
        p.suite = c.suite;
        p.verify = c.verify;
        EXPECT_EQ(TerminalServerFromVersion(c.version, p), c.result) << std::hex << c.version;
        EXPECT_EQ(p.suiteCalls, c.suiteCalls) << std::hex << c.version;
        EXPECT_EQ(p.verifyCalls, c.verifyCalls) << std::hex << c.version;
    }
}

TEST(EnvironmentTest, ProductSuiteMustBeAListHoldingTheExactName) {
    const std::string path = "Software\\PwtTest\\ProductOptions" + std::to_string(::GetCurrentProcessId());
    struct Case {
        DWORD type;
        // The explicit lengths keep the zeros inside the text; built from the bare literal, the
        // string would end at the first one.
        std::string data;  // with its zeros
        int result;
    } cases[] = {
        {REG_MULTI_SZ, std::string("Enterprise\0Terminal Server\0\0", 29), 1},
        {REG_MULTI_SZ, std::string("terminal server\0\0", 17), 0},
        {REG_MULTI_SZ, std::string("Terminal Server Plus\0\0", 22), 0},
        {REG_SZ, std::string("Terminal Server\0", 16), 0},
        {REG_MULTI_SZ, std::string("Terminal Server", 15), 1},  // stored without its zeros
        {REG_MULTI_SZ, std::string(), 0},
    };
    for (const Case& c : cases) {
        HKEY key = nullptr;
        // Later passes open the same key again and overwrite its one value, so the key is deleted
        // once, after the loop.
        ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
        ::RegSetValueExA(key, "ProductSuite", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                         static_cast<DWORD>(c.data.size()));
        ::RegCloseKey(key);
        EXPECT_EQ(HasProductSuiteIn(HKEY_CURRENT_USER, path.c_str(), "Terminal Server"), c.result) << c.data;
    }
    DeleteKeyTree(HKEY_CURRENT_USER, path.c_str());
    EXPECT_EQ(HasProductSuiteIn(HKEY_CURRENT_USER, path.c_str(), "Terminal Server"), 0);  // no key
}

// Wine gives its user the built-in Administrators group; a wrong group SID would not be
// found there.
TEST(EnvironmentTest, WineUserIsAnAdministrator) { EXPECT_EQ(IsUserAdmin(), 1); }

}  // namespace
