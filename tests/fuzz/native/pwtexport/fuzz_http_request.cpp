// A request as any client that reaches the exporter's port may send it, in pieces of
// sizes the input chooses: the reader must answer once, within its bounds, and whatever
// it hands on must hold what the handlers rely on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/pwtexport/HttpRequest.h"
#include "tools/pwtexport/ProbeTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the piece size, 1 to 256.
    const size_t piece = static_cast<size_t>(data[0]) + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    CHttpRequestReader r;
    HttpParse s = HttpParse::More;
    for (size_t at = 0; at < length && s == HttpParse::More; at += piece)
        s = r.Feed(text + at, length - at < piece ? length - at : piece);
    if (s == HttpParse::More) s = r.Closed();
    if (s == HttpParse::More) __builtin_trap();
    if (s == HttpParse::Error) {
        const int st = r.ErrorStatus();
        if (st != 0 && st != 400 && st != 405 && st != 414 && st != 431 && st != 501 && st != 505) __builtin_trap();
        if (!r.ErrorReason() || (st != 0 && !*r.ErrorReason())) __builtin_trap();
        return 0;
    }
    const HttpRequest& q = r.Request();
    if (q.method != "GET" && q.method != "HEAD") __builtin_trap();
    if (q.path.empty() || q.path[0] != '/') __builtin_trap();
    if (q.target.size() >= kHttpMaxRequestLine || q.headers.size() > kHttpMaxHeaders) __builtin_trap();
    std::string target;
    if (QueryParameter(q.query, "target", target) == 1) {
        std::vector<AllowPattern> allowed(1);
        std::string why;
        AllowPattern p;
        if (ParseAllowPattern(q.path.substr(1), p, why)) allowed.push_back(p);
        KxEndpoint ep;
        std::string reason;
        const bool allowedTarget = CheckProbeTarget(target, allowed, ep, reason);
        if (!allowedTarget && reason.empty()) __builtin_trap();
        // A refusal never depends on (so never repeats) the community it was given: the
        // same target with another community is refused for the same reason.
        if (!allowedTarget && ep.kind == KxEndpointKind::Snmp && !ep.community.empty()) {
            const std::string other = "snmp://x@" + target.substr(target.rfind('@') + 1);
            std::string why2;
            KxEndpoint ep2;
            CheckProbeTarget(other, allowed, ep2, why2);
            if (why2 != reason) __builtin_trap();
        }
    }
    const std::string response = FormatHttpResponse(TextResponse(404, q.path), q.method == "HEAD");
    if (response.compare(0, 9, "HTTP/1.1 ") != 0) __builtin_trap();
    return 0;
}
