/*
 * Runs the shared instance table and the calls that pick or close windows by printer model against
 * the real spooler, registry and window manager. AddPrinterOfModel prepares a printer whose driver
 * key carries a model value, and IsPrinterOfModel and CloseModelWindows are then judged on
 * printers set up that way. RegisterInstance puts window handles into the model's table, from
 * which CloseModelWindows takes them. Windows with the Closable procedure log their WM_CLOSE in
 * g_closed, so a closing test clears that vector right before the call it checks. Names from
 * Unique carry the process id, which keeps parallel runs out of each other's tables.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "monitor/InstanceTable.h"
#include "pwtmon/StartSequence.h"

namespace {

std::string Unique(const char* base) { return std::string(base) + "-" + std::to_string(::GetCurrentProcessId()); }

// Adds a printer whose driver's key names `modelId` (none when null).
void AddPrinterOfModel(const std::string& printer, const std::string& driver, const char* modelId) {
    char exe[MAX_PATH];
    ::GetModuleFileNameA(nullptr, exe, sizeof exe);
    // The running executable is named for all three driver files because its path is certain to
    // exist.
    DRIVER_INFO_3A di = {};
    di.cVersion = 3;
    di.pName = const_cast<char*>(driver.c_str());
    di.pDriverPath = di.pDataFile = di.pConfigFile = exe;
    ::AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&di));
    HANDLE h = nullptr;
    // Printers outlive the process, so one from an earlier run may still be there; it is added
    // only when it cannot be opened. Either way h ends up as the handle closed below.
    if (!::OpenPrinterA(const_cast<char*>(printer.c_str()), &h, nullptr)) {
        PRINTER_INFO_2A pi = {};
        pi.pPrinterName = const_cast<char*>(printer.c_str());
        pi.pPortName = const_cast<char*>("MONT2:");
        pi.pDriverName = di.pName;
        pi.pPrintProcessor = const_cast<char*>("WinPrint");
        pi.pDatatype = const_cast<char*>("RAW");
        h = ::AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // and fails again where it needs the printer.
        ASSERT_NE(h, nullptr) << printer << " " << ::GetLastError();
    }
    ::ClosePrinter(h);
    const std::string key = std::string(PWT_KEY_DRIVERS) + "\\" + driver;
    CRegistryKey k;
    ASSERT_TRUE(k.Open(HKEY_LOCAL_MACHINE, key.c_str(), true, 0));
    // With a null modelId the value is deleted, so that one left by an earlier run cannot pass for
    // the driver's model. That result goes unchecked because the value may not exist.
    if (modelId) ASSERT_TRUE(k.SetText("ModelID", modelId));
    else k.DeleteValue("ModelID");
}

TEST(InstanceTableTest, NewTableGetsItsEndMarkOnceAndUnusableNamesAreNeitherFoundNorFailed) {
    const std::string model = Unique("TBL");
    char name[INSTANCE_NAME_SIZE];
    InstanceTableName(model.c_str(), name, sizeof name);
    HANDLE first = OpenInstanceTable(name);
    ASSERT_NE(first, nullptr);
    auto* bytes = static_cast<uint8_t*>(::MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, INSTANCE_TABLE_SIZE));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], INSTANCE_END_MARK);
    bytes[0] = 'X';  // as if a record were in use
    // The first handle and its view are still open, so the mapping lives on and this call meets
    // the 'X' written above.
    HANDLE second = OpenInstanceTable(name);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(bytes[0], 'X');  // an existing table is not reset
    ::UnmapViewOfFile(bytes);
    ::CloseHandle(second);
    ::CloseHandle(first);

    // A name the system refuses (a backslash outside a namespace prefix).
    HWND live = reinterpret_cast<HWND>(1);
    // Both outputs start as non-null junk, so the nulls checked below show that RegisterInstance
    // clears them on this path too.
    HANDLE table = reinterpret_cast<HANDLE>(1);
    const int r = RegisterInstance("Office", "", "anna", "bad\\model", INSTANCE_KIND_STATUS, nullptr, &live, &table);
    // The answer here is the length of the refused table name, 21 characters of prefix plus 9 for
    // the model, so 30 instead of the 0 of an added record.
    EXPECT_EQ(r, static_cast<int>(std::strlen("PwtV3MapFile_Page_01_bad\\model")));
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(live, nullptr);
}

TEST(InstanceTableTest, IsPrinterOfModel) {
    const std::string model = Unique("POM");
    AddPrinterOfModel("POM Mine", "POM Driver Mine", model.c_str());
    AddPrinterOfModel("POM Other", "POM Driver Other", "OTHER-MODEL");
    AddPrinterOfModel("POM Unnamed", "POM Driver Unnamed", nullptr);
    std::string upper = model;
    for (char& c : upper) c = static_cast<char>(::toupper(c));
    // With process id 1234 the model is POM-1234 and this becomes pom-1234, which must not match.
    std::string lower = model;
    for (char& c : lower) c = static_cast<char>(::tolower(c));
    struct Case { const char* printer; std::string model; bool result; } cases[] = {
        {"POM Mine", model, true},
        {"POM Mine", lower, false},  // the model is compared with case
        {"POM Other", model, false},
        {"POM Unnamed", model, false},
        {"POM No Such Printer", model, true},  // gone printers count as the model's
        {"POM Mine", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPrinterOfModel(c.printer, c.model.c_str()), c.result) << c.printer << " " << c.model;
}

// Windows that close the usual way and remember that they did.
std::vector<HWND> g_closed;
LRESULT CALLBACK Closable(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    // Recorded before DefWindowProcA destroys the window, so the vector also keeps the order of
    // closing.
    if (msg == WM_CLOSE) g_closed.push_back(w);
    return ::DefWindowProcA(w, msg, wp, lp);
}

// Makes a hidden top-level window owned by the test's thread. No message loop runs in these tests,
// so the closing calls must have finished with such a window by the time they return.
HWND MakeWindow(const char* cls) {
    return ::CreateWindowExA(0, cls, "", 0, 0, 0, 0, 0, nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
}

TEST(InstanceTableTest, CloseModelWindowsClosesTheModelsWindowsButNotKindFive) {
    const std::string model = Unique("CMW");
    AddPrinterOfModel("CMW Mine", "CMW Driver Mine", model.c_str());
    AddPrinterOfModel("CMW Other", "CMW Driver Other", "OTHER-MODEL");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Closable;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "InstanceTableTestWindow";
    ASSERT_NE(::RegisterClassA(&wc), 0);

    HWND status = MakeWindow(wc.lpszClassName), prefs = MakeWindow(wc.lpszClassName),
         third = MakeWindow(wc.lpszClassName), fifth = MakeWindow(wc.lpszClassName),
         other = MakeWindow(wc.lpszClassName), mine = MakeWindow(wc.lpszClassName);
    // The handle from the first registration is kept to the end: a named mapping vanishes with its
    // last handle, and the records would go with it. The later handles in t2 can be closed at
    // once.
    HANDLE table = nullptr;
    HWND live = nullptr;
    const char* m = model.c_str();
    ASSERT_EQ(RegisterInstance("CMW Gone", "", "anna", m, INSTANCE_KIND_STATUS, status, &live, &table), 0);
    HANDLE t2 = nullptr;
    ASSERT_EQ(RegisterInstance("CMW Gone", "", "anna", m, INSTANCE_KIND_PREFERENCES, prefs, &live, &t2), 0);
    ::CloseHandle(t2);
    ASSERT_EQ(RegisterInstance("CMW Gone", "", "anna", m, INSTANCE_KIND_3, third, &live, &t2), 0);
    ::CloseHandle(t2);
    ASSERT_EQ(RegisterInstance("CMW Gone", "", "anna", m, INSTANCE_KIND_5, fifth, &live, &t2), 0);
    ::CloseHandle(t2);
    // This record sits in the model's table although the printer's driver names OTHER-MODEL, so
    // being in the table is not enough for a window to be closed.
    ASSERT_EQ(RegisterInstance("CMW Other", "", "anna", m, INSTANCE_KIND_STATUS, other, &live, &t2), 0);
    ::CloseHandle(t2);
    ASSERT_EQ(RegisterInstance("CMW Mine", "", "anna", m, INSTANCE_KIND_STATUS, mine, &live, &t2), 0);
    ::CloseHandle(t2);

    g_closed.clear();
    CloseModelWindows(m);
    // The comparison covers the order too: for "CMW Gone" the preferences window goes before the
    // status window, although it was registered after it.
    EXPECT_EQ(g_closed, (std::vector<HWND>{prefs, status, third, mine}));
    for (HWND w : {prefs, status, third, mine}) EXPECT_FALSE(::IsWindow(w));
    EXPECT_TRUE(::IsWindow(fifth));
    EXPECT_TRUE(::IsWindow(other));

    // A model without a table has nothing to close.
    g_closed.clear();
    CloseModelWindows(Unique("CMW-NONE").c_str());
    EXPECT_TRUE(g_closed.empty());
    ::DestroyWindow(fifth);
    ::DestroyWindow(other);
    ::CloseHandle(table);
}

TEST(InstanceTableTest, CloseWindowsOfClassClosesEveryWindowOfTheClass) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Closable;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    // CloseWindowsOfClass gets nothing but a class name, so the process id in it keeps the windows
    // of another test process out of reach. Three windows of the class show that it does not stop
    // at the first.
    const std::string cls = Unique("CloseByClass");
    wc.lpszClassName = cls.c_str();
    ASSERT_NE(::RegisterClassA(&wc), 0);
    std::vector<HWND> windows = {MakeWindow(cls.c_str()), MakeWindow(cls.c_str()), MakeWindow(cls.c_str())};
    HWND bystander = MakeWindow("STATIC");
    g_closed.clear();
    CloseWindowsOfClass(cls.c_str());
    EXPECT_EQ(g_closed.size(), 3u);
    for (HWND w : windows) EXPECT_FALSE(::IsWindow(w));
    EXPECT_TRUE(::IsWindow(bystander));
    ::DestroyWindow(bystander);
}

}  // namespace
