// CReadOnlyRichEdit: the status window's detail text. The user can scroll, select all and
// copy it, but typing changes nothing; the control keeps its own caret and selection.
#pragma once
#include <windows.h>

#include "ui/Gdi.h"
#include "ui/Subclass.h"

class CReadOnlyRichEdit : public CSubclassedControl {
public:
    CReadOnlyRichEdit() = default;
    ~CReadOnlyRichEdit();
    CReadOnlyRichEdit(const CReadOnlyRichEdit&) = delete;
    CReadOnlyRichEdit& operator=(const CReadOnlyRichEdit&) = delete;

    void SetBackground(COLORREF colour);
    // Null: the parent's font, or a 9 point font of the default face when the parent has
    // none (the wrapper then owns it).
    void SetDefaultFont(HFONT font);
    void SetCharFormat(const LOGFONTA& font);

private:
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    CFont m_font;  // the fallback font made when the parent has none
};
