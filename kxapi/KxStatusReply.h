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
};

std::vector<uint8_t> BuildStatusReply(const KxPrinterState& state);
