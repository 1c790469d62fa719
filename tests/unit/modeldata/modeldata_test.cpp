// Loads pwtmodel.dll the way the printer driver does (by path, exports bound by name) and
// checks every table in place, byte layouts included.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "modeldata/ModelData.h"

namespace {

// Loads the module once per test suite and shares its handle through s_module. HalftoneResource
// inherits both suite functions, so its suite does its own load and release on the same static.
// Pointers from Bind, Headers or the resource lie in the mapped image and are valid only until
// TearDownTestSuite frees it. The path is built from the test program's own location, so the
// working directory does not matter.
class ModelModule : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char path[MAX_PATH];
        DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
        ASSERT_GT(n, 0u);
        std::string p(path, n);
        // The test runs from <build>/tests, the module is built into <build>/bin.
        p = p.substr(0, p.find_last_of('\\')) + "\\..\\bin\\pwtmodel.dll";
        s_module = ::LoadLibraryA(p.c_str());
        ASSERT_NE(s_module, nullptr) << p << " error " << ::GetLastError();
    }
    static void TearDownTestSuite() {
        if (s_module) ::FreeLibrary(s_module);
        s_module = nullptr;
    }
    // GetProcAddress returns the address of the exported variable itself, so
    // Bind<int32_t>("nModelType") points at the number and Bind<wchar_t> at the first character of
    // a string. A name that is not exported gives null, which has to be ruled out before reading.
    template <typename T>
    static const T* Bind(const char* name) {
        return reinterpret_cast<const T*>(::GetProcAddress(s_module, name));
    }
    // A module handle is the address the image is mapped at. e_lfanew leads from there to the NT
    // headers, and the relative addresses in their directories are added to the same base. The
    // 64-bit layout is taken for granted here; the export test checks the magic number for it.
    static const IMAGE_NT_HEADERS64* Headers() {
        auto base = reinterpret_cast<const BYTE*>(s_module);
        auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        return reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    }
    static HMODULE s_module;
};
HMODULE ModelModule::s_module = nullptr;

// Null becomes a visible text, because a std::wstring cannot be built from a null pointer and an
// absent string must not compare equal to an empty one.
std::wstring Wide(const wchar_t* s) { return s ? std::wstring(s) : std::wstring(L"(null)"); }

TEST_F(ModelModule, ExportsExactlyTheTwelveDataSymbols) {
    const std::set<std::string> expected = {
        "PaperOriList",     "PaperOriListSize",    "nModelType",          "nColorType",
        "nInterlanguageID", "bNoOptionUnit",       "nOffsetType",         "bUseSubmissionID",
        "szCometExistPattern", "szKXPrinter4RegKey", "stRegInfoKXPrinter4", "stRegInfoPrinterData"};
    auto base = reinterpret_cast<const BYTE*>(s_module);
    const IMAGE_NT_HEADERS64* nt = Headers();
    ASSERT_EQ(nt->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    // AddressOfNames leads to an array of 32-bit offsets, so the base is added twice: once to
    // reach the array and once to reach each name. Collecting the names in a set makes their order
    // irrelevant and shows extra names as well as absent ones.
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> found;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) found.insert(reinterpret_cast<const char*>(base + names[i]));
    EXPECT_EQ(found, expected);

    // Data, not code: every export lies in a section that cannot be executed or written.
    for (const std::string& name : expected) {
        auto p = reinterpret_cast<const BYTE*>(::GetProcAddress(s_module, name.c_str()));
        ASSERT_NE(p, nullptr) << name;
        MEMORY_BASIC_INFORMATION mbi;
        ASSERT_NE(::VirtualQuery(p, &mbi, sizeof mbi), 0u);
        // The low byte holds the basic page protection. The bits above it are modifiers such as
        // PAGE_GUARD (0x100) and are masked off before the comparison.
        EXPECT_EQ(mbi.Protect & 0xFF, static_cast<DWORD>(PAGE_READONLY)) << name;
    }
}

// No C runtime: the entry point is the module's own, and all it calls is the switch-off
// of thread notifications.
TEST_F(ModelModule, ImportsOnlyDisableThreadLibraryCalls) {
    auto base = reinterpret_cast<const BYTE*>(s_module);
    const IMAGE_DATA_DIRECTORY& dir = Headers()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    std::vector<std::string> imports;
    // The descriptor array has no count; it ends at the entry whose Name is zero, and each thunk
    // list ends at a zero entry.
    for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        std::string dll = reinterpret_cast<const char*>(base + d->Name);
        // The names are taken through OriginalFirstThunk because the loader overwrites the
        // FirstThunk array with function addresses when it loads the module.
        for (auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + d->OriginalFirstThunk);
             thunk->u1.AddressOfData; ++thunk) {
            // An import by ordinal carries a number instead of the offset of a name, so it must be
            // ruled out before the next line follows that offset.
            ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL64(thunk->u1.Ordinal)) << dll;
            auto byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData);
            imports.push_back(dll + "!" + reinterpret_cast<const char*>(byName->Name));
        }
    }
    ASSERT_EQ(imports.size(), 1u);
    // Compared without regard to case, since the spelling of the DLL name, such as KERNEL32.dll,
    // comes from the import library.
    EXPECT_EQ(lstrcmpiA(imports[0].c_str(), "kernel32.dll!DisableThreadLibraryCalls"), 0) << imports[0];
    EXPECT_NE(Headers()->OptionalHeader.AddressOfEntryPoint, 0u);
}

TEST_F(ModelModule, ScalarValues) {
    struct { const char* name; int32_t value; } cases[] = {
        {"nModelType", 1},    {"nColorType", 1},  {"nInterlanguageID", 1002},
        {"bNoOptionUnit", 1}, {"nOffsetType", 0}, {"bUseSubmissionID", 0},
    };
    for (const auto& c : cases) {
        // The yes/no values are read as full 32-bit integers like the rest, so storing one in a
        // single byte would change what is read here.
        const int32_t* v = Bind<int32_t>(c.name);
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(*v, c.value) << c.name;
    }
    EXPECT_EQ(Wide(Bind<wchar_t>("szCometExistPattern")), L"Q_LEST*.DLL");
    EXPECT_EQ(Wide(Bind<wchar_t>("szKXPrinter4RegKey")), L"SOFTWARE\\KARVO\\KXPrinter4");
}

TEST_F(ModelModule, PaperOrientationListIsReadBySize) {
    const uint32_t expected[24][2] = {{9, 0},   {12, 2},  {13, 0}, {8, 2},   {11, 0},  {1, 0},   {6, 0},  {5, 0},
                                      {7, 0},   {14, 0},  {37, 0}, {3, 2},   {220, 0}, {60, 0},  {20, 0}, {100, 0},
                                      {34, 0},  {28, 0},  {31, 0}, {223, 2}, {226, 2}, {239, 2}, {66, 2}, {256, 0}};
    const uint32_t* size = Bind<uint32_t>("PaperOriListSize");
    const BYTE* list = Bind<BYTE>("PaperOriList");
    ASSERT_NE(size, nullptr);
    ASSERT_NE(list, nullptr);
    // The count must be settled first: it bounds the loop below, and expected has just 24 rows.
    ASSERT_EQ(*size, 24u);
    // Read as raw 12-byte records, as a consumer that knows nothing of our structure would.
    for (uint32_t i = 0; i < *size; ++i) {
        uint32_t rec[3];
        // Record 1 starts at byte 12 and must read 12, 0, 2. The middle word is zero in all 24
        // records.
        std::memcpy(rec, list + 12 * i, sizeof rec);
        EXPECT_EQ(rec[0], expected[i][0]) << "record " << i;
        EXPECT_EQ(rec[1], 0u) << "record " << i;
        EXPECT_EQ(rec[2], expected[i][1]) << "record " << i;
    }
}

// The expected content of one 40-byte record, in the order of its five eight-byte values. type and
// number are 64 bits wide so that the whole slot is compared and stray upper bits fail too.
struct RegCase {
    const wchar_t* subkey;
    const wchar_t* value;
    uint64_t type;
    const wchar_t* text;
    uint64_t number;
};

// Checks one record through its raw bytes. The three string slots hold addresses that are valid in
// this process, because the loader adjusted them when it mapped the module, so they can be
// followed directly. A null slot matches only an expected null, not an empty text.
void ExpectRecord(const BYTE* raw, const RegCase& c, int index) {
    uint64_t f[5];
    std::memcpy(f, raw, sizeof f);
    SCOPED_TRACE(testing::Message() << "record " << index);
    auto str = [](uint64_t p) { return p ? std::wstring(reinterpret_cast<const wchar_t*>(p)) : std::wstring(L"(null)"); };
    EXPECT_EQ(str(f[0]), Wide(c.subkey));
    EXPECT_EQ(str(f[1]), Wide(c.value));
    EXPECT_EQ(f[2], c.type);
    EXPECT_EQ(str(f[3]), Wide(c.text));
    EXPECT_EQ(f[4], c.number);
}

TEST_F(ModelModule, ComponentRecordsEndWithAnAllZeroRecord) {
    const RegCase expected[] = {
        {L"KXAPI4", L"Path", 1, L"KXAPI4.dll", 0},
        {L"KXAPI4\\OldKXAPIPorts", nullptr, 1, nullptr, 0},
        {L"SHARE4", L"Path", 1, L"KXPSHRE4.dll", 0},
        {L"SHARE4\\Env", nullptr, 1, nullptr, 0},
        {L"Relay4", L"AllowMonitoring", 4, nullptr, 0},
        {L"Relay4", L"Path", 1, L"RELAY4.EXE", 0},
        {L"Relay4", L"NotUseMailSlot", 4, nullptr, 0},
        {L"Relay4", L"Relay4Inf", 1, L"kxprly4.dat", 0},
        {L"Relay4\\Env", L"SS_KXRcvCmdTimeOut", 4, nullptr, 40000},
    };
    const BYTE* records = Bind<BYTE>("stRegInfoKXPrinter4");
    ASSERT_NE(records, nullptr);
    // A consumer walks until the all-zero record; it must meet exactly nine before it.
    int count = 0;
    // The limit of 64 ends the walk when no zero record turns up; count is then 64 and the
    // assertion fails. A record such as SHARE4\Env, with null value, null text and number 0, does
    // not end the walk, since its subkey pointer and type are not zero.
    static const BYTE zero[40] = {};
    while (count < 64 && std::memcmp(records + 40 * count, zero, 40) != 0) ++count;
    ASSERT_EQ(count, 9);
    for (int i = 0; i < count; ++i) ExpectRecord(records + 40 * i, expected[i], i);
}

TEST_F(ModelModule, PrinterDataIsOneRecord) {
    const BYTE* record = Bind<BYTE>("stRegInfoPrinterData");
    ASSERT_NE(record, nullptr);
    ExpectRecord(record, {nullptr, L"KXPBIDIName", 1, L"KxpBidi.dll", 0}, 0);
}

// Finds the resource of type 100 and name 1 in US English before each test and leaves data and
// size for it. The memory belongs to the loaded module, so there is nothing to free.
class HalftoneResource : public ModelModule {
protected:
    void SetUp() override {
        HRSRC res = ::FindResourceExA(s_module, MAKEINTRESOURCEA(100), MAKEINTRESOURCEA(1),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        ASSERT_NE(res, nullptr);
        size = ::SizeofResource(s_module, res);
        HGLOBAL g = ::LoadResource(s_module, res);
        ASSERT_NE(g, nullptr);
        data = static_cast<const BYTE*>(::LockResource(g));
        ASSERT_NE(data, nullptr);
    }
    // memcpy lets a value be read at any offset without regard to alignment. The bytes are taken
    // in the machine's own order, low byte first on x64.
    uint16_t U16(DWORD at) const { uint16_t v; std::memcpy(&v, data + at, 2); return v; }
    uint32_t U32(DWORD at) const { uint32_t v; std::memcpy(&v, data + at, 4); return v; }
    DWORD size = 0;
    const BYTE* data = nullptr;
};

TEST_F(HalftoneResource, HeaderFields) {
    ASSERT_EQ(size, 1984u);
    EXPECT_EQ(std::memcmp(data, "KRTT", 4), 0);
    struct { DWORD at; int width; uint32_t value; } fields[] = {
        {4, 2, 16},  {6, 2, 1024}, {8, 4, 24},   {16, 4, 64},  {32, 2, 0x8006}, {48, 4, 4},
        {80, 2, 16}, {82, 2, 1},   {84, 2, 1},   {86, 2, 0},   {88, 4, 1952},
        {96, 2, 16}, {98, 2, 0},   {100, 2, 1},  {102, 2, 0},  {104, 4, 1952},
    };
    // Marks the header bytes that have a stated value, starting with the four of the tag. The
    // field {8, 4, 24} marks bytes 8 to 11, so 12 to 15 stay unmarked and must be zero in the last
    // loop.
    std::vector<bool> named(112, false);
    for (int i = 0; i < 4; ++i) named[i] = true;
    for (const auto& f : fields) {
        EXPECT_EQ(f.width == 2 ? U16(f.at) : U32(f.at), f.value) << "offset " << f.at;
        for (int i = 0; i < f.width; ++i) named[f.at + i] = true;
    }
    for (DWORD i = 0; i < 112; ++i)
        if (!named[i]) {
            EXPECT_EQ(data[i], 0) << "header byte " << i;
        }
}

// The parts follow each other without gaps: curves at 112 and 368 (256 bytes each), matrices at
// 624 (1024 bytes) and 1648 (256 bytes), three 16-byte screen records at 1904 and two 16-byte
// resolution records at 1952, ending at 1984, the resource size. Resizing one part moves the
// offsets of those behind it.
TEST_F(HalftoneResource, TablesPointAtCurvesAndMatrices) {
    ASSERT_EQ(size, 1984u);
    struct { uint16_t dpi; } resolutions[] = {{600}, {0}};
    for (int r = 0; r < 2; ++r) {
        const DWORD rec = 1952 + 16 * r;
        EXPECT_EQ(U16(rec), resolutions[r].dpi);
        EXPECT_EQ(U16(rec + 2), 3);
        EXPECT_EQ(U32(rec + 4), 1904u);
        for (int i = 8; i < 16; ++i) EXPECT_EQ(data[rec + i], 0);
    }
    struct { uint32_t curve, matrix; uint16_t param, w, h, levels; } screens[] = {
        {368, 1648, 106, 16, 16, 128}, {368, 1648, 106, 16, 16, 128}, {112, 624, 53, 32, 32, 512}};
    for (int s = 0; s < 3; ++s) {
        const DWORD rec = 1904 + 16 * s;
        SCOPED_TRACE(testing::Message() << "screen " << s);
        EXPECT_EQ(U32(rec), screens[s].curve);
        EXPECT_EQ(U32(rec + 4), screens[s].matrix);
        EXPECT_EQ(U16(rec + 8), screens[s].param);
        EXPECT_EQ(U16(rec + 10), screens[s].w);
        EXPECT_EQ(U16(rec + 12), screens[s].h);
        EXPECT_EQ(U16(rec + 14), screens[s].levels);
    }
}

TEST_F(HalftoneResource, ToneCurvesRiseFromZeroTo255) {
    ASSERT_EQ(size, 1984u);
    for (DWORD curve : {112u, 368u}) {
        SCOPED_TRACE(testing::Message() << "curve at " << curve);
        EXPECT_EQ(data[curve], 0);
        EXPECT_EQ(data[curve + 255], 255);
        // Equal neighbours are allowed, so a curve may have flat stretches. The first fall ends
        // the test instead of reporting up to 255 steps.
        for (int i = 1; i < 256; ++i) ASSERT_GE(data[curve + i], data[curve + i - 1]) << "step " << i;
    }
    EXPECT_NE(std::memcmp(data + 112, data + 368, 256), 0) << "the two screens share one curve";
}

TEST_F(HalftoneResource, ThresholdMatricesUseEveryLevelEqually) {
    ASSERT_EQ(size, 1984u);
    // perLevel is the cell count divided by the 256 byte values: 1024 / 256 = 4 for the 32 by 32
    // matrix and 256 / 256 = 1 for the 16 by 16 one.
    struct { DWORD at, cells, perLevel; } matrices[] = {{624, 1024, 4}, {1648, 256, 1}};
    for (const auto& m : matrices) {
        SCOPED_TRACE(testing::Message() << "matrix at " << m.at);
        std::vector<DWORD> histogram(256, 0);
        for (DWORD i = 0; i < m.cells; ++i) ++histogram[data[m.at + i]];
        for (int level = 0; level < 256; ++level) ASSERT_EQ(histogram[level], m.perLevel) << "level " << level;
        // Neighbours differ widely, so a flat tone does not come out as a gradient.
        EXPECT_GT(std::abs(int(data[m.at]) - int(data[m.at + 1])), 64);
    }
}

}  // namespace
