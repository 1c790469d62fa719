/*
 * Writes the journal by appending text that is first put together in memory. JournalStart gathers
 * the start block around the parsing of the command line, and TrayTrace makes one line at a time;
 * both end in AppendJournal, which works out the path and opens and closes the file on every call.
 * Failure to write is not reported to the caller, so the program runs on without its journal.
 */
#include <windows.h>

#include "driver/trayicon/TrayJournal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/CommandLine.h"

namespace {

// A variable too long for the buffer returns the size it needs, not less than the buffer's, and
// then counts as not set. If the module path does not fit either, the bare file name is left,
// relative to the current directory.
std::string JournalPath() {
    char path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA("PWTTRAY_LOG", path, sizeof path);
    if (n > 0 && n < sizeof path) return path;
    n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p(path, n < sizeof path ? n : 0);
    size_t slash = p.find_last_of('\\');
    return (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + "pwttray.log";
}

// Several copies may start at once; one WriteFile per block keeps their blocks whole.
void AppendJournal(const std::string& block) {
    const std::string path = JournalPath();
    // Another process may hold the file without sharing it for writing. Fifty tries 20 ms apart
    // wait about a second, then the block is dropped.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // With append access alone, each write lands at the end of the file, wherever other copies
        // have written meanwhile.
        HANDLE f = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(f, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
            ::CloseHandle(f);
            return;
        }
        ::Sleep(20);
    }
}

// The option file a command line names, found where CCommandLine looks for it.
bool FindOptionFile(const char* arguments, std::string* path, char* kind) {
    std::string named;
    std::string f, a;
    // Walks the options by index until none is left; when one is repeated, its last value counts.
    for (int n = 0;; ++n) {
        char name[CMDLINE_NAME_SIZE] = "";
        char value[CMDLINE_VALUE_SIZE] = "";
        if (FindOptionInText(arguments, std::strlen(arguments), n, name, sizeof name, value, sizeof value) < 0) break;
        if (lstrcmpiA(name, "F") == 0) f = value;
        if (lstrcmpiA(name, "A") == 0) a = value;
    }
    // An /A file wins over an /F file, as in every program of the driver.
    if (!a.empty()) {
        named = a;
        *kind = 'A';
    } else if (!f.empty()) {
        named = f;
        *kind = 'F';
    } else {
        return false;
    }
    if (::GetFileAttributesA(named.c_str()) != INVALID_FILE_ATTRIBUTES) {
        *path = named;
        return true;
    }
    char folder[MAX_PATH];
    GetTempFolder(folder, sizeof folder);
    std::string inTemp = std::string(folder) + named;
    // The kind is already set by now, so it means something only when the result is true.
    if (::GetFileAttributesA(inTemp.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    *path = inTemp;
    return true;
}

std::string FileLines(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return out;
    char line[OPTFILE_LINE_SIZE];
    // A line longer than the buffer comes in pieces, each written as a "file: " line of its own.
    while (std::fgets(line, sizeof line, f)) {
        size_t len = std::strlen(line);
        while (len > 0 && (line[len - 1] == '\n' || line[len - 1] == '\r')) line[--len] = '\0';
        out += "file: ";
        out += line;
        out += "\r\n";
    }
    std::fclose(f);
    return out;
}

// The arguments: what follows the program's own name, quoted or not.
const char* Arguments(const char* commandLine) {
    // The result points into the given text: "C:\a b\x.exe" /R gives /R. A missing closing quote
    // or no arguments gives an empty string, not null.
    const char* p = commandLine;
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

}  // namespace

void JournalStart(const char* whole, CCommandLine& options) {
    const char* arguments = Arguments(whole);
    char module[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, module, sizeof module);

    std::string block = "start\r\n";
    block += std::string("command: ") + whole + "\r\n";
    block += std::string("module: ") + module + "\r\n";

    std::string file;
    char kind = 0;
    // Must run before Parse, which may delete the file; its lines could not be copied afterwards.
    const bool haveFile = FindOptionFile(arguments, &file, &kind);
    if (haveFile) {
        block += "option-file: " + file + " (" + kind + ")\r\n";
        block += FileLines(file);
    }

    options.Parse(arguments);
    if (haveFile) {
        // Asked after parsing, so it tells whether the file outlived it.
        const bool kept = ::GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
        block += std::string("option-file-kept: ") + (kept ? "yes" : "no") + "\r\n";
    }
    char summary[1400];
    std::snprintf(summary, sizeof summary, "options: P=%s|O=%s|M=%s|R=%d\r\n", options.printer, options.port,
                  options.model, options.remove);
    block += summary;
    block += "end\r\n";
    AppendJournal(block);
}

void TrayTrace(const char* format, ...) {
    char line[2048];
    // The prefix is always 18 characters, which leaves 2030 bytes for the text and its terminator.
    // Longer text is cut, but the line break is added later and so is kept.
    int n = std::snprintf(line, sizeof line, "trace %010u: ", static_cast<unsigned>(::GetTickCount()));
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + n, sizeof line - n, format, args);
    va_end(args);
    AppendJournal(std::string(line) + "\r\n");
}
