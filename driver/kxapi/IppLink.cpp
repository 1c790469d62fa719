// Printers that answer IPP: not offered yet.
#include "comm/KxApiTypes.h"
#include "driver/kxapi/PrinterLink.h"

int CreateIppLink(const KxEndpoint&, std::unique_ptr<CPrinterLink>& out) {
    out.reset();
    return KX_ERR_GENERAL;
}
