#include <windows.h>

#include "foundation/CommandLine.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Trace.h"
#include "monitor/StartSequence.h"

int ProcExecute(CCommandLine& options, CPrinterInfo& info, int role) {
    CTraceScope trace("ProcExecute");
    trace.Write("role=%d printer=%s\n", role, info.printer);
    if (role != 1 && role != 5) return 0;
    // The roles' objects (polling thread, monitor, status window) are not part of this
    // build yet; the start sequence reports that it reached them.
    ::OutputDebugStringA(role == 5 ? "pwtmon: reached role 5 (background monitor)\n"
                                   : "pwtmon: reached role 1 (status window)\n");
    return 0;
}
