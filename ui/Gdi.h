// Owners of GDI objects, device contexts, selections and icons, in the manner of
// foundation/Handles.h: small and non-copyable, so each is released exactly once;
// Detach hands ownership away.
#pragma once
#include <windows.h>

// An owned GDI handle, released by `Release` when the owner goes.
template <class T, void (*Release)(T)>
class CGdiOwner {
public:
    CGdiOwner() = default;
    explicit CGdiOwner(T handle) : m_handle(handle) {}
    ~CGdiOwner() { Reset(); }
    CGdiOwner(const CGdiOwner&) = delete;
    CGdiOwner& operator=(const CGdiOwner&) = delete;

    T Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    // Takes `handle` and releases the one held before (unless it is the same).
    void Reset(T handle = nullptr) {
        if (m_handle && m_handle != handle) Release(m_handle);
        m_handle = handle;
    }
    T Detach() {
        T handle = m_handle;
        m_handle = nullptr;
        return handle;
    }

private:
    T m_handle = nullptr;
};

namespace gdi_release {
inline void Object(HGDIOBJ object) { ::DeleteObject(object); }
inline void Icon(HICON icon) { ::DestroyIcon(icon); }
inline void MemoryDC(HDC dc) { ::DeleteDC(dc); }
template <class T> void AsObject(T object) { Object(object); }
}  // namespace gdi_release

// A font, bitmap, brush, pen or palette.
template <class T>
using CGdiObject = CGdiOwner<T, &gdi_release::AsObject<T>>;
using CFont = CGdiObject<HFONT>;
using CBitmap = CGdiObject<HBITMAP>;
using CBrush = CGdiObject<HBRUSH>;
using CPen = CGdiObject<HPEN>;
using CPalette = CGdiObject<HPALETTE>;
// An icon made by LoadImage, CopyIcon or CreateIconIndirect.
using CIcon = CGdiOwner<HICON, &gdi_release::Icon>;
// A memory device context made by CreateCompatibleDC.
using CMemoryDC = CGdiOwner<HDC, &gdi_release::MemoryDC>;

// What the two owners of a window's device context below share: the window, and the
// context, null when the system gave none.
class CWindowDCHolder {
public:
    CWindowDCHolder(const CWindowDCHolder&) = delete;
    CWindowDCHolder& operator=(const CWindowDCHolder&) = delete;

    HDC Get() const { return m_dc; }
    explicit operator bool() const { return m_dc != nullptr; }

protected:
    explicit CWindowDCHolder(HWND window) : m_window(window) {}
    ~CWindowDCHolder() = default;

    HWND m_window;
    HDC m_dc = nullptr;
};

// The device context of a window (GetDC) for the owner's lifetime.
class CWindowDC : public CWindowDCHolder {
public:
    explicit CWindowDC(HWND window) : CWindowDCHolder(window) { m_dc = ::GetDC(window); }
    ~CWindowDC() { if (m_dc) ::ReleaseDC(m_window, m_dc); }
};

// BeginPaint and EndPaint of a window's WM_PAINT; EndPaint is called even when BeginPaint
// gave no device context.
class CPaintDC : public CWindowDCHolder {
public:
    explicit CPaintDC(HWND window) : CWindowDCHolder(window) { m_dc = ::BeginPaint(window, &m_paint); }
    ~CPaintDC() { ::EndPaint(m_window, &m_paint); }

private:
    PAINTSTRUCT m_paint{};
};

// The vertical DPI of a window's device context; `fallback` when there is none.
inline int LogPixelsY(HWND window, int fallback = 96) {
    CWindowDC dc(window);
    return dc ? ::GetDeviceCaps(dc.Get(), LOGPIXELSY) : fallback;
}

// Selects a GDI object into a device context for the lifetime of the guard; a null
// object selects nothing.
class CSelectObject {
public:
    CSelectObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_old(object ? ::SelectObject(dc, object) : nullptr) {}
    ~CSelectObject() { if (m_old) ::SelectObject(m_dc, m_old); }
    CSelectObject(const CSelectObject&) = delete;
    CSelectObject& operator=(const CSelectObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// Selects a palette into a device context and realises it for the lifetime of the guard
// (SelectObject takes no palette); a null palette selects nothing.
class CSelectPalette {
public:
    CSelectPalette(HDC dc, HPALETTE palette) : m_dc(dc) {
        if (!palette) return;
        m_old = ::SelectPalette(dc, palette, FALSE);
        ::RealizePalette(dc);
    }
    ~CSelectPalette() { if (m_old) ::SelectPalette(m_dc, m_old, FALSE); }
    CSelectPalette(const CSelectPalette&) = delete;
    CSelectPalette& operator=(const CSelectPalette&) = delete;

private:
    HDC m_dc;
    HPALETTE m_old = nullptr;
};
