/*
 * Starts the programs that go with a watched printer and fetches texts from its language modules.
 * The monitor is told its printer on the command line, the ordering program through a temporary
 * option file. Neither start reports a failure to its caller.
 */
#include <windows.h>
#include <shellapi.h>

#include "driver/trayicon/TrayPrinter.h"

#include <cstdio>

#include "driver/trayicon/TrayJournal.h"
#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"

std::string MonitorPath(const CWatchedPrinter& p) {
    char folder[PWT_PATH] = "";
    if (!GetInstallFolder(folder, p.driver.c_str(), p.model.c_str()) || !folder[0]) return std::string();
    std::string path = folder;
    if (path.back() != '\\') path += '\\';
    return path + "pwtmon.exe";
}

void StartMonitor(const CWatchedPrinter& p, const char* extra) {
    const std::string program = MonitorPath(p);
    if (program.empty()) return;
    char line[MAX_PATH * 3];
    // The name's length in bytes precedes the quoted name: Lab 2 gives /P5 "Lab 2".
    std::snprintf(line, sizeof line, "\"%s\" /P%d \"%s\"%s", program.c_str(), static_cast<int>(p.name.size()),
                  p.name.c_str(), extra);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // The monitor comes to the front itself; let it.
    ::AllowSetForegroundWindow(ASFW_ANY);
    const bool started = ::CreateProcessA(program.c_str(), line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    TrayTrace("start %s %s", started ? "ok" : "failed", line);
    if (!started) return;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
}

void StartOrder(const CWatchedPrinter& p) {
    CCommandLine options(CommandLineDialect::Order);
    options.SetPrinterName(p.name.c_str());
    options.SetDriverName(p.driver.c_str());
    options.SetModelName(p.model.c_str());
    options.CO = 1;
    if (!options.SaveToTempFile()) return;
    char path[MAX_PATH * 2];
    options.OptionFilePath(path, sizeof path);
    char parameters[MAX_PATH * 2 + 16];
    std::snprintf(parameters, sizeof parameters, "/F \"%s\"", path);
    HINSTANCE started = ::ShellExecuteA(nullptr, "open", p.orderProgram.c_str(), parameters, nullptr, SW_SHOWNORMAL);
    TrayTrace("order \"%s\" %s", p.name.c_str(), reinterpret_cast<INT_PTR>(started) > 32 ? "ok" : "failed");
    // ShellExecuteA reports success by a value above 32. The option file then stays for the
    // started program to read; after a failed start nobody would, so it is deleted here.
    if (reinterpret_cast<INT_PTR>(started) <= 32) ::DeleteFileA(path);
}

HMODULE EnglishModule(CWatchedPrinter& p) {
    if (p.english) return p.english;
    char path[PWT_PATH] = "";
    // 0x409 is US English. The override is meant for this one lookup, so it is reset before any
    // return.
    SetLanguageOverride(0x409);
    const int found = GetResourceModulePath(path, p.driver.c_str(), p.model.c_str());
    SetLanguageOverride(0);
    // When the path found is the printer's own module, english stays null and the next call looks
    // again. Loaded as a data file, the module gives its resources without running code.
    if (found && ::lstrcmpiA(path, p.resourcePath.c_str()) != 0)
        p.english = ::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return p.english;
}

std::string ModuleText(HMODULE module, UINT id) {
    // A text longer than 255 bytes is cut to fit.
    char text[256] = "";
    if (module) ::LoadStringA(module, id, text, sizeof text);
    return text;
}

bool IsLeadByte(unsigned char c) { return ::IsDBCSLeadByteEx(CP_ACP, c) != 0; }
