/*
 * Cuts an endpoint text at its semicolons, takes host and port from either side of the first
 * piece's last colon, and reads the other pieces as options. Both port numbers pass through one
 * digits-only check. The first bad piece ends the parse with false, and out then keeps what was
 * read before it.
 */
#include "driver/kxapi/KxEndpoint.h"

#include <cstdlib>

namespace {

bool ParsePort(const std::string& text, unsigned short& out) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < 1 || v > 65535) return false;
    out = static_cast<unsigned short>(v);
    return true;
}

}  // namespace

bool ParseEndpoint(const char* text, KxEndpoint& out) {
    out = KxEndpoint();
    if (!text) return false;
    std::string s(text);
    size_t semi = s.find(';');
    std::string address = s.substr(0, semi);
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    out.host = address.substr(0, colon);
    if (!ParsePort(address.substr(colon + 1), out.port)) return false;
    // semi stays on the semicolon before the next option; "p:9100;" therefore yields one empty
    // option, which is accepted.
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
