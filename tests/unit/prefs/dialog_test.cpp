// The preferences dialog run for real on the English language module, against a model,
// driver key and settings key of its own. A thread timer plays the user: it waits for the
// dialog (or a nested one), looks at the controls and presses buttons.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/Handles.h"
#include "foundation/InstanceRecord.h"
#include "foundation/Registry.h"
#include "monitor/InstanceTable.h"
#include "monitor/MonitoredPrinters.h"
#include "prefs/PwtEnvDlg.h"
#include "resources/pwtres.h"
#include "status/NotifyItems.h"

namespace {

const char kModel[] = "PT-PREFS";
const char kDriverKey[] = "software\\KARVO\\PWT3\\Driver\\KARVO PT-PREFS";
const char kDriverName[] = "KARVO PT-PREFS";
const char kPrinter[] = "Prefs Test Printer";
const char kPort[] = "PREFS1:";
const char kKxInfo[] = "software\\KARVO\\KXAPIInfo";

// The result keeps its trailing backslash, so file names can be appended directly: "C:\t\run.exe"
// gives "C:\t\".
std::string TestFolder() {
    char path[MAX_PATH];
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path);
    folder.resize(folder.find_last_of('\\') + 1);
    return folder;
}

std::string BinFolder() { return TestFolder() + "..\\bin\\"; }

// Plays the user through a list of steps, each tried at every tick until it answers true.
class CScript {
public:
    using Step = std::function<bool()>;
    // The timer has no window, so its messages come to this thread's queue and the modal loop of
    // the dialog dispatches them. Steps therefore run on the dialog's own thread, between its
    // messages, and may touch its controls directly. A timer callback gets no user pointer, hence
    // s_current, which allows one script at a time.
    explicit CScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
        s_current = this;
        m_start = ::GetTickCount();
        m_timer = ::SetTimer(nullptr, 0, 40, &CScript::Tick);
    }
    ~CScript() {
        ::KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    // Also true after a timeout, because Tick then skips the remaining steps; the timeout itself
    // is reported by ADD_FAILURE.
    bool Finished() const { return m_next == m_steps.size(); }
    size_t StepsDone() const { return m_next; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        CScript* self = s_current;
        // A step may send a message whose handler pumps messages, and the next tick would then
        // arrive inside that step. m_busy makes the inner tick return without running the step
        // again.
        if (!self || self->m_busy) return;
        self->m_busy = true;
        while (self->m_next < self->m_steps.size() && self->m_steps[self->m_next]()) ++self->m_next;
        self->m_busy = false;
        // A dialog that never does what the script waits for must not hang the test.
        if (!self->Finished() && ::GetTickCount() - self->m_start > 15000) {
            // Skipping the rest keeps steps from running while the windows close, and keeps the
            // timeout from being reported at each later tick.
            self->m_next = self->m_steps.size();
            ADD_FAILURE() << "script timed out";
            ::EnumThreadWindows(::GetCurrentThreadId(), &CScript::CloseWindow, 0);
        }
    }
    // Posts instead of sending, so the enumeration finishes before a window starts to close. TRUE
    // asks for the next window, which reaches nested dialogs as well.
    static BOOL CALLBACK CloseWindow(HWND w, LPARAM) {
        ::PostMessageA(w, WM_CLOSE, 0, 0);
        return TRUE;
    }
    static CScript* s_current;
    std::vector<Step> m_steps;
    // Index of the step being tried; equal to the number of steps when the script is through.
    size_t m_next = 0;
    UINT_PTR m_timer = 0;
    DWORD m_start = 0;
    bool m_busy = false;
};
CScript* CScript::s_current = nullptr;

HWND Item(HWND dialog, int id) { return ::GetDlgItem(dialog, id); }
// IsWindowVisible also looks at the parents, so a control in a hidden dialog is not visible; a
// control that does not exist counts as hidden too.
bool Visible(HWND dialog, int id) { return Item(dialog, id) && ::IsWindowVisible(Item(dialog, id)); }
bool Checked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// Posted, so the step ends before the dialog reacts. If the button opens a nested dialog with its
// own message loop, a sent message would hold the step, and with it m_busy, until that dialog
// closed, and the next step could never work on it.
void Click(HWND dialog, int id) {
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}
// A check box the user clicks: its state flips, then the dialog hears of it.
void Toggle(HWND dialog, int id) {
    ::CheckDlgButton(dialog, id, Checked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}

// Carries the wanted ID in and the window out through the single LPARAM of the enumeration.
struct CSearch {
    int id;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<CSearch*>(p);
    // Hidden windows are passed over, so a dialog that is created but not yet shown does not count
    // as found.
    if (::IsWindowVisible(w) && ::GetDlgItem(w, s->id)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of this thread holding a control with the given ID.
HWND FindDialogWith(int controlId) {
    CSearch search = {controlId, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), &MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Handles nothing, so a dialog made with it shows the template exactly as the resource describes
// it.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::string Text(HWND window) {
    char text[512] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// The image index of a row is what the tests compare with the stored notification choice.
int RowImage(HWND list, int row) {
    LVITEMA item = {};
    item.mask = LVIF_IMAGE | LVIF_PARAM;
    item.iItem = row;
    ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

// Rows carry their item code in lParam, so a test can find one without knowing the order of the
// list; -1 when no row has the code.
int RowOfCode(HWND list, int code) {
    const int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        if (item.lParam == code) return i;
    }
    return -1;
}

// Answers the dialog's questions about the user and the machine from plain fields, so a test can
// switch between administrator and ordinary user, or terminal server and workstation, before Run.
class CFakeSystem : public CPrefsSystem {
public:
    int admin = 1, terminalServer = 0;
    int IsUserAdmin() override { return admin; }
    int IsTerminalServer() override { return terminalServer; }
    int Platform() override { return VER_PLATFORM_WIN32_NT; }
};

// Builds a complete small installation for one model: a copy of the language module in a temporary
// folder, a profile, a driver key and a settings key. Tests change single values with Ini, Driver
// and Store, open the dialog with Run, and read the outcome back with Stored.
class PrefsDialogTest : public ::testing::Test {
protected:
    std::string folder, profile;
    // Path below HKEY_CURRENT_USER, filled in by AddMonitoredPrinter; Store and Stored work
    // relative to it.
    char settingsKey[MAX_PATH] = "";
    CFakeSystem system;

    void SetUp() override {
        const std::string module = BinFolder() + "pwt3enu.dll";
        // Without the built language module there is no dialog to run, so the test is skipped.
        // GoogleTest still calls TearDown after that.
        if (::GetFileAttributesA(module.c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no " << module;
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        folder = std::string(temp) + "pwtprefs-test";
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // The dialog runs on this copy; InstallPath in the driver key names the same folder.
        ASSERT_TRUE(::CopyFileA(module.c_str(), (folder + "\\pwt3enu.dll").c_str(), FALSE));
        profile = folder + "\\pt-prefs.ini";
        ::DeleteFileA(profile.c_str());
        Ini("Language", "ENU", "09,01");
        Ini("ENU", "ResDll", "pwt3enu.dll");
        Ini("ENU", "SOUND", "1");
        {
            CRegistryKey key;
            ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, true, 0));
            // The profile is found through a value named after the model, so the path must be
            // registered before a dialog is made.
            ASSERT_TRUE(key.SetText(kModel, profile.c_str()));
        }
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kDriverKey);
        Driver("InstallPath", folder.c_str());
        // By default the communication library cannot be loaded; tests that need it overwrite this
        // value.
        Driver("KXAPI32", "nosuchlibrary.dll");
        // Entries left by an earlier run would otherwise be found first and bring their old
        // settings along.
        ForgetPrinter(PWT_KEY_QRLTARGET, kPrinter);
        ForgetPrinter(PWT_KEY_QRNTARGET, kPort);
        ASSERT_EQ(0, AddMonitoredPrinter(kPrinter, settingsKey));
    }
    void TearDown() override {
        DeleteKeyTree(HKEY_CURRENT_USER, settingsKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kDriverKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "software\\KARVO\\eKXAPI");
        // The path is still empty when SetUp was skipped before setting it.
        if (!profile.empty()) ::DeleteFileA(profile.c_str());
    }

    // A null value removes the key from the section, which is how the cases describe an absent
    // entry.
    void Ini(const char* section, const char* key, const char* value) {
        ASSERT_TRUE(::WritePrivateProfileStringA(section, key, value, profile.c_str()));
    }
    void Driver(const char* name, const char* text) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kDriverKey, true, 0));
        ASSERT_TRUE(key.SetText(name, text));
    }
    void DriverNumber(const char* name, DWORD value) {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kDriverKey, true, 0));
        ASSERT_TRUE(key.SetNumber(name, value));
    }
    // A name may have several entries, so the search repeats until it finds none. If a deletion
    // fails, the ASSERT leaves the loop, which would otherwise find the same entry forever.
    static void ForgetPrinter(const char* list, const char* name) {
        char path[MAX_PATH];
        while (FindMonitoredPrinter(list, name, path) == 0) ASSERT_EQ(0, DeleteKeyTree(HKEY_CURRENT_USER, path));
    }
    // `sub` names a key below the settings key, such as the notification choices; it is created
    // when missing.
    void Store(const char* name, DWORD value, const char* sub = nullptr) {
        CRegistryKey key;
        const std::string path = sub ? std::string(settingsKey) + "\\" + sub : std::string(settingsKey);
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, path.c_str(), true, 0));
        ASSERT_TRUE(key.SetNumber(name, value));
    }
    // The stored number, or -1 when missing.
    long Stored(const char* name, const char* sub = nullptr) const {
        CRegistryKey key;
        const std::string path = sub ? std::string(settingsKey) + "\\" + sub : std::string(settingsKey);
        // Opening without creating keeps a check for a missing value from adding the key it looks
        // for.
        if (!key.Open(HKEY_CURRENT_USER, path.c_str(), false, KEY_READ) || !key.IsNumber(name)) return -1;
        return static_cast<long>(key.GetNumber(name, 0));
    }

    // Runs the dialog for the test printer; the steps see its window.
    int Run(std::vector<std::function<bool(HWND)>> steps, const char* printer = kPrinter, const char* port = kPort,
            bool* finished = nullptr) {
        CPwtEnvDlg dialog((folder + "\\pwt3enu.dll").c_str(), kModel, nullptr);
        EXPECT_TRUE(dialog.IsConstructed());
        dialog.SetSystem(&system);
        dialog.SetPrinter(printer, port, kDriverName);
        std::vector<CScript::Step> wrapped;
        // This step goes before the caller's, so those see a window that is already visible. If
        // the dialog ends without showing, none of them runs.
        wrapped.push_back([&dialog] { return dialog.GetWindow() && ::IsWindowVisible(dialog.GetWindow()); });
        // Each step is copied into its wrapper, because the loop variable does not outlive the
        // loop. The window is asked for at each try.
        for (auto& step : steps) wrapped.push_back([&dialog, step] { return step(dialog.GetWindow()); });
        // The script has to exist before DoModal, which returns only when the dialog has ended;
        // the ticks arrive in between.
        CScript script(wrapped);
        const int result = dialog.DoModal();
        // Without `finished`, leaving steps undone fails the test. With it the caller judges, as
        // when the dialog is expected not to open.
        if (finished) {
            *finished = script.Finished();
        } else {
            EXPECT_TRUE(script.Finished()) << "steps done: " << script.StepsDone();
        }
        return result;
    }
};

// Last step of most scripts. It counts as done at once, and the posted click is handled after the
// tick.
auto Ok = [](HWND dialog) {
    Click(dialog, IDOK);
    return true;
};

}  // namespace

// Each case sets up the stored values, the language section and the model section, then presses OK
// without changing anything, so what is saved shows how the dialog read its input. A stored
// TrayIconEnable of 5 is shown as off and saved as 0, while the selected icon 1 next to it is
// kept.
TEST_F(PrefsDialogTest, ShowsTheStoredSettingsAndSavesThemCleaned) {
    struct Case {
        const char* what;
        const char* sound;  // the language section's SOUND, null: absent
        long storedSound, storedTray, storedSelected;  // -1: missing
        const char* modelTray;  // the model section's TrayIconEnable, null: absent
        bool soundChecked, trayChecked;
        long savedSound, savedTray, savedSelected;
    } cases[] = {
        {"as stored", "1", 1, 1, 2, nullptr, true, true, 1, 1, 2},
        {"tray 5 counts as off", "1", 0, 5, 1, nullptr, false, false, 0, 0, 1},
        {"no SOUND: the sound switch goes", nullptr, 1, 0, 0, nullptr, false, false, 0, 0, 0},
        {"SOUND 0 as well", "0", 1, 1, 0, nullptr, false, true, 0, 1, 0},
        {"missing values come from the model", "1", -1, -1, -1, "1", false, true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteKeyTree(HKEY_CURRENT_USER, settingsKey);
        ASSERT_EQ(0, AddMonitoredPrinter(kPrinter, settingsKey)) << "the list entry comes back at the same place";
        // Without a SOUND entry, or with 0, a stored sound setting of 1 is shown unchecked and
        // saved as 0.
        Ini("ENU", "SOUND", c.sound);
        Ini(kModel, "TrayIconEnable", c.modelTray);
        if (c.storedSound >= 0) Store(PWT_VALUE_SOUND_NOTIFY, c.storedSound);
        if (c.storedTray >= 0) Store("TrayIconEnable", c.storedTray);
        if (c.storedSelected >= 0) Store("TrayIconSelected", c.storedSelected);
        // Proves that the step with the checks ran at all.
        bool seen = false;
        EXPECT_EQ(IDOK, Run({[&](HWND d) {
                                 seen = true;
                                 EXPECT_EQ(c.soundChecked, Checked(d, IDC_SOUND_CHECK));
                                 EXPECT_EQ(c.trayChecked, Checked(d, IDC_TRAY_CHECK));
                                 EXPECT_EQ(c.trayChecked, ::IsWindowEnabled(Item(d, IDC_TRAY_PICKER)) != 0);
                                 // The icons are listed only while the status icon is on.
                                 EXPECT_EQ(c.trayChecked ? 3 : 0, ListView_GetItemCount(Item(d, IDC_TRAY_PICKER)));
                                 return true;
                             },
                             Ok}));
        EXPECT_TRUE(seen);
        EXPECT_EQ(c.savedSound, Stored(PWT_VALUE_SOUND_NOTIFY));
        EXPECT_EQ(c.savedTray, Stored("TrayIconEnable"));
        EXPECT_EQ(c.savedSelected, Stored("TrayIconSelected"));
    }
}

// Runs the dialog twice: the first run switches the icon on and picks the third one, the second
// finds both stored and switches the icon off again.
TEST_F(PrefsDialogTest, TrayIconSwitchAndPickerFollowTheUser) {
    Store("TrayIconEnable", 0);
    Store("TrayIconSelected", 0);
    HBITMAP before = nullptr;
    EXPECT_EQ(IDOK, Run({[&](HWND d) {
                             before = reinterpret_cast<HBITMAP>(::SendDlgItemMessageA(d, IDC_TRAY_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
                             EXPECT_TRUE(before);
                             Toggle(d, IDC_TRAY_CHECK);
                             HWND picker = Item(d, IDC_TRAY_PICKER);
                             EXPECT_TRUE(::IsWindowEnabled(picker));
                             EXPECT_EQ(3, ListView_GetItemCount(picker));
                             ::UpdateWindow(picker);
                             // Three icons spread evenly over the picker, centred in its height.
                             RECT client;
                             ::GetClientRect(picker, &client);
                             // Three icons of 32 pixels leave four equal gaps. A picker 216 pixels
                             // wide gives gaps of 30 and icon centres at 46, 108 and 170.
                             const int gap = (client.right - 3 * 32) / 4;
                             for (int i = 0; i < 3; ++i) {
                                 // LVM_GETITEMRECT reads the wanted part from the left member
                                 // before it overwrites the rectangle.
                                 RECT icon = {LVIR_ICON};
                                 EXPECT_TRUE(::SendMessageA(picker, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&icon)));
                                 EXPECT_EQ(gap + i * (32 + gap) + 16, (icon.left + icon.right) / 2) << "icon " << i;
                                 EXPECT_NEAR(client.bottom / 2, (icon.top + icon.bottom) / 2, 3) << "icon " << i;
                             }
                             // Selecting a row sends the dialog its notification straight away, so
                             // the picture can be compared right after this call.
                             ListView_SetItemState(picker, 2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                             HBITMAP after = reinterpret_cast<HBITMAP>(::SendDlgItemMessageA(d, IDC_TRAY_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
                             EXPECT_TRUE(after);
                             EXPECT_NE(before, after);
                             return true;
                         },
                         Ok}));
    EXPECT_EQ(1, Stored("TrayIconEnable"));
    EXPECT_EQ(2, Stored("TrayIconSelected"));

    EXPECT_EQ(IDOK, Run({[&](HWND d) {
                             HWND picker = Item(d, IDC_TRAY_PICKER);
                             EXPECT_TRUE(Checked(d, IDC_TRAY_CHECK));
                             EXPECT_EQ(LVIS_SELECTED, ListView_GetItemState(picker, 2, LVIS_SELECTED));
                             Toggle(d, IDC_TRAY_CHECK);
                             EXPECT_FALSE(::IsWindowEnabled(picker));
                             // Switching off empties the picker, but the choice of icon is not
                             // lost: 2 is still stored after OK.
                             EXPECT_EQ(0, ListView_GetItemCount(picker));
                             return true;
                         },
                         Ok}));
    EXPECT_EQ(0, Stored("TrayIconEnable"));
    EXPECT_EQ(2, Stored("TrayIconSelected"));
}

// Choice 2 means once a day. While an item has it, the stored date and bits survive OK; when none
// has it, both go back to 0. A stored 3 is outside the choices and becomes 0.
TEST_F(PrefsDialogTest, NotificationChoicesAreCleanedAndTheDailyMarksReset) {
    struct Case {
        const char* what;
        long stored014;
        long savedDate, savedBits;
    } cases[] = {
        {"no item once a day", 1, 0, 0},
        {"one item once a day", 2, 20261221, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since the OK of the previous one has already replaced the 3
        // by 0.
        Store("004", 3, PWT_NOTIFY_SUBKEY);
        Store("014", c.stored014, PWT_NOTIFY_SUBKEY);
        Store(PWT_VALUE_POPUP_DATE, 20261221, PWT_NOTIFY_SUBKEY);
        Store(PWT_VALUE_CONSUMABLE_BIT, 5, PWT_NOTIFY_SUBKEY);
        EXPECT_EQ(IDOK, Run({[&](HWND d) {
                                 HWND list = Item(d, IDC_NOTIFY_LIST);
                                 EXPECT_EQ(ListedNotifyItemCount(), ListView_GetItemCount(list));
                                 // The row's image index equals its choice, so image 0 shows the
                                 // cleaned value before anything is saved.
                                 EXPECT_EQ(0, RowImage(list, RowOfCode(list, 4)));  // 3 is no choice
                                 EXPECT_EQ(c.stored014, RowImage(list, RowOfCode(list, 14)));
                                 return true;
                             },
                             Ok}));
        EXPECT_EQ(0, Stored("004", PWT_NOTIFY_SUBKEY));
        EXPECT_EQ(c.stored014, Stored("014", PWT_NOTIFY_SUBKEY));
        EXPECT_EQ(1, Stored("011", PWT_NOTIFY_SUBKEY)) << "seeded from the table";
        EXPECT_EQ(-1, Stored("012", PWT_NOTIFY_SUBKEY)) << "never stored";
        EXPECT_EQ(c.savedDate, Stored(PWT_VALUE_POPUP_DATE, PWT_NOTIFY_SUBKEY));
        EXPECT_EQ(c.savedBits, Stored(PWT_VALUE_CONSUMABLE_BIT, PWT_NOTIFY_SUBKEY));
    }
}

// The box is changed before Cancel, so a dialog that stored on each click would leave a 1 here.
TEST_F(PrefsDialogTest, CancelStoresNothing) {
    Store("TrayIconEnable", 0);
    EXPECT_EQ(IDCANCEL, Run({[](HWND d) {
                                 Toggle(d, IDC_TRAY_CHECK);
                                 Click(d, IDCANCEL);
                                 return true;
                             }}));
    EXPECT_EQ(0, Stored("TrayIconEnable"));
}

// Creates the bare template first and measures it, then expects the running dialog to differ by
// exactly the height of the notification group: the window is that much shorter, and the controls
// below the group sit that much higher.
TEST_F(PrefsDialogTest, TitleNamesThePrinterAndTheHiddenGroupLeavesNoGap) {
    HMODULE module = ::LoadLibraryA((folder + "\\pwt3enu.dll").c_str());
    ASSERT_TRUE(module);
    // The template holds a list view; creating the dialog fails when that window class is not
    // registered.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    // The template as designed, for comparison.
    HWND plain = ::CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_PREFERENCES), nullptr, &PlainDialog, 0);
    ASSERT_TRUE(plain);
    RECT plainRect, groupRect, trayRect;
    ::GetWindowRect(plain, &plainRect);
    ::GetWindowRect(Item(plain, IDC_NOTIFY_GROUP), &groupRect);
    ::GetWindowRect(Item(plain, IDC_TRAY_CHECK), &trayRect);
    const int groupHeight = groupRect.bottom - groupRect.top;
    const int trayOffset = trayRect.top - plainRect.top;
    // Distance from the top of the dialog window, which does not depend on where on the screen the
    // dialog stands.
    auto offset = [](HWND dialog, int id) {
        RECT d, r;
        ::GetWindowRect(dialog, &d);
        ::GetWindowRect(::GetDlgItem(dialog, id), &r);
        return r.top - d.top;
    };
    const int textOffset = offset(plain, IDC_TRAY_TEXT1);
    const int okOffset = offset(plain, IDOK);
    const int shareOffset = offset(plain, IDC_SHARE_CHECK);
    ::DestroyWindow(plain);
    // Read from the module, so the expected title follows the resource text.
    char prefix[260];
    ::LoadStringA(module, IDS_PREFS_TITLE, prefix, sizeof prefix);
    ::FreeLibrary(module);

    EXPECT_EQ(IDOK, Run({[&](HWND d) {
                             EXPECT_EQ(std::string(prefix) + " : " + kPrinter, Text(d));
                             for (int id : {IDC_NOTIFY_GROUP, IDC_NOTIFY_LIST, IDC_SOUND_ICON, IDC_SOUND_CHECK, IDC_NOTIFY_DEFAULTS}) {
                                 EXPECT_FALSE(Visible(d, id)) << id;
                                 // Hidden controls must be disabled too, or their keyboard
                                 // shortcuts could still reach them.
                                 EXPECT_FALSE(::IsWindowEnabled(Item(d, id))) << id;
                             }
                             RECT r, tray, text;
                             ::GetWindowRect(d, &r);
                             ::GetWindowRect(Item(d, IDC_TRAY_CHECK), &tray);
                             ::GetWindowRect(Item(d, IDC_TRAY_TEXT1), &text);
                             EXPECT_EQ((plainRect.bottom - plainRect.top) - groupHeight, r.bottom - r.top);
                             EXPECT_EQ(trayOffset - groupHeight, tray.top - r.top);
                             EXPECT_EQ(textOffset - groupHeight, text.top - r.top);
                             EXPECT_EQ(okOffset - groupHeight, offset(d, IDOK));
                             EXPECT_EQ(shareOffset - groupHeight, offset(d, IDC_SHARE_CHECK));
                             // The tray box takes the focus, as the controls of the group are
                             // hidden.
                             EXPECT_EQ(Item(d, IDC_TRAY_CHECK), ::GetFocus());
                             return true;
                         },
                         Ok}));
}

TEST_F(PrefsDialogTest, WithoutAPrinterNameThePortNamesIt) {
    // A printer known by its port only has its entry in the port list.
    char portKey[MAX_PATH];
    // The entry is made by hand in the port list, below a fixed entry name, and holds only the
    // port's name and one setting.
    std::snprintf(portKey, sizeof portKey, "%s\\P0000000000000000", PWT_KEY_QRNTARGET);
    DeleteKeyTree(HKEY_CURRENT_USER, portKey);
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, portKey, true, 0));
        ASSERT_TRUE(key.SetText("Name", kPort));
        ASSERT_TRUE(key.SetNumber("TrayIconEnable", 1));
    }
    EXPECT_EQ(IDOK, Run({[&](HWND d) {
                             EXPECT_NE(std::string::npos, Text(d).find(std::string(" : ") + kPort)) << Text(d);
                             EXPECT_TRUE(Checked(d, IDC_TRAY_CHECK));
                             // The box was on; switching it off shows that OK writes back to the
                             // port's entry.
                             Toggle(d, IDC_TRAY_CHECK);
                             return true;
                         },
                         Ok},
                        ""));
    CRegistryKey key;
    ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, portKey, false, KEY_READ));
    // The fallback 9 differs from both possible settings, so a missing value cannot pass for a
    // stored 0.
    EXPECT_EQ(0u, key.GetNumber("TrayIconEnable", 9));
    key.Close();
    DeleteKeyTree(HKEY_CURRENT_USER, portKey);
}

TEST_F(PrefsDialogTest, ASecondDialogForTheSamePrinterAndUserEndsAtOnce) {
    // A window that is never shown plays the first dialog; registering it claims this printer,
    // port and user for a preferences dialog.
    HWND first = ::CreateWindowA("STATIC", "first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(first);
    char user[260];
    DWORD len = sizeof user;
    ASSERT_TRUE(::GetUserNameA(user, &len));
    HWND live = nullptr;
    HANDLE table = nullptr;
    ASSERT_EQ(0, RegisterInstance(kPrinter, kPort, user, kModel, INSTANCE_KIND_PREFERENCES, first, &live, &table));
    Store("TrayIconEnable", 0);
    // Starts as true, so the check below holds only if Run has written its answer.
    bool finished = true;
    // DoModal ends with IDCANCEL before a window appears, so the script stays at its first step
    // and the toggle never happens.
    EXPECT_EQ(IDCANCEL, Run({[](HWND d) {
                                 Toggle(d, IDC_TRAY_CHECK);
                                 return true;
                             },
                             Ok},
                            kPrinter, kPort, &finished));
    EXPECT_FALSE(finished) << "the second dialog never showed";
    EXPECT_EQ(0, Stored("TrayIconEnable"));
    // The first dialog's claim is untouched.
    EXPECT_EQ(1, FindOrAddInstance(table, kPrinter, kPort, user, INSTANCE_KIND_PREFERENCES, nullptr, &live));
    // The lookup still answers with the first window, so the refused dialog neither replaced nor
    // removed the claim.
    EXPECT_EQ(first, live);
    RemoveInstance(table, kPrinter, kPort, user, INSTANCE_KIND_PREFERENCES);
    ::CloseHandle(table);
    ::DestroyWindow(first);
}

namespace {
// The counter comes in through the untyped pointer, and answering true for each record lets the
// count cover the whole table.
bool CountRecord(const CInstanceRecordView&, void* count) {
    ++*static_cast<int*>(count);
    return true;
}
}  // namespace

// Counts the used records before, during and after the dialog: 0, 1 and 0.
TEST_F(PrefsDialogTest, TheDialogHoldsItsClaimWhileOpenAndGivesItBack) {
    // Held here, the table outlives the dialog, so what the dialog leaves in it stays.
    char name[INSTANCE_NAME_SIZE];
    InstanceTableName(kModel, name, sizeof name);
    HANDLE table = OpenInstanceTable(name);
    ASSERT_TRUE(table);
    // Maps the table anew at each call. A failed mapping gives -1, which cannot be mistaken for an
    // empty table.
    auto records = [&] {
        CMappedView view;
        if (!view.Map(table, FILE_MAP_READ, INSTANCE_TABLE_SIZE)) return -1;
        int count = 0;
        ForEachUsedRecord(static_cast<const uint8_t*>(view.Get()), INSTANCE_TABLE_SIZE, &CountRecord, &count);
        return count;
    };
    ASSERT_EQ(0, records());
    EXPECT_EQ(IDOK, Run({[&](HWND) {
                             EXPECT_EQ(1, records());
                             return true;
                         },
                         Ok}));
    EXPECT_EQ(0, records());
    ::CloseHandle(table);
}

// A fake agent library records the calls the dialog makes. The cases pair the agent's starting
// state with a click on the box, and the order of the calls tells what OK did.
TEST_F(PrefsDialogTest, SharingGoesThroughTheAgentBehindTheProgressWindow) {
    DriverNumber("RelayType", 1);
    Driver("RelayControlDll", (TestFolder() + "fakerelay.dll").c_str());
    // Loading the same path again gives the module the dialog uses, so both share its state. The
    // extra reference also keeps the record of calls alive after the dialog has released the
    // library.
    HMODULE fake = ::LoadLibraryA((TestFolder() + "fakerelay.dll").c_str());
    ASSERT_TRUE(fake);
    auto setup = reinterpret_cast<void(__cdecl*)(int, int, int, int, DWORD)>(
        reinterpret_cast<void*>(::GetProcAddress(fake, "FakeRelaySetup")));
    auto calls = reinterpret_cast<DWORD(__cdecl*)(char*, int)>(reinterpret_cast<void*>(::GetProcAddress(fake, "FakeRelayCalls")));
    ASSERT_TRUE(setup && calls);
    struct Case {
        int state;      // the agent's state at start
        bool toggle;    // the user clicks the sharing box
        const char* expected;
    } cases[] = {
        {2, false, "CheckRelay(KARVO PT-PREFS);InstallRelay(KARVO PT-PREFS);CheckRelay(KARVO PT-PREFS);"},
        {2, true, "CheckRelay(KARVO PT-PREFS);UninstallRelay(KARVO PT-PREFS);"},
        {0, false, "CheckRelay(KARVO PT-PREFS);UninstallRelay(KARVO PT-PREFS);"},
        {0, true, "CheckRelay(KARVO PT-PREFS);InstallRelay(KARVO PT-PREFS);CheckRelay(KARVO PT-PREFS);StartRelay1(KARVO PT-PREFS);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << (c.toggle ? " toggled" : ""));
        setup(0, c.state, 0, 0, 300);
        bool progressSeen = false;
        EXPECT_EQ(IDOK, Run({[&](HWND d) {
                                 EXPECT_EQ(c.state == 2, Checked(d, IDC_SHARE_CHECK));
                                 if (c.toggle) Toggle(d, IDC_SHARE_CHECK);
                                 // The click is only posted, so the next step can look for the
                                 // progress window while the dialog is still working on OK.
                                 Click(d, IDOK);
                                 return true;
                             },
                             [&](HWND d) {
                                 if (HWND progress = FindDialogWith(IDC_PROGRESS_ANIMATION)) {
                                     progressSeen = true;
                                     // The main dialog must not take input while the agent is
                                     // being changed.
                                     EXPECT_FALSE(::IsWindowEnabled(d));
                                     EXPECT_EQ(d, ::GetWindow(progress, GW_OWNER));
                                 }
                                 // Tried again at each tick until the progress window has been
                                 // seen once.
                                 return progressSeen;
                             }}));
        EXPECT_TRUE(progressSeen);
        EXPECT_FALSE(FindDialogWith(IDC_PROGRESS_ANIMATION)) << "the progress window closes with the dialog";
        char got[1024];
        calls(got, sizeof got);
        // The whole text is compared, so an extra call or a different order fails as well.
        EXPECT_EQ(c.expected, std::string(got));
    }
    ::FreeLibrary(fake);
}

// Of the three pairs only WorkingType 3 with AgentData 1 counts as shared; changing either number
// clears the box.
TEST_F(PrefsDialogTest, WithoutTheAgentLibrarySharingIsTheCommunicationLibrarysAgentRecord) {
    // Replaces the missing library of SetUp by the one from the build.
    Driver("KXAPI32", (BinFolder() + "KXAPI.DLL").c_str());
    const std::string agentKey = std::string(kKxInfo) + "\\Agent";
    struct Case {
        DWORD workingType, agentData;
        bool shared;
    } cases[] = {{3, 1, true}, {3, 0, false}, {2, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workingType << "/" << c.agentData);
        {
            CRegistryKey key;
            ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, agentKey.c_str(), true, 0));
            key.SetNumber("WorkingType", c.workingType);
            key.SetNumber("AgentData", c.agentData);
        }
        // No agent: OK ends the dialog at once, whatever the box says.
        EXPECT_EQ(IDOK, Run({[&](HWND d) {
                                 EXPECT_EQ(c.shared, Checked(d, IDC_SHARE_CHECK));
                                 Toggle(d, IDC_SHARE_CHECK);
                                 return true;
                             },
                             Ok}));
    }
    DeleteKeyTree(HKEY_LOCAL_MACHINE, agentKey.c_str());
}

// The check box appears only with the service key, a terminal server and the first communication
// library together. The service name is compared without regard to case, as the all-lowercase
// spelling is accepted.
TEST_F(PrefsDialogTest, BidirectionalServiceIsOfferedOnlyOnATerminalServerWithItsKey) {
    struct Case {
        const char* what;
        int terminalServer;
        bool key;
        const char* service;  // null: no value
        const char* library;
        bool shown, checked;
    } cases[] = {
        {"terminal server, service set", 1, true, "karvobidirectionalservice", "KXAPI.DLL", true, true},
        {"terminal server, other service", 1, true, "Other", "KXAPI.DLL", true, false},
        {"terminal server without the key", 1, false, nullptr, "KXAPI.DLL", false, false},
        {"not a terminal server", 0, true, "KarvoBidirectionalService", "KXAPI.DLL", false, false},
        {"the second library", 1, true, "KarvoBidirectionalService", "kxapi2", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        system.terminalServer = c.terminalServer;
        // Removes the key of the case before, so the case without a key really has none.
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "software\\KARVO\\eKXAPI");
        if (c.key) {
            CRegistryKey key;
            ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "software\\KARVO\\eKXAPI\\eKXSVC", true, 0));
            if (c.service) {
                ASSERT_TRUE(key.SetText("Service", c.service));
            }
        }
        Driver("KXAPI32", c.library);
        EXPECT_EQ(IDOK, Run({[&](HWND d) {
                                 EXPECT_EQ(c.shown, Visible(d, IDC_SERVICE_CHECK));
                                 EXPECT_EQ(c.checked, Checked(d, IDC_SERVICE_CHECK));
                                 return true;
                             },
                             Ok}));
    }
}

// Without administrator rights both the sharing box and the button for the communication settings
// are disabled; the dialog itself still opens and ends with OK.
TEST_F(PrefsDialogTest, OnlyAnAdministratorMayChangeSharing) {
    for (int admin : {0, 1}) {
        system.admin = admin;
        EXPECT_EQ(IDOK, Run({[&](HWND d) {
                                 EXPECT_EQ(admin == 1, ::IsWindowEnabled(Item(d, IDC_SHARE_CHECK)) != 0) << admin;
                                 EXPECT_EQ(admin == 1, ::IsWindowEnabled(Item(d, IDC_COMM_SETTINGS_BTN)) != 0) << admin;
                                 return true;
                             },
                             Ok}));
    }
}

TEST_F(PrefsDialogTest, CommunicationSettingsReadAndWriteTheLibrarysEnvironment) {
    // The binding finds the library by name: the build's own folder joins the search path.
    char path[4096];
    const DWORD n = ::GetEnvironmentVariableA("PATH", path, sizeof path);
    // When the buffer is too small the function returns the size it needs and the text is not
    // usable, so it is taken only for a count below the buffer size.
    const std::string oldPath(path, n < sizeof path ? n : 0);
    ::SetEnvironmentVariableA("PATH", (BinFolder() + ";" + oldPath).c_str());
    const std::string envKey = std::string(kKxInfo) + "\\Environment";
    // -99 marks a missing key or value and differs from the numbers these checks expect.
    auto storedEnv = [&](const char* name) -> long {
        CRegistryKey key;
        if (!key.Open(HKEY_LOCAL_MACHINE, envKey.c_str(), false, KEY_READ) || !key.IsNumber(name)) return -99;
        return static_cast<long>(key.GetNumber(name, 0));
    };
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, envKey.c_str(), true, 0));
        key.SetNumber("NotUseMailSlot", 0);
        key.SetNumber("OverRouter", 1);
    }
    // Neither variable starts at a value expected below, so a call that writes nothing is noticed.
    int notUseMailSlot = -5, overRouter = -5;
    GetCommEnvironment(&notUseMailSlot, &overRouter);
    EXPECT_EQ(0, notUseMailSlot);
    EXPECT_EQ(1, overRouter);
    SetCommEnvironment(1, -1);  // a value below 0 is left alone
    EXPECT_EQ(1, storedEnv("NotUseMailSlot"));
    EXPECT_EQ(1, storedEnv("OverRouter"));

    // The dialog behind button 272: the mail slot box shows "used", the router box the value.
    Driver("KXAPI32", (BinFolder() + "KXAPI.DLL").c_str());
    {
        CRegistryKey key;
        ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, envKey.c_str(), true, 0));
        // Back to 0, since the call above stored 1; OverRouter still holds its 1, so both boxes
        // should start ticked.
        key.SetNumber("NotUseMailSlot", 0);
    }
    EXPECT_EQ(IDOK, Run({[](HWND d) {
                             Click(d, IDC_COMM_SETTINGS_BTN);
                             return true;
                         },
                         [](HWND) {
                             HWND settings = FindDialogWith(IDC_MAILSLOT_CHECK);
                             // The settings dialog opens after the posted click, so this step
                             // waits until its window is there.
                             if (!settings) return false;
                             EXPECT_TRUE(Checked(settings, IDC_MAILSLOT_CHECK));
                             EXPECT_TRUE(Checked(settings, IDC_ROUTER_CHECK));
                             EXPECT_TRUE(Visible(settings, IDC_ROUTER_CHECK));
                             ::CheckDlgButton(settings, IDC_MAILSLOT_CHECK, BST_UNCHECKED);
                             ::CheckDlgButton(settings, IDC_ROUTER_CHECK, BST_UNCHECKED);
                             Click(settings, IDOK);
                             return true;
                         },
                         [](HWND d) {
                             // OK for the main dialog has to wait until the nested one is gone and
                             // its owner accepts input again.
                             if (FindDialogWith(IDC_MAILSLOT_CHECK)) return false;
                             EXPECT_TRUE(::IsWindowEnabled(d)) << "the owner is enabled again";
                             Click(d, IDOK);
                             return true;
                         }}));
    // Both boxes were cleared, but the mail slot box has the opposite sense of its value: cleared
    // means NotUseMailSlot 1, while OverRouter simply becomes 0.
    EXPECT_EQ(1, storedEnv("NotUseMailSlot"));
    EXPECT_EQ(0, storedEnv("OverRouter"));
    DeleteKeyTree(HKEY_LOCAL_MACHINE, envKey.c_str());
    ::SetEnvironmentVariableA("PATH", oldPath.c_str());
}

// Runs without the fixture and without the build's folder in PATH, so the library is not found by
// name. Both variables start at 7 to show that the defaults are written; the -1 for the router is
// a value that SetCommEnvironment would leave alone.
TEST(PrefsCommEnvironment, WithoutTheLibraryTheDefaultsHold) {
    int notUseMailSlot = 7, overRouter = 7;
    GetCommEnvironment(&notUseMailSlot, &overRouter);
    EXPECT_EQ(0, notUseMailSlot);
    EXPECT_EQ(-1, overRouter);
}
