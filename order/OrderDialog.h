// COrderDialog: dialog 150, where to order the consumables of one printer.
#pragma once
#include <windows.h>

#include "order/OrderInfo.h"

class CUninstallWatcher;

class COrderDialog {
public:
    // popupMode 1: the dialog pops up by itself and respects the user's switch; 0: the
    // user asked for it. anotherRunning: a dialog for the printer is already open.
    COrderDialog(const char* printer, int popupMode, bool anotherRunning, CUninstallWatcher* watcher);
    COrderDialog(const COrderDialog&) = delete;
    COrderDialog& operator=(const COrderDialog&) = delete;

    // Runs the dialog modally without owner from the language module; the dialog's
    // result, 0 when it ended during its initialisation, -1 when it could not be made.
    INT_PTR Run(HMODULE languageModule);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // False when the dialog has to end at once.
    bool OnInitDialog(bool* focusSet);
    void FillList();
    void OnOrder();
    void OnRunProgram();
    void OnPopupSwitch();
    void BringFirstDialogForward();
    void CentreOnScreen();

    HWND m_window = nullptr;
    char m_printer[320];
    int m_popupMode;
    bool m_anotherRunning;
    CUninstallWatcher* m_watcher;
    COrderInfo m_info;
};

// Shortens the control's caption with "..." to the control's client width, measured
// with the control's own font.
void FitButtonText(HWND control);
