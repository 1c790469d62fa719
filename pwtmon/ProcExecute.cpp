#include <windows.h>

#include <memory>
#include <new>

#include "comm/StatusThread.h"
#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Trace.h"
#include "monitor/Monitor.h"
#include "pwtmon/StartSequence.h"
#include "window/PwtDialog.h"

int ProcExecute(CCommandLine& options, CPrinterInfo& info, int role) {
    // Destroyed in reverse order: the window before the monitor before the thread.
    CStatusThread thread;
    CMonitor monitor(&info);
    std::unique_ptr<CPwtDialog> dialog;
    ApplyTraceMaskSetting(false);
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
    // A start that hands its request to a running copy ends here: what only the window
    // needs (its language module, rich edit and common controls) is loaded after this.
    if (monitor.Startup(role) != 1) return 0;
    if (!info.resourceModule && !info.LoadResourceModule()) {
        ::MessageBoxA(nullptr, "No information is available for this printer.", PWT_CAPTION, MB_OK);
        return 0;
    }
    dialog.reset(new (std::nothrow) CPwtDialog);
    if (!dialog) return 0;
    thread.Initialize(&info);
    int result = dialog->DoModal(startLayout, &info, &thread, &monitor);
    trace.Write("window result=%d\n", result);
    thread.StopThread(1);
    return 1;
}
