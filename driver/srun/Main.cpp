// pwtsrun: stands in for the program the driver starts from the ordering dialog. It
// records what it was given (its command line and the option file's lines) and deletes
// the option file, as every receiver of a "/F" file must.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/CommandLine.h"

namespace {

// The log named by PWTSRUN_LOG, else pwtsrun.log in the temporary folder.
std::string LogPath() {
    char path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA("PWTSRUN_LOG", path, sizeof path);
    if (n > 0 && n < sizeof path) return path;
    char folder[MAX_PATH];
    GetTempFolder(folder, sizeof folder);
    return std::string(folder) + "pwtsrun.log";
}

// The file as named, else in the temporary folder, as the option file reader looks.
FILE* OpenOptionFile(const char* name) {
    FILE* f = std::fopen(name, "r");
    if (f) return f;
    char folder[MAX_PATH];
    GetTempFolder(folder, sizeof folder);
    return std::fopen((std::string(folder) + name).c_str(), "r");
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    CCommandLine options(CommandLineDialect::Order);
    std::snprintf(options.text, sizeof options.text, "%s", commandLine ? commandLine : "");
    char file[MAX_PATH] = "";
    for (int n = 0;; ++n) {
        char name[CMDLINE_NAME_SIZE] = "";
        char value[CMDLINE_VALUE_SIZE] = "";
        if (options.FindOption(n, name, value) < 0) break;
        if (lstrcmpiA(name, "F") == 0) std::snprintf(file, sizeof file, "%s", value);
    }
    FILE* log = std::fopen(LogPath().c_str(), "a");
    if (!log) return 1;
    std::fprintf(log, "run\ncommand line: %s\n", commandLine ? commandLine : "");
    if (file[0]) {
        std::fprintf(log, "option file: %s\n", file);
        if (FILE* f = OpenOptionFile(file)) {
            char line[OPTFILE_LINE_SIZE];
            while (std::fgets(line, sizeof line, f)) {
                line[std::strcspn(line, "\r\n")] = '\0';
                std::fprintf(log, "line: %s\n", line);
            }
            std::fclose(f);
            std::fprintf(log, "deleted: %d\n", options.DeleteOptionFile(file));
        } else {
            std::fprintf(log, "missing\n");
        }
    }
    std::fprintf(log, "end\n");
    std::fclose(log);
    return 0;
}
