#include "kxapi/KxSocket.h"

#include <cstring>
#include <map>

#include "kxapi/KxApiTypes.h"

namespace {

KxNameLookup g_lookup = ::getaddrinfo;

// Shared by the callers waiting for one host and the lookup thread; whoever lets go last
// frees it, so a caller that gave up leaves the thread nothing dangling.
struct LookupJob {
    LONG refs = 1;  // the thread's
    std::string key;
    std::string host;
    std::string port;
    HANDLE done = nullptr;
    HMODULE pinned = nullptr;
    addrinfo* result = nullptr;
    int rc = -1;
};

// The lookups in flight, by host and port: a poll that finds its host's lookup still
// running waits for that one instead of starting another beside it.
SRWLOCK g_jobsLock = SRWLOCK_INIT;
std::map<std::string, LookupJob*> g_jobs;

void ReleaseJob(LookupJob* job) {
    if (::InterlockedDecrement(&job->refs) != 0) return;
    if (job->result) ::freeaddrinfo(job->result);
    if (job->done) ::CloseHandle(job->done);
    delete job;
}

// The thread holds a reference on the module its code is in, taken before it started:
// a caller that gave up may release and unload the library while the resolver still
// has the thread, which then returns into code that is still there.
DWORD WINAPI LookupThread(void* param) {
    LookupJob* job = static_cast<LookupJob*>(param);
    WSADATA wsa;
    const bool winsock = ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    job->rc = g_lookup(job->host.c_str(), job->port.c_str(), &hints, &job->result);
    if (winsock) ::WSACleanup();
    ::AcquireSRWLockExclusive(&g_jobsLock);
    auto found = g_jobs.find(job->key);
    if (found != g_jobs.end() && found->second == job) g_jobs.erase(found);
    ::ReleaseSRWLockExclusive(&g_jobsLock);
    ::SetEvent(job->done);
    const HMODULE pinned = job->pinned;
    ReleaseJob(job);
    ::FreeLibraryAndExitThread(pinned, 0);
    return 0;
}

// The running lookup of that host, or a new one; held for the caller. Null when no
// thread could be started.
LookupJob* JoinLookup(const std::string& host, const std::string& port) {
    const std::string key = host + "|" + port;
    ::AcquireSRWLockExclusive(&g_jobsLock);
    auto found = g_jobs.find(key);
    if (found != g_jobs.end()) {
        LookupJob* job = found->second;
        ::InterlockedIncrement(&job->refs);
        ::ReleaseSRWLockExclusive(&g_jobsLock);
        return job;
    }
    LookupJob* job = new LookupJob;
    job->key = key;
    job->host = host;
    job->port = port;
    job->done = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    if (job->done && ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                          reinterpret_cast<LPCSTR>(&LookupThread), &job->pinned)) {
        job->refs = 2;  // the thread's and the caller's
        thread = ::CreateThread(nullptr, 0, LookupThread, job, 0, nullptr);
        if (!thread) {
            ::FreeLibrary(job->pinned);
            job->refs = 1;
        }
    }
    if (!thread) {
        ::ReleaseSRWLockExclusive(&g_jobsLock);
        ReleaseJob(job);
        return nullptr;
    }
    ::CloseHandle(thread);
    g_jobs[key] = job;
    ::ReleaseSRWLockExclusive(&g_jobsLock);
    return job;
}

bool TakeFirst(const addrinfo* list, CSocketAddress& out) {
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof out.storage) continue;
        std::memset(&out.storage, 0, sizeof out.storage);
        std::memcpy(&out.storage, a->ai_addr, a->ai_addrlen);
        out.length = static_cast<int>(a->ai_addrlen);
        return true;
    }
    return false;
}

}  // namespace

void SetNameLookup(KxNameLookup lookup) { g_lookup = lookup ? lookup : ::getaddrinfo; }

void CloseSocket(SOCKET& s) {
    if (s != INVALID_SOCKET) ::closesocket(s);
    s = INVALID_SOCKET;
}

int ResolveAddress(const std::string& host, unsigned short port, const CDeadline& d, CSocketAddress& out) {
    const std::string name = host == "localhost" ? "127.0.0.1" : host;
    const std::string service = std::to_string(port);
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name.c_str(), service.c_str(), &hints, &list) == 0) {
        const bool ok = TakeFirst(list, out);
        ::freeaddrinfo(list);
        return ok ? 0 : KX_ERR_CONNECT;
    }
    LookupJob* job = JoinLookup(name, service);
    if (!job) return KX_ERR_CONNECT;
    int r = KX_ERR_TIMEOUT;
    if (::WaitForSingleObject(job->done, d.Left()) == WAIT_OBJECT_0)
        r = job->rc != 0 ? KX_ERR_RESOLVE : TakeFirst(job->result, out) ? 0 : KX_ERR_CONNECT;
    ReleaseJob(job);
    return r;
}

SocketWait WaitSocket(SOCKET s, bool write, const CDeadline& d) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    fd_set errors;
    FD_ZERO(&errors);
    FD_SET(s, &errors);
    const DWORD left = d.Left();
    timeval tv = {static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
    const int r = ::select(0, write ? nullptr : &set, write ? &set : nullptr, &errors, &tv);
    if (r == 0) return kSocketTimedOut;
    return r > 0 && FD_ISSET(s, &set) ? kSocketReady : kSocketFailed;
}

SOCKET ConnectTcp(const std::string& host, unsigned short port, const CDeadline& d, int& code) {
    CSocketAddress addr;
    code = ResolveAddress(host, port, d, addr);
    if (code < 0) return INVALID_SOCKET;
    SOCKET s = ::socket(addr.Family(), SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        code = KX_ERR_CONNECT;
        return s;
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    BOOL noDelay = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
    if (::connect(s, addr.Get(), addr.length) != 0) {
        int e = ::WSAGetLastError();
        if (e == WSAEWOULDBLOCK || e == WSAEINPROGRESS) {
            const SocketWait wait = WaitSocket(s, true, d);
            const bool ready = wait == kSocketReady;
            if (wait == kSocketTimedOut) {
                CloseSocket(s);
                code = KX_ERR_TIMEOUT;
                return s;
            }
            // A refusal shows as the socket's error, whether select called it writable
            // or failed.
            int err = 0, len = sizeof err;
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len);
            e = err != 0 ? err : ready ? 0 : WSAECONNREFUSED;
        }
        if (e != 0) {
            CloseSocket(s);
            code = e == WSAECONNREFUSED || e == WSAECONNRESET ? KX_ERR_REFUSED : KX_ERR_CONNECT;
            return s;
        }
    }
    code = 0;
    return s;
}

int SendAll(SOCKET s, const uint8_t* data, size_t size, const CDeadline& d) {
    size_t done = 0;
    while (done < size) {
        const SocketWait wait = WaitSocket(s, true, d);
        if (wait != kSocketReady) return wait == kSocketTimedOut ? KX_ERR_TIMEOUT : KX_ERR_CLOSED;
        const int n = ::send(s, reinterpret_cast<const char*>(data + done), static_cast<int>(size - done), 0);
        if (n <= 0) {
            if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) continue;
            return KX_ERR_CLOSED;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

int ReceiveSome(SOCKET s, std::vector<uint8_t>& into, const CDeadline& d) {
    char chunk[4096];
    for (;;) {
        const SocketWait wait = WaitSocket(s, false, d);
        if (wait != kSocketReady) return wait == kSocketTimedOut ? KX_ERR_TIMEOUT : KX_ERR_CLOSED;
        const int n = ::recv(s, chunk, sizeof chunk, 0);
        if (n == 0) return 0;
        if (n < 0) {
            if (::WSAGetLastError() == WSAEWOULDBLOCK) continue;
            return KX_ERR_CLOSED;
        }
        into.insert(into.end(), chunk, chunk + n);
        return n;
    }
}
