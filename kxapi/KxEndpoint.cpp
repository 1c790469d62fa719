#include "kxapi/KxEndpoint.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool ParsePort(const std::string& text, unsigned short& out) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < 1 || v > 65535) return false;
    out = static_cast<unsigned short>(v);
    return true;
}

// A host name or dotted address: letters, digits, '-', '_' and '.', at most 253 of them.
bool IsHostName(const std::string& h) {
    if (h.empty() || h.size() > 253 || h.front() == '.' || h.front() == '-') return false;
    for (char c : h)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_') return false;
    return true;
}

// The inside of [...]: hex digits, colons and the dots of an embedded IPv4 address.
bool IsIpv6Literal(const std::string& h) {
    if (h.size() < 2 || h.size() > 45 || h.find(':') == std::string::npos) return false;
    for (char c : h)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return true;
}

// HOST[:PORT] of a URL; the port keeps its default when absent.
bool ParseAuthority(const std::string& a, KxEndpoint& out, unsigned short defaultPort) {
    std::string rest;
    if (!a.empty() && a[0] == '[') {
        const size_t close = a.find(']');
        if (close == std::string::npos) return false;
        out.host = a.substr(1, close - 1);
        if (!IsIpv6Literal(out.host)) return false;
        rest = a.substr(close + 1);
    } else {
        const size_t colon = a.find(':');
        out.host = a.substr(0, colon);
        if (!IsHostName(out.host)) return false;
        rest = colon == std::string::npos ? std::string() : a.substr(colon);
    }
    if (rest.empty()) {
        out.port = defaultPort;
        return true;
    }
    return rest[0] == ':' && ParsePort(rest.substr(1), out.port);
}

// Scheme prefixes compare without regard to case, as URL schemes do.
bool HasScheme(const std::string& s, const char* scheme) {
    const size_t n = std::strlen(scheme);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != scheme[i]) return false;
    return true;
}

bool ParseIpp(const std::string& s, KxEndpoint& out) {
    const size_t slash = s.find('/');
    if (slash == std::string::npos) return false;
    if (!ParseAuthority(s.substr(0, slash), out, kIppDefaultPort)) return false;
    out.path = s.substr(slash);
    // The path goes into a request line and an attribute as it is: no blanks, controls,
    // fragments or bytes outside printable ASCII.
    if (out.path.size() > 1024) return false;
    for (char c : out.path)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '#') return false;
    out.kind = KxEndpointKind::Ipp;
    return true;
}

bool ParseSnmp(std::string s, KxEndpoint& out) {
    if (!s.empty() && s.back() == '/') s.pop_back();
    const size_t at = s.rfind('@');
    if (at != std::string::npos) {
        out.community = s.substr(0, at);
        if (out.community.empty() || out.community.size() > kMaxCommunity) return false;
        for (char c : out.community)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
        s = s.substr(at + 1);
    }
    if (s.find('/') != std::string::npos || !ParseAuthority(s, out, kSnmpDefaultPort)) return false;
    out.kind = KxEndpointKind::Snmp;
    return true;
}

bool ParseNative(const std::string& s, KxEndpoint& out) {
    size_t semi = s.find(';');
    std::string address = s.substr(0, semi);
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    out.host = address.substr(0, colon);
    if (!IsHostName(out.host)) return false;
    if (!ParsePort(address.substr(colon + 1), out.port)) return false;
    while (semi != std::string::npos) {
        const size_t next = s.find(';', semi + 1);
        const std::string option = s.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
        if (option == "network") out.network = true;
        else if (option.compare(0, 5, "snmp=") == 0) {
            if (!ParsePort(option.substr(5), out.snmpPort)) return false;
        } else if (!option.empty()) return false;
        semi = next;
    }
    return true;
}

}  // namespace

KxEndpointResult ParseEndpointText(const char* text, KxEndpoint& out) {
    out = KxEndpoint();
    if (!text) return KX_ENDPOINT_INVALID;
    const std::string s(text);
    bool ok = false;
    if (HasScheme(s, "ipps://")) {
        ok = ParseIpp(s.substr(7), out);
        out.tls = ok;
    } else if (HasScheme(s, "ipp://")) ok = ParseIpp(s.substr(6), out);
    else if (HasScheme(s, "snmp://")) ok = ParseSnmp(s.substr(7), out);
    else if (s.find("://") == std::string::npos) ok = ParseNative(s, out);
    if (!ok) out = KxEndpoint();
    return ok ? KX_ENDPOINT_OK : KX_ENDPOINT_INVALID;
}

bool ParseEndpoint(const char* text, KxEndpoint& out) { return ParseEndpointText(text, out) == KX_ENDPOINT_OK; }

std::string DescribeEndpoint(const KxEndpoint& ep) {
    const bool v6 = ep.host.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + ep.host + "]" : ep.host;
    switch (ep.kind) {
    case KxEndpointKind::Ipp: return (ep.tls ? "ipps://" : "ipp://") + host + ":" + std::to_string(ep.port) + ep.path;
    case KxEndpointKind::Snmp: return "snmp://" + host + ":" + std::to_string(ep.port);
    default: return host + ":" + std::to_string(ep.port);
    }
}
