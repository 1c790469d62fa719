#include "kxapi/PrinterLink.h"

#include "kxapi/KxApiTypes.h"

int CreatePrinterLink(const KxEndpoint& ep, std::unique_ptr<CPrinterLink>& out) {
    out.reset();
    switch (ep.kind) {
    case KxEndpointKind::Native: return CreateNativeLink(ep, out);
    case KxEndpointKind::Ipp: return CreateIppLink(ep, out);
    case KxEndpointKind::Snmp: return CreateSnmpLink(ep, out);
    }
    return KX_ERR_NO_ENDPOINT;
}
