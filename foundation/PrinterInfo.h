// CPrinterInfo: the printer record that every role of a running pwtmon works from. One
// exists per process; the start sequence fills it, publishes it, and it is read-only
// afterwards. A program that watches several printers in one process names the printer
// of each piece of work with a CPrinterInfoScope instead.
#pragma once
#include <windows.h>

class CPrinterInfo {
public:
    CPrinterInfo();
    ~CPrinterInfo();
    CPrinterInfo(const CPrinterInfo&) = delete;
    CPrinterInfo& operator=(const CPrinterInfo&) = delete;

    // Stores the names and derives profile, resource module and ordering program paths.
    // A missing name leaves the record incomplete and stores nothing.
    bool Setup(HINSTANCE instance, const char* printerName, const char* driverName, const char* portName,
               const char* modelName, const char* profile = nullptr, const char* resourcePath = nullptr);

    // Loads the language module from resourcePath; it is freed by the destructor. As the
    // default, texts without a module of their own come from it.
    bool LoadResourceModule(bool asDefault = true);
    void FreeResourceModule();

    char printer[320];
    char port[320];
    char driver[MAX_PATH];
    char model[MAX_PATH];
    char profilePath[MAX_PATH];
    char resourcePath[MAX_PATH];
    char userName[MAX_PATH];
    char orderProgram[MAX_PATH];
    char settingsKey[MAX_PATH];
    char driverKey[MAX_PATH];
    HINSTANCE instance;
    HMODULE resourceModule;
    bool complete;
};

// The calling thread's printer while a CPrinterInfoScope names one, else the
// process-wide record, null until the start sequence publishes it.
CPrinterInfo* GetPrinterInfo();
void PublishPrinterInfo(CPrinterInfo* info);

// Names the calling thread's printer until it goes out of scope; scopes nest. Everything
// that reads GetPrinterInfo() on this thread meanwhile (the status decoding's settings
// key, notification choices and channel capabilities, the library's path) works for it.
class CPrinterInfoScope {
public:
    explicit CPrinterInfoScope(CPrinterInfo* info);
    ~CPrinterInfoScope();
    CPrinterInfoScope(const CPrinterInfoScope&) = delete;
    CPrinterInfoScope& operator=(const CPrinterInfoScope&) = delete;

private:
    CPrinterInfo* m_previous;
};
// The process-wide profile path (the model's profile file), "" until set.
const char* GetProcessProfilePath();
void SetProcessProfilePath(const char* path);
