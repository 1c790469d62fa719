// COrderInfo: what the driver's setup says about ordering consumables for one printer,
// and whether its ordering dialog may pop up by itself.
#pragma once
#include "order/OrderNames.h"

class COrderInfo {
public:
    COrderInfo();

    // Reads the printer's driver from the spooler, then LoadForDriver. 0 on failure.
    int Load(const char* printer);
    // Reads the order key of the driver and, when it has a pop-up switch, the user's own
    // switch from the printer's settings key (writing it on first use). 0 when the
    // printer name is empty or the settings key is needed and cannot be read or written;
    // a missing order key is a success with hasOrderKey 0.
    int LoadForDriver(const char* printer, const char* driver);

    char orderTexts[ORDER_ITEM_COUNT][ORDER_TEXT_SIZE];
    char printer[320];
    char driver[ORDER_TEXT_SIZE];
    char orderUrl[ORDER_TEXT_SIZE];
    char buttonCaption[ORDER_TEXT_SIZE];
    int hasOrderKey;
    int popupOff;
    int hasPopupSwitch;
};

// The printer's settings key under QRLTarget, its name compared with case. 1 if found.
int FindOrderSettingsKey(const char* printer, char* out, unsigned size);
// Stores the user's pop-up switch; 1 on success.
int StoreUserPopupSwitch(const char* printer, bool enabled);
// Removes "CODialogHandle" from the printer's settings key.
void ForgetDialogHandle(const char* printer);
