// The checks of a printer's certificate once the TLS handshake is through: its facts (a
// SHA-256 fingerprint over the certificate as sent, whether it chains to the system's
// roots and names the host, self-signed, dates) and the decision of TlsTrust.h applied
// with the pin store. The handshake and records are TlsStream.cpp's.
#pragma once
#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "kxapi/TlsTrust.h"

enum class KxTlsMode {
    Enforce,  // the library: decide, pin on first use, refuse the rest
    // An endpoint nobody installed (given as the name): decided as Enforce, but a
    // certificate that would be pinned on first use is refused instead, so that a
    // request from anyone cannot decide what this computer trusts.
    EnforceNoFirstUse,
    Inspect,  // the setup's trust command: tell what is presented, decide nothing
};

struct KxTlsPeer {
    KxCertFacts facts;
    std::string pinned;        // the pin found, "" for none
    KxTrustDecision decision;  // Enforce only
    bool pinnedNow = false;    // first use: the pin was recorded (in the store or, where it
                               // cannot be written, for the life of the process)
};

// SHA-256 of the certificate's encoded bytes through BCrypt, in FormatFingerprint's form;
// "" if BCrypt fails. (Wine has no CERT_SHA256_HASH_PROP_ID, and the bytes are what
// `openssl x509 -fingerprint -sha256` hashes too.)
std::string CertificateFingerprint(PCCERT_CONTEXT cert);
KxCertFacts ReadCertFacts(PCCERT_CONTEXT cert, const std::string& host);

// Enforce: 0 for a trusted certificate, KX_ERR_CERT_CHANGED, or KX_ERR_TLS; failure gets
// a fixed text. Traces the decision, and both fingerprints for a changed certificate.
int CheckPeer(PCCERT_CONTEXT cert, const std::string& host, unsigned short port, KxTlsMode mode, KxTlsPeer& peer,
              const char*& failure);
