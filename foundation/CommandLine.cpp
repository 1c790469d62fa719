/*
 * Turns a start command line into the fields of CCommandLine and passes option sets on through a
 * text file. Parse walks the stored text with FindOption, applies each pair through SetOption,
 * reads at most one option file, and only then fills gaps from the spooler and the registry.
 * ReadOptionFile goes through SetOption too, so a name means the same in both sources and a later
 * value replaces an earlier one. optionFolder and fileName together name the file to write, so
 * they must be set before WriteOptionFile runs.
 */
#include "foundation/CommandLine.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "foundation/Spooler.h"

namespace {

// N comes from the array itself, so the bound cannot differ from the field. Null becomes an empty
// text, and a longer text is cut to N - 1 characters plus the zero.
template <size_t N>
void Put(char (&field)[N], const char* v) {
    std::snprintf(field, N, "%s", v ? v : "");
}

}  // namespace

void GetTempFolder(char* out, size_t size) {
    char buf[MAX_PATH];
    DWORD n = ::GetTempPathA(sizeof buf, buf);
    // GetTempPathA returns the size it needs when the buffer is too small, so a count at or above
    // the buffer size is a failure as much as 0 is.
    if (n == 0 || n >= sizeof buf) std::snprintf(out, size, ".\\");
    else std::snprintf(out, size, "%s", buf);
}

CCommandLine::CCommandLine(CommandLineDialect d) {
    // The class holds just arrays, numbers and the dialect, so zero bytes mean empty texts and
    // unset flags. The dialect is stored afterwards because this would wipe it.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    dialect = d;
}

void CCommandLine::SetPrinterName(const char* v) { Put(printer, v); }
void CCommandLine::SetDriverName(const char* v) { Put(driver, v); }
void CCommandLine::SetPortName(const char* v) { Put(port, v); }
void CCommandLine::SetModelName(const char* v) { Put(model, v); }
void CCommandLine::SetOptionFolder(const char* v) { Put(optionFolder, v); }
void CCommandLine::SetOptionFileName(const char* v) { Put(fileName, v); }

int CCommandLine::FindOption(int n, char* name, char* value) const {
    return FindOptionInText(text, std::strlen(text), n, name, CMDLINE_NAME_SIZE, value, CMDLINE_VALUE_SIZE);
}

void CCommandLine::SetOption(const char* name, const char* value) {
    if (!name) return;
    const bool order = dialect == CommandLineDialect::Order;
    struct TextOption { const char* name; char* field; bool monitorOnly; };
    struct FlagOption { const char* name; int* field; bool monitorOnly; };
    const TextOption texts[] = {
        {"P", printer, false}, {"D", driver, false}, {"O", port, false}, {"M", model, false},
        {"J", J, false},       {"BH", BH, false},    {"BU", BU, false},  {"BD", BD, false},
        {"BI", BI, false},     {"BN", BN, false},    {"BT", BT, true},   {"BTM", BTM, true},
        {"EPM", EPM, true},
    };
    const FlagOption flags[] = {
        {"R", &remove, false},      {"S", &passS, false},     {"E", &preferences, false},
        {"C", &clean, false},       {"U", &uninstall, false}, {"MON", &monitor, true},
        {"DLG", &passDLG, true},    {"BE", &BE, false},       {"CO", &CO, false},
        {"COP", &COP, false},
    };
    for (const TextOption& o : texts) {
        if (lstrcmpiA(name, o.name) == 0) {
            // Under the Order dialect a monitor-only name ends here without effect, just as an
            // unknown name does.
            if (order && o.monitorOnly) return;
            // The fields of names (printer, port) are larger than the value buffer; all
            // of them hold a full value.
            size_t size = (o.field == printer || o.field == port) ? sizeof printer : MAX_PATH;
            std::snprintf(o.field, size, "%s", value ? value : "");
            return;
        }
    }
    // A flag is set by its presence alone: its value is not looked at, and no option can set it
    // back to 0.
    for (const FlagOption& o : flags) {
        if (lstrcmpiA(name, o.name) == 0) {
            if (order && o.monitorOnly) return;
            *o.field = 1;
            return;
        }
    }
}

void CCommandLine::Parse(const char* commandLine) {
    // The field keeps 259 characters, and FindOption reads this copy, so options beyond the cut
    // are not seen. Longer sets have to come through an option file.
    Put(text, commandLine);
    for (int n = 0;; ++n) {
        char name[CMDLINE_NAME_SIZE] = "";
        char value[CMDLINE_VALUE_SIZE] = "";
        if (FindOption(n, name, value) < 0) break;
        SetOption(name, value);
        // SetOption does not know F and A, so they are picked up here. Both name a file to read,
        // but the one named by F is deleted after reading and the one named by A is kept.
        if (lstrcmpiA(name, "F") == 0) Put(fileToRead, value);
        else if (lstrcmpiA(name, "A") == 0) Put(fileName, value);
    }
    // A wins over F when both are given; the file named by F is then neither read nor deleted.
    // fileName is emptied first, so afterwards it holds a name only if the file itself contains an
    // A line.
    if (fileName[0]) {
        Put(fileToRead, fileName);
        fileName[0] = '\0';
        ReadOptionFile();
    } else if (fileToRead[0]) {
        ReadOptionFile();
        DeleteOptionFile(fileToRead);
    }
    // This waits until the option file is read, because the four companions may come from either
    // source.
    if (!BH[0] || !BU[0] || !BD[0] || !BI[0]) BE = 0;
    // The order matters: the spooler may supply the driver name that the model lookup needs as its
    // key. Both steps fill empty fields only, so given options win.
    FillFromSpooler();
    ModelFromDriverKey();
}

bool CCommandLine::ReadOptionFile() {
    if (!fileToRead[0]) return false;
    FILE* f = std::fopen(fileToRead, "r");
    if (!f) {
        // The name did not open as given, so it is tried in the temporary folder. optionFolder
        // keeps that folder, and DeleteOptionFile then looks in the same place.
        GetTempFolder(optionFolder, sizeof optionFolder);
        char path[MAX_PATH * 2];
        std::snprintf(path, sizeof path, "%s%s", optionFolder, fileToRead);
        f = std::fopen(path, "r");
        if (!f) return false;
    }
    char line[OPTFILE_LINE_SIZE];
    while (std::fgets(line, sizeof line, f)) {
        size_t len = std::strlen(line);
        // A longer line is cut to the buffer; its rest is not read as a line of its own.
        if (len == sizeof line - 1 && line[len - 1] != '\n') {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {
            }
        }
        char name[CMDLINE_NAME_SIZE];
        char value[CMDLINE_VALUE_SIZE];
        if (!SplitOptionFileLine(line, name, sizeof name, value, sizeof value)) continue;
        SetOption(name, value);
        // The name is only stored: a file named inside an option file is not opened, so files do
        // not chain.
        if (lstrcmpiA(name, "A") == 0) Put(fileName, value);
    }
    std::fclose(f);
    return true;
}

bool CCommandLine::WriteOptionFile() {
    char path[MAX_PATH * 2];
    OptionFilePath(path, sizeof path);
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const bool order = dialect == CommandLineDialect::Order;
    // Empty texts and zero flags give no line, so a reader keeps whatever those fields held
    // before.
    auto text = [&](const char* n, const char* v) {
        if (v[0]) std::fprintf(f, "/%s \"%s\"\n", n, v);
    };
    auto flag = [&](const char* n, int v) {
        if (v) std::fprintf(f, "/%s\n", n);
    };
    text("P", printer);
    text("D", driver);
    text("O", port);
    text("M", model);
    text("J", J);
    flag("S", passS);
    flag("R", remove);
    flag("E", preferences);
    flag("U", uninstall);
    flag("C", clean);
    if (!order) {
        flag("DLG", passDLG);
        flag("MON", monitor);
    }
    flag("BE", BE);
    text("BH", BH);
    text("BU", BU);
    text("BD", BD);
    text("BI", BI);
    text("BN", BN);
    if (!order) {
        text("BT", BT);
        text("BTM", BTM);
        text("EPM", EPM);
    }
    flag("CO", CO);
    flag("COP", COP);
    bool ok = std::ferror(f) == 0;
    // Closing writes out the buffered rest, so a full disk may show up only here.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

void CCommandLine::OptionFilePath(char* out, size_t size) const {
    std::snprintf(out, size, "%s%s", optionFolder, fileName);
}

int CCommandLine::MakeTempFileName() {
    GetTempFolder(optionFolder, sizeof optionFolder);
    char path[MAX_PATH];
    // With 0 as the number, Windows also creates the empty file, which reserves the name until
    // WriteOptionFile opens it.
    if (::GetTempFileNameA(optionFolder, "Q_L", 0, path) == 0) return 0;
    size_t folderLen = std::strlen(optionFolder);
    if (std::strncmp(path, optionFolder, folderLen) != 0) return 0;
    Put(fileName, path + folderLen);
    return 1;
}

int CCommandLine::SaveToTempFile() {
    if (!MakeTempFileName()) return 0;
    if (WriteOptionFile()) return 1;
    // The file exists since MakeTempFileName, so a failed write removes it instead of leaving a
    // partial one.
    char path[MAX_PATH * 2];
    OptionFilePath(path, sizeof path);
    ::DeleteFileA(path);
    return 0;
}

int CCommandLine::DeleteOptionFile(const char* name) {
    if (!name || !*name) return 0;
    // The name is looked for as given (relative to the current folder), never along the
    // search path: a bare name must not reach a file of the same name in a system folder.
    if (::GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES) return ::DeleteFileA(name) ? 1 : 0;
    char folder[MAX_PATH];
    if (optionFolder[0]) Put(folder, optionFolder);
    else GetTempFolder(folder, sizeof folder);
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s%s", folder, name);
    if (::GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return 0;
    return ::DeleteFileA(path) ? 1 : 0;
}

void CCommandLine::FillFromSpooler() {
    if (!printer[0]) return;
    SPrinterDetails details;
    if (ReadPrinterDetails(printer, details) != SpoolerAnswer::Read) return;
    if (!driver[0]) Put(driver, details.driver.c_str());
    if (!port[0]) Put(port, details.port.c_str());
}

void CCommandLine::ModelFromDriverKey() {
    // The driver name is the registry key to open, and a model already given is not replaced.
    if (!driver[0] || model[0]) return;
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s\\%s", PWT_KEY_DRIVERS, driver);
    CRegistryKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, path, false, 0)) key.GetText("ModelID", "", model, sizeof model);
}
