#include "prefs/IconPicker.h"

#include "foundation/DpiScale.h"
#include "prefs/IconPickerLayout.h"
#include "resources/pwtres.h"
#include "ui/Gdi.h"
#include "ui/WindowDpi.h"

namespace {
const int kIconIds[] = {IDI_TRAY_0, IDI_TRAY_1, IDI_TRAY_2};
const int kIconSize = 32;  // at 96 DPI

}  // namespace

CIconPicker::~CIconPicker() {
    Detach();
    DestroyImages();
}

bool CIconPicker::Attach(HWND control) { return CSubclassedControl::Attach(control) != FALSE; }

void CIconPicker::DestroyImages() {
    if (m_images) ::ImageList_Destroy(m_images);
    m_images = nullptr;
}

int CIconPicker::IconCount() const { return m_images ? ::ImageList_GetImageCount(m_images) : 0; }

bool CIconPicker::SetUp(HMODULE module) {
    if (!m_control) return false;
    LONG_PTR style = ::GetWindowLongPtrA(m_control, GWL_STYLE);
    style &= ~(LVS_TYPEMASK | LVS_AUTOARRANGE);
    // The dialog owns the image list: it outlives the control's own clean-up.
    style |= LVS_ICON | LVS_SINGLESEL | LVS_SHAREIMAGELISTS;
    ::SetWindowLongPtrA(m_control, GWL_STYLE, style);

    DestroyImages();
    const int size = ScaleToDpi(kIconSize, GetWindowDpi(m_control));
    m_images = ::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 5, 1);
    if (m_images) {
        for (int id : kIconIds) {
            HICON icon = static_cast<HICON>(::LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
            if (!icon) continue;
            ::ImageList_AddIcon(m_images, icon);
            ::DestroyIcon(icon);
        }
        ListView_SetImageList(m_control, m_images, LVSIL_NORMAL);
    }
    if (m_enabled == 1)
        ShowEnabledLook();
    else
        ShowDisabledLook();
    return m_images != nullptr;
}

void CIconPicker::ShowEnabledLook() {
    if (!m_control) return;
    ListView_SetBkColor(m_control, ::GetSysColor(COLOR_WINDOW));
    ListView_DeleteAllItems(m_control);
    const int count = IconCount();
    for (int n = 0; n < count; ++n) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE | LVIF_STATE;
        item.iItem = n;
        item.iImage = n;
        item.stateMask = LVIS_SELECTED;
        item.state = n == m_selected ? LVIS_SELECTED : 0;
        ::SendMessageA(m_control, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    PickerPoint places[PICKER_SPREAD_LIMIT];
    RECT client;
    ::GetClientRect(m_control, &client);
    int iconW = kIconSize, iconH = kIconSize;
    if (m_images) ::ImageList_GetIconSize(m_images, &iconW, &iconH);
    m_placeCount = 0;
    if (SpreadIcons(client.right - client.left, client.bottom - client.top, count, iconW, iconH, places)) {
        // A few icons fit side by side; a scroll bar would only take room from them.
        ::SetWindowLongPtrA(m_control, GWL_STYLE, ::GetWindowLongPtrA(m_control, GWL_STYLE) | LVS_NOSCROLL);
        for (int i = 0; i < count; ++i) m_places[i] = places[i];
        m_placeCount = count;
        ApplyPlaces();
    }
    if (count > 0) ListView_RedrawItems(m_control, 0, count - 1);
    ::UpdateWindow(m_control);
    Refresh();
}

void CIconPicker::ApplyPlaces() {
    for (int i = 0; i < m_placeCount; ++i) ListView_SetItemPosition(m_control, i, m_places[i].x, m_places[i].y);
}

bool CIconPicker::PlacesLost() const {
    for (int i = 0; i < m_placeCount; ++i) {
        POINT at = {};
        if (ListView_GetItemPosition(m_control, i, &at) && (at.x != m_places[i].x || at.y != m_places[i].y)) return true;
    }
    return false;
}

void CIconPicker::ShowDisabledLook() {
    if (!m_control) return;
    m_placeCount = 0;
    ListView_DeleteAllItems(m_control);
    ListView_SetBkColor(m_control, AverageColour(::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_WINDOW)));
    ::UpdateWindow(m_control);
    Refresh();
}

void CIconPicker::SetFocusFlag(bool focused) {
    m_focus = focused ? 1 : 0;
    Refresh();
}

void CIconPicker::Refresh() {
    if (!m_control) return;
    const int items = ListView_GetItemCount(m_control);
    for (int i = 0; i < items; ++i) ListView_Update(m_control, i);
    ::InvalidateRect(m_control, nullptr, TRUE);
}

void CIconPicker::Paint(HDC dc) {
    if (!m_control || m_enabled != 1 || !dc) return;
    int iconW = kIconSize, iconH = kIconSize;
    if (m_images) ::ImageList_GetIconSize(m_images, &iconW, &iconH);
    RECT client;
    ::GetClientRect(m_control, &client);
    CBrush window(::CreateSolidBrush(::GetSysColor(COLOR_WINDOW)));
    CBrush highlight(::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT)));
    const int items = ListView_GetItemCount(m_control);
    for (int i = 0; i < items && i < IconCount(); ++i) {
        RECT box = {};
        box.left = LVIR_ICON;
        if (!::SendMessageA(m_control, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&box))) continue;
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
        for (int f = 0; f < 5; ++f) {
            RECT r = {frames[f].left, frames[f].top, frames[f].right, frames[f].bottom};
            ::FrameRect(dc, &r, f < 3 ? inner : outer);
        }
    }
}

LRESULT CIconPicker::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        // The frames go on top of what the control paints, or its selection mark would
        // cover them.
        LRESULT r = CallPrevious(window, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        Paint(dc);
        ::EndPaint(window, &ps);
        // A list view that gained its first items lays them out on its own when it
        // first paints them, which undoes the spread; it keeps them the second time.
        if (PlacesLost()) {
            ApplyPlaces();
            ::InvalidateRect(window, nullptr, TRUE);
        }
        return r;
    }
    if (message == WM_DESTROY) {
        // The control goes before the dialog's object does.
        WNDPROC previous = m_previous;
        Detach();
        return ::CallWindowProcA(previous, window, message, wParam, lParam);
    }
    return CallPrevious(window, message, wParam, lParam);
}
