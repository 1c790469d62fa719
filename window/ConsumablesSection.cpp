/*
 * Shows a printer status as a tray line, a toner line and a second level bar in the dialog's
 * controls. Init attaches the bars and works out the section's rectangle; after that Update turns
 * a status block into levels, colours, words and spoken texts. Update also records what it found
 * in the shown and word flags, which Show and Enable combine with their own argument, so a section
 * hidden and shown again needs no new status. With several toners or inks m_colour replaces the
 * single toner bar, but still takes its position from that bar's hidden window.
 */
#include "window/ConsumablesSection.h"

#include <cstdio>
#include <cstring>

#include "foundation/ConfigStore.h"
#include "foundation/DpiScale.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Text.h"
#include "resources/pwtres.h"
#include "ui/Gdi.h"
#include "ui/Subclass.h"
#include "ui/WindowDpi.h"
#include "window/SectionLayout.h"
#include "window/SectionRules.h"
#include "window/SpokenText.h"

namespace {
// Move shifts these together. The colour bars are not listed, since m_colour.Layout derives their
// position from IDC_TONER_LEVEL.
const int kControls[] = {IDC_TRAY_LABEL, IDC_TRAY_LABEL2, IDC_TRAY_LINE, IDC_PAPER_SIZE, IDC_PAPER_LEVEL,
                         IDC_PAPER_LEVEL_TEXT, IDC_TONER_LABEL, IDC_TONER_ICON, IDC_TONER_TEXT, IDC_TONER_TEXT2,
                         IDC_TONER_LEVEL, IDC_TONER_LEVEL_TEXT, IDC_SECOND_LABEL, IDC_SECOND_LEVEL,
                         IDC_SECOND_LEVEL_TEXT, IDC_ORDER_BTN};

unsigned LevelWordId(ELevelState state) {
    switch (state) {
    case ELevelState::SomeRemaining: return IDS_LEVEL_SOME_LEFT;
    case ELevelState::Unrestricted: return IDS_LEVEL_UNRESTRICTED;
    default: return IDS_LEVEL_UNKNOWN;
    }
}

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kGrey = RGB(128, 128, 128);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlack = RGB(0, 0, 0);
// What of the second bar's picture is not drawn.
const COLORREF kMaskColour = RGB(255, 0, 255);

// Keeps the bar's width and vertical centre; only a height that differs moves it.
void SetBarHeight(HWND bar, int height) {
    RECT rc{};
    if (!bar || !::GetWindowRect(bar, &rc) || rc.bottom - rc.top == height) return;
    POINT at = {rc.left, rc.top};
    ::ScreenToClient(::GetParent(bar), &at);
    // A 20 pixel bar cut to 12 moves down by 4; one grown from 12 to 20 moves up by 4.
    at.y += ((rc.bottom - rc.top) - height) / 2;
    ::SetWindowPos(bar, nullptr, at.x, at.y, rc.right - rc.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

// Must run before Init to have an effect on the ordering button, which is decided there once. Null
// or an empty name makes Init take the printer context's driver; a long name is cut to fit
// m_driver.
void CConsumablesSection::SetDriverName(const char* driver) {
    lstrcpynA(m_driver, driver ? driver : "", sizeof m_driver);
}

BOOL CConsumablesSection::Init(HWND window, HMODULE module, const SViewSettings& settings) {
    if (!CViewSection::Init(window, module, settings)) return FALSE;
    const char* profile = settings.profile ? settings.profile : "";
    const char* section = settings.section ? settings.section : "";
    // A missing MaxCaset reads as 0, which still lets tray index 0 through the check in Update.
    m_maxCaset = static_cast<int>(::GetPrivateProfileIntA(section, "MaxCaset", 0, profile));
    m_paperNearEnd = static_cast<int>(::GetPrivateProfileIntA(section, "PaperNearEnd", 0, profile));

    // The bars are attached before ApplyDpi, which gives the second bar its picture only if it has
    // a control. The icon gets its module and size before it is attached.
    m_paper.Attach(Item(IDC_PAPER_LEVEL));
    m_toner.Attach(Item(IDC_TONER_LEVEL));
    m_second.Attach(Item(IDC_SECOND_LEVEL));
    m_tonerIcon.SetModule(module);
    ApplyDpi(GetWindowDpi(window));
    m_tonerIcon.Attach(Item(IDC_TONER_ICON));
    SetTonerIcon(nullptr);

    m_paper.SetOrientation(LEVEL_FROM_LEFT, FALSE);
    m_paper.SetEmptyColor(kWhite, FALSE);
    m_toner.SetOrientation(LEVEL_FROM_LEFT, FALSE);
    m_toner.SetEmptyColor(kGrey, FALSE);
    m_second.SetOrientation(LEVEL_FROM_LEFT, FALSE);
    m_second.SetEmptyColor(kWhite, FALSE);
    m_second.SetFillColor(kGreen, FALSE);

    if (!m_driver[0]) {
        if (CPrinterInfo* info = GetPrinterInfo()) SetDriverName(info->driver);
    }
    // Kept for the life of the section: Show and Enable ask this flag, so neither can bring back a
    // button that is not offered.
    m_orderWanted = HasOrderKey(m_driver);
    EnableItem(IDC_ORDER_BTN, m_orderWanted);
    ShowItem(IDC_ORDER_BTN, m_orderWanted);

    RECT win{}, divider{};
    ::GetWindowRect(window, &win);
    HWND div = Item(IDC_DIVIDER);
    // Without a divider there is no top edge to measure from, so Init fails here, with the bars
    // already attached.
    if (!div || !::GetWindowRect(div, &divider)) return FALSE;
    m_rect.left = ::GetSystemMetrics(SM_CXDLGFRAME);
    m_rect.top = 0;
    m_rect.right = (win.right - win.left) - ::GetSystemMetrics(SM_CXDLGFRAME);
    // The height runs from the divider to the window's bottom, less one frame. With the window
    // from 100 to 500, the divider at 340 and a frame of 3 it is 500 - 340 - 3 = 157, and the
    // section starts 340 - 100 = 240 below the window's top edge.
    m_rect.bottom = win.bottom - divider.top - ::GetSystemMetrics(SM_CYDLGFRAME);
    m_x = ::GetSystemMetrics(SM_CXDLGFRAME);
    m_y = divider.top - win.top;
    return TRUE;
}

// The bars and the toner icon are drawn in pixels: they grow with the DPI, and the plain
// bars take the height of the bar drawn through its picture.
void CConsumablesSection::ApplyDpi(int dpi) {
    if (m_second.GetControl()) {
        // Shrunk without blending: every pixel must stay either the mask colour or not.
        HBITMAP image =
            LoadBitmapForDpi(m_module, IDB_SECOND_MASK, dpi, kSecondBarSize.width, kSecondBarSize.height, false);
        // SetImage hands back the picture it replaces, which the local CBitmap receives. If
        // loading fails, the bar keeps its present picture and size.
        if (image) {
            CBitmap previous(m_second.SetImage(image, ScaleToDpi(kSecondBarSize.width, dpi),
                                               ScaleToDpi(kSecondBarSize.height, dpi), kMaskColour));
        }
    }
    for (int id : {IDC_PAPER_LEVEL, IDC_TONER_LEVEL}) SetBarHeight(Item(id), ScaleToDpi(kSecondBarSize.height, dpi));
    const int iconWidth = ScaleToDpi(kTonerIconSize.width, dpi);
    const int iconHeight = ScaleToDpi(kTonerIconSize.height, dpi);
    m_tonerIcon.SetIconSize(iconWidth, iconHeight);
    GrowAboutCentre(Item(IDC_TONER_ICON), iconWidth, iconHeight);
}

// The order matters: ApplyDpi gives the toner bar its new height, and Layout then copies that
// bar's rectangle to the colour bars. The other way round they would keep the old height.
void CConsumablesSection::ChangeDpi(int newDpi, int oldDpi) {
    CViewSection::ChangeDpi(newDpi, oldDpi);
    ApplyDpi(newDpi);
    m_colour.Layout();
    // The picture was composed at the old level; SetLevel composes it again.
    m_second.SetLevel(m_second.GetLevel(), TRUE);
}

void CConsumablesSection::GetSize(int* width, int* height) { SizeFromRect(width, height); }

void CConsumablesSection::Move(int x, int y) {
    MoveItems(kControls, sizeof kControls / sizeof kControls[0], x, y);
    m_colour.Layout();
}

void CConsumablesSection::SetIconList(CIconControl& control, WORD icon, bool withBlinkOff) {
    control.SetIconPair(icon, IDI_BLINK_OFF, withBlinkOff);
}

// Null stops the blinking and forgets it, so the next status that asks for blinking sets the icon
// pair anew. With flags, the pair is set only when the blink bit changes; repeated equal statuses
// leave a running blink alone.
void CConsumablesSection::SetTonerIcon(const unsigned* displayFlags) {
    if (!displayFlags) {
        m_tonerIcon.SetIconPair(IDI_TONER, IDI_TONER_BLINK, false);
        m_tonerBlink = false;
        return;
    }
    bool blink = (*displayFlags & DISPLAY_TONER_BLINK) != 0;
    if (blink == m_tonerBlink) return;
    m_tonerIcon.SetIconPair(IDI_TONER, IDI_TONER_BLINK, blink);
    m_tonerBlink = blink;
}

void CConsumablesSection::PaperSizeText(unsigned code, char* out, int size) const {
    CText text;
    // Three steps: the code's own string, then the "unknown" text, then the "other" text. An id of
    // 0 means the code has no string and goes straight to the second step.
    unsigned id = PaperSizeStringId(code);
    if (!(id && text.LoadFromResource(id, m_module)) && !text.LoadFromResource(IDS_PAPER_UNKNOWN, m_module))
        text.LoadFromResource(IDS_PAPER_OTHER, m_module);
    lstrcpynA(out, text, size);
}

// Known and None keep the bar; the other states put a word in its place. The result tells which
// one was chosen even when `shown` is false, so that Show can later bring up the right one.
bool CConsumablesSection::ShowLevelWord(int bar, int word, ELevelState state, bool shown) {
    const bool asWord = state != ELevelState::Known && state != ELevelState::None;
    if (asWord) {
        CText text;
        if (!text.LoadFromResource(LevelWordId(state), m_module)) text = CText("?");
        SetItemText(Item(word), text);
    }
    ShowItem(bar, shown && !asWord);
    ShowItem(word, shown && asWord);
    EnableItem(word, asWord && m_enabled != FALSE);
    return asWord;
}

// Compares and records in one go, so call it once per drawing and pass the result on as the redraw
// flag; a second call with the same values returns false. The first call returns true because
// `valid` starts out false.
bool CConsumablesSection::Changed(SDrawn& drawn, int level, COLORREF fill) {
    const bool changed = !drawn.valid || drawn.level != level || drawn.fill != fill;
    drawn = SDrawn{true, level, fill};
    return changed;
}

void CConsumablesSection::Update(const SViewStatus& status) {
    // A status with a non-zero mode byte leaves the whole section as the previous one set it.
    if (status.hasData && status.block[VIEW_MODE] != 0) return;
    if (!status.hasData) {
        for (int id : {IDC_TRAY_LABEL, IDC_TRAY_LABEL2, IDC_TRAY_LINE, IDC_PAPER_SIZE, IDC_TONER_LABEL, IDC_TONER_ICON,
                       IDC_TONER_TEXT, IDC_TONER_TEXT2, IDC_SECOND_LABEL})
            EnableItem(id, false);
        for (int id : {IDC_PAPER_SIZE, IDC_PAPER_LEVEL, IDC_TONER_LEVEL, IDC_SECOND_LEVEL, IDC_PAPER_LEVEL_TEXT,
                       IDC_TONER_LEVEL_TEXT, IDC_SECOND_LEVEL_TEXT})
            ShowItem(id, false);
        SetTonerIcon(nullptr);
        // A null place makes the colour line destroy its bars.
        m_colour.Update(nullptr, m_module, {}, false, false);
        // With these cleared, a later Show(TRUE) brings back the labels but no level of a printer
        // that is not answering.
        m_trayShown = m_tonerShown = m_secondShown = false;
        m_paperWord = m_tonerWord = m_secondWord = false;
        return;
    }
    const unsigned char* block = status.block;
    // The section's own state is applied to each item below, so a status that arrives while the
    // section is hidden does not make its levels appear.
    bool enabled = m_enabled != FALSE;
    bool shown = m_shown != FALSE;

    EnableItem(IDC_TRAY_LABEL, enabled);
    EnableItem(IDC_TRAY_LABEL2, enabled);
    unsigned tray = block[VIEW_TRAY];
    const int trayIndex = 0;  // the one tray line this window has
    // Both 0 and 0xFF count as no tray. The label stays enabled, while the line and everything
    // about the paper goes.
    if (tray == 0 || tray == 0xFF || trayIndex > m_maxCaset) {
        m_trayShown = false;
        EnableItem(IDC_TRAY_LINE, false);
        EnableItem(IDC_PAPER_SIZE, false);
        // A paper size without its tray would describe paper that is not there.
        ShowItem(IDC_PAPER_SIZE, false);
        ShowItem(IDC_PAPER_LEVEL, false);
        ShowItem(IDC_PAPER_LEVEL_TEXT, false);
        m_paperWord = false;
    } else {
        m_trayShown = true;
        for (int id : {IDC_TRAY_LINE, IDC_PAPER_SIZE, IDC_PAPER_LEVEL}) EnableItem(id, enabled);
        ShowItem(IDC_PAPER_SIZE, shown);
        // Not final: ShowLevelWord below hides the bar again when the level is told as a word.
        ShowItem(IDC_PAPER_LEVEL, shown);
        char size[256];
        PaperSizeText(block[VIEW_PAPER_SIZE], size, sizeof size);
        SetItemText(Item(IDC_PAPER_SIZE), size);
        m_paper.SetFillColor(kGreen, FALSE);
        const int paper = PaperLevel(block[VIEW_PAPER_LEVEL]);
        m_paper.SetLevel(paper, Changed(m_paperDrawn, paper, kGreen));
        SetSpokenText(Item(IDC_PAPER_LEVEL), m_module, IDS_ACC_PAPER, size, PaperLevel(block[VIEW_PAPER_LEVEL]));
        // A tray whose level the printer cannot tell is not drawn empty.
        m_paperWord = ShowLevelWord(IDC_PAPER_LEVEL, IDC_PAPER_LEVEL_TEXT, status.paperState, shown);
    }

    EnableItem(IDC_TONER_LABEL, enabled);
    EnableItem(IDC_TONER_ICON, enabled);
    // The :: is needed: inside this class, plain TonerBar names the member that returns the bar
    // and hides the free function.
    STonerBar toner = ::TonerBar(block[VIEW_TONER]);
    if (toner.kind == TONER_HIDDEN) {
        m_tonerShown = false;
        m_tonerWord = false;
        ShowItem(IDC_TONER_LEVEL, false);
        ShowItem(IDC_TONER_LEVEL_TEXT, false);
        EnableItem(IDC_TONER_TEXT, false);
        EnableItem(IDC_TONER_TEXT2, false);
        SetTonerIcon(nullptr);
    } else {
        m_tonerShown = true;
        // An unknown level is drawn full in the face colour: a bar with nothing to say.
        const COLORREF fill = toner.kind == TONER_UNKNOWN ? ::GetSysColor(COLOR_BTNFACE) : kBlack;
        // The colour is set without drawing; SetLevel then draws once if either the level or the
        // colour differs from last time.
        m_toner.SetFillColor(fill, FALSE);
        m_toner.SetLevel(toner.level, Changed(m_tonerDrawn, toner.level, fill));
        SetSpokenText(Item(IDC_TONER_LEVEL), m_module,
                      toner.kind == TONER_UNKNOWN ? IDS_ACC_TONER_UNKNOWN : IDS_ACC_TONER, nullptr, toner.level);
        for (int id : {IDC_TONER_LEVEL, IDC_TONER_TEXT, IDC_TONER_TEXT2}) EnableItem(id, enabled && shown);
        // An unknown level says so in words where the bar would be.
        m_tonerWord = ShowLevelWord(IDC_TONER_LEVEL, IDC_TONER_LEVEL_TEXT,
                                    toner.kind == TONER_UNKNOWN ? status.tonerState : ELevelState::Known, shown);
        SetTonerIcon(&status.displayFlags);
    }

    // A printer with several toners or inks: a short bar per colour where the toner bar is.
    if (m_colour.Update(Item(IDC_TONER_LEVEL), m_module, status.supplies, shown, enabled)) {
        // Overrides what the single-bar part above has just set, even if the toner byte said
        // hidden. That part runs first on every such status, so the single bar returns by itself
        // once the supplies no longer make a colour line.
        m_tonerShown = true;
        m_tonerWord = false;
        ShowItem(IDC_TONER_LEVEL, false);
        ShowItem(IDC_TONER_LEVEL_TEXT, false);
        for (int id : {IDC_TONER_TEXT, IDC_TONER_TEXT2}) EnableItem(id, enabled && shown);
    }

    unsigned char second = block[VIEW_SECOND];
    // 0xFF means there is no number, and the state then decides: None or Known hides the second
    // line, while SomeRemaining, for example, shows its word instead of a bar.
    if (second == 0xFF && (status.secondState == ELevelState::None || status.secondState == ELevelState::Known)) {
        m_secondShown = false;
        m_secondWord = false;
        ShowItem(IDC_SECOND_LEVEL, false);
        ShowItem(IDC_SECOND_LEVEL_TEXT, false);
        EnableItem(IDC_SECOND_LABEL, false);
    } else if (second == 0xFF) {
        // A drum unit the printer reports without a number.
        m_secondShown = true;
        m_secondWord = ShowLevelWord(IDC_SECOND_LEVEL, IDC_SECOND_LEVEL_TEXT, status.secondState, shown);
        EnableItem(IDC_SECOND_LABEL, enabled && shown);
    } else {
        m_secondWord = false;
        ShowItem(IDC_SECOND_LEVEL_TEXT, false);
        m_secondShown = true;
        // The low flag alone picks the colour; the level does not. The fill is part of what
        // Changed compares, so a flag that flips at the same level still redraws the bar.
        const COLORREF fill = (status.displayFlags & DISPLAY_SECOND_LOW) ? kRed : kGreen;
        m_second.SetFillColor(fill, FALSE);
        m_second.SetLevel(SupplyLevel(second), Changed(m_secondDrawn, SupplyLevel(second), fill));
        char label[128] = "";
        // The name is read from the dialog's label, so the spoken text follows whatever wording
        // the label has. Without that control it stays empty.
        if (HWND h = Item(IDC_SECOND_LABEL)) ::GetWindowTextA(h, label, sizeof label);
        // The label is "Drum unit:"; spoken, the bar is "Drum unit 80 %".
        for (size_t n = std::strlen(label); n > 0 && (label[n - 1] == ':' || label[n - 1] == ' '); --n) label[n - 1] = '\0';
        SetSpokenText(Item(IDC_SECOND_LEVEL), m_module, IDS_ACC_SECOND, label, SupplyLevel(second));
        EnableItem(IDC_SECOND_LEVEL, enabled && shown);
        EnableItem(IDC_SECOND_LABEL, enabled && shown);
        ShowItem(IDC_SECOND_LEVEL, shown);
    }
}

BOOL CConsumablesSection::Show(BOOL flag) {
    BOOL previous = CViewSection::Show(flag);
    bool on = flag != FALSE;
    // Labels appear with the section even when their consumable is missing; Update disables them
    // in that case instead of hiding them.
    for (int id : {IDC_TRAY_LABEL, IDC_TRAY_LABEL2, IDC_TONER_LABEL, IDC_TONER_ICON, IDC_TRAY_LINE, IDC_TONER_TEXT,
                   IDC_TONER_TEXT2, IDC_SECOND_LABEL})
        ShowItem(id, on);
    ShowItem(IDC_PAPER_SIZE, on && m_trayShown);
    ShowItem(IDC_PAPER_LEVEL, on && m_trayShown && !m_paperWord);
    ShowItem(IDC_PAPER_LEVEL_TEXT, on && m_trayShown && m_paperWord);
    // A colour line leaves m_tonerShown set and m_tonerWord clear, which alone would bring up the
    // single bar on top of the colour bars; hence the Active check.
    ShowItem(IDC_TONER_LEVEL, on && m_tonerShown && !m_tonerWord && !m_colour.Active());
    ShowItem(IDC_TONER_LEVEL_TEXT, on && m_tonerShown && m_tonerWord && !m_colour.Active());
    m_colour.Show(on);
    ShowItem(IDC_SECOND_LEVEL, on && m_secondShown && !m_secondWord);
    ShowItem(IDC_SECOND_LEVEL_TEXT, on && m_secondShown && m_secondWord);
    ShowItem(IDC_ORDER_BTN, on && m_orderWanted);
    return previous;
}

BOOL CConsumablesSection::Enable(BOOL flag) {
    BOOL previous = CViewSection::Enable(flag);
    bool on = flag != FALSE;
    for (int id : {IDC_TRAY_LABEL, IDC_TRAY_LABEL2, IDC_TONER_LABEL, IDC_TONER_ICON}) EnableItem(id, on);
    // Items of a consumable that the last status did not have stay disabled even when the section
    // is enabled.
    for (int id : {IDC_TRAY_LINE, IDC_PAPER_SIZE, IDC_PAPER_LEVEL}) EnableItem(id, on && m_trayShown);
    for (int id : {IDC_TONER_TEXT, IDC_TONER_LEVEL, IDC_TONER_TEXT2}) EnableItem(id, on && m_tonerShown);
    m_colour.Enable(on);
    for (int id : {IDC_SECOND_LABEL, IDC_SECOND_LEVEL}) EnableItem(id, on && m_secondShown);
    // A level told as a word follows the section like its bar would.
    EnableItem(IDC_PAPER_LEVEL_TEXT, on && m_trayShown && m_paperWord);
    EnableItem(IDC_TONER_LEVEL_TEXT, on && m_tonerShown && m_tonerWord);
    EnableItem(IDC_SECOND_LEVEL_TEXT, on && m_secondShown && m_secondWord);
    EnableItem(IDC_ORDER_BTN, on && m_orderWanted);
    return previous;
}

// Answers for the toner bar alone and does not use the draw structure. The first two settings pass
// FALSE, so the last one asks for a single redraw with all three in place.
void CConsumablesSection::DrawItem(UINT id, const DRAWITEMSTRUCT*) {
    if (id != IDC_TONER_LEVEL) return;
    m_toner.SetOrientation(LEVEL_FROM_LEFT, FALSE);
    m_toner.SetEmptyColor(kGrey, FALSE);
    m_toner.SetFillColor(kBlack, TRUE);
}
