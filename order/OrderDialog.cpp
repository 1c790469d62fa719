#include "order/OrderDialog.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/CommandLine.h"
#include "foundation/ConfigStore.h"
#include "foundation/DpiScale.h"
#include "foundation/Registry.h"
#include "foundation/Text.h"
#include "foundation/Trace.h"
#include "order/UninstallWatcher.h"
#include "resources/pwtres.h"
#include "ui/TextFit.h"
#include "ui/WindowDpi.h"

namespace {

CText LoadText(unsigned id) {
    CText text;
    text.LoadFromResource(id);
    return text;
}

// Starts a program by the shell; the option file made for it is removed when the start
// fails, since nobody else would.
void StartWithOptionFile(HWND owner, const char* program, CCommandLine& options) {
    CTraceScope trace("StartWithOptionFile");
    if (!options.SaveToTempFile()) {
        trace.Write("no option file could be written\n");
        return;
    }
    // The file name is quoted since a temporary path can contain spaces.
    std::string params = std::string("/F \"") + options.fileName + "\"";
    HINSTANCE rc = ::ShellExecuteA(owner, "open", program, params.c_str(), nullptr, SW_SHOWNORMAL);
    trace.Write("%s %s: %d\n", program, params.c_str(), static_cast<int>(reinterpret_cast<INT_PTR>(rc)));
    // ShellExecute reports failure by a value of 32 or less. After a successful start the file has
    // to stay, as the new program may not have read it yet.
    if (reinterpret_cast<INT_PTR>(rc) <= 32) options.DeleteOptionFile(options.fileName);
}

}  // namespace

void FitButtonText(HWND control) {
    // The button's edges take their width off the caption's room.
    FitControlText(control, 2 * GetSystemMetricForDpi(SM_CXEDGE, GetWindowDpi(control)), kCaptionFit);
}

COrderDialog::COrderDialog(const char* printer, int popupMode, bool anotherRunning, CUninstallWatcher* watcher)
    : CDialog(IDD_ORDER, nullptr), m_popupMode(popupMode), m_anotherRunning(anotherRunning), m_watcher(watcher) {
    std::snprintf(m_printer, sizeof m_printer, "%s", printer ? printer : "");
}

INT_PTR COrderDialog::Run(HMODULE languageModule) {
    CTraceScope trace("COrderDialog::Run");
    if (!languageModule) return -1;
    SetModule(languageModule);
    INT_PTR result = RunModal();
    trace.Write("dialog ended with %d\n", static_cast<int>(result));
    return result;
}

INT_PTR COrderDialog::OnDialogFailure(HWND window) {
    ::EndDialog(window, 0);
    return TRUE;
}

BOOL COrderDialog::OnInitDialog() {
    bool focusSet = false;
    if (!Prepare(&focusSet)) {
        ::EndDialog(m_window, 0);
        return TRUE;
    }
    return focusSet ? FALSE : TRUE;
}

bool COrderDialog::OnCommand(UINT id, UINT, HWND) {
    switch (id) {
    case IDC_ORDER_OPEN: OnOrder(); return true;
    case IDC_ORDER_RUN: OnRunProgram(); return true;
    case IDC_ORDER_NOPOPUP: OnPopupSwitch(); return true;
    case IDOK:
    case IDCANCEL:  // the Escape key closes it like the close button
        ::EndDialog(m_window, 1);
        return true;
    }
    return false;
}

bool COrderDialog::OnClose() {
    ::EndDialog(m_window, 1);
    return true;
}

bool COrderDialog::Prepare(bool* focusSet) {
    CTraceScope trace("COrderDialog::OnInitDialog");
    if (!m_info.Load(m_printer) || !m_info.hasOrderKey) {
        trace.Write("nothing to order for \"%s\"\n", m_printer);
        return false;
    }
    if (m_popupMode && m_info.popupOff) {
        trace.Write("pop-up switched off\n");
        return false;
    }
    if (m_anotherRunning) {
        if (!m_popupMode) BringFirstDialogForward();
        return false;
    }
    char keyPath[MAX_PATH * 2];
    CRegistryKey settings;
    if (!FindOrderSettingsKey(m_printer, keyPath, sizeof keyPath) ||
        !settings.Open(HKEY_CURRENT_USER, keyPath, false, KEY_ALL_ACCESS) ||
        !settings.SetNumber("CODialogHandle", static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_window)))) {
        trace.Write("the dialog handle cannot be stored\n");
        return false;
    }
    settings.Close();

    CentreWindow(m_window, CENTRE_ON_WORK_AREA, SWP_SHOWWINDOW);
    ::SetForegroundWindow(m_window);

    if (m_printer[0]) {
        CText pattern;
        pattern.LoadFromResource(IDS_ORDER_PRINTER);
        std::string text = ReplaceFirstPlaceholder(pattern.c_str(), m_printer);
        if (text.size() >= 520) text.resize(519);
        ::SetDlgItemTextA(m_window, IDC_ORDER_PRINTER, text.c_str());
    }
    if (m_info.buttonCaption[0]) {
        HWND button = ::GetDlgItem(m_window, IDC_ORDER_OPEN);
        ::SetWindowTextA(button, m_info.buttonCaption);
        FitButtonText(button);
    }
    FillList();
    if (!m_info.orderUrl[0]) {
        ::EnableWindow(::GetDlgItem(m_window, IDC_ORDER_OPEN), FALSE);
        ::SetFocus(::GetDlgItem(m_window, IDOK));
        *focusSet = true;
    }
    HWND box = ::GetDlgItem(m_window, IDC_ORDER_NOPOPUP);
    ::EnableWindow(box, m_info.hasPopupSwitch ? TRUE : FALSE);
    if (m_info.hasPopupSwitch) ::CheckDlgButton(m_window, IDC_ORDER_NOPOPUP, m_info.popupOff ? BST_CHECKED : BST_UNCHECKED);

    if (m_watcher && !m_watcher->Start(m_window)) {
        trace.Write("the uninstall watcher cannot be started\n");
        return false;
    }
    return true;
}

// Finds the first instance's window through the handle that its OnInitDialog stored under the same
// printer.
void COrderDialog::BringFirstDialogForward() {
    CTraceScope trace("COrderDialog::BringFirstDialogForward");
    char keyPath[MAX_PATH * 2];
    CRegistryKey settings;
    if (!FindOrderSettingsKey(m_printer, keyPath, sizeof keyPath) ||
        !settings.Open(HKEY_CURRENT_USER, keyPath, false, KEY_READ))
        return;
    HWND first = reinterpret_cast<HWND>(static_cast<UINT_PTR>(settings.GetNumber("CODialogHandle", 0)));
    trace.Write("first dialog %p\n", static_cast<void*>(first));
    // The stored number may outlive its window, for example when the first process ended without
    // removing it.
    if (!first || !::IsWindow(first)) return;
    // SetForegroundWindow does not restore a minimised window, so that comes first.
    if (::IsIconic(first)) ::ShowWindow(first, SW_RESTORE);
    ::SetForegroundWindow(first);
}

// Builds three columns: an empty one of width 0, the consumable's name, and the text saying where
// to order it. The widths are settled at the end, when the rows are there to be measured.
void COrderDialog::FillList() {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    HWND list = ::GetDlgItem(m_window, IDC_ORDER_LIST);
    if (!list) return;
    // Column 0 stays hidden; without full-row selection a click would mark nothing visible.
    ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    RECT client;
    ::GetClientRect(list, &client);
    // Only a starting width; both visible columns are resized after the rows are filled in.
    const int half = (client.right - client.left) / 2;
    // The array keeps the title strings alive while column.pszText points into them.
    CText titles[2] = {LoadText(IDS_ORDER_COL_ITEM), LoadText(IDS_ORDER_COL_PLACE)};
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.pszText = const_cast<char*>("");
    column.cx = 0;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < 2; ++i) {
        column.iSubItem = i + 1;
        column.pszText = const_cast<char*>(titles[i].c_str());
        column.cx = half;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, i + 1, reinterpret_cast<LPARAM>(&column));
    }
    // Counted apart from i, since consumables without an order text are skipped: when only items 0
    // and 3 have one, they become rows 0 and 1.
    int row = 0;
    for (int i = 0; i < ORDER_ITEM_COUNT; ++i) {
        if (!m_info.orderTexts[i][0]) continue;
        CText name = LoadText(kOrderItems[i].nameString);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<char*>("");
        // The control returns the index it really gave the row, or -1 on failure. The two text
        // calls use that index rather than the requested one.
        int at = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        if (at < 0) continue;
        item.iSubItem = 1;
        item.pszText = const_cast<char*>(name.c_str());
        ::SendMessageA(list, LVM_SETITEMTEXTA, at, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 2;
        item.pszText = m_info.orderTexts[i];
        ::SendMessageA(list, LVM_SETITEMTEXTA, at, reinterpret_cast<LPARAM>(&item));
        ++row;
    }
    // Sized to the names, but never narrower than its title: with few or short names (or
    // none) the title would be cut or vanish.
    ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE);
    const int dpi = GetWindowDpi(list);
    // Room for the title, an edge on both sides and some scaled padding: a title of 60 pixels with
    // an edge of 2 and the 12 unscaled needs 76.
    const int titleWidth = ListView_GetStringWidth(list, titles[0].c_str()) +
                           2 * GetSystemMetricForDpi(SM_CXEDGE, dpi) + ScaleToDpi(12, dpi);
    if (ListView_GetColumnWidth(list, 1) < titleWidth) ListView_SetColumnWidth(list, 1, titleWidth);
    // For the last column this setting also takes up the width that remains in the list.
    ListView_SetColumnWidth(list, 2, LVSCW_AUTOSIZE_USEHEADER);
}

// Opens the order address with the program registered for it, after the user has agreed. The
// button is disabled when the address is empty, so orderUrl holds text here.
void COrderDialog::OnOrder() {
    CTraceScope trace("COrderDialog::OnOrder");
    CText text = LoadText(IDS_ORDER_CONFIRM_TEXT);
    CText caption = LoadText(IDS_ORDER_CONFIRM_CAPTION);
    if (::MessageBoxA(m_window, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return;
    HINSTANCE rc = ::ShellExecuteA(m_window, "open", m_info.orderUrl, nullptr, nullptr, SW_SHOWNORMAL);
    trace.Write("open %s: %d\n", m_info.orderUrl, static_cast<int>(reinterpret_cast<INT_PTR>(rc)));
}

// Starts the program that the driver's Q_SRUN value names and passes it the printer through an
// option file. A missing and an empty value both end without a message.
void COrderDialog::OnRunProgram() {
    CTraceScope trace("COrderDialog::OnRunProgram");
    char program[MAX_PATH] = "";
    if (!GetDriverValue(program, "Q_SRUN", m_info.driver, nullptr) || !program[0]) {
        trace.Write("no program to run for \"%s\"\n", m_info.driver);
        return;
    }
    CCommandLine options(CommandLineDialect::Order);
    options.SetPrinterName(m_printer);
    StartWithOptionFile(m_window, program, options);
}

void COrderDialog::OnPopupSwitch() {
    // The new state is the opposite of the remembered one, not what the box shows. With popupOff
    // 1, off becomes 0 and EnablePopup is stored as 1.
    const int off = m_info.popupOff ? 0 : 1;
    // The remembered state changes only after the registry accepted it, so both stay in step.
    if (StoreUserPopupSwitch(m_printer, off == 0)) m_info.popupOff = off;
    // The box shows the stored state, also when storing failed and it toggled itself.
    ::CheckDlgButton(m_window, IDC_ORDER_NOPOPUP, m_info.popupOff ? BST_CHECKED : BST_UNCHECKED);
}
