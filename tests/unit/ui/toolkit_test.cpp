// The toolkit's dialog procedure, subclassing base and GDI owners on real windows.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "resources/pwtres.h"
#include "tests/unit/LanguageModule.h"
#include "ui/Dialog.h"
#include "ui/Gdi.h"
#include "ui/Subclass.h"

namespace {

// Ends itself from a posted message, or throws there when asked to.
class CModalProbe : public CDialog {
public:
    // `fail` picks the way out: false ends the dialog with 7, true throws and leaves the ending to
    // OnDialogFailure.
    explicit CModalProbe(bool fail) : CDialog(IDD_ABOUTBOX, nullptr), m_fail(fail) {}
    // Kept after the run on purpose, so the test can ask whether that window still exists.
    HWND seen = nullptr;
    bool attachedFirst = false;
    int failures = 0;

    // True only if the window is made known before WM_INITDIALOG has filled `seen`. A call after
    // that would turn it false again.
    void OnAttach(HWND window) override { attachedFirst = seen == nullptr && window != nullptr; }
    // Takes the place of the base's message cracking and does not call it, so no On... handler of
    // CDialog runs for this probe.
    INT_PTR DialogProc(HWND window, UINT message, WPARAM, LPARAM) override {
        if (message == WM_INITDIALOG) {
            // WM_APP is posted, not sent, so it arrives through the modal loop after the
            // initialisation has returned, and the dialog ends or throws while it is really
            // running.
            seen = window;
            ::PostMessageA(window, WM_APP, 0, 0);
            return TRUE;
        }
        if (message == WM_APP) {
            // An int, not a std::exception, so a handler for standard exceptions alone would miss
            // it. It has to be caught before it reaches the system's frames that called the window
            // procedure.
            if (m_fail) throw 1;
            ::EndDialog(window, 7);
            return TRUE;
        }
        return FALSE;
    }

protected:
    // Must end the dialog itself, or the modal loop would keep running after the throw. The 9
    // tells this ending from the normal 7.
    INT_PTR OnDialogFailure(HWND window) override {
        ++failures;
        ::EndDialog(window, 9);
        return TRUE;
    }

private:
    bool m_fail;
};

TEST(DialogThunk, ModalRunEndsWithItsCodeAndForgetsTheWindow) {
    ASSERT_NE(LanguageModuleForTests(), nullptr);
    for (bool fail : {false, true}) {
        CModalProbe dialog(fail);
        // Set before RunModal, which needs the module to find the dialog template.
        dialog.SetModule(LanguageModuleForTests());
        EXPECT_EQ(dialog.RunModal(), fail ? 9 : 7) << fail;
        EXPECT_EQ(dialog.failures, fail ? 1 : 0);
        EXPECT_TRUE(dialog.attachedFirst);
        // Both sides are checked: the window is destroyed, and the object no longer holds its
        // handle.
        EXPECT_FALSE(::IsWindow(dialog.seen));
        EXPECT_EQ(dialog.GetWindow(), nullptr);
    }
    // There is no template with ID 0, so no window is created and the run reports -1, which
    // neither 7 nor 9 can be mistaken for.
    CDialog none(0, nullptr);
    none.SetModule(LanguageModuleForTests());
    EXPECT_EQ(none.RunModal(), -1);
}

// Writes down which handler saw a message and with what, and answers `answer`.
class CCrackProbe : public CDialog {
public:
    // Never run as a dialog: the test calls DialogProc directly, and the template ID only
    // satisfies the constructor.
    CCrackProbe() : CDialog(IDD_ABOUTBOX, nullptr) {}
    bool answer = false;
    std::string seen;

protected:
    // Each call replaces the last text, so `seen` names the handler that ran last. Longer texts
    // are cut to 159 characters.
    void Note(const char* format, ...) {
        char line[160];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        seen = line;
    }
    BOOL OnInitDialog() override { Note("init"); return answer; }
    bool OnCommand(UINT id, UINT code, HWND control) override {
        Note("command %u %u %p", id, code, static_cast<void*>(control));
        return answer;
    }
    bool OnNotify(const NMHDR* header) override {
        Note("notify %u %d", static_cast<unsigned>(header->idFrom), static_cast<int>(header->code));
        return answer;
    }
    bool OnTimer(UINT_PTR id) override { Note("timer %u", static_cast<unsigned>(id)); return answer; }
    bool OnClose() override { Note("close"); return answer; }
    // Has no answer to give, which is why the test expects 0 for WM_DESTROY whatever `answer` is.
    void OnDestroy() override { Note("destroy"); }
    bool OnDrawItem(UINT id, const DRAWITEMSTRUCT* item) override {
        Note("draw %u %u", id, item ? item->CtlID : 0u);
        return answer;
    }
    bool OnSysCommand(UINT command, LPARAM) override { Note("syscommand %x", command); return answer; }
    bool OnHelp(const HELPINFO* info) override { Note("help %d", info ? info->iCtrlId : -1); return answer; }
    bool OnContextMenu(HWND target, LPARAM at) override {
        Note("contextmenu %p %ld", static_cast<void*>(target), static_cast<long>(at));
        return answer;
    }
    bool OnCopyData(HWND, const COPYDATASTRUCT* data) override {
        Note("copydata %lu", data ? static_cast<unsigned long>(data->dwData) : 0ul);
        return answer;
    }
    bool OnShowWindow(bool shown, UINT) override { Note("show %d", shown ? 1 : 0); return answer; }
    bool OnMove(int x, int y) override { Note("move %d %d", x, y); return answer; }
    // Writes the right edge of the rectangle as proof that the pointer came through; -1 would mean
    // there was none.
    bool OnDpiChanged(int dpi, const RECT* suggested) override {
        Note("dpi %d %ld", dpi, suggested ? static_cast<long>(suggested->right) : -1l);
        return answer;
    }
    // Receives what has no handler of its own, here WM_APP + 3, with its parameters untouched.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        Note("message %x %u %ld", message, static_cast<unsigned>(wParam), static_cast<long>(lParam));
        return answer;
    }
};

TEST(DialogProc, CracksEachMessageIntoItsHandlerAndAnswersWhatItSays) {
    // A window of the dialog class, for the answer WM_COPYDATA leaves in DWLP_MSGRESULT.
    HWND window = ::CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // The handle is printed with the same %p as in Note, so the expected texts match on whatever
    // form the runtime gives a pointer.
    char control[32];
    std::snprintf(control, sizeof control, "%p", static_cast<void*>(window));
    // Notification codes of the common controls are negative numbers kept in an unsigned field;
    // NM_SETFOCUS is -7, and Note casts it back to show that.
    NMHDR header{window, 7, static_cast<UINT>(NM_SETFOCUS)};
    DRAWITEMSTRUCT item{};
    item.CtlID = 12;
    HELPINFO help{};
    help.cbSize = sizeof help;
    help.iCtrlId = 13;
    COPYDATASTRUCT data{};
    data.dwData = 99;
    RECT suggested{0, 0, 640, 480};
    const struct {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // A std::string, since the rows for WM_COMMAND and WM_CONTEXTMENU are put together with
        // the handle at run time.
        std::string want;
    } cases[] = {
        {WM_INITDIALOG, 0, 0, "init"},
        // The notification code is the high word, the control's ID the low one.
        {WM_COMMAND, MAKEWPARAM(1001, EN_CHANGE), reinterpret_cast<LPARAM>(window),
         std::string("command 1001 768 ") + control},
        {WM_NOTIFY, 7, reinterpret_cast<LPARAM>(&header), "notify 7 -7"},
        {WM_TIMER, 11, 0, "timer 11"},
        {WM_CLOSE, 0, 0, "close"},
        {WM_DRAWITEM, 12, reinterpret_cast<LPARAM>(&item), "draw 12 12"},
        {WM_SYSCOMMAND, SC_CLOSE, 0, "syscommand f060"},
        {WM_HELP, 0, reinterpret_cast<LPARAM>(&help), "help 13"},
        {WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), 5, std::string("contextmenu ") + control + " 5"},
        {WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), "copydata 99"},
        {WM_SHOWWINDOW, TRUE, 0, "show 1"},
        // Coordinates left of or above the screen's origin are negative.
        {WM_MOVE, 0, MAKELPARAM(-5, 20), "move -5 20"},
        // The vertical DPI is the high word.
        {WM_DPICHANGED, MAKEWPARAM(96, 144), reinterpret_cast<LPARAM>(&suggested), "dpi 144 640"},
        {WM_APP + 3, 4, 5, "message 8003 4 5"},
    };
    for (bool answer : {false, true}) {
        CCrackProbe probe;
        probe.answer = answer;
        // The result slot and `seen` are cleared for each row, so a value left by the row before
        // cannot make this one pass.
        for (const auto& c : cases) {
            ::SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
            probe.seen.clear();
            EXPECT_EQ(probe.DialogProc(window, c.message, c.wParam, c.lParam), answer ? 1 : 0) << c.want;
            EXPECT_EQ(probe.seen, c.want);
            // TRUE from a dialog procedure only says that the message was handled; the sender of
            // WM_COPYDATA gets the value in DWLP_MSGRESULT, so the answer must be there too.
            if (c.message == WM_COPYDATA) {
                EXPECT_EQ(::GetWindowLongPtrA(window, DWLP_MSGRESULT), answer ? 1 : 0);
            }
        }
        // Nothing to say about a notification without its header; destruction is always
        // left to the dialog manager as well.
        probe.seen.clear();
        // 0 even in the round where the handlers answer true, because no handler is called.
        EXPECT_EQ(probe.DialogProc(window, WM_NOTIFY, 7, 0), 0);
        EXPECT_EQ(probe.seen, "");
        EXPECT_EQ(probe.DialogProc(window, WM_DESTROY, 0, 0), 0);
        EXPECT_EQ(probe.seen, "destroy");
    }
    ::DestroyWindow(window);
}

// Counts the WM_SETTEXT messages it sees; hands everything on.
class CCountingControl : public CSubclassedControl {
public:
    int texts = 0;

protected:
    // Passing the message on is what stores the text; without CallPrevious the control would keep
    // its old one.
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT) ++texts;
        return CallPrevious(window, message, wParam, lParam);
    }
};

// Stands for a foreign subclass. A plain callback has no object to keep the next procedure in, so
// it reads it from the window property "below", which must be set before this is installed.
LRESULT CALLBACK Above(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto below = reinterpret_cast<WNDPROC>(::GetPropA(window, "below"));
    return ::CallWindowProcA(below, window, message, wParam, lParam);
}

TEST(SubclassedControl, AttachDetachAndAProcedureStackedAbove) {
    HWND control = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    // The yardstick for a clean detach: the same value has to be back once the counter has left.
    const LONG_PTR original = ::GetWindowLongPtrA(control, GWLP_WNDPROC);
    {
        CCountingControl counter;
        EXPECT_FALSE(counter.Attach(nullptr));
        ASSERT_TRUE(counter.Attach(control));
        EXPECT_FALSE(counter.Attach(control));  // once only
        EXPECT_EQ(counter.GetControl(), control);
        ::SetWindowTextA(control, "one");
        // SetWindowText sends WM_SETTEXT and returns after it was handled, so the count is already
        // up to date.
        EXPECT_EQ(counter.texts, 1);
        char text[8] = "";
        ::GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, "one");  // the control's own procedure still ran
        counter.Detach();
        // Nobody sits above the counter here, so Detach can put the old procedure back at once.
        EXPECT_EQ(::GetWindowLongPtrA(control, GWLP_WNDPROC), original);
        ::SetWindowTextA(control, "two");
        EXPECT_EQ(counter.texts, 1);
    }
    {
        // Someone subclassed the control after us: leaving would cut them off.
        CCountingControl counter;
        ASSERT_TRUE(counter.Attach(control));
        // Needed twice: as the procedure that Above calls, and to take Above off again before the
        // scope ends.
        LONG_PTR ours = ::GetWindowLongPtrA(control, GWLP_WNDPROC);
        ::SetPropA(control, "below", reinterpret_cast<HANDLE>(ours));
        ::SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Above));
        // The top procedure is not the counter's, so Detach leaves the chain as it is. Writing the
        // old procedure back would silently remove Above.
        counter.Detach();
        EXPECT_EQ(::GetWindowLongPtrA(control, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Above));
        ::SetWindowTextA(control, "three");
        // The text went through Above to the counter and was counted, so the counter is still in
        // the chain and must outlive this state.
        EXPECT_EQ(counter.texts, 1);
        ::SetWindowLongPtrA(control, GWLP_WNDPROC, ours);
        ::RemovePropA(control, "below");
    }  // the destructor detaches
    EXPECT_EQ(::GetWindowLongPtrA(control, GWLP_WNDPROC), original);
    ::DestroyWindow(control);
    // The handle is not null but its window is destroyed, so Attach has to check more than for
    // null.
    CCountingControl late;
    EXPECT_FALSE(late.Attach(control));  // gone
}

TEST(GdiOwners, ReleaseExactlyWhatTheyHold) {
    // One bit per pixel, so the bitmap can be selected into any memory DC.
    HBITMAP first = ::CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP second = ::CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP kept = nullptr;
    {
        CBitmap bitmap(first);
        bitmap.Reset(second);
        // GetObjectType gives 0 for a handle that no longer names a GDI object, which is how this
        // test sees a deletion.
        EXPECT_EQ(::GetObjectType(first), 0u);  // replaced: deleted
        EXPECT_EQ(::GetObjectType(second), static_cast<DWORD>(OBJ_BITMAP));
        // After Detach the owner holds nothing and its destructor leaves the bitmap alone; the
        // test has to release `kept` from here on.
        kept = bitmap.Detach();
    }
    EXPECT_EQ(::GetObjectType(kept), static_cast<DWORD>(OBJ_BITMAP));  // handed away
    {
        // A null window stands for the whole screen.
        CWindowDC screen(nullptr);
        ASSERT_TRUE(screen);
        CMemoryDC memory(::CreateCompatibleDC(screen.Get()));
        ASSERT_TRUE(memory);
        HGDIOBJ before = ::GetCurrentObject(memory.Get(), OBJ_BITMAP);
        {
            // The destructor selects the former bitmap again. That matters for the end of this
            // test, as a bitmap still selected into a DC cannot be deleted.
            CSelectObject select(memory.Get(), kept);
            EXPECT_EQ(::GetCurrentObject(memory.Get(), OBJ_BITMAP), kept);
        }
        EXPECT_EQ(::GetCurrentObject(memory.Get(), OBJ_BITMAP), before);

        // A palette is selected with a call of its own, and a null one not at all.
        struct {
            // LOGPALETTE has room for one entry only; `more` lies directly behind it and holds the
            // second of the two announced, here red and then blue.
            LOGPALETTE head;
            PALETTEENTRY more[1];
        } entries{{0x300, 2, {{255, 0, 0, 0}}}, {{0, 0, 255, 0}}};
        CPalette palette(::CreatePalette(&entries.head));
        ASSERT_TRUE(palette);
        HGDIOBJ stock = ::GetCurrentObject(memory.Get(), OBJ_PAL);
        {
            CSelectPalette select(memory.Get(), palette.Get());
            EXPECT_EQ(::GetCurrentObject(memory.Get(), OBJ_PAL), palette.Get());
            // `none` is destroyed before `select`. Having selected nothing, it must restore
            // nothing, and the stock palette comes back through `select` alone.
            CSelectPalette none(memory.Get(), nullptr);
            EXPECT_EQ(::GetCurrentObject(memory.Get(), OBJ_PAL), palette.Get());
        }
        EXPECT_EQ(::GetCurrentObject(memory.Get(), OBJ_PAL), stock);
    }
    { CBitmap owner(kept); }
    EXPECT_EQ(::GetObjectType(kept), 0u);

    // LoadIcon gives a shared system icon that must not be destroyed, so the owner gets a copy.
    HICON icon = ::CopyIcon(::LoadIconA(nullptr, IDI_APPLICATION));
    ASSERT_NE(icon, nullptr);
    { CIcon owner(icon); }
    ICONINFO info{};
    // Fails because the handle was destroyed with its owner; GetObjectType is no help here, since
    // icons are not GDI objects.
    EXPECT_FALSE(::GetIconInfo(icon, &info));
}

}  // namespace
