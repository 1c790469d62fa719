/*
 * Picks the link factory by the endpoint's kind and passes on its result.
 */
#include "kxapi/PrinterLink.h"

#include "kxapi/KxApiTypes.h"

int CreatePrinterLink(const KxEndpoint& ep, std::unique_ptr<CPrinterLink>& out, const KxStreams& streams) {
    // Emptied first, so an unmatched kind leaves no earlier link behind.
    out.reset();
    switch (ep.kind) {
    case KxEndpointKind::Native: return CreateNativeLink(ep, streams, out);
    case KxEndpointKind::Ipp: return CreateIppLink(ep, streams, out);
    case KxEndpointKind::Snmp: return CreateSnmpLink(ep, streams, out);
    }
    return KX_ERR_NO_ENDPOINT;
}
