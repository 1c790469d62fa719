// A printer's watcher: the status icon program started for one printer by the copy that
// keeps the icons. It reads the printer through the monitor's own polling thread and
// status analysis, in a process of its own: the communication library takes one lock
// around every call in a process, and a call to a printer that stopped answering may wait
// there for seconds, which would hold every other printer's poll. It never sends a
// printer command. It reports to the icon window only when what the icon shows changes,
// and ends when asked to, or when that window is gone.
#include <windows.h>

#include "driver/trayicon/TrayWatcher.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "comm/StatusThread.h"
#include "driver/trayicon/TrayProtocol.h"
#include "driver/trayicon/TrayState.h"
#include "driver/trayicon/TrayText.h"
#include "foundation/CommandLine.h"
#include "foundation/PrinterInfo.h"
#include "status/NotifyItems.h"
#include "status/StatusObject.h"

namespace {

const UINT_PTR kOwnerCheckTimer = 1;

struct WatcherState {
    HWND owner = nullptr;
    HWND window = nullptr;
    TrayReport last = {};
    bool sent = false;
};

bool Send(WatcherState& w, const TrayReport& report) {
    COPYDATASTRUCT data = {};
    data.dwData = TRAY_REPORT_MARK;
    data.cbData = sizeof report;
    data.lpData = const_cast<TrayReport*>(&report);
    DWORD_PTR answer = 0;
    // Bounded, so a busy icon window never holds this printer's polling.
    return ::SendMessageTimeoutA(w.owner, WM_COPYDATA, reinterpret_cast<WPARAM>(w.window),
                                 reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &answer) != 0;
}

void Report(WatcherState& w, const char* printer, int number, int state, int balloon, const std::string& message) {
    TrayReport r = {};
    r.mark = TRAY_REPORT_MARK;
    r.number = number;
    r.state = state;
    r.balloon = balloon;
    SetTrayField(r.printer, sizeof r.printer, printer);
    SetTrayField(r.message, sizeof r.message, message.c_str());
    const bool same = w.sent && w.last.number == r.number && w.last.state == r.state &&
                      std::string(w.last.message) == r.message;
    if (same && !balloon) return;
    if (Send(w, r)) {
        w.last = r;
        w.sent = true;
    }
}

}  // namespace

int RunWatcher(const char* ownerText, const char* printerHex) {
    WatcherState w;
    w.owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoul(ownerText ? ownerText : "", nullptr, 16)));
    std::string printer;
    if (!::IsWindow(w.owner) || !UnhexText(printerHex, &printer) || printer.empty()) return 2;

    CCommandLine cl;
    cl.SetPrinterName(printer.c_str());
    cl.FillFromSpooler();
    cl.ModelFromDriverKey();
    CPrinterInfo info;
    if (!info.Setup(::GetModuleHandleA(nullptr), cl.printer, cl.driver, cl.port, cl.model)) return 3;
    // The notification choices are read from the printer's settings key, as the monitor does.
    FindMonitoredPrinter(PWT_KEY_QRLTARGET, info.printer, info.settingsKey);
    if (!info.LoadResourceModule()) return 3;
    PublishPrinterInfo(&info);

    w.window = ::CreateWindowExA(0, "STATIC", "pwttray watcher", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!w.window) {
        PublishPrinterInfo(nullptr);
        return 3;
    }
    ::SetTimer(w.window, kOwnerCheckTimer, 5000, nullptr);
    CStatusThread thread;
    thread.SetWindow(w.window);
    if (!thread.Initialize(&info)) Report(w, info.printer, OPTION_COMM_FAILURE, TRAY_NO_CONNECTION, 0, "");

    std::unique_ptr<CStatusObject> previous;
    // What the last status was built from: at idle the printer answers the same bytes at
    // every poll, and the same bytes make the same icon, tooltip and (none) balloon.
    struct Stored {
        int option = -1, code = 0, has = 0;
        unsigned channel = 0;
        std::vector<uint8_t> reply;
        bool operator==(const Stored& o) const {
            return option == o.option && code == o.code && has == o.has && channel == o.channel && reply == o.reply;
        }
    } last, now;
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.hwnd == w.window && msg.message == WM_TIMER) {
            if (!::IsWindow(w.owner)) break;
            continue;
        }
        if (msg.hwnd == w.window && msg.message == WM_CLOSE) break;
        if (msg.hwnd != w.window || msg.message != WM_STT_GET_STATUS) {
            ::DispatchMessageA(&msg);
            continue;
        }
        now.has = thread.GetStoredStatus(&now.option, &now.code, &now.channel, &now.reply);
        if (now == last) continue;
        std::swap(last, now);
        int error = 0;
        CStatusObject* status = thread.GetStatusObject(&error);
        if (!status) continue;
        const int number = status->StatusNumber();
        const int state = TrayStateOf(number, status->GetSeverity());
        char text[2048] = "";
        status->GetMessage(info.resourceModule, text, sizeof text);
        // Told once per condition, for what the user asked to be told of.
        int balloon = 0;
        if (state == TRAY_WARNING || state == TRAY_ERROR || state == TRAY_NO_CONNECTION)
            balloon = status->IsNewPopup(previous.get()) == 1 ? 1 : 0;
        Report(w, info.printer, number, state, balloon, OneLine(text));
        if (number != OPTION_NO_STATUS) previous.reset(new CStatusObject(*status));
        thread.ReleaseStatusObject(status);
    }
    thread.SetWindow(nullptr);
    thread.StopThread(1);
    ::DestroyWindow(w.window);
    PublishPrinterInfo(nullptr);
    return 0;
}
