/*
 * Shows where to order the consumables of one printer and lets the user open the order page, start
 * the driver's own program or switch the pop-up off. Run passes the object to the dialog procedure
 * with WM_INITDIALOG, and later messages find it again in DWLP_USER. Initialisation loads the
 * order data first, because the checks, the list and the buttons read it, and it can end the
 * dialog at once. The window handle is kept in the printer's registry key, so that a later
 * instance can bring the first dialog forward instead of opening its own.
 */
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
#include "foundation/WindowDpi.h"
#include "order/FitText.h"
#include "order/UninstallWatcher.h"
#include "resources/pwtres.h"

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
    char caption[MAX_PATH] = "";
    ::GetWindowTextA(control, caption, sizeof caption);
    RECT client;
    if (!::GetClientRect(control, &client)) return;
    // Keeps one edge width free on each side, taken at the control's own DPI: a client width of
    // 100 with an edge of 2 leaves 96 pixels for the text.
    const int width = (client.right - client.left) - 2 * GetSystemMetricForDpi(SM_CXEDGE, GetWindowDpi(control));
    HDC dc = ::GetDC(control);
    if (!dc) return;
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
    // A null answer to WM_GETFONT means the control draws with the system font, which the fresh
    // device context already has selected.
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    auto measure = [dc](const std::string& text) {
        SIZE size = {0, 0};
        ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    // Tells FitText which bytes begin a two-byte character of the ANSI code page.
    auto lead = [](unsigned char c) { return ::IsDBCSLeadByte(c) != FALSE; };
    std::string fitted = FitText(caption, width, measure, lead);
    // The font belongs to the control, so it is taken out of the device context before that is
    // released.
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    // A caption that already fits is not set again, which spares a repaint.
    if (fitted != caption) ::SetWindowTextA(control, fitted.c_str());
}

COrderDialog::COrderDialog(const char* printer, int popupMode, bool anotherRunning, CUninstallWatcher* watcher)
    : m_popupMode(popupMode), m_anotherRunning(anotherRunning), m_watcher(watcher) {
    // A null name becomes an empty one, which COrderInfo::Load refuses, so such a dialog ends
    // during its initialisation. Names above 319 bytes are cut.
    std::snprintf(m_printer, sizeof m_printer, "%s", printer ? printer : "");
}

// Blocks until EndDialog is called, so the object stays alive for as long as the window refers to
// it. The result is 1 after any ordinary close, including one requested by the uninstall watcher.
INT_PTR COrderDialog::Run(HMODULE languageModule) {
    CTraceScope trace("COrderDialog::Run");
    INT_PTR result = ::DialogBoxParamA(languageModule, MAKEINTRESOURCEA(IDD_ORDER), nullptr, DialogProc,
                                       reinterpret_cast<LPARAM>(this));
    trace.Write("dialog ended with %d\n", static_cast<int>(result));
    return result;
}

INT_PTR CALLBACK COrderDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    COrderDialog* self;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<COrderDialog*>(lParam);
        // Set before OnMessage runs, because OnInitDialog already works with m_window.
        self->m_window = window;
        ::SetWindowLongPtrA(window, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<COrderDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
    }
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG, when DWLP_USER is still 0;
    // they get the default handling.
    if (!self) return FALSE;
    try {
        return self->OnMessage(message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through user32; the dialog is of no use in an unknown state.
        ::EndDialog(window, 0);
        return TRUE;
    }
}

INT_PTR COrderDialog::OnMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        bool focusSet = false;
        if (!OnInitDialog(&focusSet)) {
            ::EndDialog(m_window, 0);
            return TRUE;
        }
        // FALSE tells the dialog manager to leave the focus where OnInitDialog put it; with TRUE
        // it would move it to the default control.
        return focusSet ? FALSE : TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ORDER_OPEN: OnOrder(); return TRUE;
        case IDC_ORDER_RUN: OnRunProgram(); return TRUE;
        case IDC_ORDER_NOPOPUP: OnPopupSwitch(); return TRUE;
        case IDOK:
        case IDCANCEL:  // the Escape key closes it like the close button
            ::EndDialog(m_window, 1);
            return TRUE;
        }
        return FALSE;
    // Comes from the close button and also from the thread of CUninstallWatcher, which posts it
    // when an uninstall event is set.
    case WM_CLOSE:
        ::EndDialog(m_window, 1);
        return TRUE;
    }
    return FALSE;
}

// Checks everything that can rule the dialog out before the window is shown. Only the start of the
// watcher, as the last step, can still end it after that.
bool COrderDialog::OnInitDialog(bool* focusSet) {
    CTraceScope trace("COrderDialog::OnInitDialog");
    // Both tests are needed, since Load also succeeds for a driver without an order key and then
    // only hasOrderKey tells.
    if (!m_info.Load(m_printer) || !m_info.hasOrderKey) {
        trace.Write("nothing to order for \"%s\"\n", m_printer);
        return false;
    }
    // A driver without a pop-up switch leaves popupOff at 1, so it ends here too in pop-up mode. A
    // dialog the user asked for ignores the switch.
    if (m_popupMode && m_info.popupOff) {
        trace.Write("pop-up switched off\n");
        return false;
    }
    // A later instance ends in either case. One that popped up by itself does so silently, while
    // one the user asked for shows the dialog that is already open.
    if (m_anotherRunning) {
        if (!m_popupMode) BringFirstDialogForward();
        return false;
    }
    char keyPath[MAX_PATH * 2];
    CRegistryKey settings;
    // Published for BringFirstDialogForward in later instances. A DWORD is enough, because window
    // handles carry only 32 significant bits even in 64-bit processes.
    if (!FindOrderSettingsKey(m_printer, keyPath, sizeof keyPath) ||
        !settings.Open(HKEY_CURRENT_USER, keyPath, false, KEY_ALL_ACCESS) ||
        !settings.SetNumber("CODialogHandle", static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_window)))) {
        trace.Write("the dialog handle cannot be stored\n");
        return false;
    }
    settings.Close();

    CentreOnScreen();
    ::SetForegroundWindow(m_window);

    if (m_printer[0]) {
        CText pattern;
        pattern.LoadFromResource(IDS_ORDER_PRINTER);
        std::string text = ReplaceFirstPlaceholder(pattern.c_str(), m_printer);
        if (text.size() >= 520) text.resize(519);
        ::SetDlgItemTextA(m_window, IDC_ORDER_PRINTER, text.c_str());
    }
    // The driver's caption replaces the one from the dialog template. Its length is not known in
    // advance, so it is fitted to the button afterwards.
    if (m_info.buttonCaption[0]) {
        HWND button = ::GetDlgItem(m_window, IDC_ORDER_OPEN);
        ::SetWindowTextA(button, m_info.buttonCaption);
        FitButtonText(button);
    }
    FillList();
    // Without an address there is nothing to open. The focus goes to the OK button, since a
    // disabled button cannot take keyboard input.
    if (!m_info.orderUrl[0]) {
        ::EnableWindow(::GetDlgItem(m_window, IDC_ORDER_OPEN), FALSE);
        ::SetFocus(::GetDlgItem(m_window, IDOK));
        *focusSet = true;
    }
    // The box says "no pop-up", so it is checked when popupOff is 1. It can only be used when the
    // driver's order key has a switch.
    HWND box = ::GetDlgItem(m_window, IDC_ORDER_NOPOPUP);
    ::EnableWindow(box, m_info.hasPopupSwitch ? TRUE : FALSE);
    if (m_info.hasPopupSwitch) ::CheckDlgButton(m_window, IDC_ORDER_NOPOPUP, m_info.popupOff ? BST_CHECKED : BST_UNCHECKED);

    // Start also returns true when there are no events to wait for, so only a thread that could
    // not be created ends the dialog here.
    if (m_watcher && !m_watcher->Start(m_window)) {
        trace.Write("the uninstall watcher cannot be started\n");
        return false;
    }
    return true;
}

// Centres the dialog in the work area, which leaves out the taskbar, and makes it visible. With a
// work area of 1920 by 1040 and a dialog of 400 by 300 the corner lands at 760, 370.
void COrderDialog::CentreOnScreen() {
    RECT area, rect;
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
        // Falls back to the whole primary screen when the work area cannot be read.
        area = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    ::GetWindowRect(m_window, &rect);
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int x = area.left + ((area.right - area.left) - w) / 2;
    const int y = area.top + ((area.bottom - area.top) - h) / 2;
    ::SetWindowPos(m_window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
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
