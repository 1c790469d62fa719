// The exporter's HTTP/1.1 request reader: bytes in as they arrive, one request or one
// refusal out. Every part is bounded (request line, header bytes, header count), so a
// client can make it hold at most kHttpMaxHeaderBytes. Pure (no windows.h): it builds
// natively for fuzzing.
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

enum {
    kHttpMaxRequestLine = 4096,   // method, target and version with the line end
    kHttpMaxHeaderBytes = 8192,   // the header lines after the request line, together
    kHttpMaxHeaders = 64,
};

struct HttpRequest {
    std::string method;   // as sent: methods are case-sensitive
    std::string target;   // origin form, "/path?query"
    std::string path;     // before '?', not decoded
    std::string query;    // after '?', not decoded; empty without one
    int minorVersion = 1; // HTTP/1.minor
    // Names in lower case, values with the blanks around them cut, in the order sent.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first value of a header named in lower case, or null.
    const std::string* Header(const char* lowerName) const;
};

enum class HttpParse { More, Done, Error };

class CHttpRequestReader {
public:
    // Takes the next bytes. Once it answered Done or Error it takes nothing more: the
    // exporter answers one request per connection and closes it.
    HttpParse Feed(const char* data, size_t size);
    // The end of the stream before a whole request: Error, unless nothing was sent.
    HttpParse Closed();

    const HttpRequest& Request() const { return m_request; }
    // After Error: the status to answer (400, 405, 414, 431, 501, 505; 0 when the
    // connection is best closed without a word) and a one-line reason.
    int ErrorStatus() const { return m_status; }
    const char* ErrorReason() const { return m_reason; }
    bool Started() const { return m_started; }

private:
    HttpParse Fail(int status, const char* reason);
    HttpParse TakeLine(const std::string& line);
    HttpParse TakeRequestLine(const std::string& line);
    HttpParse TakeHeaderLine(const std::string& line);
    HttpParse Finish();

    enum class Stage { RequestLine, Headers, Done, Error };
    Stage m_stage = Stage::RequestLine;
    std::string m_line;          // the line being read, without its end
    size_t m_headerBytes = 0;
    bool m_started = false;
    HttpRequest m_request;
    int m_status = 0;
    const char* m_reason = "";
};

// The value of a query parameter, percent-decoded ('+' is a blank). 1 found, 0 absent,
// -1 malformed (a bad escape, a NUL, or the name twice: which one is meant is unclear).
int QueryParameter(const std::string& query, const char* name, std::string& value);

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

// The status line's reason for the statuses the exporter answers.
const char* HttpReason(int status);
// The whole response; every answer closes its connection, and HEAD gets the headers only.
std::string FormatHttpResponse(const HttpResponse& response, bool headOnly);
// A one-line text answer (a refusal): the text and a line end.
HttpResponse TextResponse(int status, const std::string& line);
