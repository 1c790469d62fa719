// The machine configuration written by the driver's setup: the profile (INI) file of a
// model and the driver key under HKLM "software\KARVO\PWT3\Driver". Readers fall back to
// their defaults or report failure by result; none shows a message.
#pragma once
#include <windows.h>

#include <string>

#define PWT_KEY_ROOT       "software\\KARVO\\PWT3"
#define PWT_KEY_PROFILE    "software\\KARVO\\PWT3\\Profile"
#define PWT_KEY_DRIVERS    "software\\KARVO\\PWT3\\Driver"
#define PWT_KEY_LOG        "Software\\Karvo\\PWT3"
#define PWT_CAPTION        "KARVO Printwatch 3"

enum { PWT_PATH = 260, PWT_NAME = 320 };

// The language number the section is chosen for: GetUserDefaultLangID unless a test or a
// tool asks for another one (0 restores the default).
void SetLanguageOverride(unsigned langId);
unsigned CurrentLanguageId();

// Which rule picks the section and where its "ResDll" is looked for.
enum class LanguageRule {
    Monitor,  // file in the profile's folder; 1033 next, then the first usable section
    Order,    // file in the installation folder; 1033 next, unchecked
};

// 0 or more: success; -1: no profile path; -3: out of memory; -4: the name does not fit,
// *size is set to the length needed.
int SelectLanguageSection(char* section, int* size, const char* profile,
                          LanguageRule rule = LanguageRule::Monitor, const char* installFolder = nullptr);
// 0 if a non-empty text was read from the chosen language section, -1 otherwise.
int ReadLangText(const char* key, char* out, int size, const char* profile);
// -1 if no language section can be chosen, else the number with that default.
int ReadLangNumber(const char* key, int def, const char* profile);

// The model's profile path from HKLM "software\KARVO\PWT3\Profile"; 1 if read.
int GetProfilePath(const char* model, char* out, DWORD size);

bool FileExists(const char* path);
// Which profile section holds a model's "DRVNAME".
enum class DriverNameSource {
    Install,       // section "Install" (pwtmon)
    ModelSection,  // the section named after the model (pwtorder)
};
// "DRVNAME" of the model's profile, else "KARVO " + model; 0 if the model is empty or has
// no profile.
int GetDriverName(const char* model, char* out, DriverNameSource source = DriverNameSource::Install);
// The driver key path for a driver name (or the model's driver name when empty).
int GetDriverKeyPath(const char* driver, const char* model, char* out, DWORD size);
int GetDriverValue(char* out, const char* valueName, const char* driver, const char* model);
int GetInstallFolder(char* out, const char* driver, const char* model);
int GetProgramPath(char* out, const char* valueName, const char* driver, const char* model);
int GetResourceModulePath(char* out, const char* driver, const char* model,
                          LanguageRule rule = LanguageRule::Monitor);
int GetOrderProgramPath(char* out, const char* driver, const char* model, DWORD size);
// The key under HKLM that holds a driver's order places: "Software\KARVO\<driver> CO_URL".
std::string OrderKeyPath(const char* driver);
// True when order places are configured for the driver (the ordering program has
// something to offer): the status window's order button and the status icon's menu.
bool HasOrderKey(const char* driverName);
int SetDriverValue(const char* keyPath, const char* valueName, const char* text);
