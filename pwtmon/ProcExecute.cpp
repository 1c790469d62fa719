#include <windows.h>

#include "comm/StatusThread.h"
#include "foundation/CommandLine.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Trace.h"
#include "monitor/Monitor.h"
#include "pwtmon/StartSequence.h"
#include "window/PwtDialog.h"

int ProcExecute(CCommandLine& options, CPrinterInfo& info, int role) {
    // Destroyed in reverse order: the window before the monitor before the thread.
    CStatusThread thread;
    CMonitor monitor(&info);
    CPwtDialog dialog;
    CTraceScope trace("ProcExecute");
    trace.Write("role=%d\n", role);
    int startLayout;
    switch (role) {
    case 1:
        startLayout = 3;
        break;
    case 5:
        startLayout = 1;
        break;
    default:
        return 0;
    }
    if (monitor.Startup(role) != 1) return 0;
    thread.Initialize(&info);
    int result = dialog.DoModal(startLayout, &info, &thread, &monitor);
    trace.Write("window result=%d\n", result);
    thread.StopThread(1);
    return 1;
}
