// CModelessDialog: a dialog from the language module run with a message loop of its own.
// Every dialog of pwtmon derives from it; nested dialogs run nested loops on the same
// thread, each ended by its own quit message.
#pragma once
#include <windows.h>

#include "ui/Dialog.h"

class CModelessDialog : public CDialog {
public:
    CModelessDialog(WORD templateId, HWND owner);

    // Creates the dialog and pumps messages until WM_QUIT; returns the quit code, or -1
    // when there is no template or no module to take it from. The owner is disabled while
    // the loop runs. A dialog that fails to create still waits for its quit message.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* message);
};

// On a double-byte system, replaces the old bitmap faces of a dialog template with the
// stock GUI font (which has the glyphs). Returns the created font, which the caller owns,
// or null when nothing was replaced.
HFONT ReplaceDialogFont(HWND dialog);
// The same without asking the system whether it is double-byte (tests use both answers).
HFONT ReplaceDialogFontIf(HWND dialog, bool doubleByteSystem);
