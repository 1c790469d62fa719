/*
 * Answers which printer the current work is for and holds that printer's names, paths and language
 * module. GetPrinterInfo prefers the thread's own record, set by a CPrinterInfoScope, over the
 * published process-wide one. Neither pointer owns its record, so a record must outlive its use
 * through them. Setup has to run before LoadResourceModule, which needs the resource path derived
 * there.
 */
#include "foundation/PrinterInfo.h"

#include <cstdio>
#include <cstring>

#include "foundation/ConfigStore.h"
#include "foundation/Text.h"

namespace {
CPrinterInfo* g_info = nullptr;
// Starts as null in each thread, so a scope does not carry over to threads started inside it.
thread_local CPrinterInfo* t_info = nullptr;
char g_profile[MAX_PATH] = "";
}  // namespace

CPrinterInfo* GetPrinterInfo() { return t_info ? t_info : g_info; }
void PublishPrinterInfo(CPrinterInfo* info) { g_info = info; }

CPrinterInfoScope::CPrinterInfoScope(CPrinterInfo* info) : m_previous(t_info) { t_info = info; }
CPrinterInfoScope::~CPrinterInfoScope() { t_info = m_previous; }
const char* GetProcessProfilePath() { return g_profile; }
void SetProcessProfilePath(const char* path) { std::snprintf(g_profile, sizeof g_profile, "%s", path ? path : ""); }

CPrinterInfo::CPrinterInfo() {
    // Zeroing the whole object works only while all members are plain data and the class has no
    // virtual functions; a std::string member would be corrupted.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

CPrinterInfo::~CPrinterInfo() {
    // Only the calling thread's pointer can be reset here, so scopes on other threads that name
    // this record must have ended.
    if (g_info == this) g_info = nullptr;
    if (t_info == this) t_info = nullptr;
    FreeResourceModule();
}

bool CPrinterInfo::Setup(HINSTANCE inst, const char* printerName, const char* driverName, const char* portName,
                         const char* modelName, const char* profile, const char* resPath) {
    complete = false;
    if (!printerName || !*printerName || !driverName || !*driverName || !portName || !*portName || !modelName ||
        !*modelName)
        return false;
    instance = inst;
    std::snprintf(printer, sizeof printer, "%s", printerName);
    std::snprintf(driver, sizeof driver, "%s", driverName);
    std::snprintf(port, sizeof port, "%s", portName);
    std::snprintf(model, sizeof model, "%s", modelName);
    if (profile && *profile) std::snprintf(profilePath, sizeof profilePath, "%s", profile);
    else GetProfilePath(model, profilePath, sizeof profilePath);
    if (profilePath[0]) {
        if (resPath && *resPath) std::snprintf(resourcePath, sizeof resourcePath, "%s", resPath);
        else if (!GetResourceModulePath(resourcePath, driver, model)) resourcePath[0] = '\0';
        GetOrderProgramPath(orderProgram, driver, model, sizeof orderProgram);
    }
    // Complete means that the four names are stored, not that a profile was found; without a
    // profile path the module and ordering program are not looked up.
    complete = true;
    return true;
}

bool CPrinterInfo::LoadResourceModule(bool asDefault) {
    FreeResourceModule();
    if (!resourcePath[0]) return false;
    resourceModule = ::LoadLibraryA(resourcePath);
    if (resourceModule && asDefault) CText::SetDefaultModule(resourceModule);
    return resourceModule != nullptr;
}

void CPrinterInfo::FreeResourceModule() {
    if (!resourceModule) return;
    // The default is withdrawn before the module is unloaded, so CText is not left with a dead
    // module handle.
    if (CText::DefaultModule() == resourceModule) CText::SetDefaultModule(nullptr);
    ::FreeLibrary(resourceModule);
    resourceModule = nullptr;
}
