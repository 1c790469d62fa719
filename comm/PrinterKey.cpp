/*
 * Chooses the registry path for a printer record, preferring the one stored in it.
 */
#include "comm/PrinterKey.h"

#include <cstdio>

#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"

int GetPrinterDriverKey(const CPrinterInfo* printer, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!printer) return 0;
    if (printer->driverKey[0]) {
        const int n = std::snprintf(out, size, "%s", printer->driverKey);
        // A path that does not fit counts as failure, though its cut text stays in out.
        return n > 0 && static_cast<DWORD>(n) < size ? 1 : 0;
    }
    return GetDriverKeyPath(printer->driver, printer->model, out, size);
}
