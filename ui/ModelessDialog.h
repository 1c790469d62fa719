// CModelessDialog: a dialog from the language module run with a message loop of its own.
// Every dialog of pwtmon derives from it; nested dialogs run nested loops on the same
// thread, each ended by its own quit message.
#pragma once
#include <windows.h>

class CModelessDialog {
public:
    CModelessDialog(WORD templateId, HWND owner);
    virtual ~CModelessDialog();
    CModelessDialog(const CModelessDialog&) = delete;
    CModelessDialog& operator=(const CModelessDialog&) = delete;

    // Creates the dialog and pumps messages until WM_QUIT; returns the quit code, or -1
    // when there is no template or no module to take it from. The owner is disabled while
    // the loop runs. A dialog that fails to create still waits for its quit message.
    virtual int Run();
    virtual INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // First thing on WM_INITDIALOG, before anything else sees the window.
    virtual void OnAttach(HWND window);
    virtual BOOL PreTranslateMessage(MSG* message);

    HWND GetWindow() const { return m_window; }
    // Null means the language module of the printer context.
    void SetModule(HMODULE module) { m_module = module; }
    HMODULE GetModule() const { return m_module; }

protected:
    static INT_PTR CALLBACK ToolkitDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    HMODULE m_module = nullptr;
    HWND m_owner = nullptr;
    WORD m_templateId = 0;
    HFONT m_font = nullptr;  // replacement font, created at WM_INITDIALOG, deleted at WM_DESTROY
};

// On a double-byte system, replaces the old bitmap faces of a dialog template with the
// stock GUI font (which has the glyphs). Returns the created font, which the caller owns,
// or null when nothing was replaced.
HFONT ReplaceDialogFont(HWND dialog);
// The same without asking the system whether it is double-byte (tests use both answers).
HFONT ReplaceDialogFontIf(HWND dialog, bool doubleByteSystem);

// The module dialogs and resources come from when a control is given none.
HMODULE LanguageModule();
