// The request one copy hands to another with WM_COPYDATA: a 40-byte header of
// little-endian 32-bit sizes, an index of 16 bytes per item, the data, then the items.
// A received packet comes from another process; it is taken only when its sizes add up
// and fit in the bytes that actually arrived.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum : uint32_t {
    REQUEST_PACKET_TAG = 10,     // dwData of the COPYDATASTRUCT
    REQUEST_HEADER_SIZE = 40,
    REQUEST_INDEX_ENTRY = 16,
    REQUEST_ITEM_SIZE = 520,
    REQUEST_SHOW_WINDOW = 9,     // a later start without monitor mode
    REQUEST_MONITOR = 8,         // a later start in monitor mode
};

class CRequestPacket {
public:
    CRequestPacket() = default;

    // Builds a packet with zeroed items. False (and an empty packet) if the sizes do not
    // fit in 32 bits.
    bool Build(uint32_t itemCount, uint32_t itemSize, const void* data, uint32_t dataLength);
    // Takes a received packet of `available` bytes. False, leaving the packet empty, when
    // the header is short, its sizes disagree, or it claims more bytes than arrived.
    bool CopyFrom(const void* bytes, size_t available);

    // Copies the data into `out`; its length, or -1 if `size` is too small.
    int GetData(void* out, size_t size) const;
    uint32_t DataLength() const;
    uint32_t TotalSize() const { return static_cast<uint32_t>(m_bytes.size()); }
    const uint8_t* Bytes() const { return m_bytes.empty() ? nullptr : m_bytes.data(); }

    // The first data byte that asks for something: REQUEST_SHOW_WINDOW, REQUEST_MONITOR,
    // or 0 when no byte does.
    int FirstRequest() const;

private:
    std::vector<uint8_t> m_bytes;
};
