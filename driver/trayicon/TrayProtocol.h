// What passes between the copies of the status icon program, as a WM_COPYDATA block: a
// later start hands its request to the running copy. A fixed-size record; a block of any
// other size or mark is refused, and every text is read back bounded and terminated.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    TRAY_REQUEST_MARK = 0x31525450u,  // "PTR1"
};

// A start's command line, parsed by the copy that was started.
struct TrayRequest {
    uint32_t mark;
    uint32_t remove;     // /R
    uint32_t uninstall;  // the option file came from the uninstall branch (/U in it)
    char printer[320];
    char port[320];
    char model[260];
};

// Copies a received block into out; false unless it is exactly one record of its kind.
bool ReadTrayRequest(const void* data, size_t size, TrayRequest* out);

// Bounded copy into a record's field, always terminated.
void SetTrayField(char* field, size_t size, const char* text);
