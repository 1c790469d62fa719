#include "window/RunStatusWindow.h"

#include "comm/StatusThread.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Trace.h"
#include "monitor/Monitor.h"
#include "window/PwtDialog.h"

int RunStatusWindow(CPrinterInfo& info, int role, int* exitCode) {
    if (exitCode) *exitCode = 2;
    if (role != ROLE_STATUS_WINDOW && role != ROLE_BACKGROUND_MONITOR) return 0;
    CStatusThread thread;
    CMonitor monitor(&info);
    CPwtDialog window;
    if (monitor.Startup(role) != 1) return 0;
    thread.Initialize(&info);
    int code = window.DoModal(role == ROLE_BACKGROUND_MONITOR ? LAYOUT_HIDDEN : LAYOUT_DETAIL, &info, &thread, &monitor);
    // The window only asked the worker to stop; it must be gone before its objects are.
    thread.StopThread(1);
    if (exitCode) *exitCode = code;
    return 1;
}
