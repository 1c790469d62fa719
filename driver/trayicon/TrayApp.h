// The copy of the status icon program that keeps the icons: one per user session. It
// shows one notification icon for each printer whose settings key has "TrayIconEnable"
// set, watches each on a polling thread of its own (TrayWatcher.h), and follows what the
// watchers read, the preferences' changes in the registry, later starts' requests and
// the shell.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/trayicon/TrayNotice.h"
#include "driver/trayicon/TrayPrinter.h"
#include "driver/trayicon/TrayProtocol.h"
#include "ui/Gdi.h"

#define TRAY_WINDOW_CLASS "PWT3TrayIconWClass"
#define TRAY_MUTEX_NAME "Local\\PWT3TrayIconMutex"

class CTrayApp {
public:
    CTrayApp() = default;
    ~CTrayApp();
    CTrayApp(const CTrayApp&) = delete;
    CTrayApp& operator=(const CTrayApp&) = delete;

    // Runs until no icon is left or the user chooses Exit; the exit code.
    int Run(const TrayRequest& first);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleRequest(const TrayRequest& request);
    // Runs the requests and the rescan that came, one at a time. Shell_NotifyIcon waits on
    // the shell, and a hand-over sent meanwhile arrives right there, inside the change under
    // way; it is queued and taken after it, never within it.
    void RunQueued();
    void HandleReport(CWatchedPrinter& p, const TrayReport& report);
    // Shows the balloon that is due for the printer, unless the user is quiet, and arms the
    // timer that brings the next due one (grace time, the user's return).
    void CheckNotices(CWatchedPrinter& p, bool quiet);
    void CheckAllNotices();
    void ArmTimers();
    // The shell started anew, or its DPI changed while it kept the icons.
    void OnTaskbarCreated();
    // Retries the icons the shell refused so far.
    void RetryPending();
    BOOL Notify(DWORD message, NOTIFYICONDATAA* data);
    void FillIconData(CWatchedPrinter& p, UINT flags, NOTIFYICONDATAA* nid);
    void ReadNoticeSettings();
    void Rescan();
    void ArmSettingsWatch();
    bool AddPrinter(const std::string& name, int image);
    // Takes the icon away and asks its watcher to end; JoinLeaving waits for it.
    void RemovePrinter(size_t index, const char* reason);
    void RemoveAll(const char* reason);
    // Waits for the watchers of the printers removed since the last time, side by side:
    // each ends within the library's call limit.
    void JoinLeaving();
    // Starts every watcher again, so the library is loaded afresh for the printers left.
    void RestartWatchers();
    bool StartWatcher(CWatchedPrinter& p);
    bool ShowIcon(CWatchedPrinter& p, UINT flags);
    void ShowBalloon(CWatchedPrinter& p, int kind, int state);
    void ShowMenu(CWatchedPrinter& p);
    HICON StateIcon(CWatchedPrinter& p);
    CWatchedPrinter* FindById(UINT id);
    CWatchedPrinter* FindByName(const char* name);
    CWatchedPrinter* FindBySink(HWND sink);

    // The program window's own messages and timers.
    enum : UINT {
        WM_TRAY_CALLBACK = WM_APP + 1,  // from the shell, for an icon
        WM_TRAY_QUEUED = WM_APP + 2,    // queued requests wait to be handled
    };
    enum : UINT_PTR {
        kRescanTimer = 1,
        kNoticeTimer = 2,   // a balloon waits for its grace time or the user's return
        kPendingTimer = 3,  // icons the shell refused are asked for again
    };
    static const UINT kPendingRetryMs = 2000;

    HWND m_window = nullptr;
    UINT m_taskbarCreated = 0;
    UINT m_nextId = 1;
    int m_iconSize = 16;
    std::vector<std::unique_ptr<CWatchedPrinter>> m_printers;
    std::vector<std::unique_ptr<CWatchedPrinter>> m_leaving;  // removed, watcher asked to end
    std::set<std::string> m_removedPrinters;  // by /R, lower case, until a start names them
    std::set<std::string> m_removedModels;    // by the uninstall branch
    std::map<std::string, CIcon> m_images;     // one per module, picked icon and state
    HKEY m_settingsKey = nullptr;
    HANDLE m_settingsChanged = nullptr;
    bool m_quitting = false;
    std::deque<TrayRequest> m_requests;  // handed over, not handled yet
    bool m_rescanDue = false;
    bool m_busy = false;  // a request, a rescan or the menu is under way
    // Sent messages that arrived while the shell was asked, taken by RunQueued.
    int m_inShell = 0;
    bool m_sessionOver = false;
    bool m_shellRestarted = false;
    TrayNoticeSettings m_noticeSettings;
};
