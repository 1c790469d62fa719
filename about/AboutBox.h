// CAboutBox: the versions of what makes up the monitoring system for the watched printer,
// opened from the status window's system menu.
#pragma once
#include <windows.h>

#include "foundation/Text.h"
#include "ui/Gdi.h"
#include "ui/ModelessDialog.h"

class CPrinterInfo;

class CAboutBox : public CModelessDialog {
public:
    // The status window sets itself as owner before Run.
    explicit CAboutBox(const CPrinterInfo* info, HWND owner = nullptr);
    void SetOwner(HWND owner) { m_owner = owner; }

    void OnAttach(HWND window) override;
    BOOL OnInitDialog() override;

    // Traces the record and formats it ("4.02"); empty for a record shorter than 8.
    static CText GetVersionString(const void* record, int size);

private:
    bool OnCommand(UINT id, UINT code, HWND control) override;
    bool OnClose() override;
    void Finish(int code);
    void ShowProgramIcon();

    const CPrinterInfo* m_info;
    HWND m_versionControls[5] = {};
    CIcon m_icon;  // set into the icon control, which does not own it
};

// "ProductVersion" of a file's first translation; empty when any step fails.
CText GetFileProductVersion(const char* path);
