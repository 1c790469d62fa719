// CPwtEnvDlg: the per-printer preferences dialog: the status icon and its picture, status
// sharing through the agent, the bidirectional service on a terminal server and the
// communication settings. The notification choices live in the dialog too but their
// controls stay hidden; they are loaded and written back all the same.
#pragma once
#include <windows.h>

#include <vector>

#include "monitor/Autostart.h"
#include "prefs/ControlRelay.h"
#include "prefs/IconPicker.h"
#include "prefs/NotifyList.h"
#include "ui/Dialog.h"
#include "ui/Gdi.h"

// What the dialog asks of the running system, replaceable so that tests can play an
// administrator or a terminal server.
class CPrefsSystem {
public:
    virtual ~CPrefsSystem() = default;
    virtual int IsUserAdmin();
    virtual int IsTerminalServer();
    // 1 = 9x family, 2 = NT family.
    virtual int Platform();
};

class CPwtEnvDlg : public CPreferencesDialog, public CDialog {
public:
    // Loads the resource module and looks the model's profile up; a message tells the user
    // when either fails, and the object then stays unconstructed.
    CPwtEnvDlg(const char* resourcePath, const char* model, HWND owner);
    ~CPwtEnvDlg() override;
    CPwtEnvDlg(const CPwtEnvDlg&) = delete;
    CPwtEnvDlg& operator=(const CPwtEnvDlg&) = delete;

    void SetPrinterName(const char* printer);
    void SetPortName(const char* port);
    void SetDriverKeyName(const char* driverKey);
    // A system other than the real one; the caller keeps it alive.
    void SetSystem(CPrefsSystem* system) { m_system = system; }

    // IDOK or IDCANCEL.
    int DoModal() override;
    bool IsConstructed() const override { return m_constructed != 0; }
    void SetPrinter(const char* printer, const char* port, const char* driverName) override;
    int TrayIconEnabled() const override { return m_trayIconEnable; }

    int GetTrayIconSelected() const { return m_trayIconSelected; }
    int GetSoundEnabled() const { return m_soundEnable; }
    int GetSharingEnabled() const { return m_shareEnable; }

    // Caption string 1100, text `id`; 0 without a module or a number.
    static int ShowResourceMessage(HWND owner, HMODULE module, UINT id);

    void OnAttach(HWND window) override;

private:
    static INT_PTR CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    BOOL OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnNotify(const NMHDR* header) override;
    bool OnHelp(const HELPINFO* info) override;
    bool OnContextMenu(HWND target, LPARAM screenPoint) override;
    bool OnClose() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int GetFromReg();
    int ChkRelay(int kind);
    int ChkRelay4();
    void InitShareServices();
    void CheckKXAPI();
    void HideNotifyGroup();
    int InitNotifyItems();
    bool FindSettingsKeyPath();
    void SetCheckBoxes();
    void ShowTrayPicture();
    void OnTrayCheck();
    void OnPickerChanged(const NMLISTVIEW* change);
    void OnServiceCheck();
    void OnOK();
    void OnCancel();
    int SaveToReg();
    void OnAgentControlRet(WPARAM command, LPARAM result);
    void ShowHelp(UINT command, HWND target, ULONG_PTR data);

    std::vector<NotifyItem> m_items;
    char m_helpFile[260] = "";
    CBitmap m_bitmaps[4];  // tray icons 0, 1, 2, then "no tray icon"
    CHandle m_slot;  // this dialog's record of the instance table
    HMODULE m_resourceModule = nullptr;
    int m_trayIconSelected = 0;
    CControlRelay m_AgentControlDll;
    HWND m_progress = nullptr;
    int m_noSound = 1;
    int m_constructed = 0;
    char m_model[260] = "";
    char m_port[320] = "";
    char m_printer[320] = "";
    char m_driverKey[260] = "";
    char m_settingsKey[260] = "";
    char m_userName[260] = "";
    char m_kxapiFile[260] = "";
    CIconPicker m_picker;
    int m_trayIconEnable = 0;
    int m_shareEnable = 0;
    int m_soundEnable = 0;
    CNotifyList m_notifyList;
    int m_closingEarly = 0;
    int m_platform = 0;
    char m_profile[260] = "";
    int m_serviceEnable = 0;
    int m_serviceInitial = 0;
    char m_languageSection[260] = "";
    CPrefsSystem* m_system = nullptr;
    CIcon m_icons[2];  // the tray group's and the sound switch's pictures
};

// The communication library's two switches, through its environment class 101.
// NotUseMailSlot defaults to 0 and OverRouter to -1 (not offered) when the library cannot
// answer; values below 0 are not written.
void GetCommEnvironment(int* notUseMailSlot, int* overRouter);
void SetCommEnvironment(int notUseMailSlot, int overRouter);
