// CUninstallWatcher: closes the ordering dialog when the driver's uninstaller signals,
// either for this printer model or for every model at once. The signal is a pair of
// named manual-reset events shared by every process that uses them.
#pragma once
#include <windows.h>

#include "foundation/Handles.h"

class CUninstallWatcher {
public:
    // The event names begin with `prefix`; the model's and the common event add the model
    // name or "Common" to it.
    explicit CUninstallWatcher(const char* prefix = "KARVO_Page_Event_Uninstall_");
    ~CUninstallWatcher();
    CUninstallWatcher(const CUninstallWatcher&) = delete;
    CUninstallWatcher& operator=(const CUninstallWatcher&) = delete;

    // Keeps the first model name it is given and (re)creates the stop, model and common
    // events. True when the common event exists.
    bool CreateEvents(const char* model);
    // Sets the model's event, or the common one when no model name is known.
    bool Signal(const char* model);
    // Starts the thread that posts WM_CLOSE to `window` on either uninstall event. True
    // when the thread runs or there are no events to wait on (then nothing is started).
    bool Start(HWND window);
    // Ends the thread and closes the events.
    void Stop();

    bool IsCreated() const { return m_created != 0; }
    bool IsRunning() const { return m_running != 0; }

private:
    static DWORD WINAPI ThreadMain(void* self);
    void CloseEvents();

    char m_prefix[64];
    char m_model[MAX_PATH];
    // Waited on as one array, in this order.
    CHandle m_common;
    CHandle m_modelEvent;
    CHandle m_stop;
    HWND m_window = nullptr;
    CHandle m_thread;
    volatile LONG m_created = 0;
    volatile LONG m_running = 0;
};
