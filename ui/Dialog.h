// CDialog: a dialog of the language module driven by an object. Every dialog of the
// programs goes through its one dialog procedure: the object is found in DWLP_USER, its
// DialogProc sees every message, and nothing unwinds through user32. DialogProc cracks
// the messages into the typed handlers below, so that a dialog overrides only what it
// handles. RunModal runs it modally; CModelessDialog adds a message loop of its own.
#pragma once
#include <windows.h>

#include "ui/Gdi.h"

class CDialog {
public:
    CDialog(WORD templateId, HWND owner);
    virtual ~CDialog();
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // DialogBoxParam on the module: the code given to EndDialog, -1 when there is no
    // template or no module to take it from, or the dialog cannot be made.
    INT_PTR RunModal();
    // Hands each message to its handler below; what is not cracked goes to OnMessage.
    virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // First thing on WM_INITDIALOG, before anything else sees the window.
    virtual void OnAttach(HWND window);

    HWND GetWindow() const { return m_window; }
    // Null means the language module of the printer context.
    void SetModule(HMODULE module) { m_module = module; }
    HMODULE GetModule() const { return m_module; }

protected:
    // The typed handlers. Each answers what the dialog procedure returns: true for a
    // message it handled, false to leave it to the dialog manager; the defaults handle
    // nothing. WM_INITDIALOG's answer is the dialog manager's: TRUE to set the focus
    // itself, FALSE when the handler set it.
    virtual BOOL OnInitDialog();
    virtual bool OnCommand(UINT id, UINT code, HWND control);
    virtual bool OnNotify(const NMHDR* header);  // never null
    virtual bool OnTimer(UINT_PTR id);
    virtual bool OnClose();
    // The window is already forgotten (GetWindow is null); the answer is always FALSE.
    virtual void OnDestroy();
    virtual bool OnDrawItem(UINT id, const DRAWITEMSTRUCT* item);
    virtual bool OnSysCommand(UINT command, LPARAM lParam);
    virtual bool OnHelp(const HELPINFO* info);
    virtual bool OnContextMenu(HWND target, LPARAM screenPoint);
    // True: the data was taken, and the sender's SendMessage returns TRUE.
    virtual bool OnCopyData(HWND from, const COPYDATASTRUCT* data);
    virtual bool OnShowWindow(bool shown, UINT status);
    virtual bool OnMove(int x, int y);
    virtual bool OnDpiChanged(int dpi, const RECT* suggested);
    // Every other message, the program's own among them.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // What the dialog procedure answers when DialogProc throws; 0 by default.
    virtual INT_PTR OnDialogFailure(HWND window);
    static INT_PTR CALLBACK DialogThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    HMODULE m_module = nullptr;
    HWND m_owner = nullptr;
    WORD m_templateId = 0;
    // Done at WM_INITDIALOG before DialogProc sees it: the stock font in place of the old
    // bitmap faces on a double-byte system, and the window centred on the screen.
    bool m_replaceFont = false;
    bool m_centreOnScreen = false;
    CFont m_font;  // the replacement font, deleted with the window
};

// Where a window goes when it is centred, and how SetWindowPos moves it there.
enum CentreArea { CENTRE_ON_SCREEN, CENTRE_ON_WORK_AREA };
void CentreWindow(HWND window, CentreArea area = CENTRE_ON_SCREEN, UINT extraFlags = 0);

// The module dialogs and resources come from when a control is given none.
HMODULE LanguageModule();
