/*
 * Loads the control library that the registry names for a driver and runs its four exported calls,
 * on the caller's thread or on one worker thread. Initialize has to succeed first: it fills the
 * export pointers and the driver key name, and until then the operations answer -1. A command
 * given with a window and a message is kept in members, carried out by the worker through the same
 * operations, and answered by a posted message. The running worker reads those members, so a new
 * command and the destructor both wait for it to end.
 */
#include "prefs/ControlRelay.h"

#include <process.h>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"

namespace {
// GetProcAddress hands out one type for every export; the real one is the caller's word.
template <typename T>
T ExportAs(HMODULE library, const char* name) {
    // A missing export gives null here; LoadAgentControlDll tests for that before a pointer is
    // used.
    return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}
}  // namespace

CControlRelay::CControlRelay() = default;

// The wait has to come first: the worker uses this object's members and runs code inside the
// library, so freeing either under it would crash. The wait has no time limit and lasts as long as
// the library call does.
CControlRelay::~CControlRelay() {
    CTraceScope trace("CControlRelay::~CControlRelay");
    trace.Write("Wait to finish thread\n");
    WaitForThread();
    trace.Write("Thread end\n");
    m_command = 0;
    m_window = nullptr;
    m_message = 0;
    trace.Write("Clear thread data\n");
    if (m_library) ::FreeLibrary(m_library);
    m_library = nullptr;
}

// Clearing the handle makes a second call return at once. Must not be called on the worker itself,
// which would then wait for its own end.
void CControlRelay::WaitForThread() {
    if (!m_thread) return;
    ::WaitForSingleObject(m_thread, INFINITE);
    ::CloseHandle(m_thread);
    m_thread = nullptr;
}

bool CControlRelay::Initialize(const char* driverKeyName) {
    CTraceScope trace("CControlRelay::Initialize");
    m_driverKeyName = "";
    // Cleared first and set again only at the end, so an early return leaves the operations
    // refusing to call through the export pointers.
    m_loaded = 0;
    if (!m_library) {
        char file[MAX_PATH];
        if (!GetAgentControlDllName(driverKeyName, file, sizeof file)) return false;
        if (!LoadAgentControlDll(file)) return false;
    }
    m_driverKeyName = driverKeyName ? driverKeyName : "";
    m_loaded = 1;
    return true;
}

bool CControlRelay::GetAgentControlDllName(const char* driverKeyName, char* buffer, DWORD size) {
    CTraceScope trace("CControlRelay::GetAgentControlDllName");
    if (!buffer || size == 0) return false;
    // Emptied before the key name is checked, so a refusal from here up to the final read leaves
    // an empty string in the buffer.
    ZeroMemory(buffer, size);
    if (!driverKeyName || !*driverKeyName) return false;
    CText path;
    path.FormatText("%s\\%s", PWT_KEY_DRIVERS, driverKeyName);
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, path, false, KEY_READ)) return false;
    if (!key.IsNumber("RelayType") || key.GetNumber("RelayType", 0) != 1) return false;
    return key.GetText("RelayControlDll", "", buffer, size) && buffer[0] != '\0';
}

// Fills the export pointers but not m_loaded; the operations stay closed until Initialize sets
// that flag.
HMODULE CControlRelay::LoadAgentControlDll(const char* fileName) {
    CTraceScope trace("CControlRelay::LoadAgentControlDll");
    HMODULE library = ::LoadLibraryA(fileName);
    if (!library) return nullptr;
    m_InstallRelay = ExportAs<PfnInstall>(library, "InstallRelay");
    m_StartRelay = ExportAs<PfnStart>(library, "StartRelay");
    m_CheckRelay = ExportAs<PfnCheck>(library, "CheckRelay");
    m_UninstallRelay = ExportAs<PfnUninstall>(library, "UninstallRelay");
    if (!m_InstallRelay || !m_StartRelay || !m_CheckRelay || !m_UninstallRelay) {
        trace.Write("InstallRelay:%x, StartRelay:%x, CheckRelay:%x, UninstallRelay:%x",
                    reinterpret_cast<unsigned>(m_InstallRelay), reinterpret_cast<unsigned>(m_StartRelay),
                    reinterpret_cast<unsigned>(m_CheckRelay), reinterpret_cast<unsigned>(m_UninstallRelay));
        ::FreeLibrary(library);
        // The pointers lead into the library just released, so they must not outlive it.
        m_InstallRelay = nullptr;
        m_StartRelay = nullptr;
        m_CheckRelay = nullptr;
        m_UninstallRelay = nullptr;
        return nullptr;
    }
    m_library = library;
    trace.Write("return : %x\n", reinterpret_cast<unsigned>(library));
    return library;
}

int CControlRelay::InstallRelay() {
    CTraceScope trace("CControlRelay::InstallRelay");
    if (!m_loaded) return -1;
    trace.Write("Call export function\n");
    int answer;
    {
        // The inner block holds the lock for the library call alone; tracing happens after it is
        // released.
        CLock lock(m_lock);
        answer = m_InstallRelay(m_driverKeyName);
    }
    trace.Write("return : %d\n", answer);
    return answer;
}

int CControlRelay::StartRelay(int bStart) {
    CTraceScope trace("CControlRelay::StartRelay");
    if (!m_loaded) return -1;
    trace.Write("bStart:%d\n", bStart);
    trace.Write("Call export function\n");
    int answer;
    {
        CLock lock(m_lock);
        answer = m_StartRelay(m_driverKeyName, bStart);
    }
    trace.Write("return : %d\n", answer);
    return answer;
}

// Callers preset the state to -1 and trust it only when the answer is 0. The call can block while
// the worker is inside another library call, since both take m_lock.
int CControlRelay::CheckRelay(int* piState) {
    CTraceScope trace("CControlRelay::CheckRelay");
    if (!m_loaded) return -1;
    trace.Write("Call export function\n");
    int answer;
    {
        CLock lock(m_lock);
        answer = m_CheckRelay(m_driverKeyName, piState);
    }
    trace.Write("*piState : %d\n", piState ? *piState : 0);
    trace.Write("return : %d\n", answer);
    return answer;
}

int CControlRelay::UninstallRelay() {
    CTraceScope trace("CControlRelay::UninstallRelay");
    if (!m_loaded) return -1;
    trace.Write("Call export function\n");
    int answer;
    {
        CLock lock(m_lock);
        answer = m_UninstallRelay(m_driverKeyName);
    }
    trace.Write("return : %d\n", answer);
    return answer;
}

int CControlRelay::ControlRelay(int command, HWND window, UINT message) {
    CTraceScope trace("CControlRelay::ControlRelay");
    trace.Write("Command:%d, hWnd:%x, uiMessage:%x\n", command, reinterpret_cast<unsigned>(window), message);
    if (!m_loaded) return -1;
    // Without a window or a message the command runs to its end on this thread, and its result is
    // dropped in favour of 0.
    if (!window || !message) {
        ControlRelayMain(command, nullptr, 0);
        return 0;
    }
    trace.Write("Relay control thread start\n");
    // One worker at a time: its parameters stay fixed while it runs.
    WaitForThread();
    // Set after the wait, because the previous worker read the same members, and before the thread
    // starts, because it may read them at once.
    m_command = command;
    m_window = window;
    m_message = message;
    m_thread = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &CControlRelay::ThreadMain, this, 0, nullptr));
    if (!m_thread) {
        // Without a thread the caller would wait for a message that never comes.
        trace.Write("Thread start failed : %lu\n", ::GetLastError());
        ControlRelayMain(command, window, message);
    }
    return 0;
}

// An exception that left a thread function would end the whole process, so it stops here.
unsigned __stdcall CControlRelay::ThreadMain(void* self) {
    CControlRelay* relay = static_cast<CControlRelay*>(self);
    try {
        relay->ControlRelayMain(relay->m_command, relay->m_window, relay->m_message);
    } catch (...) {
    }
    return 0;
}

// For RELAY_COMMAND_INSTALL_START the state read by CheckRelay decides what follows: answer 0 with
// state 0 leads to StartRelay(1), whose answer becomes the result; with state 2 nothing is started
// and the result stays 0.
int CControlRelay::ControlRelayMain(int command, HWND window, UINT message) {
    CTraceScope trace("CControlRelay::ControlRelayMain");
    trace.Write("Command:%d, hWnd:%x, uiMessage:%x\n", command, reinterpret_cast<unsigned>(window), message);
    int result = 0;
    switch (command) {
    case RELAY_COMMAND_INSTALL:
        InstallRelay();
        break;
    case RELAY_COMMAND_INSTALL_START: {
        InstallRelay();
        int state = -1;
        if (CheckRelay(&state) == 0 && state == 0) result = StartRelay(1);
        break;
    }
    case RELAY_COMMAND_UNINSTALL:
        result = UninstallRelay();
        break;
    default:
        break;
    }
    // Posted, not sent: a sent message would make the worker wait for the window's thread, which
    // may itself be waiting in WaitForThread.
    if (window && message) ::PostMessageA(window, message, static_cast<WPARAM>(command), static_cast<LPARAM>(result));
    return result;
}
