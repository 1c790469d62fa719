/*
 * Turns a command line into one run: maintenance for remove, uninstall or clean, otherwise the
 * preferences dialog or ProcExecute. Maintenance works from the parsed options alone. The other
 * runs first settle the port, then fill one CPrinterInfo, register the printer, store the registry
 * path in that record and publish it for as long as the dialog or window runs.
 */
#include "pwtmon/StartSequence.h"

#include <shellapi.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Spooler.h"
#include "monitor/Autostart.h"
#include "monitor/InstanceTable.h"
#include "monitor/MonitoredPrinters.h"
#include "prefs/PwtEnvDlg.h"

namespace {

const char kBackMonitorClass[] = "PWT3V3SBackMon01WClass";

// Level-2 port name of a printer; false if it cannot be had at any step.
bool SpoolerPort(const char* printer, char* out, size_t size) {
    SPrinterDetails details;
    if (ReadPrinterDetails(printer, details) != SpoolerAnswer::Read) return false;
    std::snprintf(out, size, "%s", details.port.c_str());
    return true;
}

// Prefers a temporary option file and falls back to printer and model on the command line when the
// file cannot be written.
void StartIconProgramForRemoval(CCommandLine& options) {
    char program[MAX_PATH];
    if (!GetProgramPath(program, "Q_SICN", options.driver, options.model)) return;
    char line[1024];
    bool haveFile = options.SaveToTempFile() == 1;
    if (haveFile) {
        std::snprintf(line, sizeof line, " /F \"%s\" /R", options.fileName);
    } else {
        // Each name is preceded by its length: printer "Lab" and model "X100" give /P3 "Lab" /M4
        // "X100" /R.
        std::snprintf(line, sizeof line, " /P%d \"%s\" /M%d \"%s\" /R", static_cast<int>(std::strlen(options.printer)),
                      options.printer, static_cast<int>(std::strlen(options.model)), options.model);
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (::CreateProcessA(program, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    } else if (haveFile) {
        // A started program still has to read the file, so it is deleted here only when the start
        // failed.
        options.DeleteOptionFile(options.fileName);
    }
}

}  // namespace

void ShowParamError(const char* caption, const char* text, const char* suffix) {
    char message[1024];
    std::snprintf(message, sizeof message, "%s%s", text ? text : "Invalid Parameter.", suffix ? suffix : "");
    ::MessageBoxA(nullptr, message, caption ? caption : PWT_CAPTION, MB_OK | MB_ICONWARNING);
}

// The first match wins and rewrites port. With no printer name, or when the spooler gives no port,
// there is nothing to compare with and the text is accepted unchanged.
int ResolvePort(const char* printer, char* port) {
    if (!printer || !port || !port[0]) return 0;
    if (::_strnicmp(port, "FILE:", 5) == 0) return 0;
    if (!printer[0]) return 1;
    char spooler[320];
    if (!SpoolerPort(printer, spooler, sizeof spooler)) return 1;

    char entry[MAX_PATH] = "";
    ::GetProfileStringA("PrinterPorts", printer, "", entry, sizeof entry);
    // "driver,port,timeout,timeout": the second field is the port.
    const char* comma = std::strchr(entry, ',');
    if (comma) {
        char second[MAX_PATH];
        std::snprintf(second, sizeof second, "%s", comma + 1);
        // For "winspool,Ne01:,15,45" second starts as "Ne01:,15,45" and is cut to "Ne01:".
        if (char* end = std::strchr(second, ',')) *end = '\0';
        if (lstrcmpiA(port, second) == 0) {
            std::snprintf(port, 320, "%s", spooler);
            return 1;
        }
    }
    const size_t len = std::strlen(port);
    // The number in an Ne port is not compared. Reading len - 1 is valid because an empty port was
    // refused at the top.
    if (::_strnicmp(port, "Ne", 2) == 0 && port[len - 1] == ':') {
        std::snprintf(port, 320, "%s", spooler);
        return 1;
    }
    if (lstrcmpiA(port, spooler) == 0) {
        std::snprintf(port, 320, "%s", spooler);
        return 1;
    }
    const size_t slen = std::strlen(spooler);
    // What remains is a port given without its final colon: "LPT1" has 4 characters and "LPT1:"
    // has 5, so the first 4 are compared and port becomes "LPT1:".
    if (slen == 0 || spooler[slen - 1] != ':') return 0;
    if (len == slen - 1 && ::_strnicmp(port, spooler, len) == 0) {
        std::snprintf(port, 320, "%s", spooler);
        return 1;
    }
    return 0;
}

// FindWindowA yields one window per call, so the search repeats until none is left. Finding the
// same window again means it has not gone yet, and it is waited for without a second WM_CLOSE.
void CloseWindowsOfClass(const char* className) {
    HWND previous = nullptr;
    // A window that ignores WM_CLOSE would hold the uninstall forever; give up after a
    // minute of it.
    for (int lingering = 0; lingering < 120;) {
        HWND wnd = ::FindWindowA(className, nullptr);
        if (!wnd) return;
        if (wnd == previous) {
            ::Sleep(500);
            // Never reset, so all windows share the limit: 120 waits of 500 ms make 60 seconds,
            // not counting the time spent in SendMessageTimeoutA.
            ++lingering;
            continue;
        }
        DWORD_PTR result = 0;
        ::SendMessageTimeoutA(wnd, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &result);
        previous = wnd;
    }
}

void StartOrderUninstall(const CCommandLine& options) {
    char program[MAX_PATH];
    const char* driver = options.driver[0] ? options.driver : "";
    if (!GetOrderProgramPath(program, driver, options.model, sizeof program)) return;
    CCommandLine order;
    order.SetModelName(options.model);
    order.uninstall = 1;
    if (order.SaveToTempFile() != 1) return;
    char params[MAX_PATH + 16];
    std::snprintf(params, sizeof params, "/F \"%s\"", order.fileName);
    HINSTANCE rc = ::ShellExecuteA(nullptr, "open", program, params, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA returns a value above 32 on success.
    if (reinterpret_cast<INT_PTR>(rc) <= 32) order.DeleteOptionFile(order.fileName);
}

void RunMaintenance(CCommandLine& options) {
    if (options.uninstall) {
        if (options.model[0]) RemoveModelAutostart(options.model);
        PruneMonitoredPrinters();
    }
    if (!options.remove && !options.uninstall) return;
    // The steps below need a model. An uninstall without one has already pruned the monitored
    // printers and ends with this warning.
    if (!options.model[0]) {
        ShowParamError(PWT_CAPTION, "Invalid Parameter.", nullptr);
        return;
    }
    StartIconProgramForRemoval(options);
    if (!options.uninstall) return;
    CloseWindowsOfClass(kBackMonitorClass);
    CloseModelWindows(options.model);
}

int RunStartSequence(HINSTANCE instance, const char* commandLine) {
    CCommandLine options;
    options.Parse(commandLine);
    if (options.uninstall) StartOrderUninstall(options);
    if (options.remove || options.uninstall || options.clean) {
        RunMaintenance(options);
        return 0;
    }
    if (!options.printer[0] && !options.port[0]) return 0;
    // A foreign port stops only a start with the monitor option; the others go on with the port as
    // given.
    if (!ResolvePort(options.printer, options.port) && options.monitor) return 0;

    CPrinterInfo info;
    if (!info.Setup(instance, options.printer, options.driver, options.port, options.model)) return 0;
    SetProcessProfilePath(info.profilePath);
    DWORD userLen = sizeof info.userName;
    char user[MAX_PATH + 1] = "";
    DWORD len = sizeof user;
    if (::GetUserNameA(user, &len)) std::snprintf(info.userName, userLen, "%s", user);

    char keyPath[MAX_PATH] = "";
    int registered = RegisterPrinter(info.printer, keyPath);
    if (registered == 0) return 0;
    if (registered == 2) ImportDisplaySettings(info.profilePath, info.model, keyPath);
    std::snprintf(info.settingsKey, sizeof info.settingsKey, "%s", keyPath);
    std::snprintf(info.driverKey, sizeof info.driverKey, "%s\\%s", PWT_KEY_DRIVERS, info.driver);

    // The status window loads its language module once it knows it will show itself
    // (ProcExecute): a start that only hands over to a running copy does without it.
    if (options.preferences && !info.LoadResourceModule()) {
        ::MessageBoxA(nullptr, "No information is available for this printer.", PWT_CAPTION, MB_OK);
        return 0;
    }
    // info is a local, so the published pointer has to be withdrawn before this function returns.
    // An early return added before the call with nullptr would leave it dangling.
    PublishPrinterInfo(&info);
    if (options.preferences) {
        CPwtEnvDlg dialog(info.resourcePath, info.model, nullptr);
        RunPreferences(dialog, info.printer, info.model, info.port);
    } else {
        ProcExecute(options, info, options.monitor ? 5 : 1);
    }
    PublishPrinterInfo(nullptr);
    info.FreeResourceModule();
    return 0;
}
