#include "ui/DibLayout.h"

#include <cstdint>

namespace {
uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

SDibLayout ParseDibLayout(const unsigned char* data, size_t size) {
    SDibLayout d{};
    if (!data || size < 12) return d;
    uint32_t headerSize = U32(data);
    if (headerSize == 12) {
        d.core = true;
        d.width = U16(data + 4);
        d.height = static_cast<int16_t>(U16(data + 6));
        d.bitCount = U16(data + 10);
        d.entrySize = 3;
    } else {
        if (headerSize < 16 || headerSize > size) return d;
        d.width = static_cast<int32_t>(U32(data + 4));
        d.height = static_cast<int32_t>(U32(data + 8));
        d.bitCount = U16(data + 14);
        d.entrySize = 4;
    }
    // Bit depths above 8 carry no colour table here (and 2 to the power of 16 or 32
    // entries would lie far outside any resource).
    size_t natural = (d.bitCount >= 1 && d.bitCount <= 8) ? (size_t(1) << d.bitCount) : 0;
    uint32_t used = (!d.core && headerSize >= 36) ? U32(data + 32) : 0;
    d.tableEntries = (!d.core && used != 0 && d.bitCount <= 8) ? used : natural;
    d.colours = used != 0 ? used : static_cast<unsigned>(natural);
    d.bitsOffset = headerSize + d.tableEntries * d.entrySize;
    d.ok = d.width > 0 && d.height != 0 && d.bitCount > 0 && d.bitsOffset < size;
    return d;
}

bool WantsPalette(unsigned bitmapColours, int screenBitsPerPixel, bool screenHasPalette) {
    return bitmapColours == 256 && screenBitsPerPixel > 4 && screenBitsPerPixel <= 8 && screenHasPalette;
}
