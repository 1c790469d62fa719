// Printers reached through the standard Printer MIB alone: not offered yet.
#include "comm/KxApiTypes.h"
#include "driver/kxapi/PrinterLink.h"

int CreateSnmpLink(const KxEndpoint&, std::unique_ptr<CPrinterLink>& out) {
    out.reset();
    return KX_ERR_GENERAL;
}
