// The consumables section below the divider: the paper tray line, the toner line, a
// second consumable seen through its picture, and the ordering button.
#pragma once
#include <windows.h>

#include "ui/IconControl.h"
#include "ui/LevelBar.h"
#include "window/ColourBars.h"
#include "window/ViewSection.h"

class CConsumablesSection : public CViewSection {
public:
    CConsumablesSection() = default;
    ~CConsumablesSection() override = default;

    BOOL Init(HWND window, HMODULE module, const SViewSettings& settings) override;
    BOOL Enable(BOOL flag) override;
    BOOL Show(BOOL flag) override;
    void GetSize(int* width, int* height) override;
    void Move(int x, int y) override;
    void Update(const SViewStatus& status) override;
    void DrawItem(UINT id, const DRAWITEMSTRUCT* item) override;
    void ChangeDpi(int newDpi, int oldDpi) override;
    // Without flags the toner icon stands still.
    virtual void SetTonerIcon(const unsigned* displayFlags);
    virtual void SetIconList(CIconControl& control, WORD icon, bool withBlinkOff);

    // The driver whose order places decide whether the ordering button is offered; the
    // printer context's when not set.
    void SetDriverName(const char* driver);

    const CLevelBar& PaperBar() const { return m_paper; }
    const CLevelBar& TonerBar() const { return m_toner; }
    const CMaskedLevelBar& SecondBar() const { return m_second; }
    const CIconControl& TonerIcon() const { return m_tonerIcon; }
    const CColourBars& ColourBars() const { return m_colour; }
    void ResumeBlinking() { m_tonerIcon.Resume(); }
    bool IsTrayShown() const { return m_trayShown; }
    bool IsTonerShown() const { return m_tonerShown; }
    bool IsSecondShown() const { return m_secondShown; }

private:
    void PaperSizeText(unsigned code, char* out, int size) const;
    // What a bar last showed: it is drawn again only when that changes.
    struct SDrawn {
        bool valid;
        int level;
        COLORREF fill;
    };
    static bool Changed(SDrawn& drawn, int level, COLORREF fill);
    void ApplyDpi(int dpi);
    // The word of a level without a number in the bar's place, or the bar: true when the
    // word shows.
    bool ShowLevelWord(int bar, int word, ELevelState state, bool shown);

    CLevelBar m_paper;
    CLevelBar m_toner;
    CMaskedLevelBar m_second;
    CIconControl m_tonerIcon;
    CColourBars m_colour;  // a colour printer's toner line, in the toner bar's place
    int m_paperNearEnd = 0;
    int m_maxCaset = 0;
    bool m_trayShown = false;
    bool m_tonerShown = false;
    bool m_secondShown = false;
    bool m_paperWord = false;  // the level shows as a word, not a bar
    bool m_tonerWord = false;
    bool m_secondWord = false;
    bool m_tonerBlink = false;
    bool m_orderWanted = false;
    char m_driver[MAX_PATH] = "";
    SDrawn m_paperDrawn{};
    SDrawn m_tonerDrawn{};
    SDrawn m_secondDrawn{};
};
