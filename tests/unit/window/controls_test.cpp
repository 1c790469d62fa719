// The toolkit and the graphics controls on real windows (needs a display).
#include <gtest/gtest.h>

#include <windows.h>

#include <richedit.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/Text.h"
#include "resources/pwtres.h"
#include "tests/unit/JapaneseText.h"
#include "tests/unit/LanguageModule.h"
#include "ui/ArrowButton.h"
#include "ui/IconControl.h"
#include "ui/LevelBar.h"
#include "ui/ModelessDialog.h"
#include "ui/ReadOnlyRichEdit.h"
#include "ui/TextFit.h"
#include "ui/TextFitCore.h"
#include "ui/WindowDpi.h"
#include "window/PrinterPicture.h"

namespace {

// A visible top-level window holding the controls of a test.
class CTestWindow {
public:
    // The window is visible because several tests read pixels back from the screen or depend on
    // the controls counting as visible.
    CTestWindow() {
        m_hwnd = ::CreateWindowExA(0, "STATIC", "test", WS_POPUP | WS_VISIBLE, 10, 10, 400, 300, nullptr, nullptr,
                                   nullptr, nullptr);
    }
    // Destroying the parent destroys its children as well. The tests declare this object before
    // the wrappers attached to the children, so the wrappers are destroyed first, while their
    // controls still exist.
    ~CTestWindow() { ::DestroyWindow(m_hwnd); }
    HWND Get() const { return m_hwnd; }
    // Children all start at the upper left corner and may overlap. They need no cleanup of their
    // own, as they go with the parent.
    HWND Child(const char* cls, DWORD style, int w, int h, const char* text = "") const {
        return ::CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, w, h, m_hwnd, nullptr, nullptr, nullptr);
    }

private:
    HWND m_hwnd;
};

// Empties the queue without waiting for more. PeekMessage also yields pending paint and timer
// messages, so a real timer can tick in here.
void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Repaints at once and handles what that queued before reading, so the pixel shows the control's
// latest state. The coordinates are in the client area.
COLORREF PixelOf(HWND control, int x, int y) {
    ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    HDC dc = ::GetDC(control);
    COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(control, dc);
    return c;
}

// A dialog template in memory with the given font.
std::vector<WORD> DialogTemplate(const wchar_t* face, WORD points) {
    std::vector<WORD> t;
    DLGTEMPLATE h{};
    // DS_SETFONT is what makes Windows read a point size and a face name after the title; without
    // it the two would be ignored.
    h.style = DS_SETFONT | WS_POPUP | WS_CAPTION;
    h.cx = 120;
    h.cy = 60;
    const WORD* raw = reinterpret_cast<const WORD*>(&h);
    // The header is 18 bytes, so 9 words. The variable parts must follow in exactly the order
    // menu, class, title, point size, face.
    t.assign(raw, raw + sizeof h / sizeof(WORD));
    // A single zero word means no menu, the standard dialog class and an empty title respectively.
    t.push_back(0);  // menu
    t.push_back(0);  // class
    t.push_back(0);  // title
    t.push_back(points);
    // The face is stored as UTF-16 units and ended by the zero word pushed after the loop.
    for (const wchar_t* p = face; *p; ++p) t.push_back(static_cast<WORD>(*p));
    t.push_back(0);
    return t;
}

// True for WM_INITDIALOG accepts the default focus; false for the rest leaves the messages to the
// dialog manager.
INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(ModelessDialogFont, ReplacedOnlyOnDoubleByteSystemsForOldFaces) {
    HGDIOBJ stock = ::GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTA stockFont{};
    ASSERT_TRUE(::GetObjectA(stock, sizeof stockFont, &stockFont));
    struct Case { const wchar_t* face; WORD points; bool dbcs; bool replaced; bool stockHeight; } cases[] = {
        {L"MS Sans Serif", 8, true, true, true},
        {L"MS Sans Serif", 10, true, true, false},
        {L"MS Sans Serif", 8, false, false, false},
        {L"Tahoma", 8, true, false, false},
    };
    // Both conditions must hold, a double-byte system and an old face. The flag is passed in, so
    // both kinds of system are covered on any machine.
    for (const Case& k : cases) {
        std::vector<WORD> t = DialogTemplate(k.face, k.points);
        HWND dlg = ::CreateDialogIndirectParamA(nullptr, reinterpret_cast<DLGTEMPLATE*>(t.data()), nullptr, PlainProc, 0);
        ASSERT_NE(dlg, nullptr);
        // Kept to prove that a refused replacement leaves the dialog's font alone.
        HFONT before = reinterpret_cast<HFONT>(::SendMessageA(dlg, WM_GETFONT, 0, 0));
        HFONT font = ReplaceDialogFontIf(dlg, k.dbcs);
        EXPECT_EQ(font != nullptr, k.replaced) << k.points << " dbcs " << k.dbcs;
        if (font) {
            LOGFONTA lf{};
            ::GetObjectA(font, sizeof lf, &lf);
            EXPECT_STREQ(lf.lfFaceName, stockFont.lfFaceName);
            HDC dc = ::GetDC(dlg);
            // Eight points take the stock font's own height. Ten points are computed for the
            // screen, for example -MulDiv(10, 96, 72) = -13 at 96 dpi.
            int want = k.stockHeight ? stockFont.lfHeight : -MulDiv(k.points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
            ::ReleaseDC(dlg, dc);
            EXPECT_EQ(lf.lfHeight, want) << k.points;
            // Windows' dialog manager keeps a font set with WM_SETFONT for WM_GETFONT; Wine 8
            // keeps answering with the template's font, so that is not checked here.
        } else {
            EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageA(dlg, WM_GETFONT, 0, 0)), before);
        }
        ::DestroyWindow(dlg);
        // The caller owns the returned font and may delete it only once the dialog using it is
        // gone.
        if (font) ::DeleteObject(font);
    }
}

// Runs the about box template; checks what the runner promises while the loop runs.
class CProbeDialog : public CModelessDialog {
public:
    // The optional inner dialog is run from within this one, which nests two message loops. It is
    // not owned and must outlive this object's run.
    CProbeDialog(HWND owner, int exitCode, CProbeDialog* inner = nullptr)
        : CModelessDialog(IDD_ABOUTBOX, owner), m_exit(exitCode), m_inner(inner) {}
    bool ownerDisabled = false;
    bool storedSelf = false;
    bool centred = false;
    // Differs from both exit codes and from the -1 of a failed start, so an inner run that did not
    // happen is noticed.
    int innerResult = -100;
    HWND seen = nullptr;

    INT_PTR DialogProc(HWND window, UINT message, WPARAM, LPARAM) override {
        if (message == WM_INITDIALOG) {
            seen = window;
            // The runner has to store the object in the window before WM_INITDIALOG arrives, not
            // after creation has returned.
            storedSelf = ::GetWindowLongPtrA(window, DWLP_USER) == reinterpret_cast<LONG_PTR>(this);
            // Read while the dialog is up, since the runner enables the owner again at the end.
            // Without an owner the result is false.
            ownerDisabled = m_owner && !::IsWindowEnabled(m_owner);
            ::PostMessageA(window, WM_APP, 0, 0);
            return TRUE;
        }
        if (message == WM_APP) {
            RECT rc;
            ::GetWindowRect(window, &rc);
            // Read in the posted message, when the loop is running and the dialog has reached its
            // place. Whole pixels are compared, so the runner must halve in the same way.
            int x = (::GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2;
            int y = (::GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2;
            centred = rc.left == x && rc.top == y;
            if (m_inner) {
                // The inner dialog was built without an owner because this window did not exist
                // then. Setting it now makes the inner run disable the outer dialog.
                m_inner->m_owner = window;
                // Does not return until the inner loop has ended; only then does the outer dialog
                // end itself with its own code.
                innerResult = m_inner->Run();
            }
            ::EndDialog(window, m_exit);
            ::PostQuitMessage(m_exit);
            return TRUE;
        }
        return FALSE;
    }

private:
    int m_exit;
    CProbeDialog* m_inner;
};

// Creation fails before there is a loop to run, so -1 comes back and no handle is kept.
TEST(ModelessDialogRun, WithoutTemplateReturnsMinusOne) {
    CModelessDialog dialog(0, nullptr);
    dialog.SetModule(LanguageModuleForTests());
    EXPECT_EQ(dialog.Run(), -1);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
}

TEST(ModelessDialogRun, NestedLoopsEndWithTheirOwnCodes) {
    ASSERT_NE(LanguageModuleForTests(), nullptr);
    CTestWindow owner;
    // Its owner is filled in by the outer dialog during the run.
    CProbeDialog inner(nullptr, 5);
    inner.SetModule(LanguageModuleForTests());
    CProbeDialog outer(owner.Get(), 7, &inner);
    outer.SetModule(LanguageModuleForTests());

    // The outer dialog starts, its posted message runs the inner one to the end with 5, and then
    // the outer one ends with 7. Neither code may leak into the other loop's result.
    EXPECT_EQ(outer.Run(), 7);
    EXPECT_EQ(outer.innerResult, 5);
    EXPECT_TRUE(outer.storedSelf);
    EXPECT_TRUE(outer.ownerDisabled);
    EXPECT_TRUE(inner.ownerDisabled);  // the outer dialog, while the inner one ran
    EXPECT_TRUE(outer.centred);
    // The owner was disabled during the run and must be usable again, or the program would stay
    // locked after the dialog closes.
    EXPECT_TRUE(::IsWindowEnabled(owner.Get()));
    EXPECT_FALSE(::IsWindow(outer.seen));
    EXPECT_FALSE(::IsWindow(inner.seen));
    EXPECT_EQ(outer.GetWindow(), nullptr);
}

TEST(FitTextToWidth, OnARealControl) {
    CTestWindow w;
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    HWND probe = w.Child("STATIC", 0, 300, 20);
    // The same font is selected here as is handed to the fitting, so that both sides measure
    // alike.
    HDC dc = ::GetDC(probe);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE exact{};
    ::GetTextExtentPoint32A(dc, "Paper jam", 9, &exact);

    HWND wide = w.Child("STATIC", 0, 300, 20);
    // Exactly as wide as the text, which counts as too narrow: the text must be strictly narrower
    // than its control.
    HWND same = w.Child("STATIC", 0, exact.cx, 20);
    // Three pixels do not hold even the dots, so the text stays as it is and the result is 0.
    HWND narrow = w.Child("STATIC", 0, 3, 20);

    CText fits("Paper jam");
    EXPECT_EQ(FitTextToWidth(wide, font, fits), 0);
    EXPECT_STREQ(fits, "Paper jam");

    CText equal("Paper jam");
    EXPECT_EQ(FitTextToWidth(same, font, equal), 1);
    std::string cut = equal.c_str();
    // At least one character must be left before the dots; a text of dots alone is not a valid
    // result.
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    SIZE got{};
    ::GetTextExtentPoint32A(dc, equal, equal.Length(), &got);
    // Strictly smaller, by the same rule that made the text of equal width too wide.
    EXPECT_LT(got.cx, exact.cx);

    CText whole("Paper jam");
    EXPECT_EQ(FitTextToWidth(narrow, font, whole), 0);
    EXPECT_STREQ(whole, "Paper jam");
    ::SelectObject(dc, old);
    ::ReleaseDC(probe, dc);
}

// A label of single- and double-byte characters; ソ, 表 and 能 end in the byte 0x5C.
const char kJapaneseLabel[] = u8"送信元: PC-12 経理部ソフト表示機能";

// The cut text is a head of the label, whole characters and valid Shift-JIS; with
// nothing to keep, the label stays whole.
void ExpectWholeHead(const std::string& label, const std::string& cut, size_t keep, const char* where) {
    // keep is a count of bytes, not characters. Zero means that only the dots would have been
    // left.
    if (keep == 0) {
        EXPECT_EQ(cut, label) << where << ": no character left, the label stays";
        return;
    }
    ASSERT_GE(cut.size(), 3u) << where;
    EXPECT_EQ(cut, label.substr(0, keep) + "...") << where << " keeping " << keep << " bytes";
    bool valid = false;
    // The byte comparison alone would accept an end in the middle of a character if keep were
    // wrong. Decoding the head and comparing it with the wide label checks the boundary
    // independently.
    std::wstring head = FromSjis(cut.substr(0, cut.size() - 3), &valid);
    EXPECT_TRUE(valid) << where << ": a broken double-byte character";
    EXPECT_EQ(WideFromUtf8(kJapaneseLabel).compare(0, head.size(), head), 0) << where;
}

TEST(FitTextToWidth, JapaneseLabelCutAroundEveryCutPoint) {
    // Every byte 6 pixels wide, so a double-byte character is 12 and "..." 18; the cut
    // steps back one character with the code page 932 rule, as CharPrevA does there.
    const std::string label = Sjis(kJapaneseLabel);
    // The comma expression sets the width and then returns true, meaning that the measuring
    // worked.
    TextMeasure measure = [](const char*, int length, int* width) { return *width = 6 * length, true; };
    // CharPrevExA takes the code page as an argument, so the test gives the same result on a
    // system with another one. The pointer is turned back into an offset, as CharBefore expects.
    CharBefore before = [](const char* text, int end) {
        return static_cast<int>(::CharPrevExA(932, text, text + end, 0) - text);
    };
    const std::vector<size_t> ends = CharEnds(label);
    // The end of the character before, which is the longest head left when the current one does
    // not fit.
    size_t previous = 0;
    for (size_t end : ends) {
        // Cut points where the cut text is as wide as the label are never taken.
        if (end + 3 >= label.size()) break;
        // The width of the head plus the dots; one pixel more is the smallest control that takes
        // it. For the first character, 2 bytes long, need is 6 * 5 = 30: at 31 it is kept, at 30
        // nothing is left and the label stays whole.
        const int need = 6 * static_cast<int>(end + 3);
        std::string above = label, at = label;
        EXPECT_EQ(FitTextCore(above, need + 1, measure, before), 1);
        ExpectWholeHead(label, above, end, "just above a cut point");
        // A width equal to what the text needs is not enough: one character less.
        EXPECT_EQ(FitTextCore(at, need, measure, before), previous ? 1 : 0);
        ExpectWholeHead(label, at, previous, "at a cut point");
        previous = end;
    }
    std::string whole = label;
    // The label has 34 bytes, so 204 pixels. At 205 it fits and is not touched.
    EXPECT_EQ(FitTextCore(whole, 6 * static_cast<int>(label.size()) + 1, measure, before), 0);
    EXPECT_EQ(whole, label);
    std::string last = label;
    // At exactly 204 it is cut. The end at 32 would need 35 bytes, so the last one that helps is
    // 30, and with the dots that makes 33 bytes or 198 pixels.
    EXPECT_EQ(FitTextCore(last, 6 * static_cast<int>(label.size()), measure, before), 1);
    ExpectWholeHead(label, last, previous, "the whole label");
}

// In the Japanese run of the tests: the real measuring and CharPrevA of code page 932.
TEST(Cp932FitTextToWidth, JapaneseLabelOnARealControl) {
    // FitTextToWidth works with the system's code page here, so on another one the label's bytes
    // would be split by different rules.
    if (::GetACP() != 932) GTEST_SKIP() << "code page " << ::GetACP() << ", not 932";
    CTestWindow w;
    HFONT font = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
    ASSERT_NE(font, nullptr);
    const std::string label = Sjis(kJapaneseLabel);
    HWND probe = w.Child("STATIC", 0, 300, 20);
    HDC dc = ::GetDC(probe);
    HGDIOBJ old = ::SelectObject(dc, font);
    // Measures with the font selected above, which must stay in the DC until the loop has ended.
    auto widthOf = [dc](const std::string& s) {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    size_t previous = 0;
    int cuts = 0;
    for (size_t end : CharEnds(label)) {
        // Measured as one string, since the width of a text need not be the sum of its measured
        // parts.
        const int need = widthOf(label.substr(0, end) + "...");
        // From here on the cut text would be no narrower than the label itself, so there is no
        // further cut to test.
        if (need >= widthOf(label)) break;
        if (need <= widthOf(label.substr(0, previous) + "...")) continue;  // a character of no width
        HWND above = w.Child("STATIC", 0, need + 1, 20), at = w.Child("STATIC", 0, need, 20);
        // Two copies, because the fitting changes its text in place.
        CText a(label.c_str()), b(label.c_str());
        EXPECT_EQ(FitTextToWidth(above, font, a), 1);
        ExpectWholeHead(label, a.c_str(), end, "just above a cut point");
        EXPECT_EQ(FitTextToWidth(at, font, b), previous ? 1 : 0);
        ExpectWholeHead(label, b.c_str(), previous, "at a cut point");
        ::DestroyWindow(above);
        ::DestroyWindow(at);
        previous = end;
        ++cuts;
    }
    // Keeps the test from passing without having tested anything, should the loop end early. The
    // label has 21 characters, and the last few cannot be cut points.
    EXPECT_GE(cuts, 15);
    ::SelectObject(dc, old);
    ::ReleaseDC(probe, dc);
    ::DeleteObject(font);
}

TEST(GetWindowTextString, AnyLength) {
    CTestWindow w;
    HWND edit = w.Child("EDIT", ES_AUTOHSCROLL, 100, 20);
    // The lengths lie on both sides of 64 and 128, where a buffer that grows in such steps would
    // lose or add a character, with 0 and a long text as the extremes.
    for (size_t n : {0u, 1u, 62u, 63u, 64u, 65u, 127u, 128u, 1000u}) {
        std::string text(n, 'x');
        // The letters repeat every 26, which does not divide 64, so a block copied twice or left
        // out changes the text and not only its length.
        for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
        ::SetWindowTextA(edit, text.c_str());
        // Starts with a text so that length 0 proves the old content is cleared.
        CText got("stale");
        GetWindowTextString(edit, got);
        EXPECT_EQ(std::string(got.c_str()), text) << n;
    }
}

// Records the messages that reach it, to see what the read-only wrapper lets through.
std::set<WPARAM> g_keys;
// Global because a window procedure gets no object. Each test that reads them has to clear them
// first.
std::set<UINT> g_messages;
LRESULT CALLBACK RecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    // Codes are kept for WM_KEYDOWN only; of the other messages just the number is noted.
    if (m == WM_KEYDOWN) g_keys.insert(w);
    g_messages.insert(m);
    return ::DefWindowProcA(h, m, w, l);
}

TEST(ReadOnlyRichEdit, PassesOnlyMovingSelectingAndCopyingKeys) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "PwtRecordingControl";
    ::RegisterClassA(&wc);
    CTestWindow w;
    HWND control = w.Child("PwtRecordingControl", 0, 50, 50);
    CReadOnlyRichEdit edit;
    ASSERT_TRUE(edit.Attach(control));
    EXPECT_FALSE(edit.Attach(control));  // once only
    // Creating the control and attaching have already sent messages, which would spoil the counts
    // below.
    g_keys.clear();
    g_messages.clear();
    // Sent directly, so the wrapper sees every code with no translation and no real keyboard
    // involved.
    for (WPARAM vk = 0; vk < 256; ++vk) ::SendMessageA(control, WM_KEYDOWN, vk, 0);
    std::set<WPARAM> want = {0x09, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x41, 0x43, 0x61, 0x63};
    EXPECT_EQ(g_keys, want);
    ::SendMessageA(control, WM_CHAR, 'x', 0);
    ::SendMessageA(control, WM_PASTE, 0, 0);
    EXPECT_EQ(g_messages.count(WM_CHAR), 0u);
    // Pasting must be stopped as a message of its own, because a menu or another program can send
    // it without any key.
    EXPECT_EQ(g_messages.count(WM_PASTE), 0u);
    ::SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("abc"));
    EXPECT_EQ(g_messages.count(WM_SETTEXT), 1u);  // the program still sets the text
}

TEST(ReadOnlyRichEdit, TypingChangesNothingAndCtrlCCopies) {
    // Loading the library registers the window class. It is freed only after the inner block, when
    // the control is destroyed and no longer runs its code.
    HMODULE riched = ::LoadLibraryA("RichEd32.Dll");
    ASSERT_NE(riched, nullptr);
    {
        CTestWindow w;
        // No read-only style: the wrapper alone must keep the text as it is.
        HWND control = w.Child("RICHEDIT", ES_MULTILINE, 200, 60, "printer ready");
        ASSERT_NE(control, nullptr);
        CReadOnlyRichEdit edit;
        ASSERT_TRUE(edit.Attach(control));
        edit.SetDefaultFont(nullptr);
        ::SetFocus(control);
        // Sent messages do not pass through TranslateMessage, so the key and its character are
        // both sent by hand, as real typing would produce them.
        for (char c : std::string("XY")) {
            ::SendMessageA(control, WM_KEYDOWN, static_cast<WPARAM>(c), 0);
            ::SendMessageA(control, WM_CHAR, static_cast<WPARAM>(c), 0);
        }
        ::SendMessageA(control, WM_KEYDOWN, VK_BACK, 0);
        ::SendMessageA(control, WM_KEYDOWN, VK_DELETE, 0);
        char text[64] = "";
        ::GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, "printer ready");

        // Emptied first, so that text found there later can only come from the copying below.
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        ::CloseClipboard();
        BYTE keys[256];
        ::GetKeyboardState(keys);
        BYTE saved = keys[VK_CONTROL];
        // Sending a key message does not change the keyboard state, and the control looks there
        // for Ctrl. The high bit, 0x80, means pressed.
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        ::SendMessageA(control, WM_KEYDOWN, 'A', 0);
        ::SendMessageA(control, WM_KEYDOWN, 'C', 0);
        // Put back before the checks, or Ctrl would seem held down for whatever runs later on this
        // thread.
        keys[VK_CONTROL] = saved;
        ::SetKeyboardState(keys);
        std::string copied;
        if (::OpenClipboard(nullptr)) {
            if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
                // Copied into the string while the memory is still locked; the pointer is not
                // valid after the unlock.
                if (const char* p = static_cast<const char*>(::GlobalLock(data))) copied = p;
                ::GlobalUnlock(data);
            }
            ::CloseClipboard();
        }
        // Proves that Ctrl+A selected the whole text and Ctrl+C copied it, both through the
        // wrapper.
        EXPECT_EQ(copied, "printer ready");
    }
    ::FreeLibrary(riched);
}

TEST(LevelBar, PaintsFilledAndEmptyParts) {
    CTestWindow w;
    HWND control = w.Child("STATIC", 0, 60, 15);
    CLevelBar bar;
    ASSERT_TRUE(bar.Attach(control));
    const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    bar.SetFillColor(red, FALSE);
    bar.SetEmptyColor(blue, FALSE);
    bar.SetLevel(50, TRUE);
    // At 50 the filled part is 50 * 59 / 100 + 1 = 30 columns, so 5 lies well inside it and 55
    // well outside.
    EXPECT_EQ(PixelOf(control, 5, 7), red);
    EXPECT_EQ(PixelOf(control, 55, 7), blue);
    bar.SetLevel(0, TRUE);
    // The computed rectangle still has one column here; only the empty flag keeps the bar from
    // painting it.
    EXPECT_EQ(PixelOf(control, 0, 7), blue);  // at the minimum nothing is filled
    bar.SetLevel(150, TRUE);
    // The level is kept as it was set and cut to the maximum only for painting.
    EXPECT_EQ(bar.GetLevel(), 150);
    EXPECT_EQ(PixelOf(control, 59, 7), red);
    bar.SetOrientation(LEVEL_FROM_RIGHT, FALSE);
    bar.SetLevel(25, TRUE);
    // From the right, 25 gives 25 * 59 / 100 + 1 = 15 columns, 45 to 59.
    EXPECT_EQ(PixelOf(control, 58, 7), red);
    EXPECT_EQ(PixelOf(control, 5, 7), blue);
}

TEST(MaskedLevelBar, TransparentColourShowsTheBar) {
    CTestWindow w;
    // Smaller than the picture on purpose, so that the resizing by SetImage can be seen.
    HWND control = w.Child("STATIC", 0, 10, 10);
    // Left half transparent (magenta), right half a black picture.
    HDC screen = ::GetDC(nullptr);
    // Made from the screen's DC, because one made from a fresh memory DC would be monochrome and
    // lose the magenta.
    HBITMAP image = ::CreateCompatibleBitmap(screen, 60, 15);
    HDC mem = ::CreateCompatibleDC(screen);
    HGDIOBJ old = ::SelectObject(mem, image);
    RECT left{0, 0, 30, 15}, right{30, 0, 60, 15};
    HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255)), black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(mem, &left, magenta);
    ::FillRect(mem, &right, black);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::DeleteObject(magenta);
    ::DeleteObject(black);
    ::ReleaseDC(nullptr, screen);

    CMaskedLevelBar bar;
    ASSERT_TRUE(bar.Attach(control));
    // Returns the picture shown before, and there was none.
    EXPECT_EQ(bar.SetImage(image, 60, 15, RGB(255, 0, 255)), nullptr);
    RECT rc;
    ::GetClientRect(control, &rc);
    EXPECT_EQ(rc.right, 60);  // sized to the picture
    EXPECT_EQ(rc.bottom, 15);
    const COLORREF green = RGB(0, 255, 0), white = RGB(255, 255, 255);
    bar.SetFillColor(green, FALSE);
    bar.SetEmptyColor(white, FALSE);
    bar.SetLevel(100, TRUE);
    // Column 10 is magenta in the picture, so the bar behind it shows through; column 50 is black
    // and covers the bar even at level 100.
    EXPECT_EQ(PixelOf(control, 10, 7), green);
    EXPECT_EQ(PixelOf(control, 50, 7), RGB(0, 0, 0));  // the picture hides the bar
    bar.SetLevel(0, TRUE);
    EXPECT_EQ(PixelOf(control, 0, 7), green);  // one column even at level 0
    EXPECT_EQ(PixelOf(control, 1, 7), white);
    bar.SetLevel(1, TRUE);
    // Level 1 is raised to one step, which makes two columns, so the step from 0 to 1 can be seen.
    EXPECT_EQ(PixelOf(control, 1, 7), green);
    EXPECT_EQ(PixelOf(control, 2, 7), white);
}

TEST(IconControl, CyclesOnlyWithTwoOrMoreIcons) {
    ASSERT_NE(LanguageModuleForTests(), nullptr);
    CTestWindow w;
    HWND control = w.Child("STATIC", SS_ICON, 32, 32);
    CIconControl icon;
    // Set before the icons, as they are loaded from this module.
    icon.SetModule(LanguageModuleForTests());
    ASSERT_TRUE(icon.Attach(control));

    DWORD two[] = {IDI_TONER, IDI_TONER_BLINK};
    icon.SetIcons(two, 2);
    EXPECT_TRUE(icon.IsCycling());
    HICON first = reinterpret_cast<HICON>(::SendMessageA(control, STM_GETICON, 0, 0));
    EXPECT_NE(first, nullptr);
    ::SendMessageA(control, WM_TIMER, PICTURE_TIMER_ID, 0);
    // The timer message is sent by hand, so the test need not wait. No queue is read here, so a
    // real tick cannot slip in between.
    EXPECT_EQ(icon.GetIndex(), 1);
    EXPECT_NE(reinterpret_cast<HICON>(::SendMessageA(control, STM_GETICON, 0, 0)), first);
    ::SendMessageA(control, WM_TIMER, PICTURE_TIMER_ID, 0);
    // After the last icon the index wraps round to the first.
    EXPECT_EQ(icon.GetIndex(), 0);

    DWORD one[] = {IDI_TONER};
    icon.SetIcons(one, 1);
    EXPECT_FALSE(icon.IsCycling());
    // A new list starts at the first icon, and with only one the following tick must leave the
    // index alone.
    EXPECT_EQ(icon.GetIndex(), 0);
    EXPECT_EQ(icon.IconAt(0), IDI_TONER);
    EXPECT_NE(reinterpret_cast<HICON>(::SendMessageA(control, STM_GETICON, 0, 0)), nullptr);
    ::SendMessageA(control, WM_TIMER, PICTURE_TIMER_ID, 0);
    EXPECT_EQ(icon.GetIndex(), 0);

    DWORD missing[] = {9999};
    // The module has no icon with this number, so loading fails and the control must keep what it
    // shows rather than go blank.
    HICON shown = reinterpret_cast<HICON>(::SendMessageA(control, STM_GETICON, 0, 0));
    icon.SetIcons(missing, 1);
    EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageA(control, STM_GETICON, 0, 0)), shown);  // the icon stays
}

TEST(PrinterPicture, OverlaysBlinkAndTheSameListDoesNotRestart) {
    ASSERT_NE(LanguageModuleForTests(), nullptr);
    CTestWindow w;
    HWND control = w.Child("STATIC", 0, 20, 20);
    CPrinterPicture picture;
    picture.SetModule(LanguageModuleForTests());
    ASSERT_TRUE(picture.Attach(control));
    picture.SetIconSize(75, 60);
    picture.SetFrame(IDB_PRINTER_NORMAL);
    ::UpdateWindow(control);
    Pump();
    RECT rc;
    ::GetClientRect(control, &rc);
    // The control takes the size of the bitmap, so the 20 pixels it was created with do not
    // matter.
    EXPECT_GT(rc.right, 20);  // resized to the printer bitmap
    EXPECT_EQ(picture.GetFrame(), IDB_PRINTER_NORMAL);

    int jam[] = {IDI_PART_TRAY};
    picture.SetOverlays(jam, 1);
    EXPECT_TRUE(picture.IsBlinking());
    // A new list starts with the overlay visible, so a change of status shows at once and not
    // after the first tick.
    EXPECT_TRUE(picture.OverlayPhase());
    ::SendMessageA(control, WM_TIMER, PICTURE_TIMER_ID, 0);
    EXPECT_FALSE(picture.OverlayPhase());
    // Setting an equal list again must not reset the phase; a caller that repeats it often would
    // otherwise keep the overlay from blinking.
    picture.SetOverlays(jam, 1);
    EXPECT_FALSE(picture.OverlayPhase());  // not restarted
    int other[] = {IDI_PART_OUTPUT};
    picture.SetOverlays(other, 1);
    // A different list starts over in the visible phase.
    EXPECT_TRUE(picture.OverlayPhase());
    picture.SetOverlays(nullptr, 0);
    EXPECT_FALSE(picture.IsBlinking());
    ::SendMessageA(control, WM_TIMER, PICTURE_TIMER_ID, 0);
    EXPECT_TRUE(picture.OverlayPhase());  // nothing to blink: the phase stays
    picture.SetOverlays(jam, 1);
    // Ends the blinking although the list still has an overlay in it.
    picture.Stop();
    EXPECT_FALSE(picture.IsBlinking());
}

// A hidden monitor can sit on a blinking status for hours; the blink costs nothing there.
TEST(PrinterPicture, BlinkingStopsWhileTheWindowIsHiddenAndResumes) {
    ASSERT_NE(LanguageModuleForTests(), nullptr);
    CTestWindow w;
    CPrinterPicture picture;
    picture.SetModule(LanguageModuleForTests());
    // The picture is a child, so hiding its parent is enough to make it invisible.
    ASSERT_TRUE(picture.Attach(w.Child("STATIC", 0, 20, 20)));
    CIconControl icon;
    icon.SetModule(LanguageModuleForTests());
    ASSERT_TRUE(icon.Attach(w.Child("STATIC", SS_ICON, 32, 32)));
    int jam[] = {IDI_PART_TRAY};
    picture.SetOverlays(jam, 1);
    DWORD two[] = {IDI_TONER, IDI_TONER_BLINK};
    icon.SetIcons(two, 2);

    ::ShowWindow(w.Get(), SW_HIDE);
    // Taken after hiding and before the tick, to show that a tick on a hidden window changes
    // nothing.
    const bool phase = picture.OverlayPhase();
    ::SendMessageA(picture.GetControl(), WM_TIMER, PICTURE_TIMER_ID, 0);
    ::SendMessageA(icon.GetControl(), WM_TIMER, PICTURE_TIMER_ID, 0);
    // The first tick that finds the window hidden ends the blinking; the phase and the icon index
    // stay where they were.
    EXPECT_FALSE(picture.IsBlinking());
    EXPECT_FALSE(icon.IsCycling());
    EXPECT_EQ(picture.OverlayPhase(), phase);
    EXPECT_EQ(icon.GetIndex(), 0);

    ::ShowWindow(w.Get(), SW_SHOWNOACTIVATE);
    // Called explicitly once the window is visible again, and it goes on from the kept phase, as
    // the next tick shows.
    picture.Resume();
    icon.Resume();
    EXPECT_TRUE(picture.IsBlinking());
    EXPECT_TRUE(icon.IsCycling());
    ::SendMessageA(picture.GetControl(), WM_TIMER, PICTURE_TIMER_ID, 0);
    EXPECT_NE(picture.OverlayPhase(), phase);

    picture.SetOverlays(nullptr, 0);
    picture.Resume();  // nothing to blink: no timer
    EXPECT_FALSE(picture.IsBlinking());
}

TEST(PrinterPicture, TakesTheLayoutSizeOfItsDpi) {
    ASSERT_NE(LanguageModuleForTests(), nullptr);
    struct Case {
        int dpi, w, h;
    } cases[] = {{96, 75, 60}, {120, 94, 75}, {144, 113, 90}, {192, 150, 120}, {240, 188, 150}};
    for (const Case& c : cases) {
        CTestWindow w;
        HWND control = w.Child("STATIC", 0, 20, 20);
        CPrinterPicture picture;
        picture.SetModule(LanguageModuleForTests());
        // Set before attaching and before the frame is chosen, so the first bitmap already has the
        // right size.
        picture.SetDpi(c.dpi);
        ASSERT_TRUE(picture.Attach(control));
        picture.SetFrame(IDB_PRINTER_NORMAL);
        ::UpdateWindow(control);
        Pump();
        RECT rc;
        ::GetClientRect(control, &rc);
        // The size is 75 by 60 times dpi / 96, with halves rounded up: 75 * 120 / 96 = 93.75 gives
        // 94, and at 144 dpi 112.5 gives 113.
        EXPECT_EQ(rc.right, c.w) << c.dpi;
        EXPECT_EQ(rc.bottom, c.h) << c.dpi;
    }
}

// The colours of a bitmap, read back through a 32-bit DIB.
std::set<COLORREF> ColoursOf(HBITMAP bitmap, int* w, int* h) {
    BITMAP bm = {};
    ::GetObjectA(bitmap, sizeof bm, &bm);
    *w = bm.bmWidth;
    *h = bm.bmHeight;
    BITMAPINFO info = {};
    // The negative height asks for rows from the top down. At 32 bits a row needs no padding, so
    // width times height values are enough.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), bm.bmWidth, -bm.bmHeight, 1, 32, BI_RGB};
    std::vector<DWORD> px(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, bitmap, 0, bm.bmHeight, px.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    std::set<COLORREF> colours;
    // The top byte carries no colour. Red and blue are swapped compared with a COLORREF, which
    // does no harm: the sets are compared only with each other and with magenta, which reads the
    // same both ways.
    for (DWORD p : px) colours.insert(p & 0xFFFFFF);
    return colours;
}

TEST(LoadBitmapForDpi, SetsOfTheDpiAndShrunkBetweenThem) {
    HMODULE module = LanguageModuleForTests();
    ASSERT_NE(module, nullptr);
    struct Case {
        int dpi, w, h;
    } cases[] = {{96, 60, 15}, {120, 75, 19}, {144, 90, 23}, {168, 105, 26}, {192, 120, 30}};
    int w = 0, h = 0;
    HBITMAP own = static_cast<HBITMAP>(
        ::LoadImageA(module, MAKEINTRESOURCEA(IDB_SECOND_MASK + IDB_OFFSET_200), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(own, nullptr);
    // The colours of the largest set serve as the reference for every size below.
    const std::set<COLORREF> drawn = ColoursOf(own, &w, &h);
    ::DeleteObject(own);
    for (const Case& c : cases) {
        // 60 by 15 is the size at 96 dpi and grows with the dpi, halves up: at 144 it is 90 by
        // 22.5, so 23, and at 168 it is 105 by 26.25, so 26.
        HBITMAP b = LoadBitmapForDpi(module, IDB_SECOND_MASK, c.dpi, 60, 15, false);
        ASSERT_NE(b, nullptr) << c.dpi;
        std::set<COLORREF> colours = ColoursOf(b, &w, &h);
        ::DeleteObject(b);
        EXPECT_EQ(w, c.w) << c.dpi;
        EXPECT_EQ(h, c.h) << c.dpi;
        // Shrunk without blending, the mask keeps to the picture's own colours, the
        // transparent magenta among them.
        EXPECT_TRUE(colours.count(0xFF00FF)) << c.dpi;
        // A blended edge pixel would be neither magenta nor a picture colour and would show as a
        // fringe around the transparent part.
        for (COLORREF colour : colours)
            EXPECT_TRUE(drawn.count(colour)) << std::hex << colour << " at " << std::dec << c.dpi;
    }
    // With blending on, new colours are expected, so only the size is checked.
    HBITMAP smooth = LoadBitmapForDpi(module, IDB_PRINTER_NORMAL, 120, 75, 60, true);
    ASSERT_NE(smooth, nullptr);
    ColoursOf(smooth, &w, &h);
    ::DeleteObject(smooth);
    EXPECT_EQ(w, 94);
    EXPECT_EQ(h, 75);
}

TEST(ArrowButton, DrawsTheArrowInTheCaptionColour) {
    CTestWindow w;
    HWND control = w.Child("BUTTON", BS_OWNERDRAW, 100, 24);
    CArrowButton button;
    ASSERT_TRUE(button.Attach(control));
    // The same measures as in the geometry test, which puts the triangle at (9,9), (18,9) and
    // (13,14) in a box from (7,8) to (21,16).
    button.SetGeometry(13, 7, 7);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen's DC to get a colour bitmap; the memory DC itself starts out
    // monochrome.
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, 100, 24);
    HGDIOBJ old = ::SelectObject(dc, bmp);
    ::ReleaseDC(nullptr, screen);
    // Filled by hand in place of a WM_DRAWITEM, so the drawing goes to the bitmap and does not
    // depend on what covers the screen.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = control;
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 100, 24};
    item.itemAction = ODA_DRAWENTIRE;
    button.Draw(&item);
    const COLORREF caption = ::GetSysColor(COLOR_ACTIVECAPTION);
    EXPECT_EQ(::GetPixel(dc, 13, 11), caption);   // inside the triangle
    EXPECT_EQ(::GetPixel(dc, 8, 15), ::GetSysColor(COLOR_BTNFACE));  // box corner, outside it
    // A raised button is light at the upper left and dark at the lower right.
    EXPECT_EQ(::GetPixel(dc, 0, 0), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(::GetPixel(dc, 99, 23), ::GetSysColor(COLOR_3DDKSHADOW));
    // The same item drawn again over the first picture, so the pressed look has to replace the
    // raised edge completely.
    item.itemState = ODS_SELECTED;
    button.Draw(&item);
    EXPECT_EQ(::GetPixel(dc, 0, 0), ::GetSysColor(COLOR_3DDKSHADOW));  // pressed edge
    ::SelectObject(dc, old);
    ::DeleteObject(bmp);
    ::DeleteDC(dc);
}

}  // namespace
