// CMonitor: how long a copy started to watch a print job stays alive, and the order in
// which copies for one printer start. The status window asks it after every status and
// at every tick of its quit timer (timer 9, which runs on the status window).
#pragma once
#include <windows.h>

#include "monitor/SpoolerQueue.h"

class CPrinterInfo;
class CTraceScope;

// Status class the status window hands over.
enum { MONITOR_STATUS_OTHER = 0, MONITOR_STATUS_WARNING = 1, MONITOR_STATUS_ERROR = 2, MONITOR_STATUS_COMM = 3 };
// Printing state of a status.
enum { MONITOR_NO_DATA = 0, MONITOR_NOT_PRINTING = 1, MONITOR_PRINTING = 2, MONITOR_SUSPENDED = 3 };

enum { MONITOR_QUIT_TIMER = 9, MONITOR_DELAY_TIMER = 7 };

#define PWT_BACKMON_CLASS "PWT3V3SBackMon01WClass"
#define PWT_CHECK_DOCUMENT "<<<*** Checking printer status. ***>>>"

// "PWTS_MUTEX_" + printer (the port when the printer is empty), backslashes as slashes,
// so a server printer's name is a valid object name. `out` holds `size` bytes (260).
void MakeStartMutexName(const char* printer, const char* port, char* out, size_t size);

class CMonitor {
public:
    // `spooler` null: the system's spooler. Neither pointer is owned.
    explicit CMonitor(CPrinterInfo* info, CSpoolerQueue* spooler = nullptr);
    virtual ~CMonitor();
    CMonitor(const CMonitor&) = delete;
    CMonitor& operator=(const CMonitor&) = delete;

    // 1: open the window; 0: end the program (the request went to a running copy, the
    // table is full, or the start was cancelled).
    int Startup(int role);
    int Init(int role);
    // Hands the start to the live window of this printer and user; 1 if it took it.
    int SendParam(int role);
    // The one-second pause of a monitor-mode start behind a hidden window. 0 if the
    // window cannot be made or was closed before the pause ended.
    int DelaySleep(HINSTANCE instance);
    int ReleaseInitMutex();

    // 1 keep watching, 0 quit.
    int ChkKeepMonitor(int statusClass, int popupDue, int printingState, int sameStatus, HWND window);
    // Whether ChkKeepMonitor, asked again about the same status, would give the same
    // answer without asking the spooler: outside monitor mode, and while the job prints
    // and has not been seen to complete. Otherwise every repeat must be checked.
    bool RepeatNeedsNoCheck(int printingState) const {
        return !m_monitorMode ||
               ((printingState == MONITOR_PRINTING || printingState == MONITOR_SUSPENDED) && !m_printComplete);
    }
    // 1 quit now, 0 go on. Counts only while the quit timer runs.
    int ChkTimeout(HWND window, int statusClass, int printingState);
    int ResumeMon(HWND window);
    int CleanUp(HWND window);
    int GetKeepFlag() const { return m_keep; }
    // Whether a pop-up and its sound that are due now wait for the user: only for a copy
    // that watches a job (monitor mode) while the user is quiet (UserQuiet.h). A window the
    // user opened is never held; the status window shows the newest held pop-up once this
    // answers false again, if its status still pops up.
    bool HoldsNotice();

    // 1 paused, 0 not, -1 cannot be asked.
    int ChkSpoolerPause();
    // Jobs waiting (0 or 1); -1 the printer cannot be opened, -2 the queue cannot be read.
    int ChkSpoolerJob();
    unsigned GetTimeoutNum() const;
    bool IsNeedExtInfo() const;

    // For the status window and tests.
    bool IsQuitTimerRunning() const { return m_quitTimer != 0; }
    unsigned TickCount() const { return m_ticks; }
    int IsPrintComplete() const { return m_printComplete; }
    int IsMonitorMode() const { return m_monitorMode; }
    HWND DelayWindow() const { return m_delayWindow; }

    // Sends a packet to a window with WM_COPYDATA; SendMessageA's result.
    static LRESULT SendData(HWND window, ULONG_PTR tag, const void* packet, DWORD size);

private:
    static LRESULT CALLBACK DelayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    int LookUpLiveWindow(HWND* live);
    int CountJobs(const char* printer);
    unsigned ProfileNumber(const char* key, unsigned def) const;
    void StartQuitTimer(HWND window, CTraceScope* trace);
    void StopQuitTimer();

    HWND m_delayWindow = nullptr;
    HANDLE m_startMutex = nullptr;
    CPrinterInfo* m_info;
    int m_printComplete = 0;
    int m_monitorMode = 0;
    int m_lastPrinting = 0;
    UINT_PTR m_quitTimer = 0;
    unsigned m_ticks = 0;
    int m_keep = 0;
    int m_sameCount = 0;

    CSpoolerQueue* m_spooler;
    HWND m_timerWindow = nullptr;
    bool m_delayRunning = false;
    bool m_delayClosed = false;
    bool m_holding = false;
};
