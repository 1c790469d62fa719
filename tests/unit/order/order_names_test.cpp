#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "order/OrderDialog.h"
#include "order/OrderNames.h"
#include "ui/TextFitCore.h"

namespace {

TEST(OrderNames, MutexNameTurnsBackslashesIntoSlashes) {
    struct { const char* printer; const char* want; } cases[] = {
        {"Office Laser", "CO_Q_sxxexe Office Laser"},
        {"\\\\server\\printer", "CO_Q_sxxexe //server/printer"},
        {"", "CO_Q_sxxexe "},
    };
    for (const auto& c : cases) EXPECT_EQ(OrderMutexName(c.printer), c.want) << c.printer;
    EXPECT_EQ(OrderKeyPath("KARVO FS-1"), "Software\\KARVO\\KARVO FS-1 CO_URL");
}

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
bool Lead(unsigned char c) { return c == 0x81; }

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
    EXPECT_EQ(longCaption.compare(0, fitted.size() - 3, fitted, 0, fitted.size() - 3), 0);
    HDC dc = ::GetDC(button);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size;
    ::GetTextExtentPoint32A(dc, fitted.c_str(), static_cast<int>(fitted.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(button, dc);
    RECT client;
    ::GetClientRect(button, &client);
    EXPECT_LE(size.cx, client.right - 2 * ::GetSystemMetrics(SM_CXEDGE));
    ::DestroyWindow(button);
}

}  // namespace
