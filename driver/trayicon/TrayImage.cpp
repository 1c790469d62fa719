/*
 * Builds a printer's icon pixel by pixel. The icon resource is loaded at the wanted size, its
 * colour and mask bitmaps are read into 32-bit buffers, the state's mark is painted over the
 * colours, and a new icon is made from the result. The bitmaps and the loaded icon are released on
 * the way, so the caller owns just the icon returned.
 */
#include "driver/trayicon/TrayImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/trayicon/TrayState.h"

namespace {

// The 32-bit top-down pixels of a bitmap, or false.
bool ReadPixels(HDC dc, HBITMAP bitmap, int size, std::vector<uint32_t>& out) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    // A negative height asks for rows top-down, the order in which DrawTrayMark counts them.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    out.assign(static_cast<size_t>(size) * size, 0);
    return ::GetDIBits(dc, bitmap, 0, size, out.data(), &bi, DIB_RGB_COLORS) == size;
}

}  // namespace

HICON MakeStateIcon(HMODULE module, int iconId, int size, int state) {
    if (!module || size <= 0) return nullptr;
    HICON base = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(iconId), IMAGE_ICON, size, size, 0));
    if (!base) return nullptr;
    ICONINFO info = {};
    if (!::GetIconInfo(base, &info)) {
        ::DestroyIcon(base);
        return nullptr;
    }
    std::vector<uint32_t> colour, mask;
    HDC dc = ::GetDC(nullptr);
    // A black-and-white icon has no colour bitmap, so it ends in null here.
    const bool read = info.hbmColor && ReadPixels(dc, info.hbmColor, size, colour) && info.hbmMask &&
                      ReadPixels(dc, info.hbmMask, size, mask);
    ::ReleaseDC(nullptr, dc);
    // GetIconInfo made both bitmaps as copies for the caller, so they leak unless deleted apart
    // from the icon.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    ::DestroyIcon(base);
    if (!read) return nullptr;

    // An icon without an alpha channel keeps its shape in the mask.
    bool hasAlpha = false;
    // One pixel with alpha is enough. The test must come before the mark is painted, whose opaque
    // pixels would pass for an alpha channel.
    for (uint32_t px : colour) hasAlpha = hasAlpha || (px >> 24) != 0;
    if (!hasAlpha)
        for (size_t i = 0; i < colour.size(); ++i) colour[i] = (colour[i] & 0x00FFFFFFu) | ((mask[i] & 0xFFFFFF) ? 0 : 0xFF000000u);
    DrawTrayMark(colour.data(), size, state);

    // The V5 header is used because it can name an alpha mask.
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HBITMAP colourBitmap = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    if (!colourBitmap || !bits) {
        if (colourBitmap) ::DeleteObject(colourBitmap);
        return nullptr;
    }
    std::memcpy(bits, colour.data(), colour.size() * sizeof(uint32_t));
    // The mask says the same as the alpha channel, for whoever draws without alpha.
    const int stride = ((size + 15) / 16) * 2;
    // CreateBitmap takes rows padded to 16 bits: size 20 gives (35 / 16) * 2 = 4 bytes a row. The
    // leftmost pixel is the high bit, and a set bit means transparent.
    std::vector<uint8_t> maskBits(static_cast<size_t>(stride) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((colour[static_cast<size_t>(y) * size + x] >> 24) == 0) maskBits[y * stride + x / 8] |= 0x80 >> (x % 8);
    HBITMAP maskBitmap = ::CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO made = {};
    made.fIcon = TRUE;
    made.hbmColor = colourBitmap;
    made.hbmMask = maskBitmap;
    // The new icon gets copies of the bitmaps, so both are deleted whether or not it was made.
    HICON icon = maskBitmap ? ::CreateIconIndirect(&made) : nullptr;
    ::DeleteObject(colourBitmap);
    if (maskBitmap) ::DeleteObject(maskBitmap);
    return icon;
}
