// Where the parts of a device-independent bitmap resource lie, read from its header
// bytes without Win32, and whether the screen needs a palette for it.
#pragma once
#include <cstddef>

struct SDibLayout {
    bool ok;               // the header is complete and the bits lie inside the resource
    bool core;             // the 12-byte header of the oldest format
    int width;
    int height;            // as stored (negative for a top-down bitmap)
    int bitCount;
    unsigned colours;      // colours the bitmap uses (for the palette rule)
    size_t entrySize;      // bytes per colour table entry (3 or 4)
    size_t tableEntries;
    size_t bitsOffset;     // from the start of the header
};

SDibLayout ParseDibLayout(const unsigned char* data, size_t size);

// Only a 256-colour bitmap on a palette screen of 5 to 8 bits per pixel needs its own
// palette; everywhere else the colours are matched by the display.
bool WantsPalette(unsigned bitmapColours, int screenBitsPerPixel, bool screenHasPalette);
