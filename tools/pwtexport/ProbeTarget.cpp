/*
 * Decides which hosts /probe may contact. ParseAllowPattern turns each pattern's text into a kind
 * with its lower-case text or its masked address, and CheckProbeTarget parses a target into an
 * endpoint and accepts it when one pattern matches its host. Both sides go through the same Lower
 * and ParseIpv4, so they are read by the same rules. Hosts are compared as written and no name is
 * looked up here, so a network pattern does not match a host given by name.
 */
#include "tools/pwtexport/ProbeTarget.h"

#include <cstdlib>

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Four decimal parts of 0 to 255, nothing else.
bool ParseIpv4(const std::string& s, unsigned& out) {
    unsigned value = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part) {
            if (i >= s.size() || s[i] != '.') return false;
            ++i;
        }
        size_t start = i;
        unsigned v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 3) v = v * 10 + (s[i++] - '0');
        if (i == start || v > 255 || (i - start > 1 && s[start] == '0')) return false;
        value = (value << 8) | v;
    }
    // Catches anything after the fourth part, including a fourth digit. out is written only on
    // success.
    if (i != s.size()) return false;
    out = value;
    return true;
}

// Judges by characters and length and expects lower-case input; the dot admits an embedded IPv4
// tail.
bool IsIpv6Text(const std::string& s) {
    if (s.size() < 2 || s.size() > 45 || s.find(':') == std::string::npos) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == ':' || c == '.')) return false;
    return true;
}

bool Matches(const AllowPattern& p, const std::string& host) {
    const std::string h = Lower(host);
    unsigned address = 0;
    switch (p.kind) {
    case AllowPattern::Any: return true;
    case AllowPattern::Name: return h == p.text;
    // The text keeps its leading dot: ".lan" matches "a.lan" but neither "lan" nor "wlan". The
    // size test also keeps the subtraction from wrapping below zero.
    case AllowPattern::Suffix: return h.size() > p.text.size() && h.compare(h.size() - p.text.size(), p.text.size(), p.text) == 0;
    case AllowPattern::Ipv4Net: return ParseIpv4(h, address) && (address & p.mask) == p.address;
    // Compared as text, so the pattern has to spell the address as the target does.
    case AllowPattern::Ipv6: return h == p.text;
    }
    return false;
}

}  // namespace

bool ParseAllowPattern(const std::string& text, AllowPattern& out, std::string& why) {
    // Every refusal below returns before out is filled, so a failed call leaves it at its
    // defaults.
    out = AllowPattern();
    const std::string t = Lower(text);
    if (t == "*") {
        out.kind = AllowPattern::Any;
        return true;
    }
    std::string inner = t;
    // Brackets are optional: [::1] and ::1 give the same pattern.
    if (inner.size() > 2 && inner.front() == '[' && inner.back() == ']') inner = inner.substr(1, inner.size() - 2);
    if (IsIpv6Text(inner)) {
        out.kind = AllowPattern::Ipv6;
        out.text = inner;
        return true;
    }
    const size_t slash = t.find('/');
    unsigned address = 0;
    if (ParseIpv4(t.substr(0, slash), address)) {
        int bits = 32;
        if (slash != std::string::npos) {
            const std::string b = t.substr(slash + 1);
            char* end = nullptr;
            const long v = std::strtol(b.c_str(), &end, 10);
            if (b.empty() || b.size() > 2 || *end || v < 0 || v > 32) {
                why = "a network takes a prefix length from 0 to 32, as in 10.0.0.0/8";
                return false;
            }
            bits = static_cast<int>(v);
        }
        out.kind = AllowPattern::Ipv4Net;
        // /8 gives 0xFF000000. /0 is a case of its own because shifting a 32-bit value by 32 is
        // undefined; its zero mask matches every IPv4 address.
        out.mask = bits == 0 ? 0u : ~0u << (32 - bits);
        out.address = address & out.mask;
        return true;
    }
    std::string name = t;
    // Drops the star and keeps the dot, which later marks the pattern as a suffix; a star anywhere
    // else is refused below.
    if (name.compare(0, 2, "*.") == 0) name = name.substr(1);
    // Only tests the syntax and is then discarded. The added ":1" supplies a port, and an "x"
    // completes a suffix: ".lan" is tried as "x.lan:1".
    KxEndpoint probe;
    // A name pattern is a host as an endpoint would name it.
    if (name.empty() || name.back() == '.' || name.find_first_of("/:@;*") != std::string::npos ||
        !ParseEndpoint(((name[0] == '.' ? "x" + name : name) + ":1").c_str(), probe)) {
        why = "not a host name, *.SUFFIX, IPv4 address or network, or IPv6 address";
        return false;
    }
    out.kind = name[0] == '.' ? AllowPattern::Suffix : AllowPattern::Name;
    out.text = name;
    return true;
}

// out is filled before the patterns are consulted, so it may hold a refused endpoint; use it only
// after true.
bool CheckProbeTarget(const std::string& target, const std::vector<AllowPattern>& allowed, KxEndpoint& out,
                      std::string& why) {
    if (target.empty()) {
        why = "no target: /probe?target=ipp://HOST/PATH, ipps://HOST/PATH, snmp://COMMUNITY@HOST:PORT or HOST:PORT";
        return false;
    }
    if (ParseEndpointText(target.c_str(), out) != KX_ENDPOINT_OK) {
        why = "the target is not ipp[s]://HOST[:PORT]/PATH, snmp://[COMMUNITY@]HOST[:PORT] or HOST:PORT";
        return false;
    }
    // The loop below would refuse an empty list as well; this test gives the reason that fits.
    if (allowed.empty()) {
        why = "probing is off: the exporter was started without --allow-target";
        return false;
    }
    for (const AllowPattern& p : allowed)
        if (Matches(p, out.host)) return true;
    why = "the target's host is not allowed by --allow-target";
    return false;
}

// Returns string literals, which the caller must not free. tls matters only for Ipp.
const char* EndpointProtocol(const KxEndpoint& ep) {
    switch (ep.kind) {
    case KxEndpointKind::Ipp: return ep.tls ? "ipps" : "ipp";
    case KxEndpointKind::Snmp: return "snmp";
    default: return "native";
    }
}
