/*
 * Runs the preferences dialog of one printer: tray icon, sound, notifications, agent sharing and
 * the service box. The constructor loads the resource module and finds the model's profile, and
 * DoModal opens nothing unless both worked. The printer, port and driver names must be set before
 * DoModal, because the instance slot, the title and the settings key depend on them. OnInitDialog
 * loads the state into members and from there into the controls; OnOK reads the boxes back and
 * saves. With a loaded agent library, OnOK then starts a command and the dialog ends only when its
 * result message arrives.
 */
#include "prefs/PwtEnvDlg.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "kxapi/KxApiTypes.h"
#include "foundation/ConfigStore.h"
#include "foundation/DpiScale.h"
#include "foundation/InstanceRecord.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"
#include "monitor/Environment.h"
#include "monitor/InstanceTable.h"
#include "monitor/MonitoredPrinters.h"
#include "prefs/CommSettingsDlg.h"
#include "resources/pwtres.h"
#include "status/NotifyItems.h"
#include "ui/WindowDpi.h"

namespace {

const char kDefaultHelpFile[] = "Q_SMSTE1.HLP";
const char kDefaultKxApi[] = "KXAPI.DLL";
const char kServiceKey[] = "software\\KARVO\\eKXAPI";
const char kServiceSubKey[] = "software\\KARVO\\eKXAPI\\eKXSVC";
const char kServiceName[] = "KarvoBidirectionalService";
const DWORD kHelpDialog = 0x3000;

// Control to help context, ended by a zero pair.
const DWORD kHelpIds[] = {
    IDD_PREFERENCES,       0x3000, IDC_NOTIFY_GROUP,    0x3005, IDC_NOTIFY_LIST,     0x3005,
    IDC_SOUND_ICON,        0x3005, IDC_SOUND_CHECK,     0x3005, IDC_NOTIFY_DEFAULTS, 0x3005,
    IDC_TRAY_GROUP,        0x3010, IDC_TRAY_GROUP_ICON, 0x3010, IDC_TRAY_CHECK,      0x3010,
    IDC_TRAY_PICKER,       0x3010, IDC_TRAY_PICTURE,    0x3010, IDC_TRAY_TEXT1,      0x3010,
    IDC_TRAY_TEXT2,        0x3010, IDC_SHARE_GROUP,     0x3015, IDC_SHARE_CHECK,     0x3015,
    IDC_COMM_SETTINGS_BTN, 0x3035, IDC_SERVICE_CHECK,   0x3030, 0,                   0,
};

void CopyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

bool IsChecked(HWND dialog, int id) { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, int id, int on) { ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void HideControl(HWND dialog, int id) {
    if (HWND control = ::GetDlgItem(dialog, id)) ::ShowWindow(control, SW_HIDE);
}

RECT ClientRectOf(HWND dialog, HWND control) {
    // The rectangle is mapped as two corner points from screen to client coordinates of the
    // dialog, which is what SetWindowPos expects for a child window.
    RECT r = {};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The z-order is left alone because HideNotifyGroup walks the sibling chain while it moves the
// controls; a change of order could make it skip or repeat one.
void MoveUp(HWND dialog, HWND control, int by) {
    const RECT r = ClientRectOf(dialog, control);
    ::SetWindowPos(control, nullptr, r.left, r.top - by, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The icon is loaded without LR_SHARED, so the caller owns it and has to destroy it; the dialog
// keeps such icons in m_icons for that.
HICON LoadSmallIcon(HMODULE module, int id, int dpi) {
    const int size = ScaleToDpi(16, dpi);
    return static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
}

// Settings that the user's key lacks come from the model's section of the profile and are
// written back at once, so the status icon program reads the same values.
DWORD ReadOrSeed(CRegistryKey& key, const char* name, const char* profile, const char* model) {
    if (key.IsNumber(name)) return key.GetNumber(name, 0);
    // A profile without the entry gives 0, which is stored as well, so the next call finds a
    // number and no longer looks in the profile.
    const DWORD value = static_cast<DWORD>(::GetPrivateProfileIntA(model, name, 0, profile));
    key.SetNumber(name, value);
    return value;
}

// Only 1 counts as on; a stored 2, for instance, is read as 0.
int ZeroOrOne(DWORD value) { return value == 1 ? 1 : 0; }

}  // namespace

// The leading :: picks the global function of the same name. Without it the method would call
// itself without end.
int CPrefsSystem::IsUserAdmin() { return ::IsUserAdmin(); }
int CPrefsSystem::IsTerminalServer() { return ::IsTerminalServer(); }
int CPrefsSystem::Platform() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // A failed query answers 0, which differs from VER_PLATFORM_WIN32_NT: InitShareServices then
    // leaves its controls alone and CheckKXAPI hides the service box.
    return ::GetVersionExA(&version) ? static_cast<int>(version.dwPlatformId) : 0;
}

namespace {
CPrefsSystem g_realSystem;
}  // namespace

CPwtEnvDlg::CPwtEnvDlg(const char* resourcePath, const char* model, HWND owner) : CDialog(IDD_PREFERENCES, owner) {
    m_centreOnScreen = true;
    CTraceScope trace("CPwtEnvDlg::CPwtEnvDlg");
    m_system = &g_realSystem;
    CopyText(m_model, sizeof m_model, model);
    DWORD userLen = sizeof m_userName;
    if (!::GetUserNameA(m_userName, &userLen)) m_userName[0] = '\0';
    m_platform = m_system->Platform();

    m_resourceModule = resourcePath && *resourcePath ? ::LoadLibraryA(resourcePath) : nullptr;
    if (!m_resourceModule) {
        ::MessageBoxA(owner, "Cannot link Resource Dll", PWT_CAPTION, MB_OK | MB_ICONSTOP);
        return;
    }
    CRegistryKey profiles;
    // The profile key holds a text value named after the model, and that text is the path of the
    // model's profile file. A missing key, a missing value and an empty path all end the
    // construction here, with a message from the module that is already loaded.
    if (!profiles.Open(HKEY_LOCAL_MACHINE, PWT_KEY_PROFILE, false, KEY_READ) ||
        !profiles.GetText(m_model, "", m_profile, sizeof m_profile) || !m_profile[0]) {
        m_profile[0] = '\0';
        ShowResourceMessage(owner, m_resourceModule, IDS_PROFILE_MISSING);
        return;
    }
    SetModule(m_resourceModule);
    // Reached only with a loaded resource module and a profile path; DoModal answers IDCANCEL
    // while the flag is not set.
    m_constructed = 1;
}

CPwtEnvDlg::~CPwtEnvDlg() {
    // The handles are released by hand because member destructors run only after this body, and so
    // after the module has been freed.
    for (CBitmap& bitmap : m_bitmaps) bitmap.Reset();
    // The static controls show these icons but do not own them.
    for (CIcon& icon : m_icons) icon.Reset();
    m_picker.DestroyImages();
    m_notifyList.DestroyImages();
    m_slot.Close();
    // Every window that showed the module's resources is gone by now; the agent's worker,
    // which m_AgentControlDll still waits for, never touches the module.
    if (m_resourceModule) ::FreeLibrary(m_resourceModule);
}

void CPwtEnvDlg::SetPrinterName(const char* printer) { CopyText(m_printer, sizeof m_printer, printer); }
void CPwtEnvDlg::SetPortName(const char* port) { CopyText(m_port, sizeof m_port, port); }
void CPwtEnvDlg::SetDriverKeyName(const char* driverKey) { CopyText(m_driverKey, sizeof m_driverKey, driverKey); }

// The driver name is kept as the driver key name, under which the install folder, the KXAPI32
// value and the agent control library are looked up later.
void CPwtEnvDlg::SetPrinter(const char* printer, const char* port, const char* driverName) {
    SetPrinterName(printer);
    SetPortName(port);
    SetDriverKeyName(driverName);
}

int CPwtEnvDlg::DoModal() {
    ApplyTraceMaskSetting(true);
    CTraceScope trace("CPwtEnvDlg::DoModal");
    if (!m_constructed) return IDCANCEL;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    const INT_PTR result = RunModal();
    trace.Write("DialogBoxParam : %d\n", static_cast<int>(result));
    // Callers see just two answers; every result other than IDOK is reported as IDCANCEL.
    return result == IDOK ? IDOK : IDCANCEL;
}

int CPwtEnvDlg::ShowResourceMessage(HWND owner, HMODULE module, UINT id) {
    if (!module || !id) return 0;
    // Both buffers start empty, so a string the module does not have shows as blank text.
    char caption[260] = "";
    char text[1024] = "";
    ::LoadStringA(module, IDS_CAPTION, caption, sizeof caption);
    ::LoadStringA(module, id, text, sizeof text);
    return ::MessageBoxA(owner, text, caption, MB_OK);
}

// Procedure of the small progress window shown while the agent command runs. That window is
// modeless, made with CreateDialogParam, so it has to be closed with DestroyWindow and not with
// EndDialog. OnAgentControlRet asks for this by sending WM_CLOSE.
INT_PTR CALLBACK CPwtEnvDlg::ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        ::SendDlgItemMessageA(window, IDC_PROGRESS_ANIMATION, PBM_SETMARQUEE, TRUE, 50);
        return TRUE;
    case WM_CLOSE:
        ::DestroyWindow(window);
        return TRUE;
    default:
        return FALSE;
    }
}

// Before the dialog is centred and initialised.
void CPwtEnvDlg::OnAttach(HWND window) { m_picker.Attach(::GetDlgItem(window, IDC_TRAY_PICKER)); }

bool CPwtEnvDlg::OnCommand(UINT id, UINT code, HWND) {
    switch (id) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    case IDHELP: ShowHelp(HELP_CONTEXT, m_window, kHelpDialog); return true;
    case IDC_TRAY_CHECK:
        // Other notifications of the box count as handled too, but only a click changes the state.
        if (code == BN_CLICKED) OnTrayCheck();
        return true;
    case IDC_SHARE_CHECK:
        // This only notes the choice; the agent is installed or removed in OnOK.
        if (code == BN_CLICKED) m_shareEnable = IsChecked(m_window, IDC_SHARE_CHECK) ? 1 : 0;
        return true;
    case IDC_SERVICE_CHECK:
        if (code == BN_CLICKED) OnServiceCheck();
        return true;
    case IDC_COMM_SETTINGS_BTN: {
        CCommSettingsDlg settings(m_window);
        settings.SetModule(m_resourceModule);
        settings.Run();
        return true;
    }
    default: return false;
    }
}

bool CPwtEnvDlg::OnNotify(const NMHDR* header) {
    // The picker is only watched: the answer is false on every path, also after a notification has
    // been used here.
    if (header->idFrom != IDC_TRAY_PICKER) return false;
    if (header->code == NM_SETFOCUS) m_picker.SetFocusFlag(true);
    else if (header->code == NM_KILLFOCUS) m_picker.SetFocusFlag(false);
    else if (header->code == LVN_ITEMCHANGED) OnPickerChanged(reinterpret_cast<const NMLISTVIEW*>(header));
    // The focus flag changes how many frames the picker draws, and a selection change updates the
    // chosen icon and the picture.
    return false;
}

bool CPwtEnvDlg::OnHelp(const HELPINFO* info) {
    // Help on anything that is not a window, such as a menu item, is swallowed without opening the
    // help file.
    if (info && info->iContextType == HELPINFO_WINDOW)
        ShowHelp(HELP_WM_HELP, static_cast<HWND>(info->hItemHandle), reinterpret_cast<ULONG_PTR>(kHelpIds));
    return true;
}

bool CPwtEnvDlg::OnContextMenu(HWND target, LPARAM) {
    ShowHelp(HELP_CONTEXTMENU, target, reinterpret_cast<ULONG_PTR>(kHelpIds));
    return true;
}

bool CPwtEnvDlg::OnClose() {
    OnCancel();
    return true;
}

bool CPwtEnvDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The agent's result message is the only one taken here; it finishes what OnOK began.
    if (message != WM_AGENT_CONTROL_RET) return false;
    OnAgentControlRet(wParam, lParam);
    return true;
}

void CPwtEnvDlg::ShowHelp(UINT command, HWND target, ULONG_PTR data) {
    CTraceScope trace("CPwtEnvDlg::ShowHelp");
    trace.Write("WinHelp : %s, %u\n", m_helpFile, command);
    ::WinHelpA(target, m_helpFile, command, data);
}

// The order of the steps matters. The instance is claimed first, so a second dialog for the same
// printer does no further work. m_kxapiFile, the agent library and m_noSound have to be ready
// before GetFromReg, which uses all three. GetFromReg in turn finds m_settingsKey, which
// InitNotifyItems reads, and sets the tray values that the picker and the picture show.
BOOL CPwtEnvDlg::OnInitDialog() {
    CTraceScope trace("CPwtEnvDlg::OnInitDialog");
    int sectionSize = sizeof m_languageSection;
    if (SelectLanguageSection(m_languageSection, &sectionSize, m_profile) < 0) m_languageSection[0] = '\0';

    HWND live = nullptr;
    HANDLE slot = nullptr;
    const int claim = RegisterInstance(m_printer, m_port, m_userName, m_model, INSTANCE_KIND_PREFERENCES, m_window,
                                       &live, &slot);
    // The slot handle is taken over whatever the claim's answer was, so OnDestroy closes it on the
    // early way out as well.
    m_slot.Attach(slot);
    trace.Write("RegisterInstance : %d\n", claim);
    if (claim != INSTANCE_ADDED) {
        if (claim == INSTANCE_LIVE && live) {
            // Someone asked for the dialog again: the one already open is what they want.
            if (::IsIconic(live)) ::ShowWindow(live, SW_RESTORE);
            ::SetForegroundWindow(live);
        }
        // The instance entry was not added by this window, so the flag keeps OnDestroy from
        // removing it. The close message is posted, not sent, so that the initialisation returns
        // before OnClose ends the dialog.
        m_closingEarly = 1;
        ::PostMessageA(m_window, WM_CLOSE, 0, 0);
        return TRUE;
    }

    char folder[MAX_PATH] = "";
    char helpName[MAX_PATH] = "";
    // Without an install folder the help file is named without a path. Folder and name are joined
    // as they are, with no separator put between them.
    if (!GetInstallFolder(folder, m_driverKey, m_model)) folder[0] = '\0';
    if (ReadLangText("HelpFile", helpName, sizeof helpName, m_profile) != 0) CopyText(helpName, sizeof helpName, kDefaultHelpFile);
    std::snprintf(m_helpFile, sizeof m_helpFile, "%s%s", folder, helpName);
    ::SetWindowLongPtrA(m_window, GWL_EXSTYLE, ::GetWindowLongPtrA(m_window, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
    ::SetWindowContextHelpId(m_window, kHelpDialog);

    char prefix[260] = "";
    ::LoadStringA(m_resourceModule, IDS_PREFS_TITLE, prefix, sizeof prefix);
    char title[700];
    // The title names the printer, or the port when there is no printer name.
    std::snprintf(title, sizeof title, "%s : %s", prefix, m_printer[0] ? m_printer : m_port);
    ::SetWindowTextA(m_window, title);

    HideNotifyGroup();

    // ChkRelay4 loads this file when the agent control library is not available, so it must not
    // stay empty.
    if (!GetDriverValue(m_kxapiFile, "KXAPI32", m_driverKey, m_model) || !m_kxapiFile[0])
        CopyText(m_kxapiFile, sizeof m_kxapiFile, kDefaultKxApi);

    // This has to come before GetFromReg, whose sharing state is asked from this library when it
    // is loaded.
    m_AgentControlDll.Initialize(m_driverKey);
    trace.Write("m_AgentControlDll.Initialize end\n");

    const int sound = ReadLangNumber("SOUND", 0, m_profile);
    // Both 0 and -1 mean no sound; with any other number the sound setting is read and its
    // controls stay in use.
    m_noSound = sound == 0 || sound == -1 ? 1 : 0;

    GetFromReg();

    m_notifyList.SetUp(::GetDlgItem(m_window, IDC_NOTIFY_LIST), m_resourceModule);
    InitNotifyItems();
    m_notifyList.SizeColumns();
    m_notifyList.SetFocusMark(0);

    // The picker gets its flag and selection before SetUp, because SetUp chooses the look that
    // matches the flag.
    m_picker.SetEnabledFlag(m_trayIconEnable);
    m_picker.SetSelectedIndex(m_trayIconSelected);
    ::EnableWindow(m_picker.GetWindow(), m_trayIconEnable == 1);
    SetCheckBoxes();
    m_picker.SetUp(m_resourceModule);
    // The pictures of the notification area are 88 x 30 and the group icons 16 pixels at
    // 96 DPI; they grow with the window's DPI.
    const int dpi = GetWindowDpi(m_window);
    // The first three pictures are indexed by the selected icon; the fourth is for a tray icon
    // that is switched off.
    const int bitmapIds[4] = {IDB_TRAY_0, IDB_TRAY_1, IDB_TRAY_2, IDB_TRAY_NONE};
    for (int i = 0; i < 4; ++i) m_bitmaps[i].Reset(LoadBitmapForDpi(m_resourceModule, bitmapIds[i], dpi, 88, 30, true));
    ShowTrayPicture();

    m_icons[0].Reset(LoadSmallIcon(m_resourceModule, IDI_TRAY_GROUP, dpi));
    if (m_icons[0])
        ::SendDlgItemMessageA(m_window, IDC_TRAY_GROUP_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icons[0].Get()), 0);
    if (m_noSound) {
        HideControl(m_window, IDC_SOUND_CHECK);
        HideControl(m_window, IDC_SOUND_ICON);
    } else {
        m_icons[1].Reset(LoadSmallIcon(m_resourceModule, IDI_SOUND, dpi));
        if (m_icons[1])
            ::SendDlgItemMessageA(m_window, IDC_SOUND_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_icons[1].Get()), 0);
    }

    InitShareServices();
    CheckKXAPI();
    // The boxes are set a second time because CheckKXAPI has only now worked out m_serviceEnable.
    SetCheckBoxes();
    // FALSE keeps the focus on the tray check box, where HideNotifyGroup put it; TRUE would let
    // the dialog manager move it to the first control.
    return FALSE;
}

void CPwtEnvDlg::SetCheckBoxes() {
    Check(m_window, IDC_TRAY_CHECK, m_trayIconEnable);
    Check(m_window, IDC_SHARE_CHECK, m_shareEnable);
    Check(m_window, IDC_SOUND_CHECK, m_soundEnable);
    Check(m_window, IDC_SERVICE_CHECK, m_serviceEnable);
}

void CPwtEnvDlg::ShowTrayPicture() {
    // With the tray icon on and a selection outside 0 to 2, the picture stays null and the control
    // is cleared. The stored selection is not limited when it is read, so this range check
    // protects the array access.
    HBITMAP picture = nullptr;
    if (m_trayIconEnable != 1)
        picture = m_bitmaps[3].Get();
    else if (m_trayIconSelected >= 0 && m_trayIconSelected <= 2)
        picture = m_bitmaps[m_trayIconSelected].Get();
    ::SendDlgItemMessageA(m_window, IDC_TRAY_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
}

// Takes the notification controls out of sight and shortens the dialog by the height of their
// frame. With a frame from 10 to 110 the height is 100: a control at 120 moves to 20, and a window
// 400 high becomes 300 high.
void CPwtEnvDlg::HideNotifyGroup() {
    CTraceScope trace("CPwtEnvDlg::HideNotifyGroup");
    const int ids[] = {IDC_NOTIFY_GROUP, IDC_NOTIFY_LIST, IDC_SOUND_ICON, IDC_SOUND_CHECK, IDC_NOTIFY_DEFAULTS};
    for (int id : ids) {
        if (HWND control = ::GetDlgItem(m_window, id)) {
            ::EnableWindow(control, FALSE);
            ::ShowWindow(control, SW_HIDE);
        }
    }
    HWND frame = ::GetDlgItem(m_window, IDC_NOTIFY_GROUP);
    if (frame) {
        // A hidden window keeps its rectangle, so the frame can still be measured after the loop
        // above.
        const RECT frameRect = ClientRectOf(m_window, frame);
        const int height = frameRect.bottom - frameRect.top;
        // Everything below the frame closes the gap it leaves. Group marks say nothing
        // about the layout here (a plain text control starts a group of its own), so they
        // do not limit which controls move; the picker's caption moves exactly once.
        HWND caption = ::GetDlgItem(m_window, IDC_TRAY_TEXT1);
        for (HWND child = ::GetWindow(m_window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            // Only controls that start below the frame's bottom edge move; those inside the frame
            // are left in place.
            if (child != caption && ClientRectOf(m_window, child).top > frameRect.bottom) MoveUp(m_window, child, height);
        }
        if (caption) MoveUp(m_window, caption, height);
        RECT self;
        ::GetWindowRect(m_window, &self);
        ::SetWindowPos(m_window, nullptr, 0, 0, self.right - self.left, self.bottom - self.top - height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::SetFocus(::GetDlgItem(m_window, IDC_TRAY_CHECK));
}

// Finds the registry path that loading and saving share. A printer that is not yet monitored is
// registered on the spot, while a port is only looked up; FindMonitoredPrinter answers 0 for a
// match. Without either name the path stays empty, and SaveToReg then writes nothing.
bool CPwtEnvDlg::FindSettingsKeyPath() {
    m_settingsKey[0] = '\0';
    if (m_printer[0]) {
        if (FindMonitoredPrinter(PWT_KEY_QRLTARGET, m_printer, m_settingsKey) == 0) return true;
        return RegisterPrinter(m_printer, m_settingsKey) != 0 && m_settingsKey[0];
    }
    return m_port[0] && FindMonitoredPrinter(PWT_KEY_QRNTARGET, m_port, m_settingsKey) == 0;
}

int CPwtEnvDlg::GetFromReg() {
    CTraceScope trace("CPwtEnvDlg::GetFromReg");
    // The defaults come first, so both early returns leave every setting off and the first icon
    // selected.
    m_soundEnable = 0;
    m_trayIconEnable = 0;
    m_trayIconSelected = 0;
    m_shareEnable = 0;
    if (!FindSettingsKeyPath()) {
        trace.Write("no settings key\n");
        return 0;
    }
    CRegistryKey key;
    if (!key.Open(HKEY_CURRENT_USER, m_settingsKey, false, KEY_ALL_ACCESS)) {
        trace.Write("cannot open %s\n", m_settingsKey);
        return 0;
    }
    // Without sound support the value is neither read nor seeded, and m_soundEnable stays 0.
    if (!m_noSound) m_soundEnable = ZeroOrOne(ReadOrSeed(key, PWT_VALUE_SOUND_NOTIFY, m_profile, m_model));
    m_trayIconEnable = ZeroOrOne(ReadOrSeed(key, "TrayIconEnable", m_profile, m_model));
    m_trayIconSelected = static_cast<int>(ReadOrSeed(key, "TrayIconSelected", m_profile, m_model));
    key.Close();
    trace.Write("SoundNotifyEnable : %d, TrayIconEnable : %d, TrayIconSelected : %d\n", m_soundEnable,
                m_trayIconEnable, m_trayIconSelected);
    // Sharing is not kept in the settings key; its state is asked from the agent each time the
    // dialog loads.
    if (ChkRelay(4) >= 1) m_shareEnable = 1;
    return 1;
}

int CPwtEnvDlg::ChkRelay(int kind) {
    CTraceScope trace("CPwtEnvDlg::ChkRelay");
    if (kind == 4) return ChkRelay4();
    return 0;
}

// Tells whether the agent is at work, as 1 or 0. A loaded agent control library is asked first and
// its answer is final; only without it is the communication library loaded and queried. Any
// failure on the way counts as off.
int CPwtEnvDlg::ChkRelay4() {
    CTraceScope trace("CPwtEnvDlg::ChkRelay4");
    if (m_AgentControlDll.IsLoaded()) {
        int state = -1;
        // The call must succeed with 0 and also report state 2; any other state counts as off.
        return m_AgentControlDll.CheckRelay(&state) == 0 && state == 2 ? 1 : 0;
    }
    CLibrary library;
    if (!library.Load(m_kxapiFile)) {
        trace.Write("cannot load %s\n", m_kxapiFile);
        return 0;
    }
    auto getEnvInfo = reinterpret_cast<PFN_KXGetEnvInfo>(reinterpret_cast<void*>(library.Proc("KXGetEnvInfo")));
    trace.Write("KXGetEnvInfo() address : %d\n", reinterpret_cast<int>(getEnvInfo));
    if (!getEnvInfo) return 0;
    // The first call passes no buffer and only asks for the size. The expected answer is therefore
    // KX_ERR_BUFFER_SMALL with a size above 0; anything else ends the query.
    int size = 0;
    int ret = getEnvInfo(KX_ENV_AGENT, "Agent", nullptr, &size);
    trace.Write("KXGetEnvInfo() size : ret = %d, info = %d\n", ret, size);
    // The record must at least hold the fields read below, whatever size the library asks.
    if (ret != KX_ERR_BUFFER_SMALL || size <= 0) return 0;
    // The larger of the two sizes is allocated. If KxAgentInfo took 100 bytes, a requested 40
    // would allocate 100 and a requested 300 would allocate 300, so copying a whole KxAgentInfo
    // below stays inside the buffer.
    const int bytes = size < static_cast<int>(sizeof(KxAgentInfo)) ? static_cast<int>(sizeof(KxAgentInfo)) : size;
    char* record = new (std::nothrow) char[bytes];
    if (!record) return 0;
    // Fields that the library does not fill are read as 0 afterwards.
    std::memset(record, 0, bytes);
    ret = getEnvInfo(KX_ENV_AGENT, "Agent", record, &size);
    trace.Write("KXGetEnvInfo() data : ret = %d\n", ret);
    int on = 0;
    if (ret >= 0) {
        KxAgentInfo agent;
        std::memcpy(&agent, record, sizeof agent);
        // The extra byte stays 0 and ends the text even when the name fills its whole field.
        char name[sizeof agent.name + 1] = "";
        std::memcpy(name, agent.name, sizeof agent.name);
        trace.Write("ModuleNameSize : %d\n", static_cast<int>(sizeof agent.name));
        trace.Write("AgentName : %s\n", name);
        trace.Write("WorkingType : %d\n", agent.workingType);
        trace.Write("AgentData : %d\n", agent.agentData);
        // On needs both conditions: working type 3 with agent data 0 gives 0.
        on = agent.workingType == 3 && agent.agentData == 1 ? 1 : 0;
    }
    delete[] record;
    return on;
}

void CPwtEnvDlg::InitShareServices() {
    CTraceScope trace("CPwtEnvDlg::InitShareServices");
    // On other platforms, and for an administrator, the sharing and communication controls keep
    // their state.
    if (m_platform != VER_PLATFORM_WIN32_NT) return;
    if (m_system->IsUserAdmin() != 0) return;
    // Only an administrator may install or remove the agent.
    if (HWND share = ::GetDlgItem(m_window, IDC_SHARE_CHECK)) {
        ::SetWindowLongPtrA(share, GWL_STYLE, ::GetWindowLongPtrA(share, GWL_STYLE) | WS_DISABLED);
        ::InvalidateRect(share, nullptr, TRUE);
    }
    ::EnableWindow(::GetDlgItem(m_window, IDC_COMM_SETTINGS_BTN), FALSE);
}

// Decides whether the service box is offered and whether it starts ticked. It is offered only when
// the service key exists, the platform is NT, the machine is a terminal server and the driver's
// library is not "KXAPI2"; otherwise the box is hidden and counts as cleared.
void CPwtEnvDlg::CheckKXAPI() {
    CTraceScope trace("CPwtEnvDlg::CheckKXAPI");
    bool offered = false;
    {
        CRegistryKey service;
        offered = service.Open(HKEY_LOCAL_MACHINE, kServiceKey, false, KEY_READ);
    }
    offered = offered && m_platform == VER_PLATFORM_WIN32_NT && m_system->IsTerminalServer() == 1;
    if (offered) {
        char library[260] = "";
        GetDriverValue(library, "KXAPI32", m_driverKey, m_model);
        offered = lstrcmpiA(library, "KXAPI2") != 0;
    }
    m_serviceEnable = 0;
    if (offered) {
        CRegistryKey svc;
        char name[32] = "";
        if (svc.Open(HKEY_LOCAL_MACHINE, kServiceSubKey, false, KEY_READ) && svc.GetText("Service", "", name, sizeof name))
            m_serviceEnable = lstrcmpiA(name, kServiceName) == 0 ? 1 : 0;
    } else {
        HideControl(m_window, IDC_SERVICE_CHECK);
    }
    trace.Write("offered : %d, checked : %d\n", offered ? 1 : 0, m_serviceEnable);
    // The starting state is kept so that OnServiceCheck can tell a box the user has cleared from
    // one that was never ticked.
    m_serviceInitial = m_serviceEnable;
}

int CPwtEnvDlg::InitNotifyItems() {
    CTraceScope trace("CPwtEnvDlg::InitNotifyItems");
    LoadNotifyItems(m_settingsKey, m_model, m_profile, m_resourceModule, m_items);
    // The rows follow the order of the records. On saving, rows and records are brought together
    // by the item code, so m_items has to live as long as the list is in use.
    for (const NotifyItem& item : m_items) m_notifyList.AddRow(item);
    return 1;
}

void CPwtEnvDlg::OnTrayCheck() {
    // The other boxes are read along with this one, so the members match the screen before the
    // look changes.
    m_trayIconEnable = IsChecked(m_window, IDC_TRAY_CHECK) ? 1 : 0;
    m_shareEnable = IsChecked(m_window, IDC_SHARE_CHECK) ? 1 : 0;
    if (!m_noSound) m_soundEnable = IsChecked(m_window, IDC_SOUND_CHECK) ? 1 : 0;
    // The flag goes in before the look is switched, because the picker draws its icons only while
    // the flag is set.
    m_picker.SetEnabledFlag(m_trayIconEnable);
    m_picker.SetSelectedIndex(m_trayIconSelected);
    ShowTrayPicture();
    if (m_trayIconEnable == 1) {
        m_picker.ShowEnabledLook();
        ::EnableWindow(m_picker.GetWindow(), TRUE);
    } else {
        m_picker.ShowDisabledLook();
        ::EnableWindow(m_picker.GetWindow(), FALSE);
    }
}

void CPwtEnvDlg::OnPickerChanged(const NMLISTVIEW* change) {
    if (!change || change->iItem < 0) return;
    // A list view reports an item change for losing and gaining both focus and selection. Only the
    // step from not selected to selected passes, so one click updates the picture once.
    if (!(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED))
        return;
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = change->iItem;
    if (!::SendMessageA(m_picker.GetWindow(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return;
    // The choice is the item's image number, not its row; this number is saved and picks the
    // picture.
    m_trayIconSelected = item.iImage;
    m_picker.SetSelectedIndex(item.iImage);
    ShowTrayPicture();
    ::InvalidateRect(m_picker.GetWindow(), nullptr, TRUE);
}

void CPwtEnvDlg::OnServiceCheck() {
    m_serviceEnable = IsChecked(m_window, IDC_SERVICE_CHECK) ? 1 : 0;
    // The message appears only when a box that was ticked at the start is cleared; ticking and
    // clearing a box that started empty stays silent.
    if (!m_serviceEnable && m_serviceInitial) ShowResourceMessage(m_window, m_resourceModule, IDS_SERVICE_CLEARED);
}

void CPwtEnvDlg::OnOK() {
    CTraceScope trace("CPwtEnvDlg::OnOK");
    m_trayIconEnable = IsChecked(m_window, IDC_TRAY_CHECK) ? 1 : 0;
    m_shareEnable = IsChecked(m_window, IDC_SHARE_CHECK) ? 1 : 0;
    m_soundEnable = !m_noSound && IsChecked(m_window, IDC_SOUND_CHECK) ? 1 : 0;
    m_serviceEnable = IsChecked(m_window, IDC_SERVICE_CHECK) ? 1 : 0;
    // The settings are saved before the agent command starts, so they do not depend on its result.
    SaveToReg();
    if (m_AgentControlDll.IsLoaded()) {
        const int command = m_shareEnable ? RELAY_COMMAND_INSTALL_START : RELAY_COMMAND_UNINSTALL;
        // With a window and a message the command runs on the worker thread, and its result is
        // posted. This thread handles it only after OnOK has returned to the message loop, when
        // m_progress is already set. The dialog is disabled meanwhile so that OK cannot be pressed
        // twice.
        m_AgentControlDll.ControlRelay(command, m_window, WM_AGENT_CONTROL_RET);
        ::EnableWindow(m_window, FALSE);
        m_progress = ::CreateDialogParamA(m_resourceModule, MAKEINTRESOURCEA(IDD_PROGRESS), m_window,
                                          &CPwtEnvDlg::ProgressProc, 0);
        // The progress window is only decoration: without it the command runs on and its result
        // still ends the dialog.
        if (m_progress) {
            CentreWindow(m_progress);
            ::ShowWindow(m_progress, SW_SHOW);
        }
        // The dialog stays open here; OnAgentControlRet ends it.
        return;
    }
    trace.Write("EndDialog : %x\n", reinterpret_cast<unsigned>(m_window));
    ::EndDialog(m_window, IDOK);
}

void CPwtEnvDlg::OnCancel() {
    CTraceScope trace("CPwtEnvDlg::OnCancel");
    trace.Write("EndDialog : %x\n", reinterpret_cast<unsigned>(m_window));
    ::EndDialog(m_window, IDCANCEL);
}

int CPwtEnvDlg::SaveToReg() {
    CTraceScope trace("CPwtEnvDlg::SaveToReg");
    CRegistryKey key;
    // The path is empty when loading found no settings key, and then there is nowhere to save.
    if (!m_settingsKey[0] || !key.Open(HKEY_CURRENT_USER, m_settingsKey, false, KEY_ALL_ACCESS)) {
        trace.Write("cannot open the settings key\n");
        return 0;
    }
    // The chain stops at the first value that cannot be written.
    bool ok = key.SetNumber(PWT_VALUE_SOUND_NOTIFY, static_cast<DWORD>(m_soundEnable)) &&
              key.SetNumber("TrayIconEnable", static_cast<DWORD>(m_trayIconEnable)) &&
              key.SetNumber("TrayIconSelected", static_cast<DWORD>(m_trayIconSelected));
    // The call stands to the left of the && so that the notification choices are written even when
    // one of the values above failed.
    ok = SaveNotifyItems(key.Get(), m_items, m_notifyList.Rows()) && ok;
    trace.Write("saved : %d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

void CPwtEnvDlg::OnAgentControlRet(WPARAM command, LPARAM result) {
    CTraceScope trace("CPwtEnvDlg::OnAgentControlRet");
    trace.Write("Command : %d, Result : %d\n", static_cast<int>(command), static_cast<int>(result));
    // The message is sent, not posted, so the progress window is destroyed before the dialog is
    // enabled again and ended.
    if (m_progress) ::SendMessageA(m_progress, WM_CLOSE, 0, 0);
    m_progress = nullptr;
    ::EnableWindow(m_window, TRUE);
    // The result is only traced: the dialog ends with IDOK whether or not the agent command
    // succeeded, since the settings were already handled in OnOK.
    trace.Write("EndDialog : %x\n", reinterpret_cast<unsigned>(m_window));
    ::EndDialog(m_window, IDOK);
}

void CPwtEnvDlg::OnDestroy() {
    CTraceScope trace("CPwtEnvDlg::OnDestroy");
    m_items.clear();
    m_items.shrink_to_fit();
    m_picker.DestroyImages();
    // Only a window that added its own entry removes it. After an early close the entry found
    // belongs to another dialog and has to stay.
    if (!m_closingEarly && m_slot.IsValid())
        RemoveInstance(m_slot.Get(), m_printer, m_port, m_userName, INSTANCE_KIND_PREFERENCES);
    // The slot is closed last because RemoveInstance still needs its handle.
    m_slot.Close();
}
