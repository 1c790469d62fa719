// The status icon program's start: at log-on through a value of the user's Run key, and
// at once after the preferences dialog; plus the clean-up of a model's log-on entries at
// uninstall. Log-on option files live in the system folder ("Q_L*.tmp").
#pragma once

#define PWT_KEY_RUN "software\\Microsoft\\Windows\\CurrentVersion\\Run"

// The preferences dialog as the preferences sequence drives it.
class CPreferencesDialog {
public:
    virtual ~CPreferencesDialog() = default;
    // False when the dialog could not be set up (no resource module, no model).
    virtual bool IsConstructed() const = 0;
    virtual void SetPrinter(const char* printer, const char* port, const char* driverName) = 0;
    // IDOK or IDCANCEL.
    virtual int DoModal() = 0;
    // The status icon setting as the user left it: 1 on, 0 off.
    virtual int TrayIconEnabled() const = 0;
};

// 0 after OK (the status icon's start is then updated and the program started), 1 after
// Cancel or when the dialog could not be set up. pwtmon's start sequence makes the dialog.
int RunPreferences(CPreferencesDialog& dialog, const char* printer, const char* model, const char* port);

// Writes (enabled) or removes the log-on start of the status icon program for a printer
// (named after the port when the printer is empty).
void UpdateAutostart(int enabled, const char* printer, const char* port, const char* model);
// Starts the status icon program now, with /R when the icon was turned off. 1 if started.
int StartIconProgram(int enabled, const char* printer, const char* port, const char* model);
// Removes the log-on option files of a model (every model when empty) and the Run values
// that name them. 0 if the system folder cannot be had.
int RemoveModelAutostart(const char* model);

// Starts a whole command line (program path first, quoted when it has blanks). 1 if the
// process was made; its handles are closed at once.
int StartExe(const char* commandLine);

// The status icon program's path from the model's driver key ("Q_SICN"); 1 if it exists.
int GetIconProgramPath(const char* model, char* out);
