/*
 * Turns the facts of a certificate and a recorded pin into a verdict with a fixed reason text, and
 * converts fingerprints between raw bytes and hex text. DecideTrust passes the pin through
 * NormalizeFingerprint, so a pin written in lower case or without colons still equals the text
 * FormatFingerprint made. No state is kept between calls.
 */
#include "kxapi/TlsTrust.h"

#include <cctype>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

KxTrustDecision DecideTrust(const KxCertFacts& facts, const std::string& pinned) {
    if (!pinned.empty()) {
        std::string pin;
        // A presented certificate that could not be hashed has an empty fingerprint and ends as
        // Changed, like a pin that does not parse.
        if (NormalizeFingerprint(pinned, pin) && !facts.fingerprint.empty() && pin == facts.fingerprint)
            return {KxTrustVerdict::TrustedByPin, "the pinned certificate"};
        return {KxTrustVerdict::Changed, "the printer's certificate is not the one pinned for it"};
    }
    if (facts.chainTrusted && facts.namesHost && !facts.expired)
        return {KxTrustVerdict::TrustedByAuthority, "a trusted authority's certificate for the host"};
    if (facts.chainTrusted && !facts.namesHost)
        return {KxTrustVerdict::Refused, "the certificate does not name the printer's host"};
    // Stands before the first-use rule, so an expired self-signed certificate is refused and not
    // pinned.
    if (facts.expired) return {KxTrustVerdict::Refused, "the certificate is outside its validity dates"};
    if (facts.selfSigned && !facts.fingerprint.empty())
        return {KxTrustVerdict::TrustedFirstUse, "a self-signed certificate, pinned on first use"};
    return {KxTrustVerdict::Refused, "the certificate is signed by an authority this computer does not trust"};
}

bool IsTrusted(KxTrustVerdict v) {
    return v == KxTrustVerdict::TrustedByAuthority || v == KxTrustVerdict::TrustedByPin ||
           v == KxTrustVerdict::TrustedFirstUse;
}

std::string FormatFingerprint(const uint8_t* digest, size_t size) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; digest && i < size; ++i) {
        if (i) s += ':';
        s += kHex[digest[i] >> 4];
        s += kHex[digest[i] & 15];
    }
    return s;
}

bool NormalizeFingerprint(const std::string& text, std::string& out) {
    uint8_t digest[32];
    size_t n = 0;
    // The first digit of a byte waits here, -1 when none does: for "A1" it holds 10, then 10 << 4
    // | 1 stores 161.
    int high = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            // Colons only between whole bytes, one at a time.
            if (high >= 0 || i == 0 || i + 1 == text.size() || text[i - 1] == ':') return false;
            continue;
        }
        const int v = HexValue(c);
        // Refuses a 65th digit before it could lead to a write past digest.
        if (v < 0 || n == sizeof digest) return false;
        if (high < 0) {
            high = v;
        } else {
            digest[n++] = static_cast<uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    if (n != sizeof digest || high >= 0) return false;
    out = FormatFingerprint(digest, sizeof digest);
    return true;
}
