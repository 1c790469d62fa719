// CControlRelay: drives the status-sharing agent through the driver's agent control
// library, named by the driver key. Calls into the library are serialised by one lock,
// because a command may run on the worker thread while the dialog asks for the state.
#pragma once
#include <windows.h>

#include "foundation/Handles.h"
#include "foundation/Text.h"

// Posted by the worker thread when a command is done: wParam = command, lParam = result.
#define WM_AGENT_CONTROL_RET (WM_USER + 11)

// Commands of ControlRelay.
enum {
    RELAY_COMMAND_INSTALL = 1,
    RELAY_COMMAND_INSTALL_START = 2,
    RELAY_COMMAND_UNINSTALL = 3,
};

class CControlRelay {
public:
    CControlRelay();
    // Waits for a running command, then frees the library.
    ~CControlRelay();
    CControlRelay(const CControlRelay&) = delete;
    CControlRelay& operator=(const CControlRelay&) = delete;

    // Finds and loads the library for a driver key name (once; a later call only takes
    // the new name). False leaves the object unloaded: every operation then answers -1.
    bool Initialize(const char* driverKeyName);
    bool IsLoaded() const { return m_loaded != 0; }

    // "RelayControlDll" of the driver key, only when its "RelayType" is 1.
    static bool GetAgentControlDllName(const char* driverKeyName, char* buffer, DWORD size);
    // Null unless the library has all four exports.
    HMODULE LoadAgentControlDll(const char* fileName);

    int InstallRelay();
    int StartRelay(int bStart);
    int CheckRelay(int* piState);
    int UninstallRelay();

    // With a window and a message the command runs on the worker thread (after the
    // previous one has ended) and its result arrives as that message; without, it runs
    // here and nothing is posted. 0 when started or done, -1 when not loaded.
    int ControlRelay(int command, HWND window, UINT message);
    int ControlRelayMain(int command, HWND window, UINT message);

private:
    typedef int(__cdecl* PfnInstall)(const char*);
    typedef int(__cdecl* PfnStart)(const char*, int);
    typedef int(__cdecl* PfnCheck)(const char*, int*);
    typedef int(__cdecl* PfnUninstall)(const char*);

    static unsigned __stdcall ThreadMain(void* self);
    void WaitForThread();

    CText m_driverKeyName;
    int m_loaded = 0;
    CCriticalSection m_lock;
    HANDLE m_thread = nullptr;
    int m_command = 0;
    HWND m_window = nullptr;
    UINT m_message = 0;
    HMODULE m_library = nullptr;
    PfnInstall m_InstallRelay = nullptr;
    PfnStart m_StartRelay = nullptr;
    PfnCheck m_CheckRelay = nullptr;
    PfnUninstall m_UninstallRelay = nullptr;
};
