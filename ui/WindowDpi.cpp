/*
 * Finds the DPI that applies to a window, reads system metrics for it and loads bitmaps at a
 * matching size. The newer user32 functions are looked up by name, so the program also starts
 * where they do not exist, and the older calls then answer instead. Bitmap loading tries the
 * resource for the DPI, falls back to the base one and stretches the result only if its size
 * differs.
 */
#include "ui/WindowDpi.h"

#include "foundation/DpiScale.h"
#include "ui/Gdi.h"

namespace {
typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);
typedef int(WINAPI* GetSystemMetricsForDpiFn)(int, UINT);

// Both calls are new in Windows 10; looked up once, at first use.
FARPROC User32Function(const char* name) {
    HMODULE user = ::GetModuleHandleA("user32.dll");
    return user ? ::GetProcAddress(user, name) : nullptr;
}

int ScreenDpi() {
    const int dpi = LogPixelsY(nullptr, 0);
    return dpi > 0 ? dpi : DPI_BASE;
}

// A copy of `source` at width x height, or null.
HBITMAP Resized(HBITMAP source, int width, int height, bool smooth) {
    BITMAP bm{};
    if (!::GetObjectA(source, sizeof bm, &bm)) return nullptr;
    CWindowDC screen(nullptr);
    if (!screen) return nullptr;
    // Made compatible with the screen DC because a new memory DC holds a monochrome bitmap, and a
    // bitmap made to match that would lose its colours.
    CBitmap out(::CreateCompatibleBitmap(screen.Get(), width, height));
    CMemoryDC from(::CreateCompatibleDC(screen.Get()));
    CMemoryDC to(::CreateCompatibleDC(screen.Get()));
    if (!out || !from || !to) return nullptr;
    {
        // The scope ends both selections before `out` is handed over. HALFTONE blends source
        // pixels and needs the brush origin set after it; COLORONCOLOR drops pixels, so no new
        // colours appear.
        CSelectObject selectFrom(from.Get(), source);
        CSelectObject selectTo(to.Get(), out.Get());
        ::SetStretchBltMode(to.Get(), smooth ? HALFTONE : COLORONCOLOR);
        ::SetBrushOrgEx(to.Get(), 0, 0, nullptr);
        ::StretchBlt(to.Get(), 0, 0, width, height, from.Get(), 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    }
    return out.Detach();
}
}  // namespace

int GetWindowDpi(HWND window) {
    static GetDpiForWindowFn forWindow = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(User32Function("GetDpiForWindow")));
    if (forWindow && window) {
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
    // An image that cannot be measured, already fits or has no positive target size is returned as
    // loaded, as it is when stretching fails. In each case the caller gets one bitmap to delete.
    if (!::GetObjectA(image, sizeof bm, &bm) || (bm.bmWidth == w && bm.bmHeight == h) || w <= 0 || h <= 0) return image;
    HBITMAP resized = Resized(image, w, h, smooth);
    if (!resized) return image;
    ::DeleteObject(image);
    return resized;
}
