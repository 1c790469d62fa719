/*
 * Fills a COrderInfo from two registry places, the driver's order key under HKEY_LOCAL_MACHINE and
 * the printer's settings key under HKEY_CURRENT_USER. Load asks the spooler for the driver name
 * and hands over to LoadForDriver, which does the rest. The free functions reach the settings key
 * through the same lookup, so the switch StoreUserPopupSwitch writes is the one a later load
 * reads.
 */
#include "order/OrderInfo.h"

#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/ConfigStore.h"
#include "foundation/Registry.h"
#include "foundation/SettingsKey.h"
#include "foundation/Spooler.h"
#include "foundation/Trace.h"

namespace {

bool DriverOfPrinter(const char* printer, char* out, size_t size) {
    SPrinterDetails details;
    if (ReadPrinterDetails(printer, details) != SpoolerAnswer::Read) return false;
    std::snprintf(out, size, "%s", details.driver.c_str());
    return true;
}

bool OpenSettingsKey(const char* printer, CRegistryKey& key) {
    char path[MAX_PATH * 2];
    return FindOrderSettingsKey(printer, path, sizeof path) &&
           key.Open(HKEY_CURRENT_USER, path, false, KEY_ALL_ACCESS);
}

}  // namespace

COrderInfo::COrderInfo() {
    // The class holds only char arrays and ints and has no virtual methods, so clearing its bytes
    // leaves every text empty and every flag 0. A member with a constructor of its own would not
    // survive this.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    // An object that was never loaded must not allow a pop-up.
    popupOff = 1;
}

int FindOrderSettingsKey(const char* printer, char* out, unsigned size) {
    return FindSettingsKey(PWT_KEY_LOCAL_LIST, printer, NameMatch::ExactCase, out, size);
}

int StoreUserPopupSwitch(const char* printer, bool enabled) {
    CRegistryKey key;
    return OpenSettingsKey(printer, key) && key.SetNumber("EnablePopup", enabled ? 1 : 0) ? 1 : 0;
}

void ForgetDialogHandle(const char* printer) {
    CRegistryKey key;
    if (OpenSettingsKey(printer, key)) key.DeleteValue("CODialogHandle");
}

int COrderInfo::Load(const char* printerName) {
    CTraceScope trace("COrderInfo::Load");
    if (!printerName || !*printerName) return 0;
    char name[ORDER_TEXT_SIZE];
    if (!DriverOfPrinter(printerName, name, sizeof name)) {
        trace.Write("the printer \"%s\" cannot be read from the spooler\n", printerName);
        return 0;
    }
    return LoadForDriver(printerName, name);
}

int COrderInfo::LoadForDriver(const char* printerName, const char* driverName) {
    CTraceScope trace("COrderInfo::LoadForDriver");
    if (!printerName || !*printerName) return 0;
    std::snprintf(printer, sizeof printer, "%s", printerName);
    std::snprintf(driver, sizeof driver, "%s", driverName ? driverName : "");

    CRegistryKey order;
    if (!order.Open(HKEY_LOCAL_MACHINE, OrderKeyPath(driver).c_str(), false, KEY_READ)) {
        trace.Write("no order key for the driver \"%s\"\n", driver);
        hasOrderKey = 0;
        return 1;
    }
    hasOrderKey = 1;
    order.GetText("Toner_OrderURL", "", orderUrl, sizeof orderUrl);
    hasPopupSwitch = order.IsNumber("EnablePopup") ? 1 : 0;
    // The stored value is turned round: EnablePopup 1 gives popupOff 0, EnablePopup 0 gives 1, and
    // a missing or non-numeric value gives 1.
    popupOff = hasPopupSwitch && order.GetNumber("EnablePopup", 1) != 0 ? 0 : 1;
    order.GetText("Custom_BtnWhereToBuy", "", buttonCaption, sizeof buttonCaption);
    for (int i = 0; i < ORDER_ITEM_COUNT; ++i)
        order.GetText(kOrderItems[i].valueName, "", orderTexts[i], sizeof orderTexts[i]);
    order.Close();

    // Without a machine switch the user's key is not touched and popupOff stays 1.
    if (!hasPopupSwitch) return 1;
    // The machine's switch only seeds the user's; from then on the user's choice rules.
    CRegistryKey settings;
    if (!OpenSettingsKey(printer, settings)) {
        trace.Write("no settings key for \"%s\"\n", printer);
        return 0;
    }
    if (!settings.IsNumber("EnablePopup")) {
        // On first use a machine value of 1 has made popupOff 0, so 1 is written for the user.
        if (!settings.SetNumber("EnablePopup", popupOff ? 0 : 1)) return 0;
    } else {
        popupOff = settings.GetNumber("EnablePopup", 1) == 0 ? 1 : 0;
    }
    trace.Write("order key of \"%s\": pop-up %s\n", driver, popupOff ? "off" : "on");
    return 1;
}
