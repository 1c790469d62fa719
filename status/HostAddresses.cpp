/*
 * Resolves a host name to dotted IPv4 texts through a socket library loaded at run time. Entry
 * points are fetched by name, then the library is started; once that succeeds, each outcome goes
 * through the single cleanup call before returning.
 */
#include <winsock2.h>
#include <windows.h>

#include "status/HostAddresses.h"

#include <cstdio>

#include "foundation/Handles.h"

namespace {

typedef int(WSAAPI* PFN_WSAStartup)(WORD, LPWSADATA);
typedef int(WSAAPI* PFN_WSACleanup)();
typedef struct hostent*(WSAAPI* PFN_gethostbyname)(const char*);

template <typename T>
T Entry(const CLibrary& library, const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(library.Proc(name)));
}

}  // namespace

// The socket library is loaded only for this lookup, so a computer without it still
// watches its printer (every job then counts as undecided).
int GetHostAddresses(const char* host, char* buffer, int* size) {
    // buffer may be null: the addresses are then only counted and *size tells the room needed.
    if (!host || !size) return -1;
    CLibrary library;
    if (!library.Load("WS2_32.DLL") && !library.Load("WSOCK32.DLL")) return -2;
    auto startup = Entry<PFN_WSAStartup>(library, "WSAStartup");
    auto cleanup = Entry<PFN_WSACleanup>(library, "WSACleanup");
    auto lookup = Entry<PFN_gethostbyname>(library, "gethostbyname");
    if (!startup || !cleanup || !lookup) return -3;
    WSADATA data;
    if (startup(MAKEWORD(1, 1), &data) != 0) return -4;
    int result;
    if (data.wVersion != MAKEWORD(1, 1)) {
        result = -5;
    } else if (struct hostent* entry = lookup(host)) {
        if (!entry->h_addr_list) {
            result = -7;
        } else {
            const int room = *size;
            int count = 0;
            bool fitted = true;
            for (char** p = entry->h_addr_list; *p; ++p) {
                if (entry->h_addrtype != AF_INET || entry->h_length != 4) continue;
                const unsigned char* a = reinterpret_cast<const unsigned char*>(*p);
                // Counting goes on when room runs out: with 40 bytes and three addresses, two are
                // written, the third would need 48, so *size becomes 48 and the result is -8.
                if (buffer && (count + 1) * 16 <= room)
                    std::snprintf(buffer + count * 16, 16, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
                else
                    fitted = false;
                ++count;
            }
            *size = count * 16;
            result = fitted ? 1 : -8;
        }
    } else {
        result = -6;
    }
    // The host entry belongs to the socket library, so its addresses are copied out before this
    // call.
    cleanup();
    return result;
}
