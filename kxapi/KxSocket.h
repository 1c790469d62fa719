// The library's socket edge: one time limit for every call, name lookups that give up
// with it, non-blocking connects and sends. Every link of PrinterLink.h is built on it.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// No export waits on the network longer than this, in total.
const DWORD kKxTimeoutMs = 2000;

class CDeadline {
public:
    explicit CDeadline(DWORD ms) : m_start(::GetTickCount()), m_ms(ms) {}
    // Milliseconds left, 0 when the time is up.
    DWORD Left() const {
        const DWORD spent = ::GetTickCount() - m_start;
        return spent >= m_ms ? 0 : m_ms - spent;
    }

private:
    DWORD m_start;
    DWORD m_ms;
};

struct CSocketAddress {
    sockaddr_storage storage;
    int length = 0;
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    int Family() const { return storage.ss_family; }
};

void CloseSocket(SOCKET& s);
// The name lookup ResolveAddress runs on its helper thread: getaddrinfo, or a test's slow
// one. Set before the first lookup.
typedef int(WSAAPI* KxNameLookup)(const char* host, const char* service, const addrinfo* hints, addrinfo** result);
void SetNameLookup(KxNameLookup lookup);
// A literal is taken at once; a name is looked up on a helper thread so that a slow
// resolver cannot hold the caller past the deadline (KX_ERR_TIMEOUT then). A name that
// does not resolve is KX_ERR_RESOLVE.
int ResolveAddress(const std::string& host, unsigned short port, const CDeadline& d, CSocketAddress& out);
// Waits until the socket can be read (or written): kSocketReady, kSocketTimedOut when the
// wait ran out (select says so; the deadline's coarse clock may still show time left),
// kSocketFailed when the socket failed.
enum SocketWait { kSocketFailed = -1, kSocketTimedOut = 0, kSocketReady = 1 };
SocketWait WaitSocket(SOCKET s, bool write, const CDeadline& d);
// A connected, non-blocking TCP socket, or INVALID_SOCKET with the code (KX_ERR_REFUSED
// when the printer refused the connection).
SOCKET ConnectTcp(const std::string& host, unsigned short port, const CDeadline& d, int& code);
int SendAll(SOCKET s, const uint8_t* data, size_t size, const CDeadline& d);
// Some bytes (appended), 0 at the peer's close, or a negative code.
int ReceiveSome(SOCKET s, std::vector<uint8_t>& into, const CDeadline& d);
