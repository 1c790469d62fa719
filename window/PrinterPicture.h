// CPrinterPicture: the printer drawn from a bitmap of the language module, with the icons
// of the parts that need attention blinking over it.
#pragma once
#include <windows.h>

#include "ui/Gdi.h"
#include "ui/Subclass.h"
#include "window/SectionLayout.h"

enum { PICTURE_TIMER_ID = 20, PICTURE_TIMER_MS = 500, PICTURE_MAX_OVERLAYS = 32 };

class CPrinterPicture : public CSubclassedControl {
public:
    CPrinterPicture() = default;
    ~CPrinterPicture();
    CPrinterPicture(const CPrinterPicture&) = delete;
    CPrinterPicture& operator=(const CPrinterPicture&) = delete;

    void SetModule(HMODULE module) { m_module = module; }
    // The window's DPI: the picture is drawn from the art set for it, at its scaled size.
    void SetDpi(int dpi) {
        if (dpi != m_dpi && m_control) ::InvalidateRect(m_control, nullptr, TRUE);
        m_dpi = dpi;
    }
    // Size of the overlay icons and of the area the bitmap is copied into.
    void SetIconSize(int width, int height);
    // Repaints only when the bitmap changes.
    void SetFrame(int bitmapId);
    // The same IDs and count leave the blinking as it is.
    void SetOverlays(const int* ids, int count);
    void Stop();
    // Starts the blinking again after it stopped itself in a hidden window.
    void Resume();

    int GetFrame() const { return m_bitmapId; }
    int GetOverlayCount() const { return m_overlayCount; }
    bool IsBlinking() const { return m_timer != 0; }
    bool OverlayPhase() const { return m_phase; }

private:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnTimer();
    void DestroyIcons();
    void LoadOverlays();
    HMODULE Module() const;
    const unsigned char* FindBitmap(int id, size_t* size) const;

    int m_iconWidth = kPictureSize.width;
    int m_iconHeight = kPictureSize.height;
    int m_bitmapId = 0;
    const BITMAPINFOHEADER* m_header = nullptr;  // points into the locked resource
    UINT_PTR m_timer = 0;
    HMODULE m_module = nullptr;
    int m_dpi = 96;
    int m_ids[PICTURE_MAX_OVERLAYS] = {};
    int m_overlayCount = 0;
    bool m_phase = false;
    CIcon m_icons[PICTURE_MAX_OVERLAYS];
};
