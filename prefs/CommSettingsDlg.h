// CCommSettingsDlg: the communication library's two switches, communication through the
// mail slot and over a router, as a small dialog of its own.
#pragma once
#include <windows.h>

#include "ui/ModelessDialog.h"

class CCommSettingsDlg : public CModelessDialog {
public:
    explicit CCommSettingsDlg(HWND owner);

    void OnAttach(HWND window) override;
    BOOL OnInitDialog() override;
    virtual void OnOK();
    virtual void OnCancel();

private:
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnClose() override;

    HWND m_mailSlot = nullptr;
    HWND m_router = nullptr;
};
