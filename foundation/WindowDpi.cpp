/*
 * Finds the DPI to draw for and supplies system metrics and bitmaps to match. Functions that older
 * Windows versions lack are looked up in user32.dll at run time, with screen-wide figures as the
 * fallback. LoadBitmapForDpi prefers the art drawn for the DPI, falls back to the base bitmap and
 * stretches the result only if its size is off.
 */
#include "foundation/WindowDpi.h"

#include "foundation/DpiScale.h"

namespace {
// Called through pointers because a direct import would keep the program from starting on a system
// without these functions.
typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);
typedef int(WINAPI* GetSystemMetricsForDpiFn)(int, UINT);

// Both calls are new in Windows 10; looked up once, at first use.
FARPROC User32Function(const char* name) {
    HMODULE user = ::GetModuleHandleA("user32.dll");
    return user ? ::GetProcAddress(user, name) : nullptr;
}

int ScreenDpi() {
    int dpi = 0;
    if (HDC dc = ::GetDC(nullptr)) {
        dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(nullptr, dc);
    }
    return dpi > 0 ? dpi : DPI_BASE;
}

// A copy of `source` at width x height, or null.
HBITMAP Resized(HBITMAP source, int width, int height, bool smooth) {
    BITMAP bm{};
    if (!::GetObjectA(source, sizeof bm, &bm)) return nullptr;
    HDC screen = ::GetDC(nullptr);
    if (!screen) return nullptr;
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield a
    // monochrome copy.
    HBITMAP out = ::CreateCompatibleBitmap(screen, width, height);
    HDC from = ::CreateCompatibleDC(screen);
    HDC to = ::CreateCompatibleDC(screen);
    if (out && from && to) {
        // Both old objects are selected back before the DCs go, so that out leaves here free for
        // its new owner to select or delete. HALFTONE also needs the brush origin set after the
        // mode.
        HGDIOBJ oldFrom = ::SelectObject(from, source);
        HGDIOBJ oldTo = ::SelectObject(to, out);
        ::SetStretchBltMode(to, smooth ? HALFTONE : COLORONCOLOR);
        ::SetBrushOrgEx(to, 0, 0, nullptr);
        ::StretchBlt(to, 0, 0, width, height, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        ::SelectObject(to, oldTo);
        ::SelectObject(from, oldFrom);
    } else if (out) {
        ::DeleteObject(out);
        out = nullptr;
    }
    if (to) ::DeleteDC(to);
    if (from) ::DeleteDC(from);
    ::ReleaseDC(nullptr, screen);
    return out;
}
}  // namespace

int GetWindowDpi(HWND window) {
    static GetDpiForWindowFn forWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(User32Function("GetDpiForWindow")));
    if (forWindow && window) {
        // Gives 0 for an invalid window handle, and the screen's DPI is used then.
        UINT dpi = forWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return ScreenDpi();
}

int GetSystemMetricForDpi(int index, int dpi) {
    static GetSystemMetricsForDpiFn forDpi =
        reinterpret_cast<GetSystemMetricsForDpiFn>(reinterpret_cast<void*>(User32Function("GetSystemMetricsForDpi")));
    if (forDpi && dpi > 0) return forDpi(index, static_cast<UINT>(dpi));
    return ::GetSystemMetrics(index);
}

HBITMAP LoadBitmapForDpi(HMODULE module, int id, int dpi, int width, int height, bool smooth) {
    HBITMAP image = nullptr;
    if (BitmapIdForDpi(id, dpi) != id)
        image = static_cast<HBITMAP>(::LoadImageA(module, MAKEINTRESOURCEA(BitmapIdForDpi(id, dpi)), IMAGE_BITMAP, 0, 0, 0));
    if (!image) image = static_cast<HBITMAP>(::LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0));
    if (!image) return nullptr;
    const int w = ScaleToDpi(width, dpi), h = ScaleToDpi(height, dpi);
    BITMAP bm{};
    // Returned as loaded if its size cannot be read, already fits, or the target size is not
    // positive.
    if (!::GetObjectA(image, sizeof bm, &bm) || (bm.bmWidth == w && bm.bmHeight == h) || w <= 0 || h <= 0) return image;
    HBITMAP resized = Resized(image, w, h, smooth);
    // If stretching fails, the caller still gets the unscaled picture. The loaded bitmap is
    // deleted only once its replacement exists, so exactly one is handed over.
    if (!resized) return image;
    ::DeleteObject(image);
    return resized;
}
