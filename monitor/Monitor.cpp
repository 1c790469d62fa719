/*
 * Runs one copy of the status monitor for a printer, from its start to the decision to quit.
 * Startup uses a named mutex and the instance table to find out whether another copy serves the
 * same printer; if so, the request goes to that copy's window and this one ends. In monitor mode a
 * short pause follows, and then ChkKeepMonitor and ChkTimeout judge printer status and spooler
 * queue, sharing the quit timer, its tick count and the last printing state. The start mutex stays
 * held until ReleaseInitMutex, and later copies wait for it without a limit, so it has to be
 * released once the window is registered.
 */
#include "monitor/Monitor.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/PrinterInfo.h"
#include "foundation/Trace.h"
#include "monitor/InstanceTable.h"
#include "monitor/RequestPacket.h"
#include "monitor/UserQuiet.h"

namespace {

const char kDelayTitle[] = "PWT3S BackMon";

}  // namespace

// Names the mutex after the printer, or after the port when the printer is empty. A backslash in a
// kernel object name separates a namespace, so each becomes a slash: \\srv\p1 gives
// PWTS_MUTEX_//srv/p1. The result is cut to 259 characters at most, whatever size the caller
// gives.
void MakeStartMutexName(const char* printer, const char* port, char* out, size_t size) {
    if (!out || size == 0) return;
    char key[260];
    std::snprintf(key, sizeof key, "%s", printer && *printer ? printer : (port ? port : ""));
    for (char* p = key; *p; ++p) {
        if (*p == '\\') *p = '/';
    }
    std::snprintf(out, size < 260 ? size : 260, "PWTS_MUTEX_%s", key);
}

CMonitor::CMonitor(CPrinterInfo* info, CSpoolerQueue* spooler)
    : m_info(info), m_spooler(spooler ? spooler : &SystemSpoolerQueue()) {}

CMonitor::~CMonitor() {
    ReleaseInitMutex();
}

// Returns 1 when the caller should go on to its window. 0 means this copy ends: another one took
// the request, a step failed, or the pause was closed from outside.
int CMonitor::Startup(int role) {
    CTraceScope trace("CMonitor::Startup");
    m_monitorMode = role == 5 ? 1 : 0;
    if (!Init(role)) return 0;
    if (role == 5) {
        trace.Write("It is called as Monitor mode.\n");
        m_keep = 1;
        if (!DelaySleep(m_info ? m_info->instance : nullptr)) return 0;
    }
    return 1;
}

int CMonitor::LookUpLiveWindow(HWND* live) {
    *live = nullptr;
    if (!m_info) return INSTANCE_FAILED;
    HANDLE table = nullptr;
    // The lookup is a registration with no window. If that added a record, it is removed at once,
    // so asking leaves no trace in the table. When the table cannot be opened, r is neither live
    // nor failed, and Init goes on with the mutex alone.
    int r = RegisterInstance(m_info->printer, m_info->port, m_info->userName, m_info->model, INSTANCE_KIND_STATUS,
                             nullptr, live, &table);
    if (r == INSTANCE_ADDED) RemoveInstance(table, m_info->printer, m_info->port, m_info->userName, INSTANCE_KIND_STATUS);
    if (table) ::CloseHandle(table);
    return r;
}

int CMonitor::Init(int role) {
    CTraceScope trace("CMonitor::Init");
    HWND live = nullptr;
    const int r = LookUpLiveWindow(&live);
    trace.Write("RET=%d : MultiExecuteCheck\n", r);
    // Also covers a null m_info, for which LookUpLiveWindow answers failed; the lines below rely
    // on it.
    if (r == INSTANCE_FAILED) return 0;

    char name[260];
    MakeStartMutexName(m_info->printer, m_info->port, name, sizeof name);
    trace.Write("Mutex Name : %s \n", name);
    HANDLE mutex = ::CreateMutexA(nullptr, TRUE, name);
    // Read before the trace or any other call can replace it; it is what tells a new mutex from an
    // existing one.
    const DWORD error = ::GetLastError();
    trace.Write("GLE=%ul : CreateMutex\n", static_cast<unsigned>(error));
    if (!mutex) return 0;
    const bool existed = error == ERROR_ALREADY_EXISTS;
    // Ownership comes with creation only, so a new mutex is already held here and is kept for
    // ReleaseInitMutex. A live window with a new mutex means the running copy has released its
    // own; then no wait is needed and the request is sent right away.
    if (r != INSTANCE_LIVE && !existed) {
        trace.Write("Stand Alone\n");
        m_startMutex = mutex;
        return 1;
    }
    trace.Write("Found other processes\n");
    // The first copy lets go once its window is registered; a copy that dies abandons
    // the mutex, which also ends the wait.
    if (existed) ::WaitForSingleObject(mutex, INFINITE);
    // Sent while the mutex is held, so waiting copies deliver their requests one after another.
    SendParam(role);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    return 0;
}

// Looks the window up anew, because the running copy may have registered it only while Init
// waited. Returns 1 if the window accepted the request; Init ends this copy either way.
int CMonitor::SendParam(int role) {
    CTraceScope trace("CMonitor::SendParam");
    HWND live = nullptr;
    if (LookUpLiveWindow(&live) != INSTANCE_LIVE || !live) return 0;
    const unsigned char data[2] = {static_cast<unsigned char>(role == 1 ? REQUEST_SHOW_WINDOW : REQUEST_MONITOR), 0};
    CRequestPacket packet;
    if (!packet.Build(0, REQUEST_ITEM_SIZE, data, sizeof data)) return 0;
    if (role == 1) ::SetForegroundWindow(live);
    return SendData(live, REQUEST_PACKET_TAG, packet.Bytes(), packet.TotalSize()) != 0 ? 1 : 0;
}

LRESULT CMonitor::SendData(HWND window, ULONG_PTR tag, const void* packet, DWORD size) {
    COPYDATASTRUCT cds;
    cds.dwData = tag;
    cds.cbData = size;
    cds.lpData = const_cast<void*>(packet);
    // SendMessage returns only after the receiver has handled the packet, so the sender's local
    // buffer lives long enough.
    return ::SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
}

LRESULT CALLBACK CMonitor::DelayWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE and again once DelaySleep has detached the
    // object, hence the tests of self below.
    auto* self = reinterpret_cast<CMonitor*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE:
        // The pause lasts one second. Without a timer nothing would end the loop, so a failure
        // posts the quit itself; m_delayClosed stays false and the start continues without a
        // pause.
        if (!::SetTimer(window, MONITOR_DELAY_TIMER, 1000, nullptr)) {
            CTraceScope trace("DelayWndProc");
            trace.Write("It fails to set Timeout timer.\n");
            ::PostQuitMessage(0);
        }
        return 0;
    case WM_TIMER:
        // Window timers repeat, so the first tick removes its timer. The window itself stays.
        if (wParam == MONITOR_DELAY_TIMER) {
            ::KillTimer(window, MONITOR_DELAY_TIMER);
            ::PostQuitMessage(0);
        }
        return 0;
    case WM_CLOSE:
        // The uninstall closes every monitor's delay window; during the pause that means
        // this start is cancelled, and the loop must not wait for a timer that is gone.
        if (self && self->m_delayRunning) {
            self->m_delayClosed = true;
            ::KillTimer(window, MONITOR_DELAY_TIMER);
            ::DestroyWindow(window);
            // Handled here in full: the default handling of WM_CLOSE would destroy the window a
            // second time.
            return 0;
        }
        break;
    case WM_DESTROY:
        if (self) {
            self->m_delayWindow = nullptr;
            // The quit message is posted only during the pause. Later it would end whatever
            // message loop the thread is running by then.
            if (self->m_delayRunning) {
                self->m_delayClosed = true;
                ::PostQuitMessage(0);
            }
        }
        break;
    default:
        break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

// Waits in a message loop rather than in a sleep, so that the window can be found and closed
// meanwhile. Returns 1 when the pause ran out, 0 when the window was closed or could not be made.
int CMonitor::DelaySleep(HINSTANCE instance) {
    CTraceScope trace("CMonitor::DelaySleep");
    if (!instance) instance = ::GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.style = CS_BYTEALIGNWINDOW;
    wc.lpfnWndProc = DelayWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = PWT_BACKMON_CLASS;
    if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
    // Set before the window is made, because its first messages are handled inside CreateWindowExA
    // and already read these flags.
    m_delayRunning = true;
    m_delayClosed = false;
    m_delayWindow = ::CreateWindowExA(0, PWT_BACKMON_CLASS, kDelayTitle, WS_OVERLAPPED | WS_MINIMIZE, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
    if (!m_delayWindow) {
        m_delayRunning = false;
        return 0;
    }
    ::ShowWindow(m_delayWindow, SW_HIDE);
    MSG msg;
    // Ends on WM_QUIT, for which GetMessage gives 0, and on its error value -1.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    m_delayRunning = false;
    // The window outlives the pause (the uninstall finds monitor copies by its class),
    // but not this object's part in it.
    if (m_delayWindow) ::SetWindowLongPtrA(m_delayWindow, GWLP_USERDATA, 0);
    return m_delayClosed ? 0 : 1;
}

// May be called again, as the handle is cleared; the destructor calls it for starts that ended
// early. Windows lets only the owning thread release a mutex, so call it on the thread that ran
// Startup.
int CMonitor::ReleaseInitMutex() {
    if (m_startMutex) {
        CTraceScope trace("CMonitor::ReleaseInitMutex");
        trace.Write("Mutex is open yet.\n");
        ::ReleaseMutex(m_startMutex);
        ::CloseHandle(m_startMutex);
        m_startMutex = nullptr;
        trace.Write("Mutex is closed.\n");
    }
    return 1;
}

// The settings are in the section named after the model; without a profile path the default
// applies.
unsigned CMonitor::ProfileNumber(const char* key, unsigned def) const {
    if (!m_info || !m_info->profilePath[0]) return def;
    return ::GetPrivateProfileIntA(m_info->model, key, static_cast<INT>(def), m_info->profilePath);
}

// In seconds; 0, also the default, means that no quit timer is started.
unsigned CMonitor::GetTimeoutNum() const { return ProfileNumber("TIMEOUT", 0); }

bool CMonitor::IsNeedExtInfo() const { return ProfileNumber("GetPrnInfo", 0) == 1; }

void CMonitor::StartQuitTimer(HWND window, CTraceScope* trace) {
    const unsigned seconds = GetTimeoutNum();
    if (seconds == 0) return;
    if (trace) trace->Write("Set QuitTimer length(s) \n");
    // Beyond the timer's range a number only means "very long".
    const unsigned long long ms = static_cast<unsigned long long>(seconds) * 1000u;
    // For 3,000,000 seconds ms is 3,000,000,000, above the maximum of 2,147,483,647, and is cut to
    // that. The 64-bit product keeps larger numbers from wrapping before the comparison.
    const UINT elapse = ms > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : static_cast<UINT>(ms);
    // A failed SetTimer leaves 0, which reads as no timer, so a later status check can try again.
    m_quitTimer = ::SetTimer(window, MONITOR_QUIT_TIMER, elapse, nullptr);
    m_timerWindow = window;
}

void CMonitor::StopQuitTimer() {
    if (!m_quitTimer) return;
    ::KillTimer(m_timerWindow, m_quitTimer);
    m_quitTimer = 0;
    // The ticks belong to one run of the timer; the next run counts from 0.
    m_ticks = 0;
}

// Decides after a status reading whether the monitor stays (1) or may end (0); outside monitor
// mode the answer is 0. For example, a job that ends with an empty, running queue and no error
// sets m_printComplete, and if no popup is due the same call returns 0.
int CMonitor::ChkKeepMonitor(int statusClass, int popupDue, int printingState, int sameStatus, HWND window) {
    CTraceScope trace("CMonitor::ChkKeepMonitor");
    trace.Write("nStatusType : %d , nPopup : %d , nPrinting %d\n", statusClass, popupDue, printingState);
    trace.Write("nSameStatus : %d , hWnd %x\n", sameStatus,
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
    int result = 1;
    if (!m_monitorMode) {
        result = 0;
    } else {
        if (sameStatus > 0) {
            ++m_sameCount;
            trace.Write("the same status continues. : %d count\n", m_sameCount);
        } else {
            m_sameCount = 0;
            trace.Write("status is changed. \n");
        }
        // m_lastPrinting skips the suspended state, so printing, suspended, not printing still
        // counts as one ended job.
        const bool jobEnded = m_lastPrinting == MONITOR_PRINTING && printingState == MONITOR_NOT_PRINTING;
        if (printingState == MONITOR_PRINTING || printingState == MONITOR_SUSPENDED) {
            trace.Write(printingState == MONITOR_PRINTING ? "*** PRINTING NOW ***\n" : "*** SUSPEND PRINTING ***\n");
            StopQuitTimer();
        } else {
            trace.Write("*** NOT PRINTING NOW ***\n");
            const bool error = statusClass == MONITOR_STATUS_ERROR;
            if (!error) trace.Write("Status is not Error or Comm/Conf Error\n");
            const int paused = ChkSpoolerPause();
            const int jobs = ChkSpoolerJob();
            // Negative answers mean the spooler could not be asked. They do not count as trouble
            // here; the quit timer runs and ChkTimeout limits how long that may last.
            if (paused == 1 || error || jobs > 0) {
                trace.Write("*** ERROR NOW ***\n");
                // Noted even under an error or with other jobs waiting, since m_lastPrinting is
                // overwritten below and the next call would no longer see the change.
                if (jobEnded) {
                    m_printComplete = 1;
                    trace.Write("It regard as completing to print\n");
                }
                if (m_quitTimer) {
                    trace.Write("Stop QuitTimer\n");
                    StopQuitTimer();
                }
            } else {
                trace.Write("Spooler is running, and no error, and no Job\n");
                if (jobEnded) {
                    m_printComplete = 1;
                    trace.Write("It regard as completing to print\n");
                } else if (!m_quitTimer) {
                    trace.Write("QuitTimer isn't set\n");
                    StartQuitTimer(window, &trace);
                }
            }
        }
        // With GetPrnInfo set to 1 a completed job ends monitoring at once, whatever popup is due
        // or job is waiting.
        if (m_printComplete && IsNeedExtInfo()) {
            trace.Write("Print is complete and ExtInfo is needed\n");
            result = 0;
        } else if (!popupDue && m_printComplete) {
            trace.Write("No popup and Printing complete\n");
            // The queue is asked again, and a negative answer counts as no job, so an unreadable
            // spooler does not keep the monitor here.
            if (ChkSpoolerJob() <= 0) {
                result = 0;
                trace.Write("It is no job in spooler\n");
            } else if (!m_quitTimer) {
                trace.Write("QuitTimer isn't set\n");
                StartQuitTimer(window, &trace);
            }
        }
    }
    if (printingState != MONITOR_SUSPENDED) m_lastPrinting = printingState;
    m_keep = result;
    trace.Write("ChkKeepMonitor Return : %d\n", result);
    return result;
}

// Handles one tick of the quit timer; 1 tells the caller to quit. Trouble or a new job stops the
// timer, and ChkKeepMonitor starts it afresh when the printer is idle again.
int CMonitor::ChkTimeout(HWND window, int statusClass, int printingState) {
    CTraceScope trace("CMonitor::ChkTimeout");
    // The status window forwards every timer it gets; only the quit timer's ticks count.
    if (!m_quitTimer) return 0;
    if (printingState == MONITOR_PRINTING) return 0;
    const int paused = ChkSpoolerPause();
    const int jobs = ChkSpoolerJob();
    if (paused == 1 || statusClass == MONITOR_STATUS_ERROR || jobs > 0) {
        trace.Write("Stop the Quittimer\n");
        StopQuitTimer();
        return 0;
    }
    bool quit = false;
    if (jobs < 0) {
        // An unreadable queue gets more patience: with the default of 10, the first eleven ticks
        // only count and the twelfth quits.
        if (m_ticks > ProfileNumber("TimeOutCount", 10)) {
            trace.Write("It can't get JobInfo and it continues %d times on Quittimer\n", m_ticks);
            quit = true;
        }
    } else {
        if (statusClass == MONITOR_STATUS_WARNING && m_ticks > ProfileNumber("TimeOutCount", 10)) {
            trace.Write("Warnning continues %d times on Quittimer\n", m_ticks);
            quit = true;
        } else if (m_ticks > ProfileNumber("TimeOutCountReadyErr", 1)) {
            // With the default of 1, the ticks find m_ticks at 0, 1 and 2, and the third one
            // quits; a TIMEOUT of 30 thus means about 90 seconds.
            trace.Write("No error or continues %d times on Quittimer\n", m_ticks);
            quit = true;
        }
    }
    if (!quit) {
        ++m_ticks;
        return 0;
    }
    trace.Write("TIMEOUT!!! Enter to Quit sequence\n");
    trace.Write("Stop the Quittimer\n");
    // Stopped before the answer, so that no further tick starts the quit sequence twice.
    StopQuitTimer();
    return 1;
}

// Starts a new round of monitoring in a running copy. A leftover m_printComplete would let the
// next ChkKeepMonitor end it, and a leftover printing state would pass for a job that has just
// ended.
int CMonitor::ResumeMon(HWND window) {
    CTraceScope trace("CMonitor::ResumeMon");
    m_printComplete = 0;
    m_monitorMode = 1;
    m_keep = 1;
    m_lastPrinting = MONITOR_NOT_PRINTING;
    if (m_quitTimer) {
        trace.Write("Reset the Quittimer\n");
        StopQuitTimer();
        // A running timer begins again with its full length and no ticks.
        StartQuitTimer(window, nullptr);
    }
    return 1;
}

bool CMonitor::HoldsNotice() {
    if (!m_monitorMode) return false;
    const int state = UserNotificationState();
    const bool hold = IsUserQuiet(state);
    // Traced only when the answer changes, so repeated calls do not fill the trace.
    if (hold != m_holding) {
        CTraceScope trace("CMonitor::HoldsNotice");
        trace.Write(hold ? "The user is quiet (%s): the notice waits.\n" : "The user takes notices again (%s).\n",
                    NotificationStateName(state));
        m_holding = hold;
    }
    return hold;
}

int CMonitor::CleanUp(HWND window) {
    StopQuitTimer();
    return 1;
}

// Answers -1 when there is no printer name or the status cannot be read. The callers test for 1
// only, so that counts as not paused.
int CMonitor::ChkSpoolerPause() {
    CTraceScope trace("CMonitor::ChkSpoolerPause");
    if (!m_info || !m_info->printer[0]) return -1;
    DWORD status = 0;
    if (!m_spooler->GetStatusWord(m_info->printer, &status)) return -1;
    return status == PRINTER_STATUS_PAUSED ? 1 : 0;
}

// Despite its name it answers whether jobs wait: 1 for some, 0 for none, negative when the spooler
// gives no answer. A job that is there but unreadable counts as 1.
int CMonitor::CountJobs(const char* printer) {
    CTraceScope trace("CMonitor::CountJobs");
    DWORD returned = 0;
    std::string document;
    int result;
    switch (m_spooler->ReadFirstJob(printer, &returned, &document)) {
    case CSpoolerQueue::JobCannotOpen: result = -1; break;
    case CSpoolerQueue::JobQueueEmpty: result = 0; break;
    case CSpoolerQueue::JobQueryFailed: result = -2; break;
    case CSpoolerQueue::JobUnreadable: result = 1; break;
    default:
        trace.Write("Jobs : %d\n", static_cast<int>(returned));
        trace.Write("Job name : %s\n", document.c_str());
        // The status check's own document is not a job of the user's.
        result = returned == 1 && document == PWT_CHECK_DOCUMENT ? 0 : 1;
        break;
    }
    trace.Write("return : %d\n", result);
    return result;
}

int CMonitor::ChkSpoolerJob() {
    CTraceScope trace("CMonitor::ChkSpoolerJob");
    if (!m_info) return -1;
    int jobs = CountJobs(m_info->printer);
    const char* p = m_info->printer;
    const char* port = m_info->port;
    // An empty local queue may feed a queue on a server, which the port then names: for printer
    // "Office" on port \\srv\p1 the server's queue is counted too. A printer name that itself
    // starts with a backslash is not asked twice. A failed local count is returned as it is, and a
    // failure at the server replaces the 0.
    if (jobs == 0 && p[0] != '\\' && (p[0] == '\0' || p[1] != '\\') && port[0] == '\\' && port[1] == '\\' &&
        m_spooler->IsNtPlatform()) {
        trace.Write("from Server spooler\n");
        jobs = CountJobs(port);
    }
    return jobs;
}
