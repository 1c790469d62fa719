/*
 * Sends one request at a time and feeds what the stream receives to a fresh CHttpResponseReader
 * until the response is complete. The stream is made on demand by the factory and kept while both
 * sides allow another exchange. Each failure goes through Fail, which stores the text and closes
 * the stream, so the next exchange starts on a new one.
 */
#include "kxapi/HttpConnection.h"

#include "kxapi/HttpMessage.h"
#include "kxapi/KxApiTypes.h"

CHttpConnection::CHttpConnection(std::function<std::unique_ptr<CKxStream>()> makeStream, std::string host,
                                 unsigned short port)
    : m_makeStream(std::move(makeStream)), m_host(std::move(host)), m_port(port) {}

void CHttpConnection::Close() {
    if (m_stream) m_stream->Close();
}

int CHttpConnection::Fail(int code, const char* text) {
    m_failure = text;
    Close();
    return code;
}

int CHttpConnection::Exchange(const std::vector<uint8_t>& request, const CDeadline& d, std::vector<uint8_t>& body,
                              Outcome& outcome) {
    // Reset first, so that a failed connect does not report the previous exchange's status.
    outcome = Outcome();
    // Between a response and the next request a printer has nothing to say: bytes there
    // are an answer to no request of this one, and a close or an error ends the
    // connection. Either way the request goes out on a new connection.
    if (m_stream && m_stream->IsOpen() && m_stream->Pending()) Close();
    // Read after the check above, so a connection just dropped does not count as reused.
    outcome.reused = m_stream && m_stream->IsOpen();
    if (!outcome.reused) {
        m_stream = m_makeStream();
        const int r = m_stream->Connect(m_host, m_port, d);
        if (r < 0) return Fail(r, m_stream->LastFailure());
    }
    int r = m_stream->Send(request.data(), request.size(), d);
    if (r < 0) return Fail(r, m_stream->LastFailure());
    CHttpResponseReader reader;
    for (;;) {
        std::vector<uint8_t> chunk;
        const int n = m_stream->Receive(chunk, d);
        if (n < 0) {
            outcome.answered = reader.Started();
            return Fail(n, m_stream->LastFailure());
        }
        // Zero bytes mean the printer closed its side, which is a valid end only for a body
        // without a declared length.
        const int h = n == 0 ? reader.Closed() : reader.Feed(chunk.data(), chunk.size());
        outcome.answered = reader.Started();
        outcome.httpStatus = reader.Status();
        if (h == HTTP_DONE) {
            // The caller's body is written only here; a failed exchange leaves it as it was.
            body = reader.Body();
            if (!reader.KeepAlive() || n == 0) Close();
            m_failure = "";
            return 0;
        }
        if (h < 0) {
            if (n == 0 && !reader.Started()) return Fail(KX_ERR_CLOSED, "the printer closed the connection");
            // 404 has to be tested before the general HTTP error below, which would otherwise
            // swallow it.
            if (h == HTTP_NOT_OK && reader.Status() == 404)
                return Fail(KX_ERR_NOT_FOUND, "the printer has no queue at this path (HTTP 404)");
            if (h == HTTP_REDIRECT) return Fail(KX_ERR_PROTOCOL, "the printer sent the request elsewhere (redirect)");
            if (h == HTTP_NOT_OK) return Fail(KX_ERR_PROTOCOL, "the printer answered with an HTTP error");
            return Fail(KX_ERR_PROTOCOL, "the printer's HTTP response is malformed or too large");
        }
        if (n == 0) return Fail(KX_ERR_CLOSED, "the printer closed the connection");
    }
}
