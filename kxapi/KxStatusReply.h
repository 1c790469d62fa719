// The printer's 256-byte status reply, built from a printer state: the one encoder of the
// layout that the status decoder reads, used by the simulated printer and by every link
// that speaks another protocol. Pure code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Named places of the reply; each has one offset and width.
enum KxReplyField {
    KXF_PROTOCOL_ERROR,  // byte 2
    KXF_ACTIVITY,        // byte 17
    KXF_STATUS,          // 18, 16-bit
    KXF_DETAIL_A,        // 20, 16-bit
    KXF_DETAIL_B,        // 22, 16-bit
    KXF_MODE,            // 36
    KXF_DETAIL,          // 41, 16-bit
    KXF_CONDITION,       // 117, 16-bit big-endian
    KXF_TONER,           // 122
    KXF_SECOND,          // 125
    KXF_PAPER_SIZE,      // 129
    KXF_PAPER_LEVEL,     // 135
    KXF_TRAY,            // 161
    KXF_COUNT
};

enum {
    kKxReplySize = 256,
    kKxReplyHostOffset = 45,
    kKxReplyHostSize = 64,
    // No-value forms of the level bytes.
    kKxLevelUnknown = 0xFE,  // toner: a level the printer cannot tell
    kKxLevelNone = 0xFF,     // toner or second consumable: none to show
    kKxNoTray = 0,
};

// The library's own part of a reply it builds for a printer that speaks another protocol:
// what the native layout has no place for. It lies in bytes the status decoder does not
// read, behind a mark, so a native printer's reply never carries it by chance of one byte.
enum {
    kKxExtOffset = 168,
    kKxExtMarkSize = 4,
    kKxExtTonerState = kKxExtOffset + 4,
    kKxExtSecondState = kKxExtOffset + 5,
    kKxExtPaperState = kKxExtOffset + 6,
    kKxExtModelLength = kKxExtOffset + 7,  // the model's whole length; 0 none told
    kKxExtReasonOffset = kKxExtOffset + 8,
    kKxExtReasonSize = 48,
    kKxExtModelOffset = kKxExtReasonOffset + kKxExtReasonSize,
    kKxExtModelSize = 32,  // a longer model is cut here; its length says so
};
static_assert(kKxExtModelOffset + kKxExtModelSize <= 256, "the extension fits the reply");
inline const uint8_t kKxExtMark[kKxExtMarkSize] = {'K', 'X', 'S', 1};
// Level states of the extension; a level byte with a number is kKxStateKnown.
enum : uint8_t {
    kKxStateKnown = 0,
    kKxStateUnknown = 1,
    kKxStateSomeRemaining = 2,
    kKxStateUnrestricted = 3,
    kKxStateNone = 4,
};

// Largest value a field holds (0xFF or 0xFFFF).
long KxReplyFieldMax(KxReplyField field);
// Writes a value into a reply of at least kKxReplySize bytes.
void PutReplyField(std::vector<uint8_t>& reply, KxReplyField field, long value);
// kKxReplySize bytes with the markers the decoder checks and every field 0.
std::vector<uint8_t> EmptyStatusReply();
// The job host name, cut at 64 bytes.
void PutReplyHost(std::vector<uint8_t>& reply, const std::string& host);

// What a printer says about itself, in the reply's own terms.
struct KxPrinterState {
    uint16_t status = 1000;
    uint8_t activity = 0;
    uint16_t detail = 0;
    uint16_t detailA = 0;
    uint16_t detailB = 0;
    uint8_t mode = 0;
    uint8_t protocolError = 0;
    uint16_t condition = 0;      // consumables-low bits
    uint8_t toner = kKxLevelNone;   // 0..100 or a no-value form
    uint8_t second = kKxLevelNone;  // 0..100 or kKxLevelNone
    uint8_t paperSize = 0;       // paper size code
    uint8_t paperLevel = 0;      // 0..100
    uint8_t tray = kKxNoTray;    // tray code, 0 none
    std::string jobHost;

    // The extension: written only when `extended` is set (the links of other protocols;
    // the simulated native printer leaves it out). A level state other than known goes
    // with a level byte that holds no number.
    bool extended = false;
    uint8_t tonerState = kKxStateNone;
    uint8_t secondState = kKxStateNone;
    uint8_t paperState = kKxStateNone;
    // What the printer named that the status tables have no words for (a vendor's
    // keyword, an alert's own description), cut at 48 bytes; shown in the detail text.
    std::string reason;
    // The model the printer names at this poll (its device ID's MDL:), so that a device
    // that starts answering as another model is seen at once; empty when not told.
    std::string model;
};

// The model of a device ID: the text after "MDL:" up to the next ";", as the monitor
// reads it; empty without one.
std::string KxModelOfDeviceId(const std::string& deviceId);

std::vector<uint8_t> BuildStatusReply(const KxPrinterState& state);

// Adds a name to a reason's list, ", " between names, unless that very name is there.
void AddReasonName(std::string& reason, const std::string& name);
