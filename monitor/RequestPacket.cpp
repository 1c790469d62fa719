/*
 * Builds and checks the block of bytes that carries a request between two copies of the program.
 * Build and CopyFrom both empty the packet first and fill it only at the end of their checks, so a
 * refused call leaves nothing of an earlier packet. The readers take lengths and offsets straight
 * from the stored header, relying on those checks, and treat a packet shorter than a header as
 * empty.
 */
#include "monitor/RequestPacket.h"

#include <cstring>

namespace {

// Put together byte by byte, so the source needs no alignment and the host's byte order does not
// matter.
uint32_t Word(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutWord(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Total size the header's fields imply, or false on a 32-bit overflow.
bool ImpliedTotal(uint32_t itemCount, uint32_t itemSize, uint32_t dataLength, uint32_t* total) {
    // One item of 520 bytes with 2 data bytes gives 2 + 520 + 16 + 40 = 578.
    uint64_t t = static_cast<uint64_t>(dataLength) + static_cast<uint64_t>(itemCount) * itemSize +
                 static_cast<uint64_t>(itemCount) * REQUEST_INDEX_ENTRY + REQUEST_HEADER_SIZE;
    if (t > UINT32_MAX) return false;
    *total = static_cast<uint32_t>(t);
    return true;
}

}  // namespace

bool CRequestPacket::Build(uint32_t itemCount, uint32_t itemSize, const void* data, uint32_t dataLength) {
    m_bytes.clear();
    uint32_t total = 0;
    if (!ImpliedTotal(itemCount, itemSize, dataLength, &total)) return false;
    if (dataLength && !data) return false;
    // Zeroing everything here also clears the index, the items and header bytes 24 to 39, which
    // nothing below writes.
    m_bytes.assign(total, 0);
    uint8_t* p = m_bytes.data();
    PutWord(p + 0, total);
    PutWord(p + 4, REQUEST_HEADER_SIZE);
    PutWord(p + 8, itemCount * REQUEST_INDEX_ENTRY);
    PutWord(p + 12, itemSize);
    PutWord(p + 16, itemCount);
    PutWord(p + 20, dataLength);
    // With one item the data starts at 40 + 16 = 56.
    if (dataLength) std::memcpy(p + REQUEST_HEADER_SIZE + itemCount * REQUEST_INDEX_ENTRY, data, dataLength);
    return true;
}

bool CRequestPacket::CopyFrom(const void* bytes, size_t available) {
    m_bytes.clear();
    if (!bytes || available < REQUEST_HEADER_SIZE) return false;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const uint32_t total = Word(p + 0);
    const uint32_t header = Word(p + 4);
    const uint32_t indexSize = Word(p + 8);
    const uint32_t itemSize = Word(p + 12);
    const uint32_t itemCount = Word(p + 16);
    const uint32_t dataLength = Word(p + 20);
    if (header != REQUEST_HEADER_SIZE || total > available) return false;
    // Multiplied in 64 bits: a count of 0x10000001 would wrap to an index size of 16 in 32 bits
    // and pass. The match also keeps the count below 2^28.
    if (static_cast<uint64_t>(itemCount) * REQUEST_INDEX_ENTRY != indexSize) return false;
    uint32_t implied = 0;
    if (!ImpliedTotal(itemCount, itemSize, dataLength, &implied) || implied != total) return false;
    // Bytes that arrived beyond the stated total are dropped.
    m_bytes.assign(p, p + total);
    return true;
}

uint32_t CRequestPacket::DataLength() const {
    return m_bytes.size() >= REQUEST_HEADER_SIZE ? Word(m_bytes.data() + 20) : 0;
}

int CRequestPacket::GetData(void* out, size_t size) const {
    if (m_bytes.size() < REQUEST_HEADER_SIZE) return -1;
    const uint32_t length = DataLength();
    // Nothing is copied in part. A packet without data returns 0 even for a null buffer; an empty
    // packet has already returned -1.
    if (length > size || (length && !out)) return -1;
    const uint32_t offset = REQUEST_HEADER_SIZE + Word(m_bytes.data() + 8);
    if (length) std::memcpy(out, m_bytes.data() + offset, length);
    return static_cast<int>(length);
}

int CRequestPacket::FirstRequest() const {
    if (m_bytes.size() < REQUEST_HEADER_SIZE) return 0;
    const uint32_t length = DataLength();
    const uint8_t* data = m_bytes.data() + REQUEST_HEADER_SIZE + Word(m_bytes.data() + 8);
    // The earliest match wins, not the larger code: data bytes 0, 8, 9 give 8.
    for (uint32_t i = 0; i < length; ++i) {
        if (data[i] == REQUEST_SHOW_WINDOW || data[i] == REQUEST_MONITOR) return data[i];
    }
    return 0;
}
