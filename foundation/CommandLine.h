// CCommandLine: the start options of a program and the option file through which long
// option sets pass from one program to another. pwtmon and pwtorder share it; they differ
// only in the option names they know and the lines their writer emits (the dialect).
#pragma once
#include <windows.h>

#include "foundation/CommandLineGrammar.h"

enum class CommandLineDialect { Monitor, Order };

class CCommandLine {
public:
    explicit CCommandLine(CommandLineDialect dialect = CommandLineDialect::Monitor);

    // Stores and applies the command line, reads a named option file, clears BE without
    // its four companions, then completes driver, port and model. Never fails.
    void Parse(const char* text);
    int FindOption(int n, char* name, char* value) const;
    // Applies one option by name (case-insensitive); unknown names are ignored.
    void SetOption(const char* name, const char* value);

    bool ReadOptionFile();
    bool WriteOptionFile();
    // Makes a unique "Q_L" file in the temporary folder and writes the options to it; its
    // name (relative to the folder) is then the option file name. 1 on success.
    int SaveToTempFile();
    // A new unique name in the temporary folder, without writing. 1 on success.
    int MakeTempFileName();
    int DeleteOptionFile(const char* name);
    // Full path of the last option file written: folder + name.
    void OptionFilePath(char* out, size_t size) const;
    // A log-on option file in the system folder holding printer, port and model; the one
    // the printer's Run value named before is deleted. 1 if written.
    int WriteAutostartFile(const char* printer, const char* port, const char* model);
    // The same options in a new file of the temporary folder. 1 if written.
    int WriteTempOptionFile(const char* printer, const char* port, const char* model);

    void FillFromSpooler();
    void ModelFromDriverKey();

    // Setters that bound their input to the field.
    void SetPrinterName(const char* v);
    void SetDriverName(const char* v);
    void SetPortName(const char* v);
    void SetModelName(const char* v);
    void SetOptionFolder(const char* v);
    void SetOptionFileName(const char* v);

    CommandLineDialect dialect;
    char text[CMDLINE_TEXT_SIZE];
    char optionFolder[MAX_PATH];
    int remove, passS, preferences, clean, uninstall, monitor, passDLG;
    char printer[320];
    char driver[MAX_PATH];
    char port[320];
    char model[MAX_PATH];
    char fileToRead[MAX_PATH];
    char fileName[MAX_PATH];
    char J[MAX_PATH];
    int BE;
    char BH[MAX_PATH], BU[MAX_PATH], BD[MAX_PATH], BI[MAX_PATH], BN[MAX_PATH], BT[MAX_PATH], BTM[MAX_PATH],
        EPM[MAX_PATH];
    int CO, COP;
};

// The temporary folder with its trailing backslash, ".\" if it cannot be had.
void GetTempFolder(char* out, size_t size);
