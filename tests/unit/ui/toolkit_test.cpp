// The toolkit's dialog procedure, subclassing base and GDI owners on real windows.
#include <gtest/gtest.h>

#include <windows.h>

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
    explicit CModalProbe(bool fail) : CDialog(IDD_ABOUTBOX, nullptr), m_fail(fail) {}
    HWND seen = nullptr;
    bool attachedFirst = false;
    int failures = 0;

    // True only if the window is handed over before WM_INITDIALOG has set seen, so a derived class
    // can rely on its attach step running first.
    void OnAttach(HWND window) override { attachedFirst = seen == nullptr && window != nullptr; }
    INT_PTR DialogProc(HWND window, UINT message, WPARAM, LPARAM) override {
        // The rest is left to a posted message, so that ending or throwing happens inside the
        // running modal loop and not during creation.
        if (message == WM_INITDIALOG) {
            seen = window;
            ::PostMessageA(window, WM_APP, 0, 0);
            return TRUE;
        }
        if (message == WM_APP) {
            // Thrown inside a procedure called by Windows. The toolkit has to catch it before it
            // reaches system code and turn it into OnDialogFailure.
            if (m_fail) throw 1;
            ::EndDialog(window, 7);
            return TRUE;
        }
        return FALSE;
    }

protected:
    // Must end the dialog itself, or the modal loop would go on after the failure. The 9 differs
    // from the normal 7, so the result tells which way was taken.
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
    // Both ways of ending must leave the same state: the window destroyed and the object's handle
    // back to null.
    for (bool fail : {false, true}) {
        CModalProbe dialog(fail);
        dialog.SetModule(LanguageModuleForTests());
        EXPECT_EQ(dialog.RunModal(), fail ? 9 : 7) << fail;
        EXPECT_EQ(dialog.failures, fail ? 1 : 0);
        EXPECT_TRUE(dialog.attachedFirst);
        EXPECT_FALSE(::IsWindow(dialog.seen));
        EXPECT_EQ(dialog.GetWindow(), nullptr);
    }
    // There is no template with id 0, so creation fails and -1 comes back instead of a dialog's
    // code.
    CDialog none(0, nullptr);
    none.SetModule(LanguageModuleForTests());
    EXPECT_EQ(none.RunModal(), -1);
}

// Counts the WM_SETTEXT messages it sees; hands everything on.
class CCountingControl : public CSubclassedControl {
public:
    int texts = 0;

protected:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETTEXT) ++texts;
        // Without this call the control would lose the text, which the test reads back to prove
        // the chain is whole.
        return CallPrevious(window, message, wParam, lParam);
    }
};

// Plays foreign code that subclasses later. It has no object of its own, so it finds the next
// procedure in a window property.
LRESULT CALLBACK Above(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto below = reinterpret_cast<WNDPROC>(::GetPropA(window, "below"));
    return ::CallWindowProcA(below, window, message, wParam, lParam);
}

TEST(SubclassedControl, AttachDetachAndAProcedureStackedAbove) {
    HWND control = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    const LONG_PTR original = ::GetWindowLongPtrA(control, GWLP_WNDPROC);
    {
        CCountingControl counter;
        // A refused handle leaves the object unattached and usable, as the next line shows.
        EXPECT_FALSE(counter.Attach(nullptr));
        ASSERT_TRUE(counter.Attach(control));
        EXPECT_FALSE(counter.Attach(control));  // once only
        EXPECT_EQ(counter.GetControl(), control);
        ::SetWindowTextA(control, "one");
        EXPECT_EQ(counter.texts, 1);
        char text[8] = "";
        ::GetWindowTextA(control, text, sizeof text);
        EXPECT_STREQ(text, "one");  // the control's own procedure still ran
        // Nothing is stacked above here, so the original procedure can be put back at once.
        counter.Detach();
        EXPECT_EQ(::GetWindowLongPtrA(control, GWLP_WNDPROC), original);
        ::SetWindowTextA(control, "two");
        EXPECT_EQ(counter.texts, 1);
    }
    {
        // Someone subclassed the control after us: leaving would cut them off.
        CCountingControl counter;
        ASSERT_TRUE(counter.Attach(control));
        LONG_PTR ours = ::GetWindowLongPtrA(control, GWLP_WNDPROC);
        ::SetPropA(control, "below", reinterpret_cast<HANDLE>(ours));
        ::SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Above));
        // The counter's procedure is no longer the topmost, so it stays in the chain and the
        // window keeps Above.
        counter.Detach();
        EXPECT_EQ(::GetWindowLongPtrA(control, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Above));
        ::SetWindowTextA(control, "three");
        // This counter started at 0, so the 1 shows that it still sees messages after Detach. The
        // object must therefore outlive that state; putting its procedure back on top lets the
        // destructor finish the job.
        EXPECT_EQ(counter.texts, 1);
        ::SetWindowLongPtrA(control, GWLP_WNDPROC, ours);
        ::RemovePropA(control, "below");
    }  // the destructor detaches
    EXPECT_EQ(::GetWindowLongPtrA(control, GWLP_WNDPROC), original);
    ::DestroyWindow(control);
    // A handle to a destroyed window is refused like a null one.
    CCountingControl late;
    EXPECT_FALSE(late.Attach(control));  // gone
}

TEST(GdiOwners, ReleaseExactlyWhatTheyHold) {
    HBITMAP first = ::CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP second = ::CreateBitmap(4, 4, 1, 1, nullptr);
    HBITMAP kept = nullptr;
    {
        CBitmap bitmap(first);
        bitmap.Reset(second);
        // GetObjectType gives 0 for a handle that is no longer a GDI object, which is how deletion
        // is observed in this test.
        EXPECT_EQ(::GetObjectType(first), 0u);  // replaced: deleted
        EXPECT_EQ(::GetObjectType(second), static_cast<DWORD>(OBJ_BITMAP));
        // Detach gives up ownership, so the bitmap has to survive the end of the block.
        kept = bitmap.Detach();
    }
    EXPECT_EQ(::GetObjectType(kept), static_cast<DWORD>(OBJ_BITMAP));  // handed away
    {
        CWindowDC screen(nullptr);
        ASSERT_TRUE(screen);
        CMemoryDC memory(::CreateCompatibleDC(screen.Get()));
        ASSERT_TRUE(memory);
        HGDIOBJ before = ::GetCurrentObject(memory.Get(), OBJ_BITMAP);
        {
            // Restoring the former bitmap when the block ends matters beyond the DC: a bitmap
            // still selected somewhere cannot be deleted, and kept is deleted further down.
            CSelectObject select(memory.Get(), kept);
            EXPECT_EQ(::GetCurrentObject(memory.Get(), OBJ_BITMAP), kept);
        }
        EXPECT_EQ(::GetCurrentObject(memory.Get(), OBJ_BITMAP), before);
    }
    { CBitmap owner(kept); }
    EXPECT_EQ(::GetObjectType(kept), 0u);

    // The system's icon is shared and must not be destroyed, so the owner gets a copy.
    HICON icon = ::CopyIcon(::LoadIconA(nullptr, IDI_APPLICATION));
    ASSERT_NE(icon, nullptr);
    { CIcon owner(icon); }
    ICONINFO info{};
    // The call fails because the handle no longer names an icon, so info stays unused.
    EXPECT_FALSE(::GetIconInfo(icon, &info));
}

}  // namespace
