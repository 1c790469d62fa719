// FD_SETSIZE bounds how many sockets one select() watches; the reader watches every
// connection being read and the listening socket.
#define FD_SETSIZE 320
#include "tools/pwtexport/HttpServer.h"

#include <ws2tcpip.h>
#include <process.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/Handles.h"

namespace {

const int kMaxReading = FD_SETSIZE - 8;

void SetNonBlocking(SOCKET s) {
    u_long on = 1;
    ::ioctlsocket(s, FIONBIO, &on);
}

// Best effort for a short answer from the reader thread, which never waits on a client:
// what the socket buffer does not take at once is dropped with the connection.
void SendShort(SOCKET s, const HttpResponse& response) {
    const std::string text = FormatHttpResponse(response, false);
    ::send(s, text.data(), static_cast<int>(text.size()), 0);
    ::closesocket(s);
}

struct Job {
    SOCKET socket;
    HttpRequest request;
};

struct Shared {
    HttpHandler handler;
    HANDLE stop = nullptr;  // stopCopy's
    CHandle stopCopy;
    DWORD sendMs = 0;
    size_t waitingLimit = 0;
    CCriticalSection lock;
    std::deque<Job> jobs;   // (L)
    bool ending = false;    // (L)
    CHandle ready;          // semaphore: one count per job, and one per worker at the end
};

// Sends all of it within the deadline; false when the client does not take it in time or
// the server stops.
bool SendAll(const Shared& sh, SOCKET s, const std::string& data) {
    const DWORD start = ::GetTickCount();
    size_t sent = 0;
    while (sent < data.size()) {
        // Sent at once while the socket takes it; waited for only when its buffer is full.
        // The stop and the deadline are looked at before each wait, not before each send:
        // each look is a trip to the Wine server, and most answers take one send.
        const int chunk = static_cast<int>(std::min<size_t>(data.size() - sent, 64 * 1024));
        const int n = ::send(s, data.data() + sent, chunk, 0);
        if (n != SOCKET_ERROR) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (::WSAGetLastError() != WSAEWOULDBLOCK) return false;
        const DWORD spent = ::GetTickCount() - start;
        if (spent >= sh.sendMs || ::WaitForSingleObject(sh.stop, 0) == WAIT_OBJECT_0) return false;
        fd_set w;
        FD_ZERO(&w);
        FD_SET(s, &w);
        DWORD wait = sh.sendMs - spent;
        if (wait > 200) wait = 200;
        timeval tv = {static_cast<long>(wait / 1000), static_cast<long>((wait % 1000) * 1000)};
        if (::select(0, nullptr, &w, nullptr, &tv) == SOCKET_ERROR) return false;
    }
    return true;
}

unsigned __stdcall Worker(void* param) {
    std::unique_ptr<std::shared_ptr<Shared>> holder(static_cast<std::shared_ptr<Shared>*>(param));
    Shared& sh = **holder;
    for (;;) {
        ::WaitForSingleObject(sh.ready.Get(), INFINITE);
        Job job;
        {
            CLock lock(sh.lock);
            if (sh.jobs.empty()) {
                if (sh.ending) break;
                continue;
            }
            job = std::move(sh.jobs.front());
            sh.jobs.pop_front();
        }
        HttpResponse response;
        try {
            response = sh.handler(job.request);
        } catch (...) {
            response = TextResponse(500, "the exporter failed to answer");
        }
        // closesocket sends what is queued and then the end, as a shutdown would; each
        // socket call is a trip to the Wine server, so none is made twice.
        SendAll(sh, job.socket, FormatHttpResponse(response, job.request.method == "HEAD"));
        ::closesocket(job.socket);
    }
    return 0;
}

struct Reading {
    SOCKET socket;
    DWORD since;
    bool tryNow = false;
    CHttpRequestReader reader;
};

}  // namespace

bool ParseListenAddress(const std::string& text, std::string& host, unsigned short& port, std::string& why) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
        why = "--listen takes HOST:PORT, such as 127.0.0.1:9863";
        return false;
    }
    host = text.substr(0, colon);
    const std::string p = text.substr(colon + 1);
    char* end = nullptr;
    const long v = std::strtol(p.c_str(), &end, 10);
    if (p.size() > 5 || *end || v < 0 || v > 65535 || p.find_first_not_of("0123456789") != std::string::npos) {
        why = "the port of --listen is a number from 0 to 65535";
        return false;
    }
    port = static_cast<unsigned short>(v);
    return true;
}

CHttpServer::~CHttpServer() {
    if (m_listen != INVALID_SOCKET) ::closesocket(m_listen);
    if (m_winsock) ::WSACleanup();
}

bool CHttpServer::Listen(const std::string& host, unsigned short port, std::string& why) {
    if (!m_winsock) {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            why = "Winsock cannot be started";
            return false;
        }
        m_winsock = true;
    }
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (host == "*" || host == "0.0.0.0") addr.sin_addr.s_addr = htonl(INADDR_ANY);
    else if (host == "localhost") addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    else if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        why = "the host of --listen is a dotted IPv4 address, localhost or *";
        return false;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_listen == INVALID_SOCKET) {
        why = "no socket can be made";
        return false;
    }
    // Another program on the same port is an error, not something to share it with.
    BOOL exclusive = TRUE;
    ::setsockopt(m_listen, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, SOMAXCONN) != 0) {
        why = "cannot listen on " + host + ":" + std::to_string(port) + " (in use, or not an address of this computer)";
        ::closesocket(m_listen);
        m_listen = INVALID_SOCKET;
        return false;
    }
    int len = sizeof addr;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    SetNonBlocking(m_listen);
    return true;
}

void CHttpServer::Serve(HANDLE stop, const HttpHandler& handler, const HttpServerLimits& limits, DWORD stopMs) {
    if (m_listen == INVALID_SOCKET) return;
    auto sh = std::make_shared<Shared>();
    sh->handler = handler;
    // The workers' own copy: the caller may close its handle once this returns.
    HANDLE stopCopy = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), stop, ::GetCurrentProcess(), &stopCopy, SYNCHRONIZE, FALSE, 0);
    sh->stopCopy.Attach(stopCopy);
    sh->stop = stopCopy;
    sh->sendMs = limits.sendMs;
    sh->waitingLimit = static_cast<size_t>(limits.waiting > 0 ? limits.waiting : 1);
    sh->ready.Attach(::CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr));
    std::vector<HANDLE> workers;
    for (int i = 0; i < (limits.workers > 0 ? limits.workers : 1); ++i) {
        auto* holder = new std::shared_ptr<Shared>(sh);
        const uintptr_t h = ::_beginthreadex(nullptr, 0, &Worker, holder, 0, nullptr);
        if (!h) {
            delete holder;
            continue;
        }
        workers.push_back(reinterpret_cast<HANDLE>(h));
    }
    const size_t readingLimit = static_cast<size_t>(std::min(limits.connections > 0 ? limits.connections : 1, kMaxReading));
    std::vector<std::unique_ptr<Reading>> reading;

    while (::WaitForSingleObject(stop, 0) != WAIT_OBJECT_0) {
        fd_set r;
        FD_ZERO(&r);
        FD_SET(m_listen, &r);
        for (const auto& c : reading) FD_SET(c->socket, &r);
        timeval tv = {0, 100 * 1000};
        const int ready = ::select(0, &r, nullptr, nullptr, &tv);
        if (ready == SOCKET_ERROR) {
            ::Sleep(50);
            continue;
        }
        const DWORD now = ::GetTickCount();
        if (FD_ISSET(m_listen, &r)) {
            // One connection per round (select answers at once while more wait); beyond
            // the bound it is closed at once, so an attacker's connections cost neither a
            // thread nor a wait. It is non-blocking like the listening socket it came from.
            SOCKET s = ::accept(m_listen, nullptr, nullptr);
            if (s != INVALID_SOCKET && reading.size() >= readingLimit) {
                ::closesocket(s);
            } else if (s != INVALID_SOCKET) {
                std::unique_ptr<Reading> c(new Reading());
                c->socket = s;
                c->since = now;
                // The request often came with the connection: it is read in this round.
                c->tryNow = true;
                reading.push_back(std::move(c));
            }
        }
        for (size_t i = 0; i < reading.size();) {
            Reading& c = *reading[i];
            HttpParse state = HttpParse::More;
            if (c.tryNow || FD_ISSET(c.socket, &r)) {
                c.tryNow = false;
                char buf[4096];
                const int n = ::recv(c.socket, buf, sizeof buf, 0);
                if (n > 0) state = c.reader.Feed(buf, static_cast<size_t>(n));
                else if (n == 0 || ::WSAGetLastError() != WSAEWOULDBLOCK) state = c.reader.Closed();
            }
            bool drop = false;
            if (state == HttpParse::Done) {
                CLock lock(sh->lock);
                if (sh->jobs.size() >= sh->waitingLimit) {
                    SendShort(c.socket, TextResponse(503, "the exporter is busy; try again"));
                } else {
                    sh->jobs.push_back({c.socket, c.reader.Request()});
                    ::ReleaseSemaphore(sh->ready.Get(), 1, nullptr);
                }
                drop = true;
            } else if (state == HttpParse::Error) {
                if (c.reader.ErrorStatus() == 0) ::closesocket(c.socket);
                else SendShort(c.socket, TextResponse(c.reader.ErrorStatus(), c.reader.ErrorReason()));
                drop = true;
            } else if (now - c.since >= limits.requestMs) {
                if (c.reader.Started()) SendShort(c.socket, TextResponse(408, "the request did not arrive in time"));
                else ::closesocket(c.socket);
                drop = true;
            }
            if (drop) {
                reading[i] = std::move(reading.back());
                reading.pop_back();
            } else {
                ++i;
            }
        }
    }
    for (const auto& c : reading) ::closesocket(c->socket);
    {
        CLock lock(sh->lock);
        sh->ending = true;
        for (Job& j : sh->jobs) ::closesocket(j.socket);
        sh->jobs.clear();
    }
    ::ReleaseSemaphore(sh->ready.Get(), static_cast<LONG>(workers.size()), nullptr);
    if (!workers.empty())
        ::WaitForMultipleObjects(static_cast<DWORD>(workers.size()), workers.data(), TRUE, stopMs);
    for (HANDLE h : workers) ::CloseHandle(h);
}
