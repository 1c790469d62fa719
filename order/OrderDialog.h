// COrderDialog: dialog 150, where to order the consumables of one printer.
#pragma once
#include <windows.h>

#include "order/OrderInfo.h"
#include "ui/Dialog.h"

class CUninstallWatcher;

class COrderDialog : public CDialog {
public:
    // popupMode 1: the dialog pops up by itself and respects the user's switch; 0: the
    // user asked for it. anotherRunning: a dialog for the printer is already open.
    COrderDialog(const char* printer, int popupMode, bool anotherRunning, CUninstallWatcher* watcher);

    // Runs the dialog modally without owner from the language module; the dialog's
    // result, 0 when it ended during its initialisation, -1 when it could not be made.
    INT_PTR Run(HMODULE languageModule);

private:
    // Nothing may unwind through user32; the dialog is of no use in an unknown state.
    INT_PTR OnDialogFailure(HWND window) override;
    BOOL OnInitDialog() override;
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnClose() override;
    // False when the dialog has to end at once.
    bool Prepare(bool* focusSet);
    void FillList();
    void OnOrder();
    void OnRunProgram();
    void OnPopupSwitch();
    void BringFirstDialogForward();

    char m_printer[320];
    int m_popupMode;
    bool m_anotherRunning;
    CUninstallWatcher* m_watcher;
    COrderInfo m_info;
};

// Shortens the control's caption with "..." to the control's client width, measured
// with the control's own font.
void FitButtonText(HWND control);
