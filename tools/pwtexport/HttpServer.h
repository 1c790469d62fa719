// The exporter's HTTP server: one thread reads every connection's request at once (each
// within its own deadline, so a client that sends a byte a second is cut), a fixed pool of
// workers answers complete requests, and whatever exceeds the bounds (connections being
// read, requests waiting for a worker) is closed or answered 503 at once. No thread is
// ever started for a client.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>

#include "tools/pwtexport/HttpRequest.h"

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpServerLimits {
    int workers = 4;             // requests answered at once
    int waiting = 16;            // complete requests waiting for a worker
    int connections = 256;       // connections whose request is being read
    DWORD requestMs = 5000;      // from the connection to the end of its request's headers
    DWORD sendMs = 10000;        // to hand the whole answer to the client
};

class CHttpServer {
public:
    CHttpServer() = default;
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    // Binds HOST:PORT (a dotted IPv4 address, "localhost" or "*"; port 0: a free one) and
    // listens; false with a one-line reason.
    bool Listen(const std::string& host, unsigned short port, std::string& why);
    unsigned short Port() const { return m_port; }
    // Serves until `stop` is signalled, then closes every connection and returns once the
    // workers have ended, or after stopMs with a worker still in its handler left to end
    // by itself: the handler (a copy of it) and what the workers share live on with it. A
    // worker abandons an answer the client does not take once `stop` is signalled.
    void Serve(HANDLE stop, const HttpHandler& handler, const HttpServerLimits& limits, DWORD stopMs = 1000);

private:
    SOCKET m_listen = INVALID_SOCKET;
    unsigned short m_port = 0;
    bool m_winsock = false;
};

// Splits "HOST:PORT"; false with a reason for anything else.
bool ParseListenAddress(const std::string& text, std::string& host, unsigned short& port, std::string& why);
