// Checks the language and sound modules the way the programs use them:
// loaded as data files, resources found by number.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resources/pwtres.h"

namespace {

std::string BinPath(const char* file) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string dir(path, n);
    dir.resize(dir.find_last_of("\\/") + 1);
    return dir + "..\\bin\\" + file;
}

// Owns one module handle for the length of a test. The module is mapped as data, so none of its
// code runs and only its resources can be used. A failed load leaves a null handle, which a caller
// has to check through Get.
class CDataModule {
public:
    explicit CDataModule(const char* file)
        : m_module(LoadLibraryExA(BinPath(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~CDataModule() {
        if (m_module) FreeLibrary(m_module);
    }
    // A copy would hold the same handle, and both destructors would release it.
    CDataModule(const CDataModule&) = delete;
    CDataModule& operator=(const CDataModule&) = delete;
    HMODULE Get() const { return m_module; }

    // The raw bytes of a resource, empty when it is missing.
    std::string Raw(LPCSTR type, int id) const {
        // With a null module this call would search the test program itself, which is one reason
        // why SetUp asserts the handle first.
        HRSRC r = FindResourceA(m_module, MAKEINTRESOURCEA(id), type);
        if (!r) return {};
        HGLOBAL g = LoadResource(m_module, r);
        const void* p = g ? LockResource(g) : nullptr;
        // The locked memory belongs to the module and is not released here. The bytes are copied
        // with their size, so they may contain zeros and may outlive the module.
        return p ? std::string(static_cast<const char*>(p), SizeofResource(m_module, r)) : std::string();
    }
    std::string String(int id) const {
        char buf[2048];
        // LoadStringA returns 0 for an absent string, which gives an empty result. The text
        // arrives converted to the system's ANSI code page and is cut at 2047 bytes.
        int n = LoadStringA(m_module, id, buf, sizeof buf);
        return std::string(buf, n > 0 ? n : 0);
    }

private:
    HMODULE m_module;
};

// Both ends are included: Range(3000, 3004) gives five numbers.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

// The string numbers that the tests below loop over. A number added here must have text in each
// language module and must hold no printf directive unless the format test lists it. Its German
// text must differ from the English one unless the German test exempts it.
std::vector<int> NamedStrings() {
    std::vector<int> ids = {1100, 1120, 1121, 1122, 1123, 1130, 1131, 1132, 1134, 1223, 1340, 1350,
                            1356, 1360, 1382, 1599, 1522, 1650, 1651, 1652, 1700, 1800, 1801, 1803,
                            3010, 3011, 1911, 1912, 1913, 1914, 1915, 1916};
    for (auto r : {Range(1501, 1536), Range(1810, 1825), Range(2200, 2209), Range(3000, 3004),
                   Range(3020, 3055), Range(3060, 3095), Range(3100, 3108), Range(3110, 3118)})
        ids.insert(ids.end(), r.begin(), r.end());
    return ids;
}

// Counts printf directives; "%%" is not one.
int Directives(const std::string& s, int* strings) {
    int n = 0;
    *strings = 0;
    // Stops one short of the end because each test looks at the following character; a lone "%" at
    // the very end is therefore not counted.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] != '%') continue;
        // Skips both characters, so the "s" of "%%s" is not taken for a directive.
        if (s[i + 1] == '%') { ++i; continue; }
        ++n;
        // Counts a plain "%s" only. A directive with a width, such as "%5s", raises the total but
        // not this count, and so fails a check that wants both to be 1.
        if (s[i + 1] == 's') ++*strings;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Dialog templates as the dialog manager reads them.

struct DialogItem {
    // Holds the fields of one control that the tests compare. Position and size are in dialog
    // units, as in the template, not in pixels.
    int id;
    short x, y, cx, cy;
    DWORD style;
    int classOrdinal = -1;  // 0x82 for "Static"; -1 for a class given by name
    std::wstring className;
    int textOrdinal = -1;   // a resource number given as the text (an icon's)
    std::wstring text;
};

// A string or ordinal field of a template: the ordinal, or -1 and the string.
const BYTE* ReadSzOrOrd(const BYTE* p, int* ordinal, std::wstring* text) {
    // The field is either the word 0xFFFF followed by an ordinal, 4 bytes in all, or a
    // zero-terminated UTF-16 string. The return value is the first byte after it: an empty string
    // takes 2 bytes and "OK" takes 6. For an ordinal the text is left as it was.
    const WORD* w = reinterpret_cast<const WORD*>(p);
    if (*w == 0xFFFF) {
        *ordinal = w[1];
        return p + 4;
    }
    *ordinal = -1;
    text->assign(reinterpret_cast<const wchar_t*>(w));
    return reinterpret_cast<const BYTE*>(w + text->size() + 1);
}

struct Dialog {
    bool extended = false;
    DWORD style = 0;
    std::wstring face;
    std::wstring title;
    std::vector<DialogItem> items;
};

// Steps over a field of the same form as ReadSzOrOrd without keeping it. An absent menu or class
// is a single zero word, so it takes 2 bytes.
const BYTE* SkipSzOrOrd(const BYTE* p) {
    const WORD* w = reinterpret_cast<const WORD*>(p);
    if (*w == 0xFFFF) return p + 4;
    while (*w) ++w;
    return reinterpret_cast<const BYTE*>(w + 1);
}

const BYTE* AlignDword(const BYTE* base, const BYTE* p) {
    // Rounds the offset from the start of the template up to a multiple of 4: 45 becomes 48, and
    // 48 stays. The offset counts and not the address, because the template is a copy that may lie
    // anywhere in memory.
    return base + ((p - base + 3) & ~3);
}

// Walks the template from front to back. Each field of variable length decides where the next one
// starts, so a field skipped or misjudged shifts everything after it. A false return can leave out
// partly filled, which is why the tests assert the result before they use the dialog.
bool ParseDialog(const std::string& raw, Dialog* out) {
    // 26 bytes is the fixed part of an extended template, up to and including the dialog's size.
    if (raw.size() < 26) return false;
    const BYTE* base = reinterpret_cast<const BYTE*>(raw.data());
    const BYTE* end = base + raw.size();
    const WORD* w = reinterpret_cast<const WORD*>(base);
    out->extended = w[0] == 1 && w[1] == 0xFFFF;
    if (!out->extended) return false;  // every module template is DIALOGEX
    const BYTE* p = base;
    DWORD style;
    memcpy(&style, p + 12, 4);
    out->style = style;
    WORD count;
    memcpy(&count, p + 16, 2);
    p += 26;                 // dlgVer..cy
    p = SkipSzOrOrd(p);      // menu
    p = SkipSzOrOrd(p);      // class
    int titleOrdinal = -1;
    p = ReadSzOrOrd(p, &titleOrdinal, &out->title);
    // The font fields exist only when the style has this flag. Reading them without it would
    // swallow the start of the first control.
    if (style & DS_SETFONT) {
        p += 6;              // point size, weight, italic, charset
        const wchar_t* f = reinterpret_cast<const wchar_t*>(p);
        out->face = f;
        p = SkipSzOrOrd(p);
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control starts on a 4-byte boundary, while the field before it can end on any even
        // offset or after creation data of odd length.
        p = AlignDword(base, p);
        // Covers the 24 fixed bytes of a control: a help number, two styles, four 16-bit
        // coordinates and a 32-bit id.
        if (p + 24 > end) return false;
        DialogItem it;
        DWORD id;
        memcpy(&it.style, p + 8, 4);
        memcpy(&it.x, p + 12, 2);
        memcpy(&it.y, p + 14, 2);
        memcpy(&it.cx, p + 16, 2);
        memcpy(&it.cy, p + 18, 2);
        memcpy(&id, p + 20, 4);
        // Going through a signed type turns the id 0xFFFFFFFF into -1, the usual id of a control
        // that is never addressed.
        it.id = static_cast<int>(static_cast<LONG>(id));
        p += 24;
        p = ReadSzOrOrd(p, &it.classOrdinal, &it.className);
        p = ReadSzOrOrd(p, &it.textOrdinal, &it.text);
        // A static control can be given by name or by ordinal. Setting the ordinal for both lets
        // the picture test look at one field.
        if (it.className == L"Static" || it.className == L"STATIC") it.classOrdinal = 0x82;
        WORD extra;
        memcpy(&extra, p, 2);
        // The count covers only the creation data that follows it, so the 2 bytes of the count
        // itself are added.
        p += 2 + extra;
        out->items.push_back(it);
    }
    // The text fields are walked without a check of their own; this comparison turns down a
    // template whose last fields ran past its data.
    return p <= end;
}

// Pairs a dialog with the control ids that it must contain. Further controls in the template are
// accepted.
struct DialogCase {
    int id;
    std::vector<int> controls;
};

const std::vector<DialogCase>& DialogCases() {
    // Built at the first call and shared by the tests through the reference. A dialog with an
    // empty control list is still parsed and checked for its font.
    static const std::vector<DialogCase> cases = {
        {IDD_PREFERENCES, {IDOK, IDCANCEL, IDHELP, 200, 201, 202, 203, 204, 205, 206, 207, 208, 220, 221,
                           222, 223, 270, 271, 272}},
        {IDD_STATUS, {IDOK, 151, 210, 212, 213, 214, 215, 217, 218, 219, 241, 300, 301, 302, 307, 312, 330,
                      331, 335, 339, 351, 363, 364, 380, 381, 382}},
        {IDD_ABOUTBOX, {IDOK, 289, 290, 291, 292, 293}},
        {IDD_COMM_SETTINGS, {IDOK, IDCANCEL, 390, 391}},
        {IDD_PROGRESS, {}},
        {IDD_ORDER, {IDOK, 154, 156, 187, 390, 391}},
    };
    return cases;
}

// ---------------------------------------------------------------------------

class LanguageModule : public ::testing::TestWithParam<const char*> {
protected:
    // Runs before each test with the module named by the parameter. Its fatal assertion keeps the
    // test body from running on a null module.
    void SetUp() override {
        m_module.reset(new CDataModule(GetParam()));
        ASSERT_NE(m_module->Get(), nullptr) << BinPath(GetParam());
    }
    std::unique_ptr<CDataModule> m_module;
};

TEST_P(LanguageModule, EveryNamedStringHasText) {
    for (int id : NamedStrings()) EXPECT_FALSE(m_module->String(id).empty()) << "string " << id;
}

TEST_P(LanguageModule, NumbersAndDigitsReadAsTheProgramExpects) {
    // The polling interval is parsed as a decimal number of seconds.
    std::string interval = m_module->String(IDS_DEFAULT_INTERVAL);
    EXPECT_GT(atoi(interval.c_str()), 0) << interval;
    // The conversion alone would accept "30 s" as 30, so the text is also required to hold digits
    // only.
    EXPECT_EQ(interval.find_first_not_of("0123456789"), std::string::npos) << interval;
    // The ten digit strings must have consecutive numbers in order: IDS_DIGIT_0 + 7 has to read
    // "7".
    for (int d = 0; d <= 9; ++d) EXPECT_EQ(m_module->String(IDS_DIGIT_0 + d), std::string(1, char('0' + d)));
    // The joiner is cut off the end of a detail list by its length: it must not be empty.
    EXPECT_EQ(m_module->String(IDS_DETAIL_SEPARATOR), "\r\n");
}

TEST_P(LanguageModule, FormatStringsHoldExactlyTheirOnePlaceholder) {
    // These texts go through a printf-style format with one string argument;
    // everything else is shown as it is and must not look like a format.
    const std::set<int> formats = {3046, 3068, 3069, IDS_ORDER_PRINTER, IDS_REASON_LINE, IDS_TRAY_RUNNING_LOW};
    for (int id : NamedStrings()) {
        int strings = 0;
        int n = Directives(m_module->String(id), &strings);
        if (formats.count(id)) {
            // Both counts are needed: a text with "%d" has one directive but no string, and would
            // misread the argument it is given. Numbers are checked here only if NamedStrings
            // lists them.
            EXPECT_EQ(n, 1) << "string " << id;
            EXPECT_EQ(strings, 1) << "string " << id;
        } else {
            EXPECT_EQ(n, 0) << "string " << id << ": " << m_module->String(id);
        }
    }
    // A detail list repeats the text before "%s" on its line for every entry.
    for (int id : {3068, 3069}) {
        std::string s = m_module->String(id);
        size_t at = s.find("%s");
        // Searches backwards from the placeholder for the start of its line. In a text such as
        // "Low:\r\n- %s" the newline is at 5 and the placeholder at 8, which leaves 8 - 5 - 1 = 2
        // characters for the bullet.
        size_t line = s.rfind('\n', at);
        EXPECT_NE(line, std::string::npos) << id << ": the list starts a line of its own";
        EXPECT_GT(at - line - 1, 0u) << id << ": each entry gets a bullet";
    }
}

TEST_P(LanguageModule, DialogsHoldTheControlsTheProgramsUse) {
    for (const DialogCase& c : DialogCases()) {
        Dialog d;
        // A fatal check, since the lines below would otherwise judge a dialog that is only partly
        // read.
        ASSERT_TRUE(ParseDialog(m_module->Raw(RT_DIALOG, c.id), &d)) << "dialog " << c.id;
        EXPECT_TRUE(d.style & DS_SETFONT) << "dialog " << c.id;
        // English names the face that a double-byte system replaces by its GUI font
        // (the fall-back of its users); Japanese keeps the face of a Japanese dialog.
        const std::wstring face = std::string(GetParam()) == "pwt3enu.dll"   ? L"MS Sans Serif"
                                  : std::string(GetParam()) == "pwt3jpn.dll" ? L"MS UI Gothic"
                                                                             : L"MS Shell Dlg";
        EXPECT_EQ(d.face, face) << "dialog " << c.id;
        std::set<int> ids;
        for (const DialogItem& it : d.items) ids.insert(it.id);
        for (int want : c.controls) EXPECT_TRUE(ids.count(want)) << "dialog " << c.id << " lacks " << want;
    }
}

TEST_P(LanguageModule, IconAndPictureControlsHaveASizeToDrawIn) {
    // A static control that shows an icon or a bitmap keeps the size of its
    // template: one of 0 x 0 is never drawn, whatever is set into it later.
    // The pictures and bars that the programs draw themselves are listed.
    const std::map<int, std::set<int>> drawn = {
        {IDD_STATUS, {IDC_PRINTER_PICTURE, IDC_PAPER_LEVEL, IDC_TONER_LEVEL, IDC_SECOND_LEVEL}},
        {IDD_PREFERENCES, {IDC_TRAY_PICKER}},
    };
    // Collects the controls that were really measured, for the check after the loop.
    std::set<int> seen;
    for (const DialogCase& c : DialogCases()) {
        Dialog d;
        ASSERT_TRUE(ParseDialog(m_module->Raw(RT_DIALOG, c.id), &d)) << "dialog " << c.id;
        auto listed = drawn.find(c.id);
        for (const DialogItem& it : d.items) {
            // The low bits of a static style hold one type as a number, not separate flags, so
            // they are masked out and compared as a whole.
            const DWORD type = it.style & SS_TYPEMASK;
            const bool picture = it.classOrdinal == 0x82 && (type == SS_ICON || type == SS_BITMAP);
            // Leaves out controls that are neither icon nor bitmap, unless the table lists them as
            // drawn by the programs.
            if (!picture && (listed == drawn.end() || !listed->second.count(it.id))) continue;
            seen.insert(it.id);
            EXPECT_GE(it.cx, 10) << "dialog " << c.id << " control " << it.id;
            EXPECT_GE(it.cy, 9) << "dialog " << c.id << " control " << it.id;
            // An icon named in the template must be one the module has.
            if (type == SS_ICON && it.textOrdinal >= 0)
                EXPECT_FALSE(m_module->Raw(RT_GROUP_ICON, it.textOrdinal).empty())
                    << "dialog " << c.id << " control " << it.id << " icon " << it.textOrdinal;
        }
    }
    const std::set<int> icons = {IDC_STATUS_ICON, IDC_TONER_ICON, IDC_SOUND_ICON, IDC_TRAY_GROUP_ICON,
                                 IDC_TRAY_PICTURE, IDC_ABOUT_ICON};
    // Without this check a control that was removed or changed its type would simply be passed
    // over above, and the test would succeed without measuring it.
    for (int id : icons) EXPECT_TRUE(seen.count(id)) << "control " << id << " is no icon or picture control";
}

TEST_P(LanguageModule, ConsumablesListNamesThePartTheDisplayShowsAsLow) {
    // Condition bit 0 paints the second consumable's bar red, bit 6 blinks the
    // toner icon: each list entry names the part whose label stands beside it.
    Dialog d;
    ASSERT_TRUE(ParseDialog(m_module->Raw(RT_DIALOG, IDD_STATUS), &d));
    // Finds a control's text and strips the colon that belongs to the label and not to the name:
    // "Toner:" gives "Toner". 0xFF1A is the full-width colon of Japanese text. An unknown control
    // gives an empty string.
    auto label = [&d](int id) {
        for (const DialogItem& it : d.items)
            if (it.id == id) {
                std::wstring s = it.text;
                while (!s.empty() && (s.back() == L':' || s.back() == L' ' || s.back() == 0xFF1A)) s.pop_back();
                return s;
            }
        return std::wstring();
    };
    // Loads the string as UTF-16, the form the template uses, so that the comparison does not
    // depend on the system's code page.
    auto str = [this](int id) {
        wchar_t buf[256];
        int n = LoadStringW(m_module->Get(), id, buf, 256);
        return std::wstring(buf, n > 0 ? n : 0);
    };
    EXPECT_EQ(str(IDS_LOW_SECOND), label(IDC_SECOND_LABEL));
    EXPECT_EQ(str(IDS_LOW_TONER), label(IDC_TONER_LABEL));
    // Item 7 watches the toner bit alone.
    EXPECT_NE(str(IDS_ITEM_TONER_LOW).find(str(IDS_LOW_TONER)), std::wstring::npos);
}

TEST_P(LanguageModule, StatusDialogSectionsLieOnTheirSideOfTheDivider) {
    // The view moves each section's controls as a block, cut at the top of
    // the divider: a control on the wrong side would travel with the wrong section.
    Dialog d;
    ASSERT_TRUE(ParseDialog(m_module->Raw(RT_DIALOG, IDD_STATUS), &d));
    // Each control listed here is held to its side of the divider; a control in neither set is not
    // checked. A control added to the dialog has to be entered in the set for its section.
    const std::set<int> above = {IDOK, 210, 212, 213, 214, 215, 217, 218, 219, 241, 381, 382};
    const std::set<int> below = {151, 300, 301, 302, 307, 312, 330, 331, 335, 339, 351, 363, 364};
    int divider = -1;
    for (const DialogItem& it : d.items)
        if (it.id == IDC_DIVIDER) divider = it.y;
    // With no divider found there would be no line to compare with, so the test ends here.
    ASSERT_GE(divider, 0);
    for (const DialogItem& it : d.items) {
        if (above.count(it.id)) {
            // The top plus the height is the bottom edge. An upper control may touch the divider
            // but not reach past it.
            EXPECT_LE(it.y + it.cy, divider) << "control " << it.id;
        }
        if (below.count(it.id)) {
            EXPECT_GE(it.y, divider) << "control " << it.id;
        }
    }
}

struct Dib {
    LONG w = 0, h = 0;
    WORD bits = 0;
    std::string raw;
};

// A bitmap resource starts directly with its info header, without the header of a .bmp file. When
// it is missing or too short the sizes stay 0, so the caller's comparison fails.
Dib ReadDib(const CDataModule& m, int id) {
    Dib d;
    d.raw = m.Raw(RT_BITMAP, id);
    if (d.raw.size() < sizeof(BITMAPINFOHEADER)) return d;
    BITMAPINFOHEADER h;
    memcpy(&h, d.raw.data(), sizeof h);
    d.w = h.biWidth;
    d.h = h.biHeight;
    d.bits = h.biBitCount;
    return d;
}

// Colour of one pixel of a 24-bit bottom-up DIB, as 0xRRGGBB.
DWORD Pixel(const Dib& d, int x, int y) {
    // Rows are padded to a multiple of 4 bytes: a width of 75 needs 225 bytes and takes 228.
    size_t stride = (d.w * 3 + 3) & ~3;
    // The pixels follow the header at once, as a 24-bit bitmap is read here without a colour
    // table, and the bottom row is stored first. For the 60 x 15 bitmap, pixel (0, 0) lies at 40 +
    // 14 * 180 = 2560.
    size_t at = sizeof(BITMAPINFOHEADER) + (d.h - 1 - y) * stride + x * 3;
    const BYTE* p = reinterpret_cast<const BYTE*>(d.raw.data()) + at;
    // The bytes are stored as blue, green, red, so the third one goes into the highest place.
    return (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];
}

TEST_P(LanguageModule, BitmapsHaveTheSizesTheControlsDrawThem) {
    struct Case {
        int id;
        LONG w, h;
    } cases[] = {
        {5000, 75, 60}, {5001, 75, 60}, {5002, 75, 60}, {585, 60, 15}, {400, 48, 16},
        {500, 88, 30}, {501, 88, 30}, {502, 88, 30}, {503, 88, 30},
    };
    for (const Case& c : cases) {
        Dib d = ReadDib(*m_module, c.id);
        EXPECT_EQ(d.w, c.w) << "bitmap " << c.id;
        EXPECT_EQ(d.h, c.h) << "bitmap " << c.id;
        // The header fields can be right in data that the system cannot load, so the bitmap is
        // also loaded in earnest. The two zeros ask for its own size.
        HANDLE img = LoadImageA(m_module->Get(), MAKEINTRESOURCEA(c.id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
        EXPECT_NE(img, nullptr) << "bitmap " << c.id;
        if (img) DeleteObject(img);
    }
    // The bar shows through the magenta of 585 and the image list masks 400
    // by navy: both colours must be there, and not everywhere.
    for (auto [id, key] : {std::pair<int, DWORD>{585, 0xFF00FF}, {400, 0x000080}}) {
        Dib d = ReadDib(*m_module, id);
        // Pixel assumes three bytes for each pixel, so another depth must stop the test before it
        // is called.
        ASSERT_EQ(d.bits, 24) << id;
        int keyed = 0;
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) keyed += Pixel(d, x, y) == key;
        EXPECT_GT(keyed, 0) << id;
        EXPECT_LT(keyed, d.w * d.h) << id;
    }
}

TEST_P(LanguageModule, PrinterPicturesDifferByState) {
    std::string normal = m_module->Raw(RT_BITMAP, 5000);
    EXPECT_NE(normal, m_module->Raw(RT_BITMAP, 5001));
    EXPECT_NE(normal, m_module->Raw(RT_BITMAP, 5002));
    EXPECT_NE(m_module->Raw(RT_BITMAP, 5001), m_module->Raw(RT_BITMAP, 5002));
}

#pragma pack(push, 2)
// One entry of an icon group as stored in the resource, 14 bytes long. Without the 2-byte packing
// the compiler would pad it to 16, and each entry after the first would be read from the wrong
// place. The id at its end is the number of the RT_ICON resource with the image.
struct GroupEntry {
    BYTE w, h, colors, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

std::set<std::pair<int, int>> IconSizes(const CDataModule& m, int id) {
    std::set<std::pair<int, int>> sizes;
    std::string g = m.Raw(RT_GROUP_ICON, id);
    if (g.size() < 6) return sizes;
    WORD count;
    // The count stands at offset 4 of the 6-byte group header, and the entries follow the header.
    memcpy(&count, g.data() + 4, 2);
    // The second condition ends the loop before an entry that is not wholly inside the data,
    // whatever the count says.
    for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupEntry) <= g.size(); ++i) {
        GroupEntry e;
        memcpy(&e, g.data() + 6 + i * sizeof e, sizeof e);
        // A byte cannot hold 256, so the format stores that size as 0.
        sizes.insert({e.w ? e.w : 256, e.h ? e.h : 256});
    }
    return sizes;
}

TEST_P(LanguageModule, IconsCarryTheSizesTheyAreLoadedAt) {
    struct Case {
        int id;
        int w, h;
    } cases[] = {
        {611, 16, 16}, {612, 16, 16}, {621, 16, 16}, {621, 32, 32}, {700, 32, 32}, {701, 32, 32},
        {702, 32, 32}, {730, 16, 16}, {765, 32, 32}, {766, 16, 16},
        {6000, 32, 32}, {6001, 32, 32}, {6002, 32, 32}, {6003, 32, 32}, {6004, 32, 32}, {6005, 32, 32},
        {6000, 16, 16}, {6005, 16, 16}, {6010, 75, 60}, {6011, 75, 60}, {6012, 75, 60},
    };
    for (const Case& c : cases) {
        // LoadImageA can stretch another image to the requested size, so only the group's own list
        // shows that the size is really there. The load below then shows that the image can be
        // used.
        EXPECT_TRUE(IconSizes(*m_module, c.id).count({c.w, c.h})) << "icon " << c.id << " at " << c.w << "x" << c.h;
        HICON icon = static_cast<HICON>(
            LoadImageA(m_module->Get(), MAKEINTRESOURCEA(c.id), IMAGE_ICON, c.w, c.h, LR_DEFAULTCOLOR));
        EXPECT_NE(icon, nullptr) << "icon " << c.id;
        if (!icon) continue;
        ICONINFO info = {};
        if (GetIconInfo(icon, &info)) {
            BITMAP bm = {};
            // An icon without a colour bitmap keeps both of its masks in one bitmap, so the mask
            // stands in here and only the width is compared.
            GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, c.w) << "icon " << c.id;
            // GetIconInfo hands out new bitmaps that the caller must delete; destroying the icon
            // does not release them.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
        }
        DestroyIcon(icon);
    }
}

// Every bitmap comes for 150 % and 200 % screens too, at the sizes the programs scale the
// 100 % layout to; every icon holds the sizes a program asks for from 96 to 192 DPI.
TEST_P(LanguageModule, ArtComesForEveryScale) {
    for (int id : {400, 500, 501, 502, 503, 585, 5000, 5001, 5002}) {
        BITMAP base = {};
        HBITMAP b = static_cast<HBITMAP>(LoadImageA(m_module->Get(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_NE(b, nullptr) << id;
        GetObjectA(b, sizeof base, &base);
        DeleteObject(b);
        for (int scale : {150, 200}) {
            // The larger versions are found by adding a fixed offset to the number of the 100 %
            // bitmap, so the numbering has to keep that distance for each picture.
            int scaled = id + (scale == 150 ? IDB_OFFSET_150 : IDB_OFFSET_200);
            HBITMAP s = static_cast<HBITMAP>(
                LoadImageA(m_module->Get(), MAKEINTRESOURCEA(scaled), IMAGE_BITMAP, 0, 0, 0));
            ASSERT_NE(s, nullptr) << scaled;
            BITMAP bm = {};
            GetObjectA(s, sizeof bm, &bm);
            DeleteObject(s);
            // Adding 50 before the division rounds to the nearest pixel: 75 at 150 % is (11250 +
            // 50) / 100 = 113. The sizes in the resources must use the same rounding.
            EXPECT_EQ(bm.bmWidth, (base.bmWidth * scale + 50) / 100) << scaled;
            EXPECT_EQ(bm.bmHeight, (base.bmHeight * scale + 50) / 100) << scaled;
        }
    }
    for (int id : {611, 612, 621, 700, 701, 702, 730, 765, 766, 6000, 6001, 6002, 6003, 6004, 6005})
        for (int size : {16, 20, 24, 32, 48, 64})
            EXPECT_TRUE(IconSizes(*m_module, id).count({size, size})) << "icon " << id << " at " << size;
    // The overlays are as large as the printer picture, and their sizes follow the same rounding:
    // 75 x 60, 113 x 90 and 150 x 120.
    for (int id : {6010, 6011, 6012})
        for (auto size : {std::make_pair(75, 60), std::make_pair(113, 90), std::make_pair(150, 120)})
            EXPECT_TRUE(IconSizes(*m_module, id).count(size)) << "overlay " << id << " at " << size.first;
}

TEST_P(LanguageModule, IconsAreDistinctFromEachOther) {
    std::set<std::string> seen;
    for (int id : {6000, 6001, 6002, 6003, 6004, 6005, 6010, 6011, 6012, 700, 701, 702, 730, 766}) {
        std::string g = m_module->Raw(RT_GROUP_ICON, id);
        ASSERT_GE(g.size(), 6 + sizeof(GroupEntry)) << id;
        // Takes the first image of each group as its sample; the further sizes are not compared.
        GroupEntry e;
        memcpy(&e, g.data() + 6, sizeof e);
        // The insertion fails when the same bytes were seen before, so an icon copied under a
        // second number is noticed.
        EXPECT_TRUE(seen.insert(m_module->Raw(RT_ICON, e.id)).second) << "icon " << id << " repeats another";
    }
}

TEST_P(LanguageModule, SoundsAndAcceleratorsAreThere) {
    for (int id : {IDW_COMM_ERROR, IDW_ERROR}) {
        std::string wav = m_module->Raw("WAVE", id);
        // 44 bytes is the length of a plain PCM wave header, so a longer file has something after
        // it.
        ASSERT_GT(wav.size(), 44u) << id;
        EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0) << id;
        // The 4 bytes skipped between the two marks hold the length of the file.
        EXPECT_EQ(wav.compare(8, 4, "WAVE"), 0) << id;
    }
    HACCEL accel = LoadAcceleratorsA(m_module->Get(), MAKEINTRESOURCEA(IDR_STATUS_ACCEL));
    ASSERT_NE(accel, nullptr);
    ACCEL entries[16];
    // Copies at most 16 entries, so a longer table would be checked only in part.
    int n = CopyAcceleratorTableA(accel, entries, 16);
    EXPECT_GT(n, 0);
    // Only commands that the status window acts on.
    const std::set<int> handled = {IDOK, IDC_SRVERR, IDC_ORDER_BTN, IDC_DETAIL_BTN};
    for (int i = 0; i < n; ++i) EXPECT_TRUE(handled.count(entries[i].cmd)) << entries[i].cmd;
    DestroyAcceleratorTable(accel);
}

// Runs each LanguageModule test once for each of the three modules; a further language has to be
// added to this list.
INSTANTIATE_TEST_SUITE_P(Modules, LanguageModule, ::testing::Values("pwt3enu.dll", "pwt3deu.dll", "pwt3jpn.dll"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Keeps the seven characters before the extension, because a test
                             // name may not contain a dot.
                             return std::string(info.param).substr(0, 7);
                         });

TEST(LanguageModules, GermanTextsAreTranslated) {
    CDataModule enu("pwt3enu.dll"), deu("pwt3deu.dll");
    ASSERT_TRUE(enu.Get() && deu.Get());
    // Words that are the same in both languages.
    const std::set<int> same = {1100, 1130, 1340, 1350, 1382, 1810, 1812, 1813, 3011, 3049};
    int checked = 0;
    for (int id : NamedStrings()) {
        // Leaves out the listed words and two whole ranges, so a text left in English there would
        // not be reported.
        if (same.count(id) || (id >= 1501 && id <= 1599) || (id >= 2200 && id <= 2209)) continue;
        EXPECT_NE(enu.String(id), deu.String(id)) << "string " << id << " is not translated";
        ++checked;
    }
    // Guards the loop itself: if the exemptions grew too wide, the test could pass while comparing
    // hardly anything.
    EXPECT_GT(checked, 100);
}

// ---------------------------------------------------------------------------
// The Japanese module against the texts it is meant to hold, kept in UTF-8 so
// that a text garbled through the wrong code page cannot pass for valid
// Shift-JIS.

struct IntendedText {
    std::string key;  // a string number, "dialog:control" or "dialog:caption"
    std::wstring text;
};

std::wstring FromUtf8(const std::string& s) {
    // One UTF-16 unit for each byte is enough room, since UTF-8 needs at least one byte for each
    // unit. The string is then cut to the length really used.
    std::wstring w(s.size(), L'\0');
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), &w[0],
                                static_cast<int>(w.size()));
    // Bytes that are not valid UTF-8 make the conversion return 0, so the text becomes empty
    // instead of being patched up.
    w.resize(n > 0 ? n : 0);
    return w;
}

// The resource script's escapes: \r, \n, \\ and \".
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
    }
    return out;
}

// Reads one text from each line, with the key before the first tab. If the file cannot be opened
// the list is empty, so a caller has to check that it got something to compare.
std::vector<IntendedText> JapaneseTexts() {
    std::vector<IntendedText> texts;
    FILE* f = fopen(BinPath("../tests/pwt3jpn-texts.txt").c_str(), "rb");
    if (!f) return texts;
    char line[4096];
    while (fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        size_t tab = s.find('\t');
        // Passes over empty lines, lines that start with "#" and lines without a tab.
        if (s.empty() || s[0] == '#' || tab == std::string::npos) continue;
        // The escapes can be resolved before the decoding, because no byte of a multi-byte UTF-8
        // character equals a backslash.
        texts.push_back({s.substr(0, tab), FromUtf8(Unescape(s.substr(tab + 1)))});
    }
    fclose(f);
    return texts;
}

std::wstring LoadWide(HMODULE m, int id) {
    wchar_t buf[2048];
    // The wide call takes the text as stored, without the conversion to a code page that String
    // goes through.
    int n = LoadStringW(m, id, buf, 2048);
    return std::wstring(buf, n > 0 ? n : 0);
}

BOOL CALLBACK AddStringBlock(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    if (!IS_INTRESOURCE(name)) return TRUE;
    auto* out = reinterpret_cast<std::vector<int>*>(param);
    const int block = static_cast<int>(reinterpret_cast<UINT_PTR>(name));
    // String tables are stored in blocks of 16, and block n starts at (n - 1) * 16. Block 69
    // covers 1088 to 1103 and so holds string 1100.
    for (int i = 0; i < 16; ++i) out->push_back((block - 1) * 16 + i);
    // Returning TRUE keeps the enumeration going to the next block.
    return TRUE;
}

// Every string number a module may have: the 16 of each of its string blocks.
std::vector<int> StringIds(HMODULE m) {
    // The list includes numbers that have no text, as a block exists as soon as one of its strings
    // does. The callers skip the empty ones.
    std::vector<int> ids;
    EnumResourceNamesA(m, RT_STRING, AddStringBlock, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

TEST(JapaneseModule, EveryTextReadsAsIntended) {
    CDataModule jpn("pwt3jpn.dll"), enu("pwt3enu.dll");
    ASSERT_TRUE(jpn.Get() && enu.Get());
    const std::vector<IntendedText> texts = JapaneseTexts();
    ASSERT_FALSE(texts.empty()) << "the table of intended texts is missing";
    std::set<std::string> keys;
    // Keeps each dialog after its first use, so its template is parsed once however many of its
    // texts the table lists.
    std::map<int, Dialog> dialogs;
    for (const IntendedText& t : texts) {
        keys.insert(t.key);
        size_t colon = t.key.find(':');
        if (colon == std::string::npos) {
            EXPECT_EQ(LoadWide(jpn.Get(), atoi(t.key.c_str())), t.text) << "string " << t.key;
            continue;
        }
        // The conversion stops at the colon, so this yields the dialog number in front of it.
        int id = atoi(t.key.c_str());
        if (!dialogs.count(id)) ASSERT_TRUE(ParseDialog(jpn.Raw(RT_DIALOG, id), &dialogs[id])) << id;
        const Dialog& d = dialogs[id];
        std::string control = t.key.substr(colon + 1);
        if (control == "caption") {
            EXPECT_EQ(d.title, t.text) << t.key;
            continue;
        }
        const DialogItem* item = nullptr;
        for (const DialogItem& it : d.items)
            if (it.id == atoi(control.c_str())) item = &it;
        ASSERT_NE(item, nullptr) << t.key;
        EXPECT_EQ(item->text, t.text) << t.key;
    }
    // Nothing of the English module is left out, and nothing is left in English that
    // a Japanese user reads as words.
    for (int id : StringIds(enu.Get())) {
        std::wstring english = LoadWide(enu.Get(), id);
        if (english.empty()) continue;
        EXPECT_TRUE(keys.count(std::to_string(id))) << "string " << id << " has no intended Japanese text";
        EXPECT_FALSE(LoadWide(jpn.Get(), id).empty()) << "string " << id;
    }
}

TEST(JapaneseModule, EveryStringIsShiftJis) {
    // What LoadStringA gives a Japanese program: each string must survive code page
    // 932 both ways, with nothing replaced by a default character.
    CDataModule jpn("pwt3jpn.dll");
    ASSERT_NE(jpn.Get(), nullptr);
    int checked = 0, doubleByte = 0;
    for (int id : StringIds(jpn.Get())) {
        std::wstring w = LoadWide(jpn.Get(), id);
        if (w.empty()) continue;
        BOOL usedDefault = FALSE;
        char bytes[4096];
        int n = WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), bytes, sizeof bytes, nullptr,
                                    &usedDefault);
        ASSERT_GT(n, 0) << id;
        // The conversion puts a substitute in place of a character that the code page lacks and
        // still succeeds, so the flag has to be checked apart from the length.
        EXPECT_FALSE(usedDefault) << "string " << id << " has a character outside Shift-JIS";
        wchar_t back[4096];
        int m = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, n, back, 4096);
        // Going back must give the identical text, which also catches a character that was
        // replaced by a similar one without the flag being set.
        EXPECT_EQ(std::wstring(back, m > 0 ? m : 0), w) << id;
        ++checked;
        // More bytes than UTF-16 units means that at least one character took two bytes, as kanji
        // and full-width kana do.
        doubleByte += n > static_cast<int>(w.size());
    }
    EXPECT_GT(checked, 170);
    EXPECT_GT(doubleByte, 140);  // Japanese, not English kept in a Japanese module
}

// Run in the Japanese run of the tests (code page 932): what the programs load.
TEST(Cp932JapaneseModule, LoadStringAGivesTheIntendedShiftJis) {
    // LoadStringA converts to the system's code page, so the Shift-JIS bytes can be expected only
    // where that is 932.
    if (GetACP() != 932) GTEST_SKIP() << "code page " << GetACP() << ", not 932";
    CDataModule jpn("pwt3jpn.dll");
    ASSERT_NE(jpn.Get(), nullptr);
    int checked = 0;
    for (const IntendedText& t : JapaneseTexts()) {
        // Keys with a colon belong to dialogs, which LoadStringA does not read.
        if (t.key.find(':') != std::string::npos) continue;
        char want[4096];
        int n = WideCharToMultiByte(932, 0, t.text.data(), static_cast<int>(t.text.size()), want, sizeof want,
                                    nullptr, nullptr);
        EXPECT_EQ(jpn.String(atoi(t.key.c_str())), std::string(want, n > 0 ? n : 0)) << "string " << t.key;
        ++checked;
    }
    // Also fails when the table of texts could not be read, since the loop would then have checked
    // nothing.
    EXPECT_GT(checked, 170);
}

TEST(SoundModule, CarriesBothSoundsAndNothingToShow) {
    CDataModule snd("pwt3snd.dll");
    ASSERT_NE(snd.Get(), nullptr);
    CDataModule enu("pwt3enu.dll");
    for (int id : {IDW_COMM_ERROR, IDW_ERROR}) {
        std::string wav = snd.Raw("WAVE", id);
        EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0) << id;
        // The sound module must hold the same bytes as the English one, so the sound does not
        // depend on which of the two it is taken from.
        EXPECT_EQ(wav, enu.Raw("WAVE", id)) << id;
    }
    EXPECT_TRUE(snd.Raw(RT_DIALOG, IDD_STATUS).empty());
}

// The test program carries the same version block and manifest as the
// shipped programs, through the same CMake function.
TEST(VersionResource, ProductVersionAsTheAboutBoxReadsIt) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(self, &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(self, 0, size, block.data()));
    WORD* pair = nullptr;
    UINT len = 0;
    // The strings are filed under a language and code page, so the first pair is read from the
    // block itself and not assumed.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pair), &len));
    ASSERT_GE(len, 4u);
    char path[128];
    // Both numbers are written as four hexadecimal digits: the pair 0x0409 and 0x04B0 gives the
    // folder 040904B0.
    snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\ProductVersion", pair[0], pair[1]);
    char* text = nullptr;
    // The returned pointer refers to memory inside block, so block has to live as long as text is
    // used.
    ASSERT_TRUE(VerQueryValueA(block.data(), path, reinterpret_cast<void**>(&text), &len)) << path;
    EXPECT_STREQ(text, "3.00");
    snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\OriginalFilename", pair[0], pair[1]);
    ASSERT_TRUE(VerQueryValueA(block.data(), path, reinterpret_cast<void**>(&text), &len)) << path;
    EXPECT_STREQ(text, "resources_tests.exe");
}

TEST(VersionResource, ManifestAsksForCommonControls6DpiAwarenessAndNoElevation) {
    // Type 24 is RT_MANIFEST, and number 1 is the manifest that Windows applies when it starts a
    // program. The null module stands for the running test program.
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(r, nullptr);
    // The length comes from the resource, because the manifest text has no terminating zero of its
    // own.
    std::string xml(static_cast<const char*>(LockResource(LoadResource(nullptr, r))), SizeofResource(nullptr, r));
    EXPECT_NE(xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(xml.find(">true</dpiAware>"), std::string::npos);
    // A shipped GUI program also carries the program icon for Explorer.
    HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0));
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(icon);
}

}  // namespace
