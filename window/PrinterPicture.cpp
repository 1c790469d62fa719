/*
 * Draws a printer bitmap out of the language module into a subclassed control and blinks a set of
 * icons over it. Callers pick the bitmap, the overlay IDs, the icon size and the DPI; those calls
 * only store state and invalidate, and the pixels are put together in OnPaint. Overlays, timer and
 * phase belong together: a new overlay list loads the icons and starts the timer, each tick flips
 * the phase, and OnPaint draws the icons while the phase is on. The timer stops itself while the
 * window is hidden, so something has to call Resume when it shows again.
 */
#include "window/PrinterPicture.h"

#include "foundation/DpiScale.h"
#include "ui/DibLayout.h"
#include "ui/Gdi.h"
#include "ui/ModelessDialog.h"
#include "ui/Subclass.h"

// Stop needs m_control to kill the timer, so it runs before Detach.
CPrinterPicture::~CPrinterPicture() {
    Stop();
    DestroyIcons();
    Detach();
}

HMODULE CPrinterPicture::Module() const { return m_module ? m_module : LanguageModule(); }

void CPrinterPicture::SetIconSize(int width, int height) {
    // The icons are loaded at this size, and OnPaint draws them at the size they have; a new size
    // therefore means loading them again.
    if (width == m_iconWidth && height == m_iconHeight) return;
    m_iconWidth = width;
    m_iconHeight = height;
    // Overlays already loaded are of the old size (the window's DPI changed).
    if (m_overlayCount > 0) {
        DestroyIcons();
        LoadOverlays();
        if (m_control) ::InvalidateRect(m_control, nullptr, TRUE);
    }
}

void CPrinterPicture::LoadOverlays() {
    HMODULE module = Module();
    for (int i = 0; i < m_overlayCount; ++i) {
        // ID 0 marks an empty slot, whose icon stays empty and is skipped in OnPaint.
        if (m_ids[i] == 0) continue;
        m_icons[i].Reset(static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(m_ids[i]), IMAGE_ICON,
                                                         m_iconWidth, m_iconHeight, LR_DEFAULTCOLOR)));
    }
}

void CPrinterPicture::SetFrame(int bitmapId) {
    if (bitmapId == m_bitmapId) return;
    m_bitmapId = bitmapId;
    if (m_control) ::InvalidateRect(m_control, nullptr, TRUE);
}

void CPrinterPicture::Stop() {
    if (m_timer && m_control) ::KillTimer(m_control, m_timer);
    m_timer = 0;
}

void CPrinterPicture::DestroyIcons() {
    for (CIcon& icon : m_icons) icon.Reset();
}

// The count is clamped to 0..32, so 40 IDs become 32. With a count of 0, ids is not read and may
// be null.
void CPrinterPicture::SetOverlays(const int* ids, int count) {
    if (count < 0) count = 0;
    if (count > PICTURE_MAX_OVERLAYS) count = PICTURE_MAX_OVERLAYS;
    if (count == m_overlayCount) {
        bool same = true;
        for (int i = 0; i < count && same; ++i) same = ids[i] == m_ids[i];
        if (same) return;
    }
    // Starts with the icons visible, so a new condition shows at once and not half a second later.
    m_phase = true;
    // Slots past the count are cleared, because the tests on m_ids[0] elsewhere rely on 0 when
    // there are no overlays.
    for (int i = 0; i < PICTURE_MAX_OVERLAYS; ++i) m_ids[i] = i < count ? ids[i] : 0;
    m_overlayCount = count;
    Stop();
    // Slot 0 decides for the whole list: with 0 there, no timer starts and OnPaint draws no
    // overlay.
    if (m_ids[0] != 0 && m_control) {
        if (::SetTimer(m_control, PICTURE_TIMER_ID, PICTURE_TIMER_MS, nullptr)) m_timer = PICTURE_TIMER_ID;
    }
    DestroyIcons();
    LoadOverlays();
    if (m_control) ::InvalidateRect(m_control, nullptr, TRUE);
}

void CPrinterPicture::Resume() {
    // The test on m_timer leaves a running timer alone; setting it again would restart its
    // interval.
    if (m_ids[0] != 0 && m_control && !m_timer &&
        ::SetTimer(m_control, PICTURE_TIMER_ID, PICTURE_TIMER_MS, nullptr))
        m_timer = PICTURE_TIMER_ID;
}

void CPrinterPicture::OnTimer() {
    if (m_ids[0] == 0) return;
    // A hidden monitor may sit on a blinking status for hours: nobody sees the blink, so
    // the timer goes until the window shows again.
    if (!::IsWindowVisible(m_control)) {
        Stop();
        return;
    }
    // With 500 ms a tick, the icons are on for half a second and off for half a second.
    m_phase = !m_phase;
    ::InvalidateRect(m_control, nullptr, TRUE);
}

const unsigned char* CPrinterPicture::FindBitmap(int id, size_t* size) const {
    HMODULE module = Module();
    // Resource type 2 is RT_BITMAP. Such a resource has no file header, so the data begins with
    // the bitmap's info header. The pointer returned needs no freeing and is good while the module
    // stays loaded.
    HRSRC found = id ? ::FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2)) : nullptr;
    if (!found) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, found);
    *size = ::SizeofResource(module, found);
    return loaded ? static_cast<const unsigned char*>(::LockResource(loaded)) : nullptr;
}

void CPrinterPicture::OnPaint() {
    // The layout's size comes from the 100 % bitmap; the pixels from the art set of the
    // window's DPI, when the module has it.
    size_t size = 0;
    const unsigned char* data = FindBitmap(m_bitmapId, &size);
    SDibLayout layout{};
    if (data) layout = ParseDibLayout(data, size);
    // A negative height marks a bitmap stored top row first; the size drawn is its absolute value.
    int drawWidth = layout.width, drawHeight = layout.height < 0 ? -layout.height : layout.height;
    if (data && layout.ok && BitmapIdForDpi(m_bitmapId, m_dpi) != m_bitmapId) {
        drawWidth = ScaleToDpi(drawWidth, m_dpi);
        drawHeight = ScaleToDpi(drawHeight, m_dpi);
        size_t scaledSize = 0;
        const unsigned char* scaled = FindBitmap(BitmapIdForDpi(m_bitmapId, m_dpi), &scaledSize);
        SDibLayout scaledLayout = scaled ? ParseDibLayout(scaled, scaledSize) : SDibLayout{};
        // When the larger art is absent or not readable, data and layout stay those of the 100 %
        // bitmap, which is then stretched to the scaled size below.
        if (scaledLayout.ok) {
            data = scaled;
            layout = scaledLayout;
        }
    }
    if (!data || !layout.ok) {
        CPaintDC validate(m_control);  // nothing to draw, but the area is painted
        return;
    }
    m_header = reinterpret_cast<const BITMAPINFOHEADER*>(data);

    bool wantPalette = false;
    if (CWindowDC screen{m_control}) {
        int bits = ::GetDeviceCaps(screen.Get(), BITSPIXEL) * ::GetDeviceCaps(screen.Get(), PLANES);
        wantPalette =
            WantsPalette(layout.colours, bits, (::GetDeviceCaps(screen.Get(), RASTERCAPS) & RC_PALETTE) != 0);
    }
    // On the stack: nothing in a window procedure may throw.
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[255];
    } paletteBlock{};
    if (wantPalette) {
        LOGPALETTE* lp = &paletteBlock.head;
        // 0x300 is the version Windows requires here. The block holds 256 entries: one inside
        // LOGPALETTE and 255 after it.
        lp->palVersion = 0x300;
        lp->palNumEntries = 256;
        // The colour table follows the header, which is 12 bytes long in the old core format and
        // biSize bytes otherwise.
        const unsigned char* table = data + (layout.core ? 12 : m_header->biSize);
        for (int i = 0; i < 256; ++i) {
            const unsigned char* e = table + i * layout.entrySize;
            // A bitmap may define fewer than 256 colours; the entries past its table become black
            // instead of being read from the pixel data.
            bool inTable = static_cast<size_t>(i) < layout.tableEntries;
            // Bitmap colour tables store blue, green, red in that order, so red is at index 2.
            lp->palPalEntry[i].peRed = inTable ? e[2] : 0;
            lp->palPalEntry[i].peGreen = inTable ? e[1] : 0;
            lp->palPalEntry[i].peBlue = inTable ? e[0] : 0;
            lp->palPalEntry[i].peFlags = 0;
        }
    }

    int height = layout.height < 0 ? -layout.height : layout.height;
    RECT client;
    ::GetClientRect(m_control, &client);
    // Resized before the paint DC is opened, because that DC is clipped to the area found invalid
    // when it is opened.
    if (client.right != drawWidth || client.bottom != drawHeight) SetClientSize(m_control, drawWidth, drawHeight);

    CPaintDC paint(m_control);
    HDC dc = paint.Get();
    if (dc) {
        // The palette goes with the bitmap: the overlays are drawn without it.
        CPalette palette(wantPalette ? ::CreatePalette(&paletteBlock.head) : nullptr);
        // The locals are destroyed in reverse order, so the palette and the bitmap are deselected
        // before they are deleted. Keep the declarations in this order.
        CSelectPalette selectPalette(dc, palette.Get());
        CBitmap ddb(::CreateDIBitmap(dc, m_header, CBM_INIT, data + layout.bitsOffset,
                                     reinterpret_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS));
        CMemoryDC memory(ddb ? ::CreateCompatibleDC(dc) : nullptr);
        if (memory) {
            CSelectObject select(memory.Get(), ddb.Get());
            if (layout.width == drawWidth && height == drawHeight) {
                ::BitBlt(dc, 0, 0, m_iconWidth, m_iconHeight, memory.Get(), 0, 0, SRCCOPY);
            } else {
                // Between two art sets the larger one is shrunk to the layout's size.
                ::SetStretchBltMode(dc, HALFTONE);
                ::SetBrushOrgEx(dc, 0, 0, nullptr);
                ::StretchBlt(dc, 0, 0, drawWidth, drawHeight, memory.Get(), 0, 0, layout.width, height, SRCCOPY);
            }
        }
    }
    if (dc && m_phase && m_ids[0] != 0 && m_icons[0]) {
        for (const CIcon& icon : m_icons)
            if (icon) ::DrawIconEx(dc, 0, 0, icon.Get(), 0, 0, 0, nullptr, DI_NORMAL);
    }
    // The pointer into the resource is meant for this one paint.
    m_header = nullptr;
}

LRESULT CPrinterPicture::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        OnPaint();
        break;
    case WM_SHOWWINDOW:
        // The control itself shown again (a layout change); the window's own showing
        // reaches it through the view.
        if (wParam) Resume();
        break;
    case WM_TIMER:
        // A tick still queued after Stop finds m_timer at 0 and goes on to the control's own
        // procedure.
        if (m_timer && wParam == m_timer) {
            OnTimer();
            return 0;
        }
        break;
    default:
        break;
    }
    return CallPrevious(window, message, wParam, lParam);
}
