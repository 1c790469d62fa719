#include "about/AboutBox.h"

#include <cstdio>
#include <vector>

#include "about/VersionText.h"
#include "comm/KxApiBinding.h"
#include "foundation/ConfigStore.h"
#include "foundation/DpiScale.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"
#include "resources/pwtres.h"
#include "ui/Subclass.h"
#include "ui/WindowDpi.h"

namespace {

// The order matters: OnInitDialog addresses the controls by their position here, for example 3 for
// the communication line.
const int kControls[5] = {IDC_VER_PROFILE, IDC_VER_ENVIRONMENT, IDC_VER_MONITOR, IDC_VER_COMM, IDC_VER_RECEIVER};

struct ModuleName {
    const char* name;
    char letter;
};
// The letter follows the module's version in the joined text, and the modules appear there in this
// order: KXAPI4 at 4.02 gives "4.02K".
const ModuleName kModules[] = {{"KXAPI4", 'K'}, {"KXPBIDI", 'B'}, {"RELAY4", 'A'}, {"KXPSHRE4", 'S'}};

// A control whose value cannot be found keeps its template text.
void ShowVersion(HWND control, const char* value) {
    if (!control || !value || !*value) return;
    CText text("Ver. ");
    text += value;
    ::SetWindowTextA(control, text);
}

}  // namespace

CText GetFileProductVersion(const char* path) {
    CText result;
    if (!path || !*path) return result;
    DWORD handle = 0;
    DWORD size = ::GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) return result;
    // The pointers that both queries below hand back point into this buffer, so it has to outlive
    // their use.
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoA(path, 0, size, block.data())) return result;
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation* pairs = nullptr;
    UINT length = 0;
    if (!::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs), &length) ||
        length < sizeof(Translation))
        return result;
    // Language and code page are written as four hex digits each, padded with zeros: 0x0409 and
    // 0x04B0 give "\StringFileInfo\040904B0\ProductVersion".
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\ProductVersion", pairs[0].language,
                  pairs[0].codePage);
    char* value = nullptr;
    if (!::VerQueryValueA(block.data(), query, reinterpret_cast<void**>(&value), &length) || !value || length == 0)
        return result;
    result = value;
    return result;
}

CAboutBox::CAboutBox(const CPrinterInfo* info, HWND owner) : CModelessDialog(IDD_ABOUTBOX, owner), m_info(info) {}

// The template's icon comes at the system's icon size; the box shows the program icon at
// 32 pixels grown with its own DPI.
void CAboutBox::ShowProgramIcon() {
    HWND control = ::GetDlgItem(GetWindow(), IDC_ABOUT_ICON);
    HMODULE module = m_module ? m_module : LanguageModule();
    if (!control || !module) return;
    const int size = ScaleToDpi(32, GetWindowDpi(GetWindow()));
    HICON icon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON, size, size, 0));
    if (!icon) return;
    // A template laid out in a narrow face can come out smaller than the icon at this DPI.
    GrowAboutCentre(control, size, size);
    ::SendMessageA(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // Loaded without LR_SHARED, the icon is this box's to keep alive for as long as the control
    // shows it.
    m_icon.Reset(icon);
}

CText CAboutBox::GetVersionString(const void* record, int size) {
    CTraceScope trace("CAboutBox::GetVersionString");
    if (record && size > 0) trace.Dump(record, static_cast<size_t>(size));
    return CText(FormatVersionRecord(record, size > 0 ? static_cast<size_t>(size) : 0).c_str());
}

// Has to run before OnInitDialog, which writes through these handles; for a handle that is still
// null ShowVersion does nothing.
void CAboutBox::OnAttach(HWND window) {
    CModelessDialog::OnAttach(window);
    for (int i = 0; i < 5; ++i) m_versionControls[i] = ::GetDlgItem(window, kControls[i]);
}

BOOL CAboutBox::OnInitDialog() {
    CTraceScope trace("CAboutBox::OnInitDialog");
    char model[MAX_PATH] = "", profile[MAX_PATH] = "", driverName[MAX_PATH] = "";
    const char* driverKey = m_info ? m_info->driverKey : "";
    {
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, driverKey, false, 0)) key.GetText("ModelID", "", model, sizeof model);
    }
    if (model[0]) {
        GetProfilePath(model, profile, sizeof profile);
        GetDriverName(model, driverName);
    }
    if (profile[0]) {
        char version[MAX_PATH] = "";
        ::GetPrivateProfileStringA(model, "ZRWVER", "", version, sizeof version, profile);
        ShowVersion(m_versionControls[0], version);
    }
    char path[MAX_PATH];
    if (driverName[0] && GetProgramPath(path, "Q_SENV", driverName, model))
        ShowVersion(m_versionControls[1], GetFileProductVersion(path));
    char self[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, self, sizeof self);
    // A path that does not fit makes the call return the full buffer size, so a cut-off path is
    // not looked up.
    if (n > 0 && n < sizeof self) ShowVersion(m_versionControls[2], GetFileProductVersion(self));

    DWORD relayType = 0;
    bool relayNumber = false;
    {
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, driverKey, false, 0)) {
            // The stored type is checked as well as the number: a RelayType kept as text counts as
            // no relay and leads to the registry branch below.
            relayNumber = key.ValueType("RelayType") == REG_DWORD;
            relayType = key.GetNumber("RelayType", 0);
        }
    }
    if (relayNumber && relayType != 0) {
        CKxApiClient library;
        // With a relay set but the library unusable, the line keeps its template text; the
        // registry is not tried instead.
        if (library.IsUsable()) {
            std::vector<ModuleVersion> modules;
            for (const ModuleName& m : kModules) {
                // Zeroed first, because JoinModuleVersions formats all 8 bytes of the record,
                // whatever size the library reports.
                ModuleVersion v = {};
                v.letter = m.letter;
                int size = sizeof v.record;
                v.answered = library.GetEnvInfo(100, m.name, v.record, &size) >= 0;
                // Called for its trace dump alone; the returned text is dropped, as the shown text
                // is joined from the records after the loop.
                if (v.answered) GetVersionString(v.record, size);
                modules.push_back(v);
            }
            ShowVersion(m_versionControls[3], JoinModuleVersions(modules).c_str());
        }
    } else {
        CRegistryKey key;
        char version[MAX_PATH] = "";
        if (key.Open(HKEY_LOCAL_MACHINE, "software\\KARVO\\KXAPIInfo", false, 0)) {
            key.GetText("KXAPIVersion", "", version, sizeof version);
            // The second value name is tried only when the first one gave no text.
            if (!version[0]) key.GetText("Version", "", version, sizeof version);
        }
        ShowVersion(m_versionControls[3], version);
    }
    if (driverName[0] && GetProgramPath(path, "Q_SRCV", driverName, model))
        ShowVersion(m_versionControls[4], GetFileProductVersion(path));
    ShowProgramIcon();
    ::ShowWindow(GetWindow(), SW_SHOW);
    // TRUE leaves it to the dialog manager to set the initial keyboard focus.
    return TRUE;
}

void CAboutBox::Finish(int code) {
    ::EndDialog(GetWindow(), code);
    ::PostQuitMessage(code);
}

bool CAboutBox::OnCommand(UINT id, UINT, HWND) {
    if (id != IDOK) return false;
    Finish(1);
    return true;
}

bool CAboutBox::OnClose() {
    Finish(2);
    return true;
}
