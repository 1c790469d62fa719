// The user's list of watched printers: one settings key per printer under HKCU, made on
// first sight, pruned when the printer is gone from the spooler.
#pragma once

// 1 = already registered, 2 = newly registered, 0 = failed. outKeyPath gets the settings
// key path (MAX_PATH bytes).
int RegisterPrinter(const char* printerName, char* outKeyPath);
// 0 = made; 1 = made, but "Setting" did not read back as 0; 2 = writing "Name" failed;
// 3 = no subkey could be made; 4 = the list key could not be made.
int AddMonitoredPrinter(const char* name, char* outKeyPath);
// 0 on success, -1 if a list key cannot be opened.
int PruneMonitoredPrinters();

// The spooler as pruning sees it; a seam so tests can name printers that exist or not.
struct CPrinterPresence {
    enum Answer { Gone, Present, Unknown };
    virtual ~CPrinterPresence() = default;
    // Gone: cannot be opened, or its information names no driver or print processor.
    // Unknown: opens, but its information cannot be read (the entry is kept).
    virtual Answer Check(const char* printerName) = 0;
};
CPrinterPresence& SpoolerPresence();
int PruneMonitoredPrinters(CPrinterPresence& presence);

// Copies a new printer's first display settings from the model's profile section into its
// settings key and seeds its notification choices. 0 on success, 1 if the key cannot be
// opened, 4 if seeding fails.
int ImportDisplaySettings(const char* profile, const char* section, const char* keyPath);
