/*
 * Reads a bitmap header from raw little-endian bytes and works out where the colour table ends and
 * the pixel bits start. The result begins zeroed, so a header that is too short or inconsistent
 * comes back with ok false.
 */
#include "ui/DibLayout.h"

#include <cstdint>

#include "foundation/ByteOrder.h"

SDibLayout ParseDibLayout(const unsigned char* data, size_t size) {
    SDibLayout d{};
    if (!data || size < 12) return d;
    uint32_t headerSize = ReadLe32(data);
    if (headerSize == 12) {
        d.core = true;
        d.width = ReadLe16(data + 4);
        d.height = static_cast<int16_t>(ReadLe16(data + 6));
        d.bitCount = ReadLe16(data + 10);
        d.entrySize = 3;
    } else {
        // Sixteen bytes are the least that hold the bit count at offset 14.
        if (headerSize < 16 || headerSize > size) return d;
        d.width = static_cast<int32_t>(ReadLe32(data + 4));
        d.height = static_cast<int32_t>(ReadLe32(data + 8));
        d.bitCount = ReadLe16(data + 14);
        d.entrySize = 4;
    }
    // Bit depths above 8 carry no colour table here (and 2 to the power of 16 or 32
    // entries would lie far outside any resource).
    size_t natural = (d.bitCount >= 1 && d.bitCount <= 8) ? (size_t(1) << d.bitCount) : 0;
    uint32_t used = (!d.core && headerSize >= 36) ? ReadLe32(data + 32) : 0;
    d.tableEntries = (!d.core && used != 0 && d.bitCount <= 8) ? used : natural;
    d.colours = used != 0 ? used : static_cast<unsigned>(natural);
    // For example, a 40-byte header with 8 bits and no used count gives 40 + 256 * 4 = 1064; the
    // 12-byte header gives 12 + 256 * 3 = 780.
    d.bitsOffset = headerSize + d.tableEntries * d.entrySize;
    d.ok = d.width > 0 && d.height != 0 && d.bitCount > 0 && d.bitsOffset < size;
    return d;
}

bool WantsPalette(unsigned bitmapColours, int screenBitsPerPixel, bool screenHasPalette) {
    return bitmapColours == 256 && screenBitsPerPixel > 4 && screenBitsPerPixel <= 8 && screenHasPalette;
}
