#include <windows.h>
#include <shellapi.h>

#include "driver/trayicon/TrayApp.h"

#include <algorithm>

#include "comm/StatusThread.h"
#include "driver/trayicon/TrayImage.h"
#include "driver/trayicon/TrayJournal.h"
#include "driver/trayicon/TrayState.h"
#include "driver/trayicon/TrayText.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "monitor/UserQuiet.h"
#include "resources/pwtres.h"
#include "status/NotifyItems.h"

namespace {

const char kSinkClass[] = "PWT3TrayPrinterWClass";
// The preferences write several values in a row: one rescan after the last of them.
const UINT kRescanDelayMs = 300;
// None may be 0, since TrackPopupMenu returns 0 when nothing was chosen.
enum { CMD_SHOW = 100, CMD_PREFS, CMD_ORDER, CMD_EXIT };

// Makes the keys of m_removedPrinters and m_removedModels, which are looked up by exact bytes.
// Insert, erase and count must all go through it, or names that differ only in case would not
// match.
std::string Lower(std::string s) {
    if (!s.empty()) ::CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

bool SameName(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The printers whose settings key asks for the icon, with the icon they picked.
std::vector<std::pair<std::string, int>> EnabledPrinters() {
    // A missing list key gives an empty result, and Rescan then removes every icon.
    std::vector<std::pair<std::string, int>> out;
    CRegistryKey list;
    if (!list.Open(HKEY_CURRENT_USER, PWT_KEY_QRLTARGET, false, KEY_READ)) return out;
    for (DWORD i = 0;; ++i) {
        char sub[MAX_PATH];
        // The call overwrites this with the length of the name it returned, so it is set anew for
        // each key.
        DWORD len = sizeof sub;
        if (::RegEnumKeyExA(list.Get(), i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        CRegistryKey entry;
        std::string path = std::string(PWT_KEY_QRLTARGET) + "\\" + sub;
        if (!entry.Open(HKEY_CURRENT_USER, path.c_str(), false, KEY_READ)) continue;
        // The printer's name comes from this value, not from the name of the subkey; an entry
        // without it is skipped.
        char name[PWT_NAME] = "";
        if (!entry.GetText("Name", "", name, sizeof name) || !name[0]) continue;
        // Any value but 1 counts as off, as in the preferences.
        if (entry.GetNumber("TrayIconEnable", 0) != 1) continue;
        DWORD image = entry.GetNumber("TrayIconSelected", 0);
        // Only images 0 to 2 can be picked; a stored 7, for example, falls back to 0. The result
        // is added to IDI_TRAY_0, so it must stay in this range.
        out.emplace_back(name, image <= 2 ? static_cast<int>(image) : 0);
    }
    return out;
}

}  // namespace

CTrayApp::~CTrayApp() {
    // The icons themselves go with m_images, once the shell holds none of them.
    RemoveAll("exit");
    if (m_settingsKey) ::RegCloseKey(m_settingsKey);
    if (m_settingsChanged) ::CloseHandle(m_settingsChanged);
    if (m_window) ::DestroyWindow(m_window);
}

int CTrayApp::Run(const TrayRequest& first) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = TRAY_WINDOW_CLASS;
    if (!::RegisterClassA(&wc)) return 1;
    WNDCLASSA sink = {};
    sink.lpfnWndProc = SinkProc;
    sink.hInstance = wc.hInstance;
    sink.lpszClassName = kSinkClass;
    if (!::RegisterClassA(&sink)) return 1;
    // A hidden top-level window, not a message-only one: only top-level windows hear the
    // shell's TaskbarCreated broadcast.
    m_window = ::CreateWindowExA(0, TRAY_WINDOW_CLASS, "Printwatch 3 status icon", WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, wc.hInstance, this);
    if (!m_window) return 1;
    m_taskbarCreated = ::RegisterWindowMessageA("TaskbarCreated");
    m_iconSize = CurrentIconSize(m_window);
    TrayTrace("icon-size %d taskbar-message %u", m_iconSize, m_taskbarCreated);

    m_settingsChanged = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ArmSettingsWatch();
    m_busy = true;
    HandleRequest(first);
    m_busy = false;
    RunQueued();
    if (m_printers.empty()) TrayTrace("no icon left");

    MSG msg;
    m_quitting = m_printers.empty();
    while (!m_quitting) {
        const DWORD count = m_settingsChanged && m_settingsKey ? 1 : 0;
        const DWORD r = ::MsgWaitForMultipleObjects(count, &m_settingsChanged, FALSE, INFINITE, QS_ALLINPUT);
        if (count && r == WAIT_OBJECT_0) {
            ArmSettingsWatch();
            ::SetTimer(m_window, kRescanTimer, kRescanDelayMs, nullptr);
            continue;
        }
        while (!m_quitting && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                m_quitting = true;
                break;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (!m_quitting && m_printers.empty()) {
            TrayTrace("no icon left");
            m_quitting = true;
        }
    }
    RemoveAll("exit");
    TrayTrace("exit");
    // Gone before the mutex is given back, so a later start never hands over to a copy
    // that no longer listens.
    ::DestroyWindow(m_window);
    m_window = nullptr;
    return 0;
}

// Opens the key once and keeps it for later calls. If either step fails, m_settingsKey ends up
// null and Run waits without the event; icons then change only through requests.
void CTrayApp::ArmSettingsWatch() {
    if (!m_settingsKey) {
        // The monitor's own key, which it makes at its first start; watching it whole also
        // sees the printer list appear.
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, PWT_KEY_PWTDATA, 0, nullptr, 0, KEY_NOTIFY | KEY_READ, nullptr,
                              &m_settingsKey, nullptr) != ERROR_SUCCESS) {
            m_settingsKey = nullptr;
            return;
        }
    }
    // The first TRUE takes in all subkeys, the last one makes the call return at once and signal
    // the event later.
    if (::RegNotifyChangeKeyValue(m_settingsKey, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                  m_settingsChanged, TRUE) != ERROR_SUCCESS) {
        TrayTrace("settings-watch failed");
        ::RegCloseKey(m_settingsKey);
        m_settingsKey = nullptr;
    }
}

LRESULT CALLBACK CTrayApp::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CTrayApp*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    // Until CreateWindowExA has returned, m_window is still null, so the messages sent during
    // creation get the default handling.
    if (!self || !self->m_window) return ::DefWindowProcA(window, message, wParam, lParam);
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (...) {
        // An exception must not pass through the system's code that called this procedure; the
        // message counts as handled.
        return 0;
    }
}

// The window a printer's polling thread posts to. Its status is read here, on the
// program's thread, so that a menu's or a dialog's own message loop delivers it too.
LRESULT CALLBACK CTrayApp::SinkProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CTrayApp*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!self || message != WM_STT_GET_STATUS) return ::DefWindowProcA(window, message, wParam, lParam);
    try {
        // A printer already moved to m_leaving is not found here, so a report its thread posted
        // late is dropped.
        CWatchedPrinter* p = self->FindBySink(window);
        TrayReport report;
        if (p && p->watcher.Read(&report)) self->HandleReport(*p, report);
    } catch (...) {
    }
    return 0;
}

LRESULT CTrayApp::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == m_taskbarCreated && m_taskbarCreated) {
        // Sent while the shell is asked (or a change is under way), it would walk the list
        // inside that change: it waits for RunQueued.
        if (m_busy || m_inShell) {
            TrayTrace("taskbar-created queued");
            m_shellRestarted = true;
            ::PostMessageA(m_window, WM_TRAY_QUEUED, 0, 0);
        } else {
            OnTaskbarCreated();
        }
        return 0;
    }
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data) return FALSE;
        TrayRequest request;
        if (data->dwData == TRAY_REQUEST_MARK && ReadTrayRequest(data->lpData, data->cbData, &request)) {
            m_requests.push_back(request);
            ::PostMessageA(m_window, WM_TRAY_QUEUED, 0, 0);
            return TRUE;
        }
        return FALSE;
    }
    case WM_TRAY_QUEUED:
        RunQueued();
        return 0;
    case WM_TIMER:
        if (wParam == kRescanTimer) {
            ::KillTimer(m_window, kRescanTimer);
            m_rescanDue = true;
            RunQueued();
        } else if (wParam == kNoticeTimer) {
            ::KillTimer(m_window, kNoticeTimer);
            CheckAllNotices();
        } else if (wParam == kPendingTimer) {
            ::KillTimer(m_window, kPendingTimer);
            RetryPending();
        }
        return 0;
    case WM_TRAY_CALLBACK: {
        CWatchedPrinter* p = FindById(static_cast<UINT>(wParam));
        if (!p) return 0;
        switch (LOWORD(lParam)) {
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            // Both come for one double click; the monitor needs to start only once.
            if (::GetTickCount() - p->lastShow > ::GetDoubleClickTime()) {
                p->lastShow = ::GetTickCount();
                TrayTrace("click \"%s\"", p->name.c_str());
                StartMonitor(*p, "");
            }
            break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
            ShowMenu(*p);
            break;
        default: break;
        }
        return 0;
    }
    case WM_ENDSESSION:
        if (!wParam) return 0;
        // Like a hand-over: never inside a change of the list or a call to the shell.
        if (m_busy || m_inShell) {
            TrayTrace("session-over queued");
            m_sessionOver = true;
            ::PostMessageA(m_window, WM_TRAY_QUEUED, 0, 0);
        } else {
            RemoveAll("session-over");
        }
        return 0;
    case WM_CLOSE:
        ::PostQuitMessage(0);
        return 0;
    default: return ::DefWindowProcA(m_window, message, wParam, lParam);
    }
}

void CTrayApp::HandleRequest(const TrayRequest& r) {
    TrayTrace("request P=%s|M=%s|R=%u|U=%u", r.printer, r.model, r.remove, r.uninstall);
    if (r.remove) {
        // A request that names a model removes by model if it is an uninstall or names no printer;
        // otherwise the printer's name decides. A removal that names neither does nothing.
        if ((r.uninstall || !r.printer[0]) && r.model[0]) {
            // The driver of this model goes: every icon of it, and their watchers with the
            // communication library, which may be the one of that driver.
            m_removedModels.insert(Lower(r.model));
            bool removed = false;
            // Runs from the end, as RemovePrinter erases the entry and moves the later ones down.
            for (size_t i = m_printers.size(); i-- > 0;)
                if (SameName(m_printers[i]->model, r.model)) {
                    RemovePrinter(i, "uninstall");
                    removed = true;
                }
            JoinLeaving();
            // The printers that stay may have been using the same communication library, so their
            // watchers are stopped and started too.
            if (removed && !m_printers.empty()) RestartWatchers();
        } else if (r.printer[0]) {
            // Rescan skips these names even if their settings still ask for an icon, until a
            // request that is not a removal names the printer again.
            m_removedPrinters.insert(Lower(r.printer));
            for (size_t i = m_printers.size(); i-- > 0;)
                if (SameName(m_printers[i]->name, r.printer)) RemovePrinter(i, "removed");
            JoinLeaving();
        }
    } else {
        // A start for a printer or model lifts its earlier removal; this has to come before
        // Rescan, which would otherwise still skip it.
        if (r.printer[0]) m_removedPrinters.erase(Lower(r.printer));
        if (r.model[0]) m_removedModels.erase(Lower(r.model));
        Rescan();
    }
}

void CTrayApp::RunQueued() {
    if (m_busy) return;  // the one under way takes what came meanwhile
    m_busy = true;
    while (!m_quitting && (m_sessionOver || m_shellRestarted || !m_requests.empty() || m_rescanDue)) {
        if (m_sessionOver) {
            m_sessionOver = false;
            m_requests.clear();
            m_rescanDue = m_shellRestarted = false;
            RemoveAll("session-over");
        } else if (m_shellRestarted) {
            m_shellRestarted = false;
            OnTaskbarCreated();
        } else if (!m_requests.empty()) {
            const TrayRequest r = m_requests.front();
            m_requests.pop_front();
            HandleRequest(r);
        } else {
            m_rescanDue = false;
            TrayTrace("settings-changed");
            Rescan();
        }
    }
    m_busy = false;
}

void CTrayApp::ReadNoticeSettings() {
    CRegistryKey key;
    DWORD grace = 30;
    if (key.Open(HKEY_CURRENT_USER, PWT_KEY_PWTDATA, false, KEY_READ)) grace = key.GetNumber("TrayNoticeGraceSeconds", 30);
    // Beyond an hour a loss would never be told.
    if (grace > 3600) grace = 3600;
    if (grace * 1000 == m_noticeSettings.graceMs) return;
    m_noticeSettings.graceMs = grace * 1000;
    // A run of flaps is several losses within ten grace times, at least five minutes.
    m_noticeSettings.flapWindowMs = grace * 10000 > 300000 ? grace * 10000 : 300000;
    TrayTrace("notice-grace %lu s", grace);
    for (auto& p : m_printers) p->notices.SetSettings(m_noticeSettings);
}

void CTrayApp::Rescan() {
    ReadNoticeSettings();
    const auto enabled = EnabledPrinters();
    for (size_t i = m_printers.size(); i-- > 0;) {
        const bool keep = std::any_of(enabled.begin(), enabled.end(),
                                      [&](const std::pair<std::string, int>& e) { return SameName(e.first, m_printers[i]->name); });
        if (!keep) RemovePrinter(i, "switched off");
    }
    JoinLeaving();
    for (const auto& e : enabled) {
        if (m_removedPrinters.count(Lower(e.first))) continue;
        if (CWatchedPrinter* p = FindByName(e.first.c_str())) {
            if (p->image != e.second) {
                p->image = e.second;
                TrayTrace("icon-choice \"%s\" image=%d", p->name.c_str(), IDI_TRAY_0 + p->image);
                ShowIcon(*p, NIF_ICON);
            }
            continue;
        }
        AddPrinter(e.first, e.second);
    }
}

bool CTrayApp::AddPrinter(const std::string& name, int image) {
    auto p = std::make_unique<CWatchedPrinter>();
    if (!p->watcher.Setup(name)) return false;
    const CPrinterInfo& info = p->watcher.Info();
    if (m_removedModels.count(Lower(info.model))) return false;
    p->name = info.printer;
    p->driver = info.driver;
    p->port = info.port;
    p->model = info.model;
    p->resourcePath = info.resourcePath;
    p->orderProgram = info.orderProgram;
    p->image = image;
    p->id = m_nextId++;
    p->notices.SetSettings(m_noticeSettings);
    p->module = ::LoadLibraryExA(p->resourcePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    p->tip = TooltipText(p->name, "", 128, IsLeadByte);
    TrayTrace("icon-add \"%s\" id=%u model=%s image=%d", p->name.c_str(), p->id, p->model.c_str(), IDI_TRAY_0 + image);
    // Listed before the shell is asked, so that anything that looks for it meanwhile finds it.
    m_printers.push_back(std::move(p));
    CWatchedPrinter& added = *m_printers.back();
    ShowIcon(added, NIF_ICON | NIF_TIP | NIF_MESSAGE);
    StartWatcher(added);
    return true;
}

void CTrayApp::RemovePrinter(size_t index, const char* reason) {
    if (index >= m_printers.size()) return;
    std::unique_ptr<CWatchedPrinter> p = std::move(m_printers[index]);
    m_printers.erase(m_printers.begin() + static_cast<long>(index));
    TrayTrace("icon-remove \"%s\" reason=%s", p->name.c_str(), reason);
    if (p->added) {
        NOTIFYICONDATAA nid = {};
        nid.cbSize = sizeof nid;
        nid.hWnd = m_window;
        nid.uID = p->id;
        Notify(NIM_DELETE, &nid);
    }
    p->watcher.AskToStop();
    m_leaving.push_back(std::move(p));
}

void CTrayApp::RemoveAll(const char* reason) {
    while (!m_printers.empty()) RemovePrinter(m_printers.size() - 1, reason);
    JoinLeaving();
}

// Destroys the printers in m_leaving. Stop comes before the sink is destroyed, since the polling
// thread posts to that window.
void CTrayApp::JoinLeaving() {
    for (auto& p : m_leaving) {
        p->watcher.Stop();
        if (p->sink) ::DestroyWindow(p->sink);
        if (p->module) ::FreeLibrary(p->module);
        if (p->english) ::FreeLibrary(p->english);
        TrayTrace("watch-end \"%s\"", p->name.c_str());
    }
    m_leaving.clear();
}

// Three passes, so that no watcher starts again before all of them have been stopped. The sinks
// stay and are used again by StartWatcher.
void CTrayApp::RestartWatchers() {
    for (auto& p : m_printers) p->watcher.AskToStop();
    for (auto& p : m_printers) p->watcher.Stop();
    for (auto& p : m_printers) StartWatcher(*p);
}

// A failed start leaves the icon in place and shows the failure through HandleReport like any
// other status.
bool CTrayApp::StartWatcher(CWatchedPrinter& p) {
    if (!p.sink) {
        // Message-only: it hears nothing but what the printer's thread posts.
        p.sink = ::CreateWindowExA(0, kSinkClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   ::GetModuleHandleA(nullptr), this);
    }
    TrayReport failure;
    if (!p.sink) {
        TrayTrace("watch-failed \"%s\" error=%lu", p.name.c_str(), ::GetLastError());
        failure.number = OPTION_COMM_FAILURE;
        failure.state = TRAY_NO_CONNECTION;
        HandleReport(p, failure);
        return false;
    }
    if (!p.watcher.Start(p.sink, &failure)) {
        TrayTrace("watch-failed \"%s\" (no communication library)", p.name.c_str());
        HandleReport(p, failure);
        return false;
    }
    TrayTrace("watch-start \"%s\"", p.name.c_str());
    return true;
}

CWatchedPrinter* CTrayApp::FindById(UINT id) {
    for (auto& p : m_printers)
        if (p->id == id) return p.get();
    return nullptr;
}

CWatchedPrinter* CTrayApp::FindByName(const char* name) {
    for (auto& p : m_printers)
        if (::lstrcmpiA(p->name.c_str(), name) == 0) return p.get();
    return nullptr;
}

CWatchedPrinter* CTrayApp::FindBySink(HWND sink) {
    for (auto& p : m_printers)
        if (p->sink == sink) return p.get();
    return nullptr;
}

void CTrayApp::HandleReport(CWatchedPrinter& p, const TrayReport& r) {
    UINT flags = 0;
    if (r.state != p.state) {
        p.state = r.state;
        flags |= NIF_ICON;
    }
    p.number = r.number;
    p.message = r.message;
    p.soundOn = r.soundOn;
    p.sound = r.sound;
    if (r.state == TRAY_NO_CONNECTION) p.lossSound = r.sound;
    const std::string tip = TooltipText(p.name, p.message, 128, IsLeadByte);
    if (tip != p.tip) {
        p.tip = tip;
        flags |= NIF_TIP;
    }
    TrayTrace("status \"%s\" number=%d state=%s image=%d", p.name.c_str(), r.number, TrayStateName(r.state),
              IDI_TRAY_0 + p.image);
    if (flags & NIF_TIP) TrayTrace("tip \"%s\" \"%s\"", p.name.c_str(), p.tip.c_str());
    // The icon follows at once; a balloon only by the rules of CTrayNotices.
    if (flags) ShowIcon(p, flags);
    p.notices.OnState(r.state, r.balloon != 0, ::GetTickCount());
    CheckNotices(p, IsUserQuiet(UserNotificationState()));
    ArmTimers();
}

void CTrayApp::ShowMenu(CWatchedPrinter& p) {
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    std::string items;
    auto add = [&](UINT id, UINT text) {
        std::string label = ModuleText(p.module, text);
        // A language module older than this program lacks these texts: the menu then
        // speaks the model's English module rather than offering nothing.
        if (label.empty()) label = ModuleText(EnglishModule(p), text);
        // A text the module lacks adds no item.
        if (label.empty()) return;
        ::AppendMenuA(menu, MF_STRING, id, label.c_str());
        items += (items.empty() ? "" : "|") + label;
    };
    add(CMD_SHOW, IDS_TRAY_MENU_SHOW);
    add(CMD_PREFS, IDS_TRAY_MENU_PREFS);
    // Ordering is offered only if the driver has its order key and a program to start is known.
    if (HasOrderKey(p.driver.c_str()) && !p.orderProgram.empty()) add(CMD_ORDER, IDS_TRAY_MENU_ORDER);
    if (::GetMenuItemCount(menu) > 0) ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    add(CMD_EXIT, IDS_TRAY_MENU_EXIT);
    ::SetMenuDefaultItem(menu, CMD_SHOW, FALSE);
    TrayTrace("menu \"%s\" \"%s\"", p.name.c_str(), items.c_str());
    POINT at;
    ::GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its owner is in front.
    ::SetForegroundWindow(m_window);
    // Kept in place of the reference, which dangles if the session ends while the menu is open and
    // all printers are removed.
    const UINT id = p.id;
    // The menu's own loop delivers the timer of a settings change: the rescan waits for it.
    const bool wasBusy = m_busy;
    m_busy = true;
    const int chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, m_window, nullptr);
    // Put back before the queued message posted below is handled; that message then runs the
    // requests and the rescan held up by the menu.
    m_busy = wasBusy;
    ::PostMessageA(m_window, WM_NULL, 0, 0);
    ::PostMessageA(m_window, WM_TRAY_QUEUED, 0, 0);
    ::DestroyMenu(menu);
    // The printer may have gone while the menu was open.
    CWatchedPrinter* still = FindById(id);
    if (!still || !chosen) return;
    TrayTrace("menu-choice \"%s\" %d", still->name.c_str(), chosen);
    switch (chosen) {
    case CMD_SHOW: StartMonitor(*still, ""); break;
    case CMD_PREFS: StartMonitor(*still, " /E"); break;
    case CMD_ORDER: StartOrder(*still); break;
    case CMD_EXIT: ::PostQuitMessage(0); break;
    default: break;
    }
}
