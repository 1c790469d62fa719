// viewhost: runs the status window's dialog (template 102 of a language module) with the
// view, feeds it status objects decoded from reply bytes, and checks what the window
// shows. Each case asks the driving script for a screenshot: it writes NAME.req into the
// artifacts folder and waits for NAME.done. The exit code is the number of failed checks.
//
//   viewhost.exe LANGUAGE_MODULE ARTIFACT_FOLDER
#include <windows.h>

#include <richedit.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Text.h"
#include "resources/pwtres.h"
#include "ui/ModelessDialog.h"
#include "window/DialogView.h"
#include "window/SectionRules.h"
#undef SEVERITY_ERROR  // winerror.h's, the status object has its own
#include "status/StatusEnvironment.h"
#include "status/StatusInfo.h"
#include "status/StatusObject.h"

namespace {

// Starts as stdout and is switched to viewhost.log by main when that file opens, so Log has a
// target in either case.
FILE* g_log = stdout;
// Raised by Check and returned by main as the exit code, so a failure in any case makes the run
// nonzero.
int g_failures = 0;

// The flush after each message keeps the log complete up to the last line even when the process is
// killed or crashes.
void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(g_log, format, args);
    va_end(args);
    std::fflush(g_log);
}

// A failed check is counted and logged but does not stop the case. Code that relies on the checked
// condition has to return by itself, as the message case does when it finds no line break.
void Check(bool ok, const char* what, int line) {
    if (!ok) ++g_failures;
    Log("%s line %d: %s\n", ok ? "ok  " : "FAIL", line, what);
}
// The condition's source text becomes the message. CHECK(!"text") therefore fails on purpose: a
// string literal is a non-null pointer, its negation is false, and the text lands in the log.
#define CHECK(cond) Check((cond), #cond, __LINE__)
// Each argument is evaluated once into a long long, which matters because some checks pass calls
// with side effects, such as ChangeDialogType. The common type lets enums, sizes and colours be
// compared, and both values are logged.
#define CHECK_EQ(a, b)                                                                          \
    do {                                                                                        \
        long long va_ = (long long)(a), vb_ = (long long)(b);                                   \
        char m_[256];                                                                           \
        std::snprintf(m_, sizeof m_, "%s == %s (%lld vs %lld)", #a, #b, va_, vb_);              \
        Check(va_ == vb_, m_, __LINE__);                                                        \
    } while (0)

// The environment of a test: this computer's real name, every item pops up, no channels.
class CHostEnvironment : public CNoStatusEnvironment {
public:
    // The real name is needed because buttons_printing_added_cancel puts it in the reply's host
    // field to stand for a job of this computer. The result is false when the name does not fit in
    // size.
    bool ComputerName(char* out, size_t size) override {
        DWORD n = static_cast<DWORD>(size);
        return ::GetComputerNameA(out, &n) != 0;
    }
    // Both output pointers may be null. Every item number gets the same answer.
    int NotifySetting(int, int* sound, int* mode) override {
        if (sound) *sound = 0;
        if (mode) *mode = 1;
        return 1;
    }
    // This and ChannelOfKind are inverses: 0x10000006 maps to kind 1 and back, and anything else
    // gives 0. Decode passes the same channel number, so the two places must change together.
    int ChannelKind(uint32_t channel) override { return channel == 0x10000006 ? 1 : 0; }
    uint32_t ChannelOfKind(int kind) override { return kind == 1 ? 0x10000006 : 0; }
};

std::string ComputerName() {
    char name[64] = "";
    DWORD n = sizeof name;
    ::GetComputerNameA(name, &n);
    return name;
}

// A status reply as the printer sends it.
struct SReply {
    // The defaults make up the reply that the cases treat as ready: normal printer picture, no
    // blinking. A case sets just the fields it is about.
    uint16_t code = 1000;
    uint8_t activity = 0;
    std::string host;
    uint8_t toner = 60;
    uint8_t second = 80;
    uint8_t paperSize = 14;
    uint8_t paperLevel = 70;
    uint8_t tray = 1;
    uint16_t detail = 0;
};

// Builds a zero-filled reply of 251 bytes and writes the fields at fixed offsets, so whatever
// SReply does not cover stays zero.
std::vector<uint8_t> ReplyBytes(const SReply& r) {
    std::vector<uint8_t> b(251, 0);
    b[0] = 0xFF;
    b[3] = 0xF7;
    b[16] = 0xC2;
    b[17] = r.activity;
    // Two-byte fields go low byte first: code 1007 is 0x03EF, so b[18] becomes 0xEF and b[19]
    // becomes 0x03.
    b[18] = r.code & 0xFF;
    b[19] = r.code >> 8;
    b[41] = r.detail & 0xFF;
    b[42] = r.detail >> 8;
    // At most 64 bytes are copied, without a terminator, so the field ends at offset 108, before
    // the toner byte at 122. A shorter name is ended by the zeros already there.
    std::memcpy(&b[45], r.host.data(), r.host.size() < 64 ? r.host.size() : 64);
    b[122] = r.toner;
    b[125] = r.second;
    b[129] = r.paperSize;
    b[135] = r.paperLevel;
    b[161] = r.tray;
    return b;
}

// The caller owns the result, which may be null. Show turns a null into a failed check; callers
// that look into the object first must test it themselves.
std::unique_ptr<CStatusObject> Decode(const SReply& r) {
    std::vector<uint8_t> bytes = ReplyBytes(r);
    CStatusInfo info;
    return std::unique_ptr<CStatusObject>(info.CreateStatusObject(0x10000006, bytes.data(), bytes.size(), 0));
}

// A status object from a decoded reply whose record offers the given buttons: the tables
// have no record for some of the combinations the window must handle.
std::unique_ptr<CStatusObject> WithButtons(const CStatusObject& decoded, uint32_t statusFlags) {
    // The record is copied, so the changed flags go into the new object and the decoded one keeps
    // its own.
    StatusRecordBlock record = decoded.Record();
    record.statusFlags = static_cast<int32_t>(statusFlags);
    // A decoded status without data is passed on as a null block, so that the new object has none
    // either.
    const StatusDataBlock& block = decoded.Block();
    return std::make_unique<CStatusObject>(decoded.HasData() ? &block : nullptr, record, decoded.Extras(), decoded.Items());
}

std::string Text(HWND h) {
    CText t;
    char buf[2048] = "";
    // A null handle, which Item returns for a control the dialog lacks, gives an empty string.
    // Text beyond 2047 characters is cut.
    if (h) ::GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

// Reads from the given module and returns a copy, because the CText holding the loaded text ends
// with this function.
std::string Str(HMODULE module, UINT id) {
    CText t;
    t.LoadFromResource(id, module);
    return t.c_str();
}

// Declared ahead so that Step can take the dialog by reference while the dialog itself holds a
// list of cases built from steps.
class CHostDialog;
using Step = std::function<void(CHostDialog&)>;

// The act step makes the change and check looks at the window some ticks later. The name is also
// the base of the .req and .done file names, so it must be unique and valid as a file name.
struct SCase {
    const char* name;
    Step act;
    Step check;
};

class CHostDialog : public CModelessDialog {
public:
    CHostDialog(HMODULE module, std::string folder) : CModelessDialog(IDD_STATUS, nullptr), m_folder(std::move(folder)) {
        SetModule(module);
    }

    CDialogView view;
    std::vector<SCase> cases;
    // Owns the last decoded status given to the view, which receives a plain pointer. The two text
    // cases at the end also build their view status from it.
    std::unique_ptr<CStatusObject> current;
    // Both heights are filled in by MeasureTemplate during WM_INITDIALOG and stay 0 if the
    // template copy cannot be created.
    int expectedPopupHeight = 0;
    int expectedDetailHeight = 0;

    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }
    int Height() const {
        RECT rc;
        ::GetWindowRect(m_window, &rc);
        return rc.bottom - rc.top;
    }
    // IsWindowVisible also takes the parents into account, so a control counts as visible here
    // only while the dialog itself is shown.
    bool Visible(int id) const { return ::IsWindowVisible(Item(id)) != FALSE; }
    bool Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
    // If the system menu has no Close item, GetMenuState returns all bits set, and the item then
    // counts as disabled.
    bool CloseEnabled() const {
        UINT state = ::GetMenuState(::GetSystemMenu(m_window, FALSE), SC_CLOSE, MF_BYCOMMAND);
        return !(state & (MF_GRAYED | MF_DISABLED));
    }
    // The low word carries the button's id, the high word a flag. With no default button the
    // result is 0.
    int DefaultId() const { return LOWORD(::SendMessageA(m_window, DM_GETDEFID, 0, 0)); }
    // The button type sits in the low four bits of the style. This is tested apart from DefaultId
    // because the dialog's default id and the button's thick border are separate states that can
    // disagree.
    bool HasDefaultStyle(int id) const {
        return (::GetWindowLongA(Item(id), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
    }

    // A null status is recorded as a failure and the window keeps showing the previous one, so the
    // remaining cases can still run.
    void Show(std::unique_ptr<CStatusObject> status) {
        if (!status) {
            CHECK(!"the reply decodes into a status object");
            return;
        }
        current = std::move(status);
        view.ShowStatus(current.get());
    }
    // Passes a ready-made view status and leaves current as it was.
    void ShowView(const SViewStatus& v) { view.ShowStatus(v); }

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
        case WM_INITDIALOG: {
            MeasureTemplate();
            SViewSettings settings{"", ""};
            // The timer is started after Init, so that no case acts on a view that has not been
            // set up.
            CHECK(view.Init(window, GetModule(), settings));
            ::SetTimer(window, 1, 100, nullptr);
            return TRUE;
        }
        case WM_DRAWITEM:
            view.DrawItem(static_cast<UINT>(wParam), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        // A nonzero wParam enables the Close item of the system menu, a zero greys it.
        // CloseEnabled reads the same item back.
        case WM_ENABLE_CLOSEBUTTON:
            ::EnableMenuItem(::GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | (wParam ? MF_ENABLED : MF_GRAYED));
            return TRUE;
        case WM_TIMER:
            // Timer 1 drives the cases; other timer ids reaching this procedure do nothing here.
            if (wParam == 1) Tick();
            return TRUE;
        // Commands are taken and dropped, so a pressed button triggers no action here and the
        // cases go on.
        case WM_COMMAND:
            return TRUE;
        default:
            return FALSE;
        }
    }

private:
    static INT_PTR CALLBACK PlainProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

    // The heights the layouts must have, from an untouched copy of the template.
    void MeasureTemplate() {
        HWND copy = ::CreateDialogParamA(GetModule(), MAKEINTRESOURCEA(IDD_STATUS), nullptr, PlainProc, 0);
        if (!copy) {
            CHECK(!"a second copy of the template can be created");
            return;
        }
        // Both rectangles are in screen coordinates, so their edges can be subtracted directly.
        // With a window from 100 to 500, a divider at 300 and a frame of 3, the pop-up height is
        // 200 and the detail height 200 + (500 - 300 - 3) = 397.
        RECT win, divider;
        ::GetWindowRect(copy, &win);
        ::GetWindowRect(::GetDlgItem(copy, IDC_DIVIDER), &divider);
        // Pop-up: caption, frame and the status section, which ends at the divider's top.
        expectedPopupHeight = divider.top - win.top;
        // Detail: the consumables section below adds the rest of the template less its frame.
        expectedDetailHeight = expectedPopupHeight + (win.bottom - divider.top - ::GetSystemMetrics(SM_CYDLGFRAME));
        ::DestroyWindow(copy);
        Log("template: popup height %d, detail height %d\n", expectedPopupHeight, expectedDetailHeight);
    }

    // The phases run ACT, CHECKING, SHOT, WAIT and then ACT for the next case. At most one phase
    // is handled per timer tick, so the message loop can paint and deliver messages between them.
    enum { ACT, CHECKING, SHOT, WAIT } m_phase = ACT;
    size_t m_index = 0;
    // Counts ticks within CHECKING and WAIT, and is set back to 0 on entering either.
    int m_ticks = 0;
    std::string m_folder;

    std::string Path(const std::string& name, const char* ext) const { return m_folder + "\\" + name + ext; }

    void Tick() {
        // When the cases are used up, the timer is stopped and the number of failures is posted as
        // the quit code.
        if (m_index >= cases.size()) {
            ::KillTimer(m_window, 1);
            ::EndDialog(m_window, 0);
            ::PostQuitMessage(g_failures);
            return;
        }
        SCase& c = cases[m_index];
        switch (m_phase) {
        case ACT:
            Log("case %s\n", c.name);
            c.act(*this);
            m_phase = CHECKING;
            m_ticks = 0;
            break;
        case CHECKING:
            // Let a few paints and timer ticks happen before looking.
            if (++m_ticks < 5) break;
            // Reached on the fifth tick after act, about half a second at 100 ms a tick.
            c.check(*this);
            m_phase = SHOT;
            break;
        case SHOT: {
            ::RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            // The empty file is the whole signal. It is written after the forced redraw above, so
            // the screenshot shows the current state, including anything check changed.
            if (FILE* f = std::fopen(Path(c.name, ".req").c_str(), "w")) std::fclose(f);
            m_phase = WAIT;
            m_ticks = 0;
            break;
        }
        case WAIT:
            // The wait ends when the .done file exists or after 300 ticks, about 30 seconds. A
            // missing screenshot is logged but does not count as a failure, so the checks also run
            // without a driving script.
            if (::GetFileAttributesA(Path(c.name, ".done").c_str()) != INVALID_FILE_ATTRIBUTES || ++m_ticks > 300) {
                if (m_ticks > 300) Log("no screenshot taken for %s\n", c.name);
                ++m_index;
                m_phase = ACT;
            }
            break;
        }
    }
};

void AddCases(CHostDialog& d, HMODULE module) {
    const std::string self = ComputerName();
    const std::string cancel = Str(module, IDS_BTN_CANCEL), buttonA = Str(module, IDS_BTN_A);

    d.cases.push_back({"layout2_popup",
        [](CHostDialog& h) {
            h.Show(Decode(SReply{}));
            h.view.ChangeDialogType(LAYOUT_POPUP);
        },
        [](CHostDialog& h) {
            CHECK_EQ(h.Height(), h.expectedPopupHeight);
            CHECK(::IsWindowVisible(h.GetWindow()));
            CHECK(h.Visible(IDC_STATUS_MESSAGE));
            CHECK(h.Visible(IDC_DETAIL_BTN));
            CHECK(!h.Visible(IDC_TONER_LEVEL));
            CHECK(!h.Visible(IDC_TRAY_LABEL));
            CHECK_EQ(h.view.ChangeDialogType(LAYOUT_POPUP), LAYOUT_POPUP);  // the same type does nothing
            CHECK_EQ(h.Height(), h.expectedPopupHeight);
        }});

    d.cases.push_back({"layout3_detail",
        [](CHostDialog& h) { CHECK_EQ(h.view.ChangeDialogType(LAYOUT_DETAIL), LAYOUT_POPUP); },
        [](CHostDialog& h) {
            CHECK_EQ(h.Height(), h.expectedDetailHeight);
            CHECK(h.Height() > h.expectedPopupHeight);
            CHECK(!h.Visible(IDC_DETAIL_BTN));
            CHECK(h.Visible(IDC_TONER_LEVEL));
            CHECK(h.Visible(IDC_PAPER_LEVEL));
            CHECK(h.Visible(IDC_SECOND_LEVEL));
            CHECK(h.Visible(IDOK));
            CHECK(h.CloseEnabled());
            CHECK_EQ(h.view.StatusSection().OfferedFlags(), 0);
        }});

    // Status code 16 with activity 2 is status 4, whose only button is its own Cancel.
    d.cases.push_back({"buttons_cancel_only",
        [](CHostDialog& h) {
            SReply r;
            r.code = 16;
            r.activity = 2;
            h.Show(Decode(r));
        },
        [cancel](CHostDialog& h) {
            CHECK_EQ(h.view.StatusSection().OfferedFlags(), BTN_CANCEL);
            CHECK(h.Visible(IDC_PRNCONTROL_BTN_C));
            CHECK(Text(h.Item(IDC_PRNCONTROL_BTN_C)) == cancel);
            CHECK(!h.Visible(IDC_PRNCONTROL_BTN_B));
            CHECK(!h.Visible(IDC_PRNCONTROL_BTN_A));
            CHECK(!h.Visible(IDOK));
            CHECK(h.view.StatusSection().DefaultButton() == h.Item(IDC_PRNCONTROL_BTN_C));
            CHECK(h.HasDefaultStyle(IDC_PRNCONTROL_BTN_C));
            CHECK_EQ(h.DefaultId(), IDC_PRNCONTROL_BTN_C);
            CHECK(!h.CloseEnabled());
            CHECK_EQ(h.view.StatusSection().GetButtonRole(IDC_PRNCONTROL_BTN_C), 3);
        }});

    // What the window does with the buttons around a command: all off, one role back on,
    // everything back to what the status offers.
    d.cases.push_back({"buttons_disabled_and_restored",
        [](CHostDialog& h) {
            CHostStatusSection& s = h.view.StatusSection();
            s.EnableButton(0, FALSE);
            CHECK(!h.Enabled(IDC_PRNCONTROL_BTN_C));
            CHECK_EQ(s.EnabledFlags() & BTN_CONTROLS, 0);
            s.EnableButtonRole(1, TRUE);  // button A is not offered: nothing changes
            CHECK(!h.Enabled(IDC_PRNCONTROL_BTN_A));
            CHECK(!h.Enabled(IDC_PRNCONTROL_BTN_B));
            s.EnableButtonRole(3, TRUE);
            CHECK(h.Enabled(IDC_PRNCONTROL_BTN_C));
            s.EnableButton(0, FALSE);
            h.view.RestoreButtons(0);
        },
        [](CHostDialog& h) {
            CHECK(h.Enabled(IDC_PRNCONTROL_BTN_C));
            CHECK_EQ(h.view.StatusSection().EnabledFlags(), h.view.StatusSection().OfferedFlags());
        }});

    d.cases.push_back({"buttons_ok_and_a",
        [](CHostDialog& h) {
            SReply r;
            r.code = 3000;
            std::unique_ptr<CStatusObject> decoded = Decode(r);
            if (decoded) h.Show(WithButtons(*decoded, BTN_OK | BTN_A));
            else h.Show(nullptr);
        },
        [buttonA](CHostDialog& h) {
            CHECK_EQ(h.view.StatusSection().OfferedFlags(), BTN_OK | BTN_A);
            CHECK(h.Visible(IDC_PRNCONTROL_BTN_C));
            CHECK(Text(h.Item(IDC_PRNCONTROL_BTN_C)) == buttonA);
            CHECK(!h.Visible(IDC_PRNCONTROL_BTN_B));
            CHECK(!h.Visible(IDC_PRNCONTROL_BTN_A));
            CHECK(h.Visible(IDOK));
            CHECK(h.view.StatusSection().DefaultButton() == h.Item(IDOK));
            CHECK(h.HasDefaultStyle(IDOK));
            CHECK(!h.HasDefaultStyle(IDC_PRNCONTROL_BTN_C));
            CHECK_EQ(h.DefaultId(), IDOK);
            CHECK(h.CloseEnabled());
            CHECK_EQ(h.view.StatusSection().GetButtonRole(IDC_PRNCONTROL_BTN_C), 1);
        }});

    d.cases.push_back({"buttons_printing_added_cancel",
        [self](CHostDialog& h) {
            SReply r;
            r.code = 1007;
            r.activity = 1;
            r.host = self;
            h.Show(Decode(r));
        },
        [cancel, self](CHostDialog& h) {
            CHECK_EQ(h.view.StatusSection().OfferedFlags(), BTN_OK | BTN_CANCEL);
            CHECK(h.Visible(IDOK));
            CHECK(h.Visible(IDC_PRNCONTROL_BTN_C));
            CHECK(Text(h.Item(IDC_PRNCONTROL_BTN_C)) == cancel);
            CHECK_EQ(h.view.StatusSection().GetButtonRole(IDC_PRNCONTROL_BTN_C), 4);
            CHECK(h.CloseEnabled());
            std::string label = Text(h.Item(IDC_HOST_LABEL));
            CHECK(label.find(self.substr(0, 3)) != std::string::npos);
        }});

    d.cases.push_back({"buttons_other_computer",
        [](CHostDialog& h) {
            SReply r;
            r.code = 4011;
            r.activity = 1;
            r.host = "ANOTHER-PC";
            std::unique_ptr<CStatusObject> decoded = Decode(r);
            if (decoded) {
                CHECK_EQ(decoded->Block().jobRelation, JOB_OTHER);
                h.Show(WithButtons(*decoded, BTN_A | BTN_B | BTN_CANCEL));
            } else {
                h.Show(nullptr);
            }
        },
        [](CHostDialog& h) {
            CHECK_EQ(h.view.StatusSection().OfferedFlags(), 0);
            CHECK(h.Visible(IDOK));
            CHECK(!h.Visible(IDC_PRNCONTROL_BTN_C));
            CHECK(!h.Visible(IDC_PRNCONTROL_BTN_B));
            CHECK(!h.Visible(IDC_PRNCONTROL_BTN_A));
            CHECK(h.CloseEnabled());
            CHECK(Text(h.Item(IDC_HOST_LABEL)).find("ANOTHER-PC") != std::string::npos);
        }});

    // A jam shows its part blinking over the printer and a blinking status icon.
    d.cases.push_back({"paper_jam_overlay",
        [](CHostDialog& h) {
            SReply r;
            r.code = 4002;
            h.Show(Decode(r));
        },
        [](CHostDialog& h) {
            const CPrinterPicture& picture = h.view.StatusSection().Picture();
            CHECK_EQ(picture.GetFrame(), IDB_PRINTER_ERROR);
            CHECK_EQ(picture.GetOverlayCount(), 1);
            CHECK(picture.IsBlinking());
            CHECK_EQ(h.view.StatusSection().StatusIcon().GetCount(), 2);
            CHECK_EQ(h.view.StatusSection().StatusIcon().IconAt(1), IDI_BLINK_OFF);
            CHECK(h.view.StatusSection().StatusIcon().IsCycling());
        }});
    // The statuses with a part of their own highlight it over the printer.
    for (uint16_t code : {uint16_t(4235), uint16_t(4241), uint16_t(4250), uint16_t(4251), uint16_t(2580)}) {
        d.cases.push_back({code == 4235 ? "part_cover" : code == 4241 ? "part_toner" : code == 4250 ? "part_waste_full"
                           : code == 4251 ? "part_drum" : "part_waste_almost_full",
            [code](CHostDialog& h) {
                SReply r;
                r.code = code;
                h.Show(Decode(r));
            },
            [code](CHostDialog& h) {
                const CPrinterPicture& picture = h.view.StatusSection().Picture();
                CHECK_EQ(picture.GetFrame(), code == 2580 ? IDB_PRINTER_WARNING : IDB_PRINTER_ERROR);
                CHECK_EQ(picture.GetOverlayCount(), 1);
                CHECK(picture.IsBlinking());
            }});
    }
    d.cases.push_back({"ready_again_stops_blinking",
        [](CHostDialog& h) { h.Show(Decode(SReply{})); },
        [](CHostDialog& h) {
            const CPrinterPicture& picture = h.view.StatusSection().Picture();
            CHECK_EQ(picture.GetFrame(), IDB_PRINTER_NORMAL);
            CHECK(!picture.IsBlinking());
            CHECK_EQ(h.view.StatusSection().StatusIcon().GetCount(), 1);
            CHECK(!h.view.StatusSection().StatusIcon().IsCycling());
        }});

    // An unknown level is said in words where the bar would be (the bar behind it keeps
    // its face-coloured fill), never left as a gap between "Empty" and "Full".
    struct STonerCase { const char* name; uint8_t toner; bool shown; int level; bool face; };
    for (STonerCase t : {STonerCase{"toner_fe_unknown", 0xFE, true, 100, true},
                         STonerCase{"toner_ff_none", 0xFF, false, 0, false},
                         STonerCase{"toner_c8_full", 0xC8, true, 100, false},
                         STonerCase{"toner_30", 30, true, 30, false}}) {
        d.cases.push_back({t.name,
            [t](CHostDialog& h) {
                SReply r;
                r.toner = t.toner;
                h.Show(Decode(r));
            },
            [t](CHostDialog& h) {
                const CLevelBar& bar = h.view.ConsumablesSection().TonerBar();
                CHECK_EQ(h.Visible(IDC_TONER_LEVEL), t.shown && !t.face);
                CHECK_EQ(h.Visible(IDC_TONER_LEVEL_TEXT), t.shown && t.face);
                CHECK_EQ(h.view.ConsumablesSection().IsTonerShown(), t.shown);
                if (!t.shown) return;
                CHECK_EQ(bar.GetLevel(), t.level);
                CHECK_EQ(bar.GetFillColor(), t.face ? ::GetSysColor(COLOR_BTNFACE) : RGB(0, 0, 0));
                CHECK(h.Enabled(IDC_TONER_TEXT));
                if (t.face) {
                    char word[64] = "", want[64] = "";
                    ::GetWindowTextA(h.Item(IDC_TONER_LEVEL_TEXT), word, sizeof word);
                    ::LoadStringA(h.GetModule(), IDS_LEVEL_UNKNOWN, want, sizeof want);
                    CHECK(want[0] && std::strcmp(word, want) == 0);
                }
            }});
    }

    // A word shown while the section was disabled follows the section when it is enabled.
    d.cases.push_back({"toner_word_follows_enable",
        [](CHostDialog& h) {
            h.view.ConsumablesSection().Enable(FALSE);
            SReply r;
            r.toner = 0xFE;
            h.Show(Decode(r));
            h.view.ConsumablesSection().Enable(FALSE);
            CHECK(!h.Enabled(IDC_TONER_LEVEL_TEXT));
            h.view.ConsumablesSection().Enable(TRUE);
        },
        [](CHostDialog& h) {
            CHECK(h.Visible(IDC_TONER_LEVEL_TEXT));
            CHECK(h.Enabled(IDC_TONER_LEVEL_TEXT));
        }});

    // The status texts of this printer are one line each; these cases give the view longer
    // texts on top of a decoded status.
    static const char kFirst[] = "The paper in the manual feed tray does not match the size the job asks for";
    static const char kRest[] = "\r\nLoad the paper the job asks for and press the button, or cancel the job "
                                "from this window to go on printing.";
    d.cases.push_back({"message_first_line_cut",
        [](CHostDialog& h) {
            h.Show(Decode(SReply{}));
            SViewStatus v;
            MakeViewStatus(*h.current, h.GetModule(), &v);
            v.message = std::string(kFirst) + kRest;
            h.ShowView(v);
        },
        [](CHostDialog& h) {
            std::string shown = Text(h.Item(IDC_STATUS_MESSAGE));
            size_t br = shown.find("\r\n");
            CHECK(br != std::string::npos);
            if (br == std::string::npos) return;
            std::string first = shown.substr(0, br);
            Log("first line shown: \"%s\"\n", first.c_str());
            CHECK(first.size() > 3 && first.compare(first.size() - 3, 3, "...") == 0);
            CHECK(first.size() < std::strlen(kFirst));
            CHECK(std::string(kFirst).compare(0, first.size() - 3, first, 0, first.size() - 3) == 0);
            CHECK(shown.substr(br) == kRest);
            // The cut line fits the control in its font.
            HWND m = h.Item(IDC_STATUS_MESSAGE);
            RECT rc;
            ::GetClientRect(m, &rc);
            HDC dc = ::GetDC(m);
            HGDIOBJ old = ::SelectObject(dc, h.view.StatusSection().MessageFont());
            SIZE size{};
            ::GetTextExtentPoint32A(dc, first.c_str(), static_cast<int>(first.size()), &size);
            ::SelectObject(dc, old);
            ::ReleaseDC(m, dc);
            CHECK(size.cx < rc.right);
        }});

    d.cases.push_back({"detail_keeps_scroll_position",
        [](CHostDialog& h) {
            SViewStatus v;
            MakeViewStatus(*h.current, h.GetModule(), &v);
            for (int i = 1; i <= 30; ++i) v.detail += "Detail line " + std::to_string(i) + "\r\n";
            h.ShowView(v);
            HWND e = h.Item(IDC_DETAIL_TEXT);
            ::SendMessageA(e, EM_LINESCROLL, 0, 12);
            h.ShowView(v);  // the same detail again
        },
        [](CHostDialog& h) {
            HWND e = h.Item(IDC_DETAIL_TEXT);
            int first = static_cast<int>(::SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0));
            Log("first visible line after the same detail: %d\n", first);
            CHECK(first >= 10);
            // A different detail is set anew and starts at the top.
            SViewStatus v;
            MakeViewStatus(*h.current, h.GetModule(), &v);
            v.detail = "Another detail\r\n";
            for (int i = 1; i <= 30; ++i) v.detail += "Other line " + std::to_string(i) + "\r\n";
            h.ShowView(v);
            CHECK_EQ(::SendMessageA(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        }});
}

}  // namespace

// Returns 100 for missing arguments, 101 when the language module cannot be loaded, and otherwise
// the number of failed checks.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: viewhost LANGUAGE_MODULE ARTIFACT_FOLDER\n");
        return 100;
    }
    // The folder must already exist, since fopen does not create it. If the file cannot be opened,
    // the log goes on to stdout.
    std::string logPath = std::string(argv[2]) + "\\viewhost.log";
    if (FILE* f = std::fopen(logPath.c_str(), "w")) g_log = f;
    // Loaded as a data file, the module supplies its dialogs and strings without any of its code
    // being run.
    HMODULE module = ::LoadLibraryExA(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        Log("cannot load %s\n", argv[1]);
        return 101;
    }
    CText::SetDefaultModule(module);
    // Declared before the dialog and therefore destroyed after it, so the registered environment
    // outlives the window that uses it.
    CHostEnvironment env;
    SetStatusEnvironment(&env);

    CHostDialog dialog(module, argv[2]);
    // The cases must be in place before Run, because a timer tick that finds the list empty ends
    // the dialog.
    AddCases(dialog, module);
    int code = dialog.Run();
    Log("viewhost: %d failed checks (loop code %d)\n", g_failures, code);
    // Unregisters the environment before env goes out of scope, so that no pointer to it is left
    // behind.
    SetStatusEnvironment(nullptr);
    if (g_log != stdout) std::fclose(g_log);
    return g_failures;
}
