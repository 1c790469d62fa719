// The frames KXAPI.DLL and the printer (here printersim) exchange over TCP. Pure code,
// shared by both ends and built natively for fuzzing.
//
// Request:  'K' 'X' op 0  length(u32 LE)  payload
// Response: 'K' 'X' op|0x80 0  code(i32 LE)  length(u32 LE)  payload
// Each request gets exactly one response; anything else closes the connection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum KxOp : uint8_t {
    KXOP_DEVICE_ID = 1,  // payload -: device ID text
    KXOP_CHANNELS = 2,   // payload -: 8-byte entries (number, attributes; u32 LE)
    KXOP_OPEN = 3,       // payload channel (u32 LE): code 0 or negative
    KXOP_STATUS = 4,     // payload -: status reply (code 0 and no payload: no status)
    KXOP_SEND = 5,       // payload command bytes: the printer's reply, possibly empty
};

enum { kKxRequestHeader = 8, kKxResponseHeader = 12, kKxMaxPayload = 65536 };

std::vector<uint8_t> KxRequest(uint8_t op, const void* payload, size_t length);
std::vector<uint8_t> KxResponse(uint8_t op, int32_t code, const void* payload, size_t length);

// Frame readers over what has arrived so far: 1 with a whole frame (its size in *used),
// 0 when more bytes are needed, -1 when the bytes cannot be a frame.
struct KxFrame {
    uint8_t op = 0;
    int32_t code = 0;
    const uint8_t* payload = nullptr;
    size_t length = 0;
};
int KxParseRequest(const uint8_t* data, size_t size, KxFrame& frame, size_t* used);
int KxParseResponse(const uint8_t* data, size_t size, KxFrame& frame, size_t* used);

uint32_t KxGet32(const uint8_t* p);
void KxPut32(std::vector<uint8_t>& out, uint32_t v);
