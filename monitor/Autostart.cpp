/*
 * Keeps the Run value that starts the status icon program at log-on, and starts that program at
 * once. RunPreferences hands the user's choice first to UpdateAutostart and then to
 * StartIconProgram. Both put the printer and model into an option file when they can, and fall
 * back to plain options on the command line when they can't. The Run value's text names its option
 * file, so that text is read and the file deleted before the value is removed or replaced.
 */
#include "monitor/Autostart.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"

namespace {

// A Run value is the program's path and a few options; this leaves room for a long path.
const DWORD kRunValueSize = 1024;

// Writing and removing both take the name from here, so they meet at the same value.
const char* RunValueName(const char* printer, const char* port) {
    return printer && *printer ? printer : (port ? port : "");
}

bool SystemFolder(char* out, size_t size) {
    char buf[MAX_PATH];
    // A buffer that is too small makes the call return the size it needs, so n >= sizeof buf is a
    // failure just as 0 is.
    UINT n = ::GetSystemDirectoryA(buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) return false;
    std::snprintf(out, size, "%s", buf);
    return true;
}

// The option file a log-on command line names with /A (or /F), found by the option
// grammar so that a quoted program path in front of it does not matter.
std::string OptionFileOf(const char* commandLine) {
    const size_t length = std::strlen(commandLine);
    // n steps through the options in turn; a negative answer past the last one ends the loop with
    // an empty result.
    for (int n = 0;; ++n) {
        char name[CMDLINE_NAME_SIZE] = "";
        char value[CMDLINE_VALUE_SIZE] = "";
        if (FindOptionInText(commandLine, length, n, name, sizeof name, value, sizeof value) < 0) return "";
        // Names match without regard to case, and an /A or /F without a value is passed over so
        // that a later one can still count.
        if ((lstrcmpiA(name, "A") == 0 || lstrcmpiA(name, "F") == 0) && value[0]) return value;
    }
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a signed char holds for ANSI letters above
    // 0x7F.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int Length(const char* s) { return static_cast<int>(std::strlen(s ? s : "")); }

}  // namespace

int GetIconProgramPath(const char* model, char* out) {
    out[0] = '\0';
    char driver[PWT_PATH] = "";
    // The program path is looked up under the model's driver name, so that name has to be fetched
    // first.
    GetDriverName(model, driver);
    return GetProgramPath(out, "Q_SICN", driver, model);
}

int RunPreferences(CPreferencesDialog& dialog, const char* printer, const char* model, const char* port) {
    CTraceScope trace("RunPreferences");
    if (!dialog.IsConstructed()) return 1;
    char driver[PWT_PATH] = "";
    GetDriverName(model, driver);
    dialog.SetPrinter(printer, port, driver);
    if (dialog.DoModal() != IDOK) return 1;
    // Read after DoModal, so this is the setting the user confirmed. Cancel has already returned
    // and leaves the Run value and the program as they were.
    const int enabled = dialog.TrayIconEnabled();
    UpdateAutostart(enabled, printer, port, model);
    StartIconProgram(enabled, printer, port, model);
    return 0;
}

int CCommandLine::WriteAutostartFile(const char* printerName, const char* portName, const char* modelName) {
    const char* valueName = RunValueName(printerName, portName);
    {
        // The Run value is about to be overwritten, which would leave its old option file with
        // nothing naming it, so that file goes first.
        CRegistryKey run;
        char previous[kRunValueSize] = "";
        if (run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, false, KEY_READ) &&
            run.GetText(valueName, "", previous, sizeof previous)) {
            const std::string file = OptionFileOf(previous);
            // An option file whose name has no .tmp in it is left alone.
            if (Lower(file).find(".tmp") != std::string::npos) ::DeleteFileA(file.c_str());
        }
    }
    char folder[MAX_PATH];
    if (!SystemFolder(folder, sizeof folder)) return 0;
    char path[MAX_PATH];
    // The 0 makes the call create an empty file under a unique name, so each later failure has to
    // delete it. RemoveModelAutostart finds the file again by the Q_L prefix.
    if (::GetTempFileNameA(folder, "Q_L", 0, path) == 0) return 0;
    const size_t folderLen = std::strlen(folder);
    if (std::strncmp(path, folder, folderLen) != 0) {
        ::DeleteFileA(path);
        return 0;
    }
    SetOptionFolder(folder);
    // The name is the rest of the path and keeps its leading backslash: with C:\Windows\system32
    // (19 characters), path + 19 is \Q_L1A2B.tmp.
    SetOptionFileName(path + folderLen);
    SetPrinterName(printerName);
    SetPortName(portName);
    SetModelName(modelName);
    if (WriteOptionFile()) return 1;
    ::DeleteFileA(path);
    return 0;
}

int CCommandLine::WriteTempOptionFile(const char* printerName, const char* portName, const char* modelName) {
    if (!MakeTempFileName()) return 0;
    SetPrinterName(printerName);
    SetPortName(portName);
    SetModelName(modelName);
    if (WriteOptionFile()) return 1;
    char path[MAX_PATH * 2];
    // The name was chosen inside MakeTempFileName, so the path to delete is asked back from the
    // object.
    OptionFilePath(path, sizeof path);
    ::DeleteFileA(path);
    return 0;
}

void UpdateAutostart(int enabled, const char* printer, const char* port, const char* model) {
    CTraceScope trace("UpdateAutostart");
    const char* valueName = RunValueName(printer, port);
    if (!enabled) {
        CRegistryKey run;
        if (!run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, false, KEY_ALL_ACCESS)) return;
        char value[kRunValueSize] = "";
        if (!run.GetText(valueName, "", value, sizeof value)) return;
        const std::string file = OptionFileOf(value);
        // A value in the /P form names no file, and then only the value itself has to go.
        if (!file.empty()) {
            CCommandLine options;
            options.DeleteOptionFile(file.c_str());
        }
        run.DeleteValue(valueName);
        return;
    }
    CCommandLine options;
    const bool haveFile = options.WriteAutostartFile(printer, port, model) == 1;
    char program[PWT_PATH];
    char filePath[MAX_PATH * 2];
    options.OptionFilePath(filePath, sizeof filePath);
    if (!GetIconProgramPath(model, program)) {
        // A Run value without a program would start nothing at every log-on.
        trace.Write("status icon program not found\n");
        // The option file is written before the program is looked up, so giving up here has to
        // take it back.
        if (haveFile) ::DeleteFileA(filePath);
        return;
    }
    char line[kRunValueSize];
    int n;
    // The path is quoted: unquoted, a path with blanks would start whatever program its
    // first words name.
    if (haveFile) {
        n = std::snprintf(line, sizeof line, "\"%s\" /A \"%s\"", program, filePath);
    } else {
        // Each number is the length of the string after it: printer Lab on port LPT1: gives /P3
        // "Lab" /O5 "LPT1:". A null string becomes length 0 and empty quotes.
        n = std::snprintf(line, sizeof line, "\"%s\" /P%d \"%s\" /O%d \"%s\" /M \"%s\"", program, Length(printer),
                          printer ? printer : "", Length(port), port ? port : "", model ? model : "");
    }
    // snprintf returns the length it needed, so a result of 1024 or more means the line was cut
    // and must not be stored.
    if (n < 0 || static_cast<size_t>(n) >= sizeof line) {
        if (haveFile) ::DeleteFileA(filePath);
        return;
    }
    CRegistryKey run;
    if (!run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, true, KEY_ALL_ACCESS) || !run.SetText(valueName, line)) {
        trace.Write("Run value not written\n");
        if (haveFile) ::DeleteFileA(filePath);
    }
}

int StartExe(const char* commandLine) {
    CTraceScope trace("StartExe");
    trace.Write("Command line : %s\n", commandLine);
    // CreateProcessA takes a writable command line, hence the copy. With a null application name
    // it finds the program in the first token, which is why callers quote the path.
    std::string line(commandLine ? commandLine : "");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0;
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return 1;
}

int StartIconProgram(int enabled, const char* printer, const char* port, const char* model) {
    CTraceScope trace("StartIconProgram");
    char program[PWT_PATH];
    if (!GetIconProgramPath(model, program)) return 0;
    CCommandLine options;
    // Turning the icon off also starts the program, which then carries the removal request: this
    // flag in the option file, or /R in the fallback line.
    if (!enabled) options.remove = 1;
    const bool haveFile = options.WriteTempOptionFile(printer, "", model) == 1;
    char line[kRunValueSize];
    int n;
    if (haveFile) {
        n = std::snprintf(line, sizeof line, "\"%s\" /F \"%s\"", program, options.fileName);
    } else {
        n = std::snprintf(line, sizeof line, "\"%s\" /P%d \"%s\" /M \"%s\" %s", program, Length(printer),
                          printer ? printer : "", model ? model : "", enabled ? "" : " /R");
    }
    if (n >= 0 && static_cast<size_t>(n) < sizeof line && StartExe(line)) return 1;
    // Only a failed start deletes the file. StartExe does not wait, so after a successful one the
    // new program may still have to read it.
    if (haveFile) options.DeleteOptionFile(options.fileName);
    return 0;
}

int RemoveModelAutostart(const char* model) {
    CTraceScope trace("RemoveModelAutostart");
    char folder[MAX_PATH];
    if (!SystemFolder(folder, sizeof folder)) return 0;
    char pattern[MAX_PATH * 2];
    int n = std::snprintf(pattern, sizeof pattern, "%s\\Q_L*.tmp", folder);
    // The limit is MAX_PATH and not the buffer size, because the ANSI file search takes no longer
    // path.
    if (n < 0 || n >= MAX_PATH) return 1;
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA(pattern, &found);
    // Finding no file at all also ends here and counts as success.
    if (search == INVALID_HANDLE_VALUE) return 1;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char path[MAX_PATH * 2];
        std::snprintf(path, sizeof path, "%s\\%s", folder, found.cFileName);
        // A fresh object for each file keeps the fields of the one before from showing through. A
        // continue in this loop still moves on to the next file.
        CCommandLine file;
        std::snprintf(file.fileToRead, sizeof file.fileToRead, "%s", path);
        if (!file.ReadOptionFile()) continue;
        if (model && *model && std::strcmp(model, file.model) != 0) continue;
        if (!file.printer[0]) continue;
        trace.Write("remove %s of %s\n", found.cFileName, file.printer);
        ::DeleteFileA(path);
        CRegistryKey run;
        if (!run.Open(HKEY_CURRENT_USER, PWT_KEY_RUN, false, KEY_ALL_ACCESS)) continue;
        char value[kRunValueSize] = "";
        // The value goes only if it is a string that contains this file's name; one that already
        // names a newer file stays.
        if (run.ValueType(file.printer) == REG_SZ && run.GetText(file.printer, "", value, sizeof value) &&
            std::strstr(value, found.cFileName))
            run.DeleteValue(file.printer);
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return 1;
}
