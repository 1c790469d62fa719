/*
 * Builds request and response frames into new byte vectors and reads both kinds back through one
 * shared parser. A reader calls it again with the grown buffer until the result is not 0. The
 * parsed payload points into that buffer, so it is good only while the buffer stays unchanged.
 */
#include "kxapi/KxWire.h"

#include "foundation/ByteOrder.h"

uint32_t KxGet32(const uint8_t* p) { return ReadLe32(p); }

void KxPut32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> KxRequest(uint8_t op, const void* payload, size_t length) {
    std::vector<uint8_t> out = {'K', 'X', op, 0};
    KxPut32(out, static_cast<uint32_t>(length));
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    // A null payload adds no bytes, yet the length is written as given, so null goes with length
    // 0.
    if (p) out.insert(out.end(), p, p + length);
    return out;
}

std::vector<uint8_t> KxResponse(uint8_t op, int32_t code, const void* payload, size_t length) {
    std::vector<uint8_t> out = {'K', 'X', static_cast<uint8_t>(op | 0x80), 0};
    KxPut32(out, static_cast<uint32_t>(code));
    KxPut32(out, static_cast<uint32_t>(length));
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    if (p) out.insert(out.end(), p, p + length);
    return out;
}

namespace {

int Parse(const uint8_t* data, size_t size, KxFrame& frame, size_t* used, bool response) {
    const size_t header = response ? kKxResponseHeader : kKxRequestHeader;
    // Check what has arrived of the header as it comes, so garbage is refused at once.
    if (size >= 1 && data[0] != 'K') return -1;
    if (size >= 2 && data[1] != 'X') return -1;
    if (size >= 3 && ((data[2] & 0x80) != 0) != response) return -1;
    if (size >= 4 && data[3] != 0) return -1;
    if (size < header) return 0;
    // The length ends both headers: offset 4 of a request's 8 bytes, offset 8 of a response's 12.
    const uint32_t length = KxGet32(data + header - 4);
    // Refused before the payload arrives, so a length of 65537 does not make the caller buffer it.
    if (length > kKxMaxPayload) return -1;
    if (size - header < length) return 0;
    frame.op = static_cast<uint8_t>(data[2] & 0x7F);
    frame.code = response ? static_cast<int32_t>(KxGet32(data + 4)) : 0;
    frame.payload = data + header;
    frame.length = length;
    if (used) *used = header + length;
    return 1;
}

}  // namespace

int KxParseRequest(const uint8_t* data, size_t size, KxFrame& frame, size_t* used) {
    return Parse(data, size, frame, used, false);
}

int KxParseResponse(const uint8_t* data, size_t size, KxFrame& frame, size_t* used) {
    return Parse(data, size, frame, used, true);
}
