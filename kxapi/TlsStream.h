// TLS over another stream (TCP), through the system's own TLS (SChannel): TLS 1.2 or later,
// the server's certificate checked by TlsVerify.h before a byte of the printer's data is
// read or written. Connect makes the connection below and completes the handshake within
// the caller's deadline; a server that stalls mid-handshake costs the deadline, no more.
#pragma once
#include <memory>

#include "kxapi/KxStream.h"
#include "kxapi/TlsVerify.h"

class CKxTlsStream : public CKxStream {
public:
    // What the last Connect learned of the server's certificate.
    virtual const KxTlsPeer& Peer() const = 0;
};

std::unique_ptr<CKxTlsStream> CreateTlsStream(std::unique_ptr<CKxStream> below, KxTlsMode mode = KxTlsMode::Enforce);
