/*
 * Builds a printer's notification icon in memory and finds the size it should have. MakeStateIcon
 * loads the picked icon, reads its colour and mask into pixel arrays, settles the alpha, has
 * DrawTrayMark paint on the colour pixels, and packs the result into a new icon. CurrentIconSize
 * supplies the size that CTrayApp keeps and passes back in here. No state is kept between calls;
 * the finished icons are cached by CTrayApp::StateIcon.
 */
#include "driver/trayicon/TrayImage.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "driver/trayicon/TrayState.h"
#include "ui/Gdi.h"

namespace {

// The 32-bit top-down pixels of a bitmap, or false.
bool ReadPixels(HDC dc, HBITMAP bitmap, int size, std::vector<uint32_t>& out) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = size;
    // A negative height asks for the top row first, so pixel (x, y) is at y * size + x.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    out.assign(static_cast<size_t>(size) * size, 0);
    // GetDIBits returns the number of rows copied, so a bitmap with fewer than size rows counts as
    // a failure.
    return ::GetDIBits(dc, bitmap, 0, size, out.data(), &bi, DIB_RGB_COLORS) == size;
}

}  // namespace

HICON MakeStateIcon(HMODULE module, int iconId, int size, int state) {
    if (!module || size <= 0) return nullptr;
    std::vector<uint32_t> colour, mask;
    {
        CIcon base(static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(iconId), IMAGE_ICON, size, size, 0)));
        ICONINFO info = {};
        if (!base || !::GetIconInfo(base.Get(), &info)) return nullptr;
        // GetIconInfo hands over copies of both bitmaps, which the caller has to delete. A
        // monochrome icon has no colour bitmap and ends in null here.
        CBitmap colourPart(info.hbmColor), maskPart(info.hbmMask);
        CWindowDC screen(nullptr);
        if (!colourPart || !maskPart || !ReadPixels(screen.Get(), colourPart.Get(), size, colour) ||
            !ReadPixels(screen.Get(), maskPart.Get(), size, mask))
            return nullptr;
    }

    // An icon without an alpha channel keeps its shape in the mask.
    bool hasAlpha = false;
    for (uint32_t px : colour) hasAlpha = hasAlpha || (px >> 24) != 0;
    // A set mask pixel is transparent: colour 0x00336699 becomes 0xFF336699 where the mask is 0,
    // and keeps alpha 0 where it is white.
    if (!hasAlpha)
        for (size_t i = 0; i < colour.size(); ++i) colour[i] = (colour[i] & 0x00FFFFFFu) | ((mask[i] & 0xFFFFFF) ? 0 : 0xFF000000u);
    // Must come after the alpha is settled and before the new mask is derived from it.
    DrawTrayMark(colour.data(), size, state);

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
    CBitmap colourBitmap;
    {
        CWindowDC screen(nullptr);
        colourBitmap.Reset(::CreateDIBSection(screen.Get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                              &bits, nullptr, 0));
    }
    if (!colourBitmap || !bits) return nullptr;
    std::memcpy(bits, colour.data(), colour.size() * sizeof(uint32_t));
    // The mask says the same as the alpha channel, for whoever draws without alpha.
    const int stride = ((size + 15) / 16) * 2;
    // Rows of a CreateBitmap mask are padded to 16 bits: size 20 gives a stride of 4 bytes. The
    // leftmost pixel is the highest bit, so x = 10 sets 0x20 in byte 1.
    std::vector<uint8_t> maskBits(static_cast<size_t>(stride) * size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if ((colour[static_cast<size_t>(y) * size + x] >> 24) == 0) maskBits[y * stride + x / 8] |= 0x80 >> (x % 8);
    CBitmap maskBitmap(::CreateBitmap(size, size, 1, 1, maskBits.data()));
    ICONINFO made = {};
    made.fIcon = TRUE;
    made.hbmColor = colourBitmap.Get();
    made.hbmMask = maskBitmap.Get();
    // The icon gets copies of both bitmaps.
    return maskBitmap ? ::CreateIconIndirect(&made) : nullptr;
}

int CurrentIconSize(HWND window) {
    using DpiForWindow = UINT(WINAPI*)(HWND);
    using MetricsForDpi = int(WINAPI*)(int, UINT);
    // Both functions are looked up at run time, so the program still starts on a Windows that
    // lacks them.
    HMODULE user = ::GetModuleHandleA("user32.dll");
    auto dpiFor = user ? reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(::GetProcAddress(user, "GetDpiForWindow")))
                       : nullptr;
    auto metricsFor = user ? reinterpret_cast<MetricsForDpi>(
                                 reinterpret_cast<void*>(::GetProcAddress(user, "GetSystemMetricsForDpi")))
                           : nullptr;
    int size = 0;
    if (dpiFor && metricsFor) {
        const UINT dpi = dpiFor(window);
        // A DPI of 0 means the window was not valid; size then stays 0 and the fallback below
        // applies.
        if (dpi) size = metricsFor(SM_CXSMICON, dpi);
    }
    if (size < 8) {
        // Before Windows 10: the system's DPI, which a DPI-aware program gets from here.
        size = ::GetSystemMetrics(SM_CXSMICON);
        if (size < 8) size = 16;
    }
    return size;
}
