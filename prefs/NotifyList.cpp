/*
 * Moves notification choices between the registry, the model's profile and a two-column list view.
 * LoadNotifyItems builds the records, AddRow turns each into a row, and on saving Rows reads the
 * list back for SaveNotifyItems to match with the records by item code. The row's image number is
 * the choice itself, so the control holds the current state and the image strip has to follow the
 * order of the choice values. SetUp must come before rows are added, since it supplies the window,
 * the images and the columns.
 */
#include "prefs/NotifyList.h"

#include <commctrl.h>

#include <cstdio>
#include <new>

#include "foundation/DpiScale.h"
#include "foundation/Registry.h"
#include "foundation/WindowDpi.h"
#include "resources/pwtres.h"
#include "status/NotifyItems.h"

namespace {
// Tells a stored number that is a known choice from a stray one.
bool IsChoice(int value) { return value == NOTIFY_NONE || value == NOTIFY_POPUP || value == NOTIFY_ONCE_A_DAY; }
}  // namespace

int LoadNotifyItems(const char* settingsKeyPath, const char* modelSection, const char* profilePath, HMODULE module,
                    std::vector<NotifyItem>& items) {
    items.clear();
    // Seeding runs before the key is read, so the loop below already finds the seeded values.
    SeedNotifyValues(settingsKeyPath, modelSection, profilePath);

    char notifyPath[600];
    std::snprintf(notifyPath, sizeof notifyPath, "%s\\%s", settingsKeyPath ? settingsKeyPath : "", PWT_NOTIFY_SUBKEY);
    CRegistryKey notify;
    // With no settings path the key stays closed, and the IsOpen tests below then skip both
    // reading and writing back.
    if (settingsKeyPath && *settingsKeyPath) notify.Open(HKEY_CURRENT_USER, notifyPath, true, KEY_ALL_ACCESS);

    const int count = ListedNotifyItemCount();
    try {
        // Reserving everything at once keeps the later push_back calls from allocating, so running
        // out of memory shows up here, while the list is still empty.
        items.reserve(count);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    for (int n = 0; n < count; ++n) {
        const NotifyItemRow* row = ListedNotifyItem(n);
        if (!row) continue;
        NotifyItem item = {};
        item.code = row->code;
        // Code 7 gives the value name "007"; a code of four digits keeps all of them.
        std::snprintf(item.valueName, sizeof item.valueName, "%03d", row->code);
        if (!module || ::LoadStringA(module, static_cast<UINT>(row->text), item.text, sizeof item.text) <= 0)
            item.text[0] = '\0';
        int choice;
        if (notify.IsOpen() && notify.IsNumber(item.valueName)) {
            choice = static_cast<int>(notify.GetNumber(item.valueName, 0));
        } else {
            const int fromProfile = ReadItemDefault(profilePath, modelSection, row->code);
            // A negative answer from the profile counts as 0, and that 0 is what gets written
            // back.
            choice = fromProfile < 0 ? 0 : fromProfile;
            if (notify.IsOpen()) notify.SetNumber(item.valueName, static_cast<DWORD>(choice));
        }
        // A stored 5 becomes NOTIFY_NONE in the record only. The registry keeps the 5 until
        // SaveNotifyItems writes over it.
        item.choice = IsChoice(choice) ? choice : NOTIFY_NONE;
        items.push_back(item);
    }
    return 1;
}

// Updates the records along with the registry, so items matches what was saved. The first record
// with a row's code takes the choice.
bool SaveNotifyItems(HKEY settingsKey, std::vector<NotifyItem>& items, const std::vector<NotifyRow>& rows) {
    HKEY raw = nullptr;
    if (::RegCreateKeyExA(settingsKey, PWT_NOTIFY_SUBKEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &raw, nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    bool oncePending = false;
    auto put = [&](const char* name, DWORD value) {
        // The write stands before "&& ok" so that it still happens after an earlier failure; one
        // bad value does not hold back the others.
        ok = ::RegSetValueExA(raw, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                 ERROR_SUCCESS &&
             ok;
    };
    for (const NotifyRow& row : rows) {
        // Noted before the search for a record, so a row without one still keeps the pop-up date
        // from being reset.
        if (row.choice == NOTIFY_ONCE_A_DAY) oncePending = true;
        for (NotifyItem& item : items) {
            if (item.code != row.code) continue;
            item.choice = row.choice;
            put(item.valueName, static_cast<DWORD>(row.choice));
            break;
        }
    }
    if (!oncePending) {
        put(PWT_VALUE_POPUP_DATE, 0);
        put(PWT_VALUE_CONSUMABLE_BIT, 0);
    }
    ::RegCloseKey(raw);
    return ok;
}

// An unknown choice reads as off, matching how LoadNotifyItems treats it.
unsigned NotifyChoiceTextId(int choice) {
    switch (choice) {
    case NOTIFY_POPUP: return IDS_NOTIFY_ON;
    case NOTIFY_ONCE_A_DAY: return IDS_NOTIFY_DAILY;
    default: return IDS_NOTIFY_OFF;
    }
}

CNotifyList::~CNotifyList() { DestroyImages(); }

void CNotifyList::DestroyImages() {
    if (m_images) ::ImageList_Destroy(m_images);
    m_images = nullptr;
}

// Meant to run once per control: the columns are inserted without removing earlier ones, so a
// second call would add two more.
bool CNotifyList::SetUp(HWND control, HMODULE module) {
    m_window = control;
    m_module = module;
    if (!control) return false;
    LONG_PTR style = ::GetWindowLongPtrA(control, GWL_STYLE);
    style &= ~LVS_TYPEMASK;
    // With LVS_SHAREIMAGELISTS the control leaves the image list alone when it is destroyed, so
    // DestroyImages has to free it.
    style |= LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | LVS_SHAREIMAGELISTS;
    ::SetWindowLongPtrA(control, GWL_STYLE, style);

    DestroyImages();
    // The art set of the window's DPI, whose images are 16 pixels wide at 100 %.
    const int dpi = GetWindowDpi(control);
    // An art scale of 150 gives images 24 pixels wide. Dark blue is the colour treated as
    // transparent. If this set cannot be loaded, the plain 16-pixel strip is used instead.
    m_images = ::ImageList_LoadImageA(module, MAKEINTRESOURCEA(BitmapIdForDpi(IDB_NOTIFY_STATES, dpi)),
                                      16 * ArtScaleForDpi(dpi) / 100, 1, RGB(0, 0, 128), IMAGE_BITMAP, 0);
    if (!m_images)
        m_images = ::ImageList_LoadImageA(module, MAKEINTRESOURCEA(IDB_NOTIFY_STATES), 16, 1, RGB(0, 0, 128),
                                          IMAGE_BITMAP, 0);
    if (m_images) ListView_SetImageList(control, m_images, LVSIL_SMALL);

    const unsigned titles[] = {IDS_NOTIFY_COL_ITEM, IDS_NOTIFY_COL_CHOICE};
    for (int c = 0; c < 2; ++c) {
        char title[260] = "";
        if (module) ::LoadStringA(module, titles[c], title, sizeof title);
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = title;
        // A provisional width; SizeColumns sets the real one once the rows are in.
        column.cx = 100;
        column.iSubItem = c;
        ::SendMessageA(control, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
    }
    return true;
}

bool CNotifyList::AddRow(const NotifyItem& item) {
    if (!m_window) return false;
    LVITEMA row = {};
    row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    row.iItem = ListView_GetItemCount(m_window);
    // The structure wants a writable pointer, but the control only copies the text on insertion.
    row.pszText = const_cast<char*>(item.text);
    row.iImage = item.choice;
    row.lParam = item.code;
    // The second column is filled at the index the control returns, which is where the row really
    // went.
    const int index = static_cast<int>(::SendMessageA(m_window, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
    if (index < 0) return false;
    char choiceText[260] = "";
    if (m_module) ::LoadStringA(m_module, NotifyChoiceTextId(item.choice), choiceText, sizeof choiceText);
    LVITEMA sub = {};
    sub.iSubItem = 1;
    sub.pszText = choiceText;
    ::SendMessageA(m_window, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&sub));
    return true;
}

// Call after the rows are added, because the width is taken from the contents and the header text.
// The last column also takes the room that is left.
void CNotifyList::SizeColumns() {
    if (!m_window) return;
    for (int c = 0; c < 2; ++c) ListView_SetColumnWidth(m_window, c, LVSCW_AUTOSIZE_USEHEADER);
}

void CNotifyList::SetFocusMark(int row) {
    // In an empty list row 0 does not exist yet, so the call does nothing.
    if (!m_window || ListView_GetItemCount(m_window) <= row) return;
    ListView_SetItemState(m_window, row, LVIS_FOCUSED, LVIS_FOCUSED);
}

// The choice is taken from the image number, not from the translated text. A row that cannot be
// read is left out, and its stored value then stays as it is.
std::vector<NotifyRow> CNotifyList::Rows() const {
    std::vector<NotifyRow> rows;
    if (!m_window) return rows;
    const int count = ListView_GetItemCount(m_window);
    for (int i = 0; i < count; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE | LVIF_PARAM;
        item.iItem = i;
        if (!::SendMessageA(m_window, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) continue;
        rows.push_back({static_cast<int>(item.lParam), item.iImage});
    }
    return rows;
}
