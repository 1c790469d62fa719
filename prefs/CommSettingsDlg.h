// CCommSettingsDlg: the communication library's two switches, communication through the
// mail slot and over a router, as a small dialog of its own.
#pragma once
#include <windows.h>

#include "ui/ModelessDialog.h"

class CCommSettingsDlg : public CModelessDialog {
public:
    explicit CCommSettingsDlg(HWND owner);

    INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnAttach(HWND window) override;
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

private:
    HWND m_mailSlot = nullptr;
    HWND m_router = nullptr;
};
