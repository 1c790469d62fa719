// The HTTP/1.1 around IPP: the POST request's header, and a reader of responses that are
// delimited by Content-Length, chunked, or by the server's close. Headers and bodies are
// bounded; redirects are refused (a printer has no business sending the request
// elsewhere). Pure code, built natively for fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum { kHttpMaxHeader = 16384, kHttpMaxBody = 1 << 20 };

enum {
    HTTP_MORE = 0,           // feed more bytes
    HTTP_DONE = 1,           // a whole response
    HTTP_MALFORMED = -1,
    HTTP_TOO_LARGE = -2,
    HTTP_REDIRECT = -3,
    HTTP_NOT_OK = -4,        // any status but 200
};

// "POST PATH HTTP/1.1" with Host, Content-Type application/ipp and Content-Length.
std::string HttpPostHeader(const std::string& host, unsigned short port, const std::string& path, size_t length);

class CHttpResponseReader {
public:
    // Bytes as they arrive; HTTP_MORE, HTTP_DONE or a failure. Bytes past the response
    // are a failure: one response answers one request.
    int Feed(const uint8_t* data, size_t size);
    // The server closed the connection: HTTP_DONE for a body that runs to the close.
    int Closed();
    bool Started() const { return !m_buffer.empty() || m_headerDone; }
    int Status() const { return m_status; }
    bool KeepAlive() const { return m_keepAlive; }
    const std::vector<uint8_t>& Body() const { return m_body; }

private:
    int Step();
    int ParseHeader(const std::string& header);
    int ReadChunks();

    enum Framing { FRAMING_LENGTH, FRAMING_CHUNKED, FRAMING_CLOSE };
    std::vector<uint8_t> m_buffer;  // bytes not used yet
    std::vector<uint8_t> m_body;
    bool m_headerDone = false;
    bool m_done = false;
    int m_status = 0;
    bool m_keepAlive = true;
    Framing m_framing = FRAMING_CLOSE;
    size_t m_length = 0;
    bool m_trailer = false;
    size_t m_chunkLeft = 0;
    bool m_inChunk = false;
};
