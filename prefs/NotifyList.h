// The notification choices of one printer as the preferences dialog holds them: one record
// per listed notification item, loaded from the settings key's "Notify" subkey (seeded from
// the model's profile first) and written back on OK.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

struct NotifyItem {
    int32_t code;
    int32_t choice;
    char valueName[260];  // "%03d" of the code
    char text[260];
};

// Seeds the missing choices, then builds one record per listed item in table order: its
// text from the module (empty when missing), its choice from "Notify", else the profile's
// "ITEM%03d" (default 0) written back to "Notify"; a choice other than 0, 1 or 2 counts as
// 0. When "Notify" cannot be opened the choices come from the profile and nothing is
// written. An allocation failure leaves `items` empty. Returns 1.
int LoadNotifyItems(const char* settingsKeyPath, const char* modelSection, const char* profilePath, HMODULE module,
                    std::vector<NotifyItem>& items);

// One row of the notification list as saving sees it.
struct NotifyRow {
    int code;
    int choice;  // the row's image number
};

// Writes each row's choice under its record's value name into "Notify" below the open
// settings key (rows without a record are skipped) and, when no row is in state 2, resets
// "PopupLimit_Date" and "ConsumablesLow_Bit" to 0, since no once-a-day pop-up is pending
// any more. False when "Notify" cannot be created or a write fails.
bool SaveNotifyItems(HKEY settingsKey, std::vector<NotifyItem>& items, const std::vector<NotifyRow>& rows);

// CNotifyList: the report-view list control of the items, one row per record with the
// choice as the row's image and the item code as the row's data.
class CNotifyList {
public:
    CNotifyList() = default;
    ~CNotifyList();
    CNotifyList(const CNotifyList&) = delete;
    CNotifyList& operator=(const CNotifyList&) = delete;

    // Report view, single selection, the images of bitmap 400 and two titled columns.
    bool SetUp(HWND control, HMODULE module);
    bool AddRow(const NotifyItem& item);
    void SizeColumns();
    void SetFocusMark(int row);
    std::vector<NotifyRow> Rows() const;
    HWND GetWindow() const { return m_window; }
    void DestroyImages();

private:
    HWND m_window = nullptr;
    HMODULE m_module = nullptr;
    HIMAGELIST m_images = nullptr;
};

// String number of a choice's text in the list's second column.
unsigned NotifyChoiceTextId(int choice);
