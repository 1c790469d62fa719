/*
 * Subclasses a list view so that it shows the tray icons in a row with frames round the chosen
 * one. Attach hooks the window procedure, SetUp builds the image list at the window's DPI, and the
 * enabled flag then picks one of two looks. The enabled and selected values must be set before
 * SetUp or a look is shown, because the drawing reads them and does not ask the dialog. While
 * painting, the control draws first, Paint adds icons and frames on top, and the wanted positions
 * are put back if the control has moved the items.
 */
#include "prefs/IconPicker.h"

#include "foundation/DpiScale.h"
#include "foundation/WindowDpi.h"
#include "prefs/IconPickerLayout.h"
#include "resources/pwtres.h"

namespace {
// Window property that leads WindowProc from the window handle back to its picker.
const char kPickerProp[] = "PwtIconPicker";
const int kIconIds[] = {IDI_TRAY_0, IDI_TRAY_1, IDI_TRAY_2};
const int kIconSize = 32;  // at 96 DPI

// Owns one GDI brush for the length of a scope, so Paint gives its brushes back on every way out.
class CBrush {
public:
    explicit CBrush(COLORREF colour) : m_brush(::CreateSolidBrush(colour)) {}
    ~CBrush() { if (m_brush) ::DeleteObject(m_brush); }
    CBrush(const CBrush&) = delete;
    CBrush& operator=(const CBrush&) = delete;
    HBRUSH Get() const { return m_brush; }

private:
    HBRUSH m_brush;
};
}  // namespace

// The old procedure is put back only while the window still exists. After WM_DESTROY m_previous is
// null, because WindowProc has already undone the hook.
CIconPicker::~CIconPicker() {
    if (m_window && ::IsWindow(m_window) && m_previous) {
        ::SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        ::RemovePropA(m_window, kPickerProp);
    }
    DestroyImages();
}

// The property is set before the procedure is swapped, since WindowProc finds the picker through
// it. Messages that arrive before m_previous is known go to DefWindowProc.
bool CIconPicker::Attach(HWND control) {
    if (!control) return false;
    m_window = control;
    ::SetPropA(control, kPickerProp, this);
    m_previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CIconPicker::WindowProc)));
    return m_previous != nullptr;
}

void CIconPicker::DestroyImages() {
    if (m_images) ::ImageList_Destroy(m_images);
    m_images = nullptr;
}

int CIconPicker::IconCount() const { return m_images ? ::ImageList_GetImageCount(m_images) : 0; }

// Needs Attach first. It can run again: the old image list is freed before the new one is made,
// and the look functions rebuild the items from nothing.
bool CIconPicker::SetUp(HMODULE module) {
    if (!m_window) return false;
    LONG_PTR style = ::GetWindowLongPtrA(m_window, GWL_STYLE);
    // The view type is a field of several bits, so it is cleared before LVS_ICON goes in.
    // Auto-arrange has to be off, or the control would override the positions set by ApplyPlaces.
    style &= ~(LVS_TYPEMASK | LVS_AUTOARRANGE);
    // The dialog owns the image list: it outlives the control's own clean-up.
    style |= LVS_ICON | LVS_SINGLESEL | LVS_SHAREIMAGELISTS;
    ::SetWindowLongPtrA(m_window, GWL_STYLE, style);

    DestroyImages();
    const int size = ScaleToDpi(kIconSize, GetWindowDpi(m_window));
    m_images = ::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 5, 1);
    if (m_images) {
        for (int id : kIconIds) {
            HICON icon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
            // The image list keeps its own copy of the picture, which is why the icon can be
            // destroyed right after it is added.
            if (!icon) continue;
            ::ImageList_AddIcon(m_images, icon);
            ::DestroyIcon(icon);
        }
        ListView_SetImageList(m_window, m_images, LVSIL_NORMAL);
    }
    if (m_enabled == 1)
        ShowEnabledLook();
    else
        ShowDisabledLook();
    return m_images != nullptr;
}

// Rebuilds the items, one per image, with item number and image number equal. Without an image
// list the count is 0 and the list stays empty.
void CIconPicker::ShowEnabledLook() {
    if (!m_window) return;
    ListView_SetBkColor(m_window, ::GetSysColor(COLOR_WINDOW));
    // Repeated calls, as when the tray box is switched off and on, would otherwise pile up
    // duplicates.
    ListView_DeleteAllItems(m_window);
    const int count = IconCount();
    for (int n = 0; n < count; ++n) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE | LVIF_STATE;
        item.iItem = n;
        item.iImage = n;
        item.stateMask = LVIS_SELECTED;
        // A selected index outside the list leaves no item selected.
        item.state = n == m_selected ? LVIS_SELECTED : 0;
        ::SendMessageA(m_window, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    PickerPoint places[PICKER_SPREAD_LIMIT];
    RECT client;
    ::GetClientRect(m_window, &client);
    int iconW = kIconSize, iconH = kIconSize;
    if (m_images) ::ImageList_GetIconSize(m_images, &iconW, &iconH);
    // Stays 0 when SpreadIcons refuses the count; ApplyPlaces and PlacesLost then have nothing to
    // do and the control keeps its own layout.
    m_placeCount = 0;
    if (SpreadIcons(client.right - client.left, client.bottom - client.top, count, iconW, iconH, places)) {
        // A few icons fit side by side; a scroll bar would only take room from them.
        ::SetWindowLongPtrA(m_window, GWL_STYLE, ::GetWindowLongPtrA(m_window, GWL_STYLE) | LVS_NOSCROLL);
        for (int i = 0; i < count; ++i) m_places[i] = places[i];
        m_placeCount = count;
        ApplyPlaces();
    }
    if (count > 0) ListView_RedrawItems(m_window, 0, count - 1);
    ::UpdateWindow(m_window);
    Refresh();
}

void CIconPicker::ApplyPlaces() {
    for (int i = 0; i < m_placeCount; ++i) ListView_SetItemPosition(m_window, i, m_places[i].x, m_places[i].y);
}

// An item whose position cannot be read counts as being in place, so it causes no further repaint.
bool CIconPicker::PlacesLost() const {
    for (int i = 0; i < m_placeCount; ++i) {
        POINT at = {};
        if (ListView_GetItemPosition(m_window, i, &at) && (at.x != m_places[i].x || at.y != m_places[i].y)) return true;
    }
    return false;
}

void CIconPicker::ShowDisabledLook() {
    if (!m_window) return;
    // Dropped before the items go, so a paint in between does not compare against places of items
    // that no longer exist.
    m_placeCount = 0;
    ListView_DeleteAllItems(m_window);
    ListView_SetBkColor(m_window, AverageColour(::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_WINDOW)));
    ::UpdateWindow(m_window);
    Refresh();
}

void CIconPicker::SetFocusFlag(bool focused) {
    m_focus = focused ? 1 : 0;
    Refresh();
}

void CIconPicker::Refresh() {
    if (!m_window) return;
    const int items = ListView_GetItemCount(m_window);
    for (int i = 0; i < items; ++i) ListView_Update(m_window, i);
    ::InvalidateRect(m_window, nullptr, TRUE);
}

// Draws over what the control has already painted. Both brushes live until the end of the call,
// whichever colours the frames take.
void CIconPicker::Paint(HDC dc) {
    if (!m_window || m_enabled != 1 || !dc) return;
    int iconW = kIconSize, iconH = kIconSize;
    if (m_images) ::ImageList_GetIconSize(m_images, &iconW, &iconH);
    RECT client;
    ::GetClientRect(m_window, &client);
    CBrush window(::GetSysColor(COLOR_WINDOW)), highlight(::GetSysColor(COLOR_HIGHLIGHT));
    const int items = ListView_GetItemCount(m_window);
    for (int i = 0; i < items && i < IconCount(); ++i) {
        RECT box = {};
        // LVM_GETITEMRECT takes the wanted part of the item in the left field and returns the
        // rectangle in the same structure.
        box.left = LVIR_ICON;
        if (!::SendMessageA(m_window, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&box))) continue;
        PickerRect frames[5];
        IconFrames((box.left + box.right) / 2, (box.top + box.bottom) / 2, iconW, iconH, frames);
        const bool selected = i == m_selected;
        const IconFrameColours colours = FrameColoursFor(selected, m_focus == 1);
        HBRUSH inner = colours.inner == FrameColour::Highlight ? highlight.Get() : window.Get();
        HBRUSH outer = colours.outer == FrameColour::Highlight ? highlight.Get() : window.Get();

        ::ImageList_Draw(m_images, i, dc, frames[0].left + 1, frames[0].top + 1, ILD_NORMAL);
        if (selected) {
            // The control's own selection mark below the icon would fight the frames.
            RECT below = {client.left, frames[4].bottom - 1, client.right, client.bottom};
            ::FillRect(dc, &below, window.Get());
        }
        // The frames come after the fill, which covers the bottom row of frame 4; drawing them
        // earlier would lose that line. Unselected icons get frames in the window colour, which
        // wipes out old highlights.
        for (int f = 0; f < 5; ++f) {
            RECT r = {frames[f].left, frames[f].top, frames[f].right, frames[f].bottom};
            ::FrameRect(dc, &r, f < 3 ? inner : outer);
        }
    }
}

// Exceptions stop here, as they must not pass through the system's message dispatch.
LRESULT CALLBACK CIconPicker::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CIconPicker* picker = static_cast<CIconPicker*>(::GetPropA(window, kPickerProp));
    if (!picker || !picker->m_previous) return ::DefWindowProcA(window, message, wParam, lParam);
    // Kept in a local because WM_DESTROY clears the member, while the final call below still needs
    // the old procedure.
    WNDPROC previous = picker->m_previous;
    try {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(window, &ps);
            // The frames go on top of what the control paints, or its selection mark would
            // cover them.
            LRESULT r = ::CallWindowProcA(previous, window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            picker->Paint(dc);
            ::EndPaint(window, &ps);
            // A list view that gained its first items lays them out on its own when it
            // first paints them, which undoes the spread; it keeps them the second time.
            if (picker->PlacesLost()) {
                // The invalidation brings one more WM_PAINT. Once the places match, PlacesLost is
                // false and the repainting ends.
                picker->ApplyPlaces();
                ::InvalidateRect(window, nullptr, TRUE);
            }
            return r;
        }
        if (message == WM_DESTROY) {
            ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
            ::RemovePropA(window, kPickerProp);
            picker->m_previous = nullptr;
        }
    } catch (...) {
    }
    return ::CallWindowProcA(previous, window, message, wParam, lParam);
}
