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
    outcome = Outcome();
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
        const int h = n == 0 ? reader.Closed() : reader.Feed(chunk.data(), chunk.size());
        outcome.answered = reader.Started();
        outcome.httpStatus = reader.Status();
        if (h == HTTP_DONE) {
            body = reader.Body();
            if (!reader.KeepAlive() || n == 0) Close();
            m_failure = "";
            return 0;
        }
        if (h < 0) {
            if (n == 0 && !reader.Started()) return Fail(KX_ERR_CLOSED, "the printer closed the connection");
            return Fail(KX_ERR_PROTOCOL, "the printer's HTTP response is not one the library takes");
        }
        if (n == 0) return Fail(KX_ERR_CLOSED, "the printer closed the connection");
    }
}
