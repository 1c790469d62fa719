/*
 * Reads and writes two integer settings of the communication library and shows them as check
 * boxes. OnInitDialog fetches them through GetCommEnvironment and OnOK stores them through
 * SetCommEnvironment. A router value of -1 means that there is no answer for it: it hides the box
 * on loading and keeps the setting from being written on saving. The dialog ends by posting a quit
 * message, with 1 for OK and 2 for cancelling or closing.
 */
#include "prefs/CommSettingsDlg.h"

#include <cstdio>
#include <cstring>

#include "comm/KxApiBinding.h"
#include "foundation/Trace.h"
#include "prefs/PwtEnvDlg.h"
#include "resources/pwtres.h"

namespace {
const char kNotUseMailSlot[] = "NotUseMailSlot";
const char kOverRouter[] = "OverRouter";

// An answer above 0 carries the value; anything else leaves the caller's default.
void AskValue(CKxApiClient& client, const char* name, int* value) {
    KxEnvValue record = {};
    std::snprintf(record.name, sizeof record.name, "%s", name);
    int size = sizeof record;
    const int answer = client.GetEnvInfo(KX_ENV_VALUE, name, &record, &size);
    if (answer > 0) *value = record.value;
}

void TellValue(CKxApiClient& client, const char* name, int value) {
    // A negative value means the setting is unknown, so the library keeps what it has.
    if (value < 0) return;
    KxEnvValue record = {};
    std::snprintf(record.name, sizeof record.name, "%s", name);
    record.value = value;
    int size = sizeof record;
    client.SetEnvInfo(KX_ENV_VALUE, name, &record, &size);
}
}  // namespace

void GetCommEnvironment(int* notUseMailSlot, int* overRouter) {
    CTraceScope trace("GetCommEnvironment");
    *notUseMailSlot = 0;
    *overRouter = -1;
    // The defaults are in place before the library is tried, so a caller gets 0 and -1 even when
    // it is not usable.
    CKxApiClient client;
    if (!client.IsUsable()) {
        trace.Write("communication library not ready : %d\n", client.GetLastResult());
        return;
    }
    AskValue(client, kNotUseMailSlot, notUseMailSlot);
    AskValue(client, kOverRouter, overRouter);
    trace.Write("NotUseMailSlot : %d, OverRouter : %d\n", *notUseMailSlot, *overRouter);
}

void SetCommEnvironment(int notUseMailSlot, int overRouter) {
    CTraceScope trace("SetCommEnvironment");
    trace.Write("NotUseMailSlot : %d, OverRouter : %d\n", notUseMailSlot, overRouter);
    CKxApiClient client;
    if (!client.IsUsable()) return;
    TellValue(client, kNotUseMailSlot, notUseMailSlot);
    TellValue(client, kOverRouter, overRouter);
}

CCommSettingsDlg::CCommSettingsDlg(HWND owner) : CModelessDialog(IDD_COMM_SETTINGS, owner) {}

void CCommSettingsDlg::OnAttach(HWND window) {
    m_mailSlot = ::GetDlgItem(window, IDC_MAILSLOT_CHECK);
    m_router = ::GetDlgItem(window, IDC_ROUTER_CHECK);
}

bool CCommSettingsDlg::OnCommand(UINT id, UINT, HWND) {
    if (id == IDOK) OnOK();
    else if (id == IDCANCEL) OnCancel();
    else return false;
    return true;
}

bool CCommSettingsDlg::OnClose() {
    OnCancel();
    return true;
}

BOOL CCommSettingsDlg::OnInitDialog() {
    CTraceScope trace("CCommSettingsDlg::OnInitDialog");
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    // Hiding also decides what is saved, since OnOK reads the router box only while it is visible.
    // Setting its check mark further down does not show it again.
    if (version.dwMajorVersion < 5) ::ShowWindow(m_router, SW_HIDE);
    int notUseMailSlot = 0, overRouter = -1;
    GetCommEnvironment(&notUseMailSlot, &overRouter);
    ::SendMessageA(m_mailSlot, BM_SETCHECK, notUseMailSlot == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    if (overRouter == -1)
        ::ShowWindow(m_router, SW_HIDE);
    else
        ::SendMessageA(m_router, BM_SETCHECK, overRouter != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    ::ShowWindow(m_window, SW_SHOW);
    return TRUE;
}

void CCommSettingsDlg::OnOK() {
    CTraceScope trace("CCommSettingsDlg::OnOK");
    // The box says the opposite of the setting: ticked stores NotUseMailSlot 0, cleared stores 1,
    // just as OnInitDialog shows it.
    const int notUseMailSlot = ::SendMessageA(m_mailSlot, BM_GETCHECK, 0, 0) == BST_CHECKED ? 0 : 1;
    int overRouter = -1;
    // A hidden box leaves -1, which TellValue skips.
    if (m_router && ::IsWindowVisible(m_router))
        overRouter = ::SendMessageA(m_router, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    SetCommEnvironment(notUseMailSlot, overRouter);
    ::PostQuitMessage(1);
}

void CCommSettingsDlg::OnCancel() { ::PostQuitMessage(2); }
