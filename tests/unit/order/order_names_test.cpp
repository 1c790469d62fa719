#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/ConfigStore.h"
#include "order/OrderDialog.h"
#include "order/OrderNames.h"
#include "tests/unit/JapaneseText.h"
#include "ui/TextFitCore.h"

namespace {

// Windows reserves the backslash in kernel object names for namespace prefixes, so a network
// printer's name could not be used in a mutex name unchanged.
TEST(OrderNames, MutexNameTurnsBackslashesIntoSlashes) {
    struct { const char* printer; const char* want; } cases[] = {
        {"Office Laser", "CO_Q_sxxexe Office Laser"},
        {"\\\\server\\printer", "CO_Q_sxxexe //server/printer"},
        {"", "CO_Q_sxxexe "},
    };
    for (const auto& c : cases) EXPECT_EQ(OrderMutexName(c.printer), c.want) << c.printer;
    EXPECT_EQ(OrderKeyPath("KARVO FS-1"), "Software\\KARVO\\KARVO FS-1 CO_URL");
}

// The value is inserted as plain text and not scanned again, so a %s inside it stays as it is.
TEST(OrderNames, OnlyTheFirstPlaceholderIsReplaced) {
    struct { const char* pattern; const char* value; const char* want; } cases[] = {
        {"Order for %s:", "Laser", "Order for Laser:"},
        {"%s and %s", "A", "A and %s"},
        {"no placeholder", "A", "no placeholder"},
        // A printer name is never read as a format.
        {"Printer %s", "100%d %s", "Printer 100%d %s"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceFirstPlaceholder(c.pattern, c.value), c.want) << c.pattern;
}

// Every byte is 10 units wide; 0x81 is a lead byte of a two-byte character.
int Width(const std::string& s) { return 10 * static_cast<int>(s.size()); }
// Stands in for the code page test, so these cases do not depend on the system's code page.
bool Lead(unsigned char c) { return c == 0x81; }

// "Order now" is 90 units wide. At 79 only seven bytes fit, four of the caption and three dots.
// The dots are returned even when they are too wide themselves, as for "Order" at 20, where they
// need 30. In the two-byte case at 69, six bytes would fit, but the third caption byte is a lead
// byte, so only two are kept.
TEST(FitText, ShortensFromTheEndWithEllipsis) {
    struct { const char* caption; int width; const char* want; } cases[] = {
        {"Order", 50, "Order"},                // fits exactly: left alone
        {"Order now", 80, "Order..."},         // 5 + 3 bytes
        {"Order now", 79, "Orde..."},
        {"Order", 20, "..."},                  // nothing fits
        {"\x81\x41\x81\x42xyzw", 70, "\x81\x41\x81\x42..."},
        // A two-byte character is dropped whole, never cut after its lead byte.
        {"\x81\x41\x81\x42xyzw", 69, "\x81\x41..."},
        {"\x81\x41\x81\x42xyzw", 40, "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(FitText(c.caption, c.width, Width, Lead), c.want) << c.caption << " " << c.width;
}

TEST(FitText, ButtonCaptionFitsItsControl) {
    HWND button = ::CreateWindowExA(0, "BUTTON", "", WS_POPUP | BS_PUSHBUTTON, 0, 0, 90, 24, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    auto captionOf = [&] {
        char text[MAX_PATH];
        ::GetWindowTextA(button, text, sizeof text);
        return std::string(text);
    };
    ::SetWindowTextA(button, "Buy");
    FitButtonText(button);
    EXPECT_EQ(captionOf(), "Buy");

    const std::string longCaption = "Order toner and drums from the authorised web shop";
    ::SetWindowTextA(button, longCaption.c_str());
    FitButtonText(button);
    std::string fitted = captionOf();
    ASSERT_GT(fitted.size(), 3u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    // What precedes the dots must be an unchanged beginning of the long caption.
    EXPECT_EQ(longCaption.compare(0, fitted.size() - 3, fitted, 0, fitted.size() - 3), 0);
    HDC dc = ::GetDC(button);
    // A new device context has the system font selected, so the button's font has to be chosen
    // before measuring.
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size;
    ::GetTextExtentPoint32A(dc, fitted.c_str(), static_cast<int>(fitted.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(button, dc);
    RECT client;
    ::GetClientRect(button, &client);
    // The text has to leave one edge width free on both sides of the button.
    EXPECT_LE(size.cx, client.right - 2 * ::GetSystemMetrics(SM_CXEDGE));
    ::DestroyWindow(button);
}

// A caption of single- and double-byte characters; ソ, 表 and 能 end in the byte 0x5C,
// which a lead-byte test on the last byte would take for a single character.
const char kJapaneseCaption[] = u8"購入先: Web ショップ ソフト表示機能";

// `keep` is the number of caption bytes expected before the dots; 0 means the dots stand alone.
// The head is also decoded and compared with the Unicode original, so a wrong split shows up as
// broken text and not just as a byte difference.
void ExpectWholeHead(const std::string& caption, const std::string& fitted, size_t keep, const char* where) {
    EXPECT_EQ(fitted, caption.substr(0, keep) + "...") << where << " keeping " << keep << " bytes";
    bool valid = false;
    std::wstring head = FromSjis(fitted.substr(0, fitted.size() - 3), &valid);
    EXPECT_TRUE(valid) << where << ": a broken double-byte character";
    EXPECT_EQ(WideFromUtf8(kJapaneseCaption).compare(0, head.size(), head), 0) << where;
}

TEST(FitText, JapaneseCaptionDropsWholeCharactersAroundEveryCutPoint) {
    const std::string caption = Sjis(kJapaneseCaption);
    // Asks for code page 932 by number, so this test does not depend on the system's own code
    // page.
    auto lead = [](unsigned char c) { return ::IsDBCSLeadByteEx(932, c) != FALSE; };
    size_t previous = 0;
    for (size_t end : CharEnds(caption)) {
        const int need = Width(caption.substr(0, end) + "...");
        // From here on a shortened text would be no narrower than the caption itself. With 10
        // units per byte that holds for cuts within the last three bytes.
        if (need >= Width(caption)) break;  // the whole caption fits there
        ExpectWholeHead(caption, FitText(caption, need, Width, lead), end, "exactly wide enough");
        // One unit less no longer holds this character, so the result must fall back to the end of
        // the one before it.
        ExpectWholeHead(caption, FitText(caption, need - 1, Width, lead), previous, "one pixel short");
        previous = end;
    }
    EXPECT_EQ(FitText(caption, Width(caption), Width, lead), caption);
}

// In the Japanese run of the tests: the real button, its font and IsDBCSLeadByte of
// code page 932.
TEST(Cp932FitText, JapaneseCaptionOnARealButton) {
    if (::GetACP() != 932) GTEST_SKIP() << "code page " << ::GetACP() << ", not 932";
    HFONT font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
    ASSERT_NE(font, nullptr);
    const std::string caption = Sjis(kJapaneseCaption);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    auto widthOf = [dc](const std::string& s) {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    const int edges = 2 * ::GetSystemMetrics(SM_CXEDGE);
    // Makes a new button for each width, since FitButtonText overwrites the caption and a
    // shortened one could not grow back. The edges are added on top, so `width` is what remains
    // for the text.
    auto fitted = [&](int width) {
        HWND button = ::CreateWindowExA(0, "BUTTON", caption.c_str(), WS_POPUP | BS_PUSHBUTTON, 0, 0, width + edges,
                                        24, nullptr, nullptr, nullptr, nullptr);
        ::SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        FitButtonText(button);
        char text[MAX_PATH] = "";
        ::GetWindowTextA(button, text, sizeof text);
        ::DestroyWindow(button);
        return std::string(text);
    };
    size_t previous = 0;
    int cuts = 0;
    for (size_t end : CharEnds(caption)) {
        const int need = widthOf(caption.substr(0, end) + "...");
        if (need >= widthOf(caption)) break;
        // In a proportional font a longer cut need not be wider. Then no width separates the two
        // cuts, and this one is passed over.
        if (need <= widthOf(caption.substr(0, previous) + "...")) continue;
        ExpectWholeHead(caption, fitted(need), end, "exactly wide enough");
        ExpectWholeHead(caption, fitted(need - 1), previous, "one pixel short");
        previous = end;
        ++cuts;
    }
    // Guards against the loop skipping or breaking its way past nearly all cut points and passing
    // without having checked much.
    EXPECT_GE(cuts, 12);
    EXPECT_EQ(fitted(widthOf(caption)), caption);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
}

}  // namespace
