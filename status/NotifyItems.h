// Notification items: the events for which the status window may pop up by itself, and
// the user's choice for each, kept per printer under its settings key (HKEY_CURRENT_USER).
// The table half is pure; the registry and profile half lives in NotifyItems.cpp.
#pragma once
#include <cstdint>

// Lists of per-printer settings keys under HKEY_CURRENT_USER.
#define PWT_KEY_PWTDATA    "software\\KARVO\\PWT3\\PWTData"
#define PWT_KEY_QRLTARGET  "software\\KARVO\\PWT3\\PWTData\\QRLTarget"
#define PWT_KEY_QRNTARGET  "software\\KARVO\\PWT3\\PWTData\\QRNTarget"
#define PWT_NOTIFY_SUBKEY  "Notify"
#define PWT_VALUE_SOUND_NOTIFY   "SoundNotifyEnable"
#define PWT_VALUE_POPUP_DATE     "PopupLimit_Date"
#define PWT_VALUE_CONSUMABLE_BIT "ConsumablesLow_Bit"

// One row of the table; a row with text 0 ends it.
struct NotifyItemRow {
    int32_t text;      // string number of the item's name, -1: always notified, not listed
    int32_t code;      // item code (event number)
    uint16_t itemClass;  // 1 or 2, read by reply decoding
    uint16_t defaultChoice;
};
static_assert(sizeof(NotifyItemRow) == 12, "rows are 12 bytes");

enum NotifyChoice { NOTIFY_NONE = 0, NOTIFY_POPUP = 1, NOTIFY_ONCE_A_DAY = 2 };

// The table, ended by its zero row.
const NotifyItemRow* NotifyItemTable();
// The row of an item code, or null.
const NotifyItemRow* FindNotifyItem(int code);
// Listed items are the rows with a name, counted from 0 in table order.
int ListedNotifyItemCount();
// The n-th listed row, or null.
const NotifyItemRow* ListedNotifyItem(int index);
// The n-th unlisted code, or -1.
int UnlistedNotifyCode(int index);
bool IsUnlistedNotifyItem(int code);

// Finds the entry of `name` (compared without case) in a list key such as
// PWT_KEY_QRLTARGET; outPath (260 bytes) gets "<list key>\<subkey>".
// 0 found, 1 not found, 4 the list key does not exist.
int FindMonitoredPrinter(const char* listKey, const char* name, char* outPath);

// Reads the sound switch and the pop-up mode of an item for a printer found by name, or
// by port when the name is empty. 0 on success, 1 on failure; on failure *mode is 0 and
// *sound keeps what the settings key gave (0 if it was not reached).
int ReadNotifySetting(const char* printerName, const char* portName, int code, int* sound, int* mode);
// The same, read from a settings key already found.
int ReadNotifySettingAt(const char* settingsKeyPath, int code, int* sound, int* mode);
// The stored choice, -1 when the key or the value is missing or not a number.
int ReadNotifyChoice(const char* settingsKeyPath, int code);
// 1 on success; creates "Notify" when needed.
int WriteNotifyChoice(const char* settingsKeyPath, int code, int choice);
// "ITEM%03d" of the model section, -1 when absent.
int ReadItemDefault(const char* profilePath, const char* modelSection, int code);
// Writes every listed item's choice that is missing, from the profile or the row's
// default. 1 when every needed value was written.
int SeedNotifyValues(const char* settingsKeyPath, const char* modelSection, const char* profilePath);
