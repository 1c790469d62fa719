#include "tools/pwtexport/HttpRequest.h"

#include <cstring>

namespace {

bool IsTokenChar(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return c && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(const std::string& s) {
    if (s.empty()) return false;
    for (unsigned char c : s)
        if (!IsTokenChar(c)) return false;
    return true;
}

// Visible characters of a request target (RFC 3986 leaves no room for blanks or controls).
bool IsTargetChar(unsigned char c) { return c > 0x20 && c < 0x7F && c != '#'; }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Decode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '+') c = ' ';
        else if (c == '%') {
            if (i + 2 >= in.size()) return false;
            const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

}  // namespace

const std::string* HttpRequest::Header(const char* lowerName) const {
    for (const auto& h : headers)
        if (h.first == lowerName) return &h.second;
    return nullptr;
}

HttpParse CHttpRequestReader::Fail(int status, const char* reason) {
    m_stage = Stage::Error;
    m_status = status;
    m_reason = reason;
    m_line.clear();
    return HttpParse::Error;
}

HttpParse CHttpRequestReader::Feed(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (m_stage == Stage::Done) return HttpParse::Done;
        if (m_stage == Stage::Error) return HttpParse::Error;
        const char c = data[i];
        m_started = true;
        if (c == '\n') {
            // A bare LF ends a line as well (RFC 9112 allows the leniency); the CR before
            // it is not part of the line.
            if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
            std::string line;
            line.swap(m_line);
            const HttpParse r = TakeLine(line);
            if (r != HttpParse::More) return r;
            continue;
        }
        m_line += c;
        if (m_stage == Stage::RequestLine) {
            // Blank lines before a request are skipped (RFC 9112 2.2), but only so many.
            if (m_line.size() >= kHttpMaxRequestLine) return Fail(414, "the request line is too long");
        } else if (m_headerBytes + m_line.size() >= kHttpMaxHeaderBytes) {
            return Fail(431, "the request headers are too large");
        }
    }
    if (m_stage == Stage::Done) return HttpParse::Done;
    if (m_stage == Stage::Error) return HttpParse::Error;
    return HttpParse::More;
}

HttpParse CHttpRequestReader::Closed() {
    if (m_stage == Stage::Done) return HttpParse::Done;
    if (m_stage == Stage::Error) return HttpParse::Error;
    // A client that closes before sending anything asked nothing: no answer is owed.
    if (!m_started) return Fail(0, "closed before a request");
    return Fail(400, "the request ended before its headers did");
}

HttpParse CHttpRequestReader::TakeLine(const std::string& line) {
    if (m_stage == Stage::RequestLine) {
        if (line.empty()) {
            m_headerBytes += 2;
            if (m_headerBytes > kHttpMaxRequestLine) return Fail(400, "no request line");
            return HttpParse::More;
        }
        m_headerBytes = 0;
        return TakeRequestLine(line);
    }
    if (line.empty()) return Finish();
    return TakeHeaderLine(line);
}

HttpParse CHttpRequestReader::TakeRequestLine(const std::string& line) {
    // method SP request-target SP HTTP-version, exactly one blank between them.
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (a == std::string::npos || b == std::string::npos || line.find(' ', b + 1) != std::string::npos)
        return Fail(400, "the request line is not METHOD TARGET VERSION");
    m_request.method = line.substr(0, a);
    m_request.target = line.substr(a + 1, b - a - 1);
    const std::string version = line.substr(b + 1);
    if (!IsToken(m_request.method)) return Fail(400, "the method is not a token");
    if (version.size() != 8 || version.compare(0, 5, "HTTP/") != 0 || version[6] != '.' || version[5] < '0' ||
        version[5] > '9' || version[7] < '0' || version[7] > '9')
        return Fail(400, "the version is not HTTP/x.y");
    if (version[5] != '1') return Fail(505, "only HTTP/1.x is served");
    m_request.minorVersion = version[7] - '0';
    const std::string& t = m_request.target;
    if (t.empty() || t[0] != '/') return Fail(400, "the target is not a path");
    for (unsigned char c : t)
        if (!IsTargetChar(c)) return Fail(400, "the target holds a character it may not hold");
    const size_t q = t.find('?');
    m_request.path = t.substr(0, q);
    m_request.query = q == std::string::npos ? std::string() : t.substr(q + 1);
    m_stage = Stage::Headers;
    return HttpParse::More;
}

HttpParse CHttpRequestReader::TakeHeaderLine(const std::string& line) {
    m_headerBytes += line.size() + 2;
    if (m_headerBytes >= kHttpMaxHeaderBytes) return Fail(431, "the request headers are too large");
    if (line[0] == ' ' || line[0] == '\t') return Fail(400, "folded header lines are not accepted");
    if (m_request.headers.size() >= kHttpMaxHeaders) return Fail(431, "too many request headers");
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return Fail(400, "a header line without a colon");
    std::string name = line.substr(0, colon);
    if (!IsToken(name)) return Fail(400, "a header name is not a token");
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string value = Trim(line.substr(colon + 1));
    for (unsigned char c : value)
        if ((c < 0x20 && c != '\t') || c == 0x7F) return Fail(400, "a header value holds a control character");
    m_request.headers.emplace_back(std::move(name), std::move(value));
    return HttpParse::More;
}

HttpParse CHttpRequestReader::Finish() {
    const HttpRequest& r = m_request;
    if (r.minorVersion >= 1) {
        // RFC 9112 3.2: exactly one Host in an HTTP/1.1 request.
        int hosts = 0;
        for (const auto& h : r.headers) hosts += h.first == "host";
        if (hosts != 1) return Fail(400, "an HTTP/1.1 request names exactly one Host");
    }
    // Nothing here takes a body; one that cannot be skipped safely is refused rather than
    // read as the next request.
    if (r.Header("transfer-encoding")) return Fail(400, "a request body is not accepted");
    for (const auto& h : r.headers)
        if (h.first == "content-length" && h.second != "0") return Fail(400, "a request body is not accepted");
    if (r.method != "GET" && r.method != "HEAD") {
        const bool known = r.method == "POST" || r.method == "PUT" || r.method == "DELETE" ||
                           r.method == "OPTIONS" || r.method == "PATCH" || r.method == "TRACE" ||
                           r.method == "CONNECT";
        return Fail(known ? 405 : 501, known ? "only GET and HEAD are served" : "the method is not known");
    }
    m_stage = Stage::Done;
    return HttpParse::Done;
}

int QueryParameter(const std::string& query, const char* name, std::string& value) {
    int found = 0;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        std::string key;
        if (!Decode(pair.substr(0, eq), key)) return -1;
        if (key == name) {
            if (found) return -1;
            if (!Decode(eq == std::string::npos ? std::string() : pair.substr(eq + 1), value)) return -1;
            found = 1;
        }
        start = end + 1;
    }
    return found;
}

const char* HttpReason(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

std::string FormatHttpResponse(const HttpResponse& response, bool headOnly) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + HttpReason(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    if (response.status == 405) out += "Allow: GET, HEAD\r\n";
    out += "Connection: close\r\n\r\n";
    if (!headOnly) out += response.body;
    return out;
}

HttpResponse TextResponse(int status, const std::string& line) {
    HttpResponse r;
    r.status = status;
    r.body = line + "\n";
    return r;
}
