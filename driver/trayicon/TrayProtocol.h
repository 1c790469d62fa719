// What passes between the copies of the status icon program, as WM_COPYDATA blocks: a
// later start hands its request to the running copy, and each printer's watcher reports
// what its printer shows. Fixed-size records; a block of any other size or mark is
// refused, and every text is read back bounded and terminated.
#pragma once
#include <cstddef>
#include <cstdint>

enum : uint32_t {
    TRAY_REQUEST_MARK = 0x31525450u,  // "PTR1"
    TRAY_REPORT_MARK = 0x31535450u,   // "PTS1"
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

// One printer's status, sent by its watcher when what the icon shows changes.
struct TrayReport {
    uint32_t mark;
    int32_t number;    // status number (record code or option code)
    int32_t state;     // TrayState
    int32_t balloon;   // 1: a new condition the user's choices ask to be told of
    char printer[320];
    char message[512];  // the status message in the printer's language, one line
};

// Copies a received block into out; false unless it is exactly one record of its kind.
bool ReadTrayRequest(const void* data, size_t size, TrayRequest* out);
bool ReadTrayReport(const void* data, size_t size, TrayReport* out);

// Bounded copy into a record's field, always terminated.
void SetTrayField(char* field, size_t size, const char* text);

// A printer name as it travels on a watcher's command line: two hex digits per byte, so
// no quote or blank of the name can change how the line is split.
#include <string>
std::string HexText(const std::string& bytes);
// false for an odd length or a character that is not a hex digit.
bool UnhexText(const char* hex, std::string* out);
