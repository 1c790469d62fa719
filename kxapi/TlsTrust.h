// Which server certificate the IPP link trusts: the decision as a pure table, and the
// fingerprint text a pin is written in. The facts come from the certificate checks of
// TlsVerify.cpp; the pins from TlsPins.h. No windows.h: built natively for the tests.
//
//   pin recorded   presented            verdict
//   yes            the pinned one       trusted (the pin is the identity; dates do not matter)
//   yes            any other            changed: never trusted, whatever signs it
//   no             chains, names host   trusted, nothing pinned (a renewal stays trusted)
//   no             chains, other name   refused
//   no             outside its dates    refused
//   no             self-signed          trusted on first use, and pinned
//   no             anything else        refused (an authority this computer does not trust)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct KxCertFacts {
    bool chainTrusted = false;  // chains to a trusted root, within its dates
    bool namesHost = false;     // its names include the host the endpoint names
    bool selfSigned = false;    // issued by itself
    bool expired = false;       // now is outside its validity (or before it)
    std::string fingerprint;    // SHA-256 of the certificate as sent, in FormatFingerprint's form
};

enum class KxTrustVerdict {
    TrustedByAuthority,
    TrustedByPin,
    TrustedFirstUse,  // pin it now
    Changed,          // KX_ERR_CERT_CHANGED
    Refused,          // KX_ERR_TLS
};

struct KxTrustDecision {
    KxTrustVerdict verdict = KxTrustVerdict::Refused;
    const char* reason = "";  // a fixed text for the trace and LastFailure
};

// pinned: the recorded pin as it was read ("" for none; a text that is no fingerprint
// counts as a pin that nothing matches, never as no pin).
KxTrustDecision DecideTrust(const KxCertFacts& facts, const std::string& pinned);
bool IsTrusted(KxTrustVerdict v);

// "AB:CD:..." upper case, as `openssl x509 -fingerprint -sha256` prints it; 32 bytes.
std::string FormatFingerprint(const uint8_t* digest, size_t size);
// A pin as written by hand or by the setup: 64 hex digits, with or without colons, any
// case; false for anything else. out gets FormatFingerprint's form.
bool NormalizeFingerprint(const std::string& text, std::string& out);
