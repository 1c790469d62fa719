/*
 * Builds the header of an IPP POST and reads the response piece by piece, however the network
 * splits it. Feed collects bytes in m_buffer and Step parses the header once it is whole; the
 * framing found there decides whether the body ends by length, by chunks or by the connection's
 * close. For the last case the owner has to call Closed when the stream ends. A negative result is
 * an error, and a reader serves a single response.
 */
#include "kxapi/HttpMessage.h"

#include <cctype>
#include <cstring>

namespace {

// The cast to unsigned char matters: tolower is undefined for the negative values that a signed
// char above 127 would give.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// Position of "\r\n" from `from`, or npos.
size_t FindLineEnd(const std::vector<uint8_t>& b, size_t from) {
    for (size_t i = from; i + 1 < b.size(); ++i)
        if (b[i] == '\r' && b[i + 1] == '\n') return i;
    return std::string::npos;
}

}  // namespace

// A host with a colon is an IPv6 literal and needs brackets, or its colons would run into the one
// before the port. The length has to be that of the body sent after this header.
std::string HttpPostHeader(const std::string& host, unsigned short port, const std::string& path, size_t length) {
    const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return "POST " + path + " HTTP/1.1\r\nHost: " + h + ":" + std::to_string(port) +
           "\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: keep-alive\r\n\r\n";
}

int CHttpResponseReader::Feed(const uint8_t* data, size_t size) {
    if (m_done) return size ? HTTP_MALFORMED : HTTP_DONE;
    if (size > kHttpMaxHeader + kHttpMaxBody || m_buffer.size() > kHttpMaxHeader + kHttpMaxBody) return HTTP_TOO_LARGE;
    m_buffer.insert(m_buffer.end(), data, data + size);
    return Step();
}

// With a length or chunks, a close before the end means a truncated response, so only close
// framing may finish here.
int CHttpResponseReader::Closed() {
    if (m_done) return HTTP_DONE;
    if (m_headerDone && m_framing == FRAMING_CLOSE) {
        m_done = true;
        m_keepAlive = false;
        return HTTP_DONE;
    }
    return HTTP_MALFORMED;
}

int CHttpResponseReader::Step() {
    while (!m_headerDone) {
        // Loops because an interim answer and the final one may arrive in the same piece; each
        // pass removes one header and its blank line from the buffer.
        const std::string text(m_buffer.begin(), m_buffer.end());
        const size_t end = text.find("\r\n\r\n");
        if (end == std::string::npos) return m_buffer.size() > kHttpMaxHeader ? HTTP_TOO_LARGE : HTTP_MORE;
        if (end > kHttpMaxHeader) return HTTP_TOO_LARGE;
        const int r = ParseHeader(text.substr(0, end));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(end + 4));
        if (r < 0) return r;
        // An interim 1xx answer comes before the real one.
        if (m_status >= 100 && m_status < 200) continue;
        m_headerDone = true;
    }
    switch (m_framing) {
    case FRAMING_LENGTH:
        if (m_buffer.size() < m_length) return HTTP_MORE;
        // Only one request is outstanding, so bytes beyond the declared length belong to no
        // answer.
        if (m_buffer.size() > m_length) return HTTP_MALFORMED;
        m_body.swap(m_buffer);
        m_buffer.clear();
        m_done = true;
        return HTTP_DONE;
    case FRAMING_CHUNKED: return ReadChunks();
    case FRAMING_CLOSE:
        // Earlier pieces have already moved to m_body, so the limit applies to the sum. The result
        // stays HTTP_MORE until Closed is called.
        if (m_body.size() + m_buffer.size() > kHttpMaxBody) return HTTP_TOO_LARGE;
        m_body.insert(m_body.end(), m_buffer.begin(), m_buffer.end());
        m_buffer.clear();
        return HTTP_MORE;
    }
    return HTTP_MALFORMED;
}

int CHttpResponseReader::ParseHeader(const std::string& header) {
    size_t lineEnd = header.find("\r\n");
    const std::string statusLine = header.substr(0, lineEnd);
    // In "HTTP/1.1 200 OK" the minor version is at index 7, the blank at 8 and the status at 9 to
    // 11, hence at least 12 characters.
    if (statusLine.compare(0, 7, "HTTP/1.") != 0 || statusLine.size() < 12 || statusLine[8] != ' ') return HTTP_MALFORMED;
    if (!std::isdigit(static_cast<unsigned char>(statusLine[9])) ||
        !std::isdigit(static_cast<unsigned char>(statusLine[10])) ||
        !std::isdigit(static_cast<unsigned char>(statusLine[11])))
        return HTTP_MALFORMED;
    m_status = (statusLine[9] - '0') * 100 + (statusLine[10] - '0') * 10 + (statusLine[11] - '0');
    const bool http10 = statusLine[7] == '0';
    // These are the defaults of the protocol version; the header lines below may change them.
    // Setting them for each header also drops what an interim answer left.
    m_keepAlive = !http10;
    m_framing = FRAMING_CLOSE;
    bool haveLength = false;
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = header.find("\r\n", start);
        const std::string line = header.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) return HTTP_MALFORMED;
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Lower(Trim(line.substr(colon + 1)));
        if (name == "content-length") {
            // Nine digits at most, so stoul cannot overflow.
            if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos)
                return HTTP_MALFORMED;
            const size_t n = static_cast<size_t>(std::stoul(value));
            // A repeated length is accepted if it agrees; two different ones would leave the end
            // of the body ambiguous.
            if (haveLength && n != m_length) return HTTP_MALFORMED;
            if (n > kHttpMaxBody) return HTTP_TOO_LARGE;
            m_length = n;
            haveLength = true;
        } else if (name == "transfer-encoding") {
            if (value != "chunked") return HTTP_MALFORMED;
            m_framing = FRAMING_CHUNKED;
        } else if (name == "connection") {
            if (value.find("close") != std::string::npos) m_keepAlive = false;
            if (value.find("keep-alive") != std::string::npos) m_keepAlive = true;
        }
    }
    if (m_status >= 100 && m_status < 200) return 0;
    if (m_status >= 300 && m_status < 400) return HTTP_REDIRECT;
    if (m_status != 200) return HTTP_NOT_OK;
    // Chunked framing wins over a Content-Length sent with it.
    if (m_framing != FRAMING_CHUNKED && haveLength) m_framing = FRAMING_LENGTH;
    // A body that ends with the connection leaves nothing to reuse, whatever the Connection line
    // said.
    if (m_framing == FRAMING_CLOSE) m_keepAlive = false;
    return 0;
}

// `at` counts the bytes used in this call, and the members keep the state between calls, so a
// chunk may be split anywhere. For "4\r\nabcd\r\n0\r\n\r\n" the first line sets m_chunkLeft to 4,
// "abcd" goes to the body, the 0 starts the trailer and the empty line ends it.
int CHttpResponseReader::ReadChunks() {
    size_t at = 0;
    int result = HTTP_MORE;
    for (;;) {
        if (m_inChunk) {
            const size_t take = m_buffer.size() - at < m_chunkLeft ? m_buffer.size() - at : m_chunkLeft;
            m_body.insert(m_body.end(), m_buffer.begin() + static_cast<std::ptrdiff_t>(at),
                          m_buffer.begin() + static_cast<std::ptrdiff_t>(at + take));
            at += take;
            m_chunkLeft -= take;
            if (m_chunkLeft > 0) break;
            // The chunk's own line end.
            if (m_buffer.size() - at < 2) break;
            if (m_buffer[at] != '\r' || m_buffer[at + 1] != '\n') return HTTP_MALFORMED;
            at += 2;
            m_inChunk = false;
            continue;
        }
        const size_t end = FindLineEnd(m_buffer, at);
        if (end == std::string::npos) {
            // Bounds a line whose end has not come yet; a shorter rest stays in the buffer for the
            // next call.
            if (m_buffer.size() - at > 1024) return HTTP_MALFORMED;
            break;
        }
        const std::string line(m_buffer.begin() + static_cast<std::ptrdiff_t>(at),
                               m_buffer.begin() + static_cast<std::ptrdiff_t>(end));
        at = end + 2;
        // After the zero chunk, trailer lines are read and dropped until the empty one, which must
        // be the last thing in the buffer.
        if (m_trailer) {
            if (line.empty()) {
                if (at != m_buffer.size()) return HTTP_MALFORMED;
                m_done = true;
                result = HTTP_DONE;
                break;
            }
            continue;
        }
        // Size in hex, then any extensions after ';'.
        const std::string size = Trim(line.substr(0, line.find(';')));
        // Seven hex digits at most keep the value below 2^28. "1a;x=y" is cut to "1a" above and
        // gives 26.
        if (size.empty() || size.size() > 7 || size.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return HTTP_MALFORMED;
        const size_t n = std::stoul(size, nullptr, 16);
        // Checked when the size is announced, before any of the chunk's data is stored.
        if (m_body.size() + n > kHttpMaxBody) return HTTP_TOO_LARGE;
        if (n == 0) m_trailer = true;
        else {
            m_chunkLeft = n;
            m_inChunk = true;
        }
    }
    // Drops only what was used; an incomplete line or line end stays for the next Feed.
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(at));
    return result;
}
