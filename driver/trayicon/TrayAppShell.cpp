// The status icon program's side of the shell: the icons, drawn at the DPI of now and
// kept through the shell's restarts, and the balloons by the rules of CTrayNotices.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

#include "driver/trayicon/TrayApp.h"
#include "driver/trayicon/TrayImage.h"
#include "driver/trayicon/TrayJournal.h"
#include "driver/trayicon/TrayState.h"
#include "driver/trayicon/TrayStatusWindow.h"
#include "driver/trayicon/TrayText.h"
#include "monitor/UserQuiet.h"
#include "resources/pwtres.h"

HICON CTrayApp::StateIcon(CWatchedPrinter& p) {
    char key[MAX_PATH + 32];
    std::snprintf(key, sizeof key, "%s|%d|%d|%d", p.resourcePath.c_str(), p.image, p.state, m_iconSize);
    auto found = m_images.find(key);
    if (found != m_images.end()) return found->second.Get();
    HICON icon = MakeStateIcon(p.module, IDI_TRAY_0 + p.image, m_iconSize, p.state);
    TrayTrace("image-made image=%d state=%s size=%d %s", IDI_TRAY_0 + p.image, TrayStateName(p.state), m_iconSize,
              icon ? "ok" : "failed");
    if (icon) m_images.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(icon));
    return icon;
}

BOOL CTrayApp::Notify(DWORD message, NOTIFYICONDATAA* data) {
    // The shell's answer is awaited with a sent message: whatever is sent to this thread
    // meanwhile runs inside the call, and looks at m_inShell to wait for its turn.
    ++m_inShell;
    const BOOL done = ::Shell_NotifyIconA(message, data);
    --m_inShell;
    return done;
}

void CTrayApp::FillIconData(CWatchedPrinter& p, UINT flags, NOTIFYICONDATAA* nid) {
    *nid = NOTIFYICONDATAA();
    nid->cbSize = sizeof *nid;
    nid->hWnd = m_window;
    nid->uID = p.id;
    nid->uFlags = flags;
    nid->uCallbackMessage = WM_TRAY_CALLBACK;
    nid->hIcon = StateIcon(p);
    SetTrayField(nid->szTip, sizeof nid->szTip, p.tip.c_str());
    if (!nid->hIcon) nid->uFlags &= ~NIF_ICON;
}

bool CTrayApp::ShowIcon(CWatchedPrinter& p, UINT flags) {
    NOTIFYICONDATAA nid;
    FillIconData(p, flags | (p.added ? 0 : NIF_ICON | NIF_TIP | NIF_MESSAGE), &nid);
    if (p.added && Notify(NIM_MODIFY, &nid)) return true;
    // Not there yet, or lost with the shell: add it whole.
    FillIconData(p, NIF_ICON | NIF_TIP | NIF_MESSAGE, &nid);
    p.added = Notify(NIM_ADD, &nid) != 0;
    if (p.added) TrayTrace("icon-shown \"%s\"", p.name.c_str());
    if (!p.added) {
        TrayTrace("icon-pending \"%s\" (no notification area yet)", p.name.c_str());
        ::SetTimer(m_window, kPendingTimer, kPendingRetryMs, nullptr);
    }
    return p.added;
}

void CTrayApp::RetryPending() {
    const bool wasBusy = m_busy;
    m_busy = true;
    bool pending = false;
    for (auto& p : m_printers)
        if (!p->added) pending = !ShowIcon(*p, NIF_ICON | NIF_TIP | NIF_MESSAGE) || pending;
    m_busy = wasBusy;
    // ShowIcon armed the timer again for an icon still refused.
    if (!pending) ::KillTimer(m_window, kPendingTimer);
    ::PostMessageA(m_window, WM_TRAY_QUEUED, 0, 0);
}

void CTrayApp::OnTaskbarCreated() {
    TrayTrace("taskbar-created");
    const bool wasBusy = m_busy;
    m_busy = true;
    // The DPI may have changed: the icons are made anew at the size of now, and the old
    // ones let go once the shell holds the new.
    std::map<std::string, CIcon> old;
    const int size = CurrentIconSize(m_window);
    if (size != m_iconSize) {
        old.swap(m_images);
        m_iconSize = size;
        TrayTrace("icon-size %d", m_iconSize);
    }
    for (auto& p : m_printers) {
        // A new shell knows none of the icons; one whose DPI changed still has them all and
        // refuses to add one again: that one is modified in place.
        NOTIFYICONDATAA nid;
        FillIconData(*p, NIF_ICON | NIF_TIP | NIF_MESSAGE, &nid);
        if (Notify(NIM_ADD, &nid)) {
            p->added = true;
            TrayTrace("icon-shown \"%s\"", p->name.c_str());
        } else if (Notify(NIM_MODIFY, &nid)) {
            p->added = true;
            TrayTrace("icon-kept \"%s\"", p->name.c_str());
        } else {
            p->added = false;
            TrayTrace("icon-pending \"%s\" (no notification area yet)", p->name.c_str());
            ::SetTimer(m_window, kPendingTimer, kPendingRetryMs, nullptr);
        }
    }
    old.clear();
    m_busy = wasBusy;
}

void CTrayApp::CheckNotices(CWatchedPrinter& p, bool quiet) {
    const TrayNoticeKind kind = p.notices.Take(::GetTickCount(), quiet);
    if (kind != TRAY_NOTICE_NONE) {
        p.heldTraced = false;
        ShowBalloon(p, kind, p.notices.DueState());
    } else if (quiet && p.notices.HasDue()) {
        if (!p.heldTraced) TrayTrace("balloon-held \"%s\" (the user is quiet)", p.name.c_str());
        p.heldTraced = true;
    } else {
        p.heldTraced = false;
    }
}

void CTrayApp::CheckAllNotices() {
    const bool wasBusy = m_busy;
    m_busy = true;
    const bool quiet = IsUserQuiet(UserNotificationState());
    for (auto& p : m_printers) CheckNotices(*p, quiet);
    m_busy = wasBusy;
    ArmTimers();
    ::PostMessageA(m_window, WM_TRAY_QUEUED, 0, 0);
}

void CTrayApp::ArmTimers() {
    const DWORD now = ::GetTickCount();
    UINT next = 0;
    for (auto& p : m_printers) {
        const UINT ms = p->notices.NextCheckMs(now);
        if (ms && (!next || ms < next)) next = ms;
    }
    if (next) ::SetTimer(m_window, kNoticeTimer, next, nullptr);
    else ::KillTimer(m_window, kNoticeTimer);
}

void CTrayApp::ShowBalloon(CWatchedPrinter& p, int kind, int state) {
    // One notice per event: the monitor's window shows it, or pops up for it.
    if (HasStatusWindow(p.model, p.name)) {
        TrayTrace("balloon-skipped \"%s\" reason=status-window", p.name.c_str());
        return;
    }
    NOTIFYICONDATAA nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = m_window;
    nid.uID = p.id;
    nid.uFlags = NIF_INFO;
    std::string message = p.message.empty() ? p.name : p.message;
    if (kind == TRAY_NOTICE_FLAPPING) {
        message = ModuleText(p.module, IDS_TRAY_FLAPPING);
        if (message.empty()) message = ModuleText(EnglishModule(p), IDS_TRAY_FLAPPING);
        if (message.empty()) message = "The printer keeps losing its connection.";
    }
    const std::string title = FitField(p.name, sizeof nid.szInfoTitle, IsLeadByte);
    const std::string text = FitField(message, sizeof nid.szInfo, IsLeadByte);
    SetTrayField(nid.szInfoTitle, sizeof nid.szInfoTitle, title.c_str());
    SetTrayField(nid.szInfo, sizeof nid.szInfo, text.c_str());
    // The printer's own sound, when its user asked for sounds, and then not the shell's
    // too: one notice, one sound.
    const int sound = state == TRAY_NO_CONNECTION ? p.lossSound : p.sound;
    const bool ownSound = p.soundOn && p.added && p.watcher.PlaySound(sound);
    nid.dwInfoFlags = TrayBalloonFlags(state, ownSound);
    nid.uTimeout = 10000;
    const bool shown = p.added && Notify(NIM_MODIFY, &nid);
    TrayTrace("balloon \"%s\" \"%s\" %s flags=0x%lx sound=%s", p.name.c_str(), text.c_str(), shown ? "shown" : "not-shown",
              nid.dwInfoFlags, ownSound ? "own" : p.soundOn ? "failed" : "none");
}
