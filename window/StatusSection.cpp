/*
 * Fills the upper part of the status window from each status and remembers what it last set, so
 * that a repeated status changes little on the screen. Init must come first, since it attaches the
 * controls and measures the area that Move and GetSize work with. The host section decides on the
 * printer control buttons first and then passes the status to the base Update, which records the
 * status number last. Which control holds which button role changes with the offered set, so roles
 * are looked up through the m_button handles and not through control ids.
 */
#include "window/StatusSection.h"

#include <cstring>
#include <string>

#include "foundation/DpiScale.h"
#include "foundation/Trace.h"
#include "resources/pwtres.h"
#include "ui/Gdi.h"
#include "ui/Geometry.h"
#include "ui/Subclass.h"
#include "ui/TextFit.h"
#include "ui/WindowDpi.h"
#include "window/DialogRules.h"
#include "window/SectionLayout.h"
#include "window/SectionRules.h"
#include "window/SpokenText.h"

namespace {
const int kStatusControls[] = {IDC_DETAIL_TEXT, IDC_STATUS_MESSAGE, IDC_PRINTER_PICTURE, IDC_STATUS_ICON,
                               IDC_TROUBLE_SHOOT_LABEL, IDC_TROUBLE_SHOOT_BTN, IDC_DETAIL_BTN, IDC_DIVIDER, IDOK};
const int kHostControls[] = {IDC_HOST_LABEL, IDC_PRNCONTROL_BTN_C, IDC_PRNCONTROL_BTN_B, IDC_PRNCONTROL_BTN_A};

void SetText(HWND control, const char* text) { CViewSection::SetItemText(control, text); }
}  // namespace

CStatusSection::~CStatusSection() { Release(); }

// Starts from the font the control has now and replaces the face, height and width; the caller
// owns the result. The control's font must therefore still exist when this is called.
HFONT CStatusSection::CreateMessageFont(HWND control, int dpi) const {
    CText face;
    face.LoadFromResource(IDS_FONT_FACE, m_module);
    LOGFONTA lf{};
    HFONT own = control ? reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)) : nullptr;
    if (own && ::GetObjectA(own, sizeof lf, &lf)) {
        if (!face.IsEmpty()) lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    } else {
        lf = LOGFONTA{};
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfQuality = PROOF_QUALITY;
        lf.lfPitchAndFamily = FF_ROMAN;
    }
    // A negative height asks for the character height without internal leading: 12 points give -16
    // at 96 DPI and -24 at 144. Width 0 lets the system pick the width that matches.
    lf.lfHeight = -MulDivRound(kMessageFontPoints, dpi > 0 ? dpi : LogPixelsY(control ? control : m_window), 72);
    lf.lfWidth = 0;
    return ::CreateFontIndirectA(&lf);
}

BOOL CStatusSection::Init(HWND window, HMODULE module, const SViewSettings& settings) {
    if (!CViewSection::Init(window, module, settings)) return FALSE;

    // The detail text takes the dialog's font with the face named in the resources; if either
    // cannot be had, the control's default font is used.
    if (m_detail.Attach(Item(IDC_DETAIL_TEXT))) {
        CText face;
        face.LoadFromResource(IDS_FONT_FACE, module);
        HFONT dialogFont = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
        LOGFONTA lf{};
        if (!face.IsEmpty() && dialogFont && ::GetObjectA(dialogFont, sizeof lf, &lf)) {
            lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
            m_detail.SetCharFormat(lf);
        } else {
            m_detail.SetDefaultFont(nullptr);
        }
        m_detail.SetBackground(::GetSysColor(COLOR_BTNFACE));
    }

    HWND message = Item(IDC_STATUS_MESSAGE);
    m_messageFont.Reset(CreateMessageFont(message));
    if (message && m_messageFont)
        ::SendMessageA(message, WM_SETFONT, reinterpret_cast<WPARAM>(m_messageFont.Get()), FALSE);

    // ApplyDpi reads m_dpi, so the window's DPI has to be known before it is called below.
    m_dpi = GetWindowDpi(window);
    m_picture.SetModule(module);
    m_picture.Attach(Item(IDC_PRINTER_PICTURE));
    m_icon.SetModule(module);
    ApplyDpi();
    m_icon.Attach(Item(IDC_STATUS_ICON));
    m_detailButton.SetModule(module);
    m_detailButton.Attach(Item(IDC_DETAIL_BTN));

    RECT win{}, divider{};
    ::GetWindowRect(window, &win);
    HWND div = Item(IDC_DIVIDER);
    // The divider is the lower edge of the section; without it there is no rectangle and Init
    // fails.
    if (!div || !::GetWindowRect(div, &divider)) return FALSE;
    // The rectangle is relative to the window's outer corner, so frame and caption are counted in.
    // With the window's top at 100 and the divider at 400 on the screen, bottom is 300.
    m_rect.left = ::GetSystemMetrics(SM_CXDLGFRAME);
    m_rect.top = ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYCAPTION);
    m_rect.right = (win.right - win.left) - ::GetSystemMetrics(SM_CXDLGFRAME);
    m_rect.bottom = divider.top - win.top;
    m_x = m_rect.left;
    m_y = m_rect.top;
    return TRUE;
}

// The picture, the icons and the arrow are drawn in pixels: they grow with the DPI.
void CStatusSection::ApplyDpi() {
    m_picture.SetDpi(m_dpi);
    m_picture.SetIconSize(ScaleToDpi(kPictureSize.width, m_dpi), ScaleToDpi(kPictureSize.height, m_dpi));
    // A 32 pixel icon becomes 48 pixels at 144 DPI, and its control has to grow with it if the
    // template left it smaller.
    const int iconWidth = ScaleToDpi(kStatusIconSize.width, m_dpi);
    const int iconHeight = ScaleToDpi(kStatusIconSize.height, m_dpi);
    m_icon.SetIconSize(iconWidth, iconHeight);
    GrowAboutCentre(Item(IDC_STATUS_ICON), iconWidth, iconHeight);
}

void CStatusSection::ChangeDpi(int newDpi, int oldDpi) {
    CViewSection::ChangeDpi(newDpi, oldDpi);
    // Must be set before ApplyDpi and before the next DrawItem, which both scale by it.
    m_dpi = newDpi;
    ApplyDpi();
    // The system gives the dialog's own font the new size, not the section's message font.
    HWND message = Item(IDC_STATUS_MESSAGE);
    // The control gets the new font before m_messageFont lets go of the old one, so it never draws
    // with a deleted font. If no font can be made, the old one stays in use.
    if (HFONT font = CreateMessageFont(message, newDpi)) {
        if (message) ::SendMessageA(message, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        m_messageFont.Reset(font);
    }
    // The arrow is scaled while drawing, so the button has to be painted again to show its new
    // size.
    if (HWND button = Item(IDC_DETAIL_BTN)) ::InvalidateRect(button, nullptr, FALSE);
}

// The destructor calls this too; at that point the call reaches this version even if a derived
// class overrides it.
void CStatusSection::Release() { m_picture.Stop(); }

void CStatusSection::GetSize(int* width, int* height) { SizeFromRect(width, height); }

void CStatusSection::Move(int x, int y) {
    MoveItems(kStatusControls, sizeof kStatusControls / sizeof kStatusControls[0], x, y);
}

BOOL CStatusSection::Show(BOOL flag) {
    BOOL previous = CViewSection::Show(flag);
    bool on = flag != FALSE;
    for (int id : {IDC_DETAIL_TEXT, IDC_STATUS_MESSAGE, IDC_PRINTER_PICTURE, IDC_STATUS_ICON, IDOK, IDC_DIVIDER})
        ShowItem(id, on);
    if (!on && m_haveDetail) {
        // Setting the text again puts the detail back at its start for the next showing.
        SetText(Item(IDC_DETAIL_TEXT), "");
        // SetItemText skips a text the control already holds, so without the empty text before it
        // this call would do nothing.
        SetText(Item(IDC_DETAIL_TEXT), m_lastDetail.c_str());
    }
    ShowItem(IDC_TROUBLE_SHOOT_LABEL, false);
    ShowItem(IDC_TROUBLE_SHOOT_BTN, false);
    // The button comes back only if ShowDetailButton or DrawItem has marked it as wanted.
    if (on && m_detailWanted) ShowItem(IDC_DETAIL_BTN, true);
    return previous;
}

BOOL CStatusSection::Enable(BOOL flag) {
    BOOL previous = CViewSection::Enable(flag);
    bool on = flag != FALSE;
    for (int id : {IDC_DETAIL_TEXT, IDC_STATUS_MESSAGE, IDC_PRINTER_PICTURE, IDC_STATUS_ICON, IDOK, IDC_DIVIDER})
        EnableItem(id, on);
    EnableItem(IDC_TROUBLE_SHOOT_LABEL, false);
    EnableItem(IDC_TROUBLE_SHOOT_BTN, false);
    if (on && m_detailWanted && m_shown) EnableItem(IDC_DETAIL_BTN, true);
    return previous;
}

// Returns FALSE when OK is missing or hidden, leaving the focus where it is. WM_NEXTDLGCTL with
// TRUE takes a window handle and also moves the default button's border, which a plain SetFocus
// would not do.
BOOL CStatusSection::SetDefaultFocus() {
    HWND ok = Item(IDOK);
    if (!ok || !::IsWindowVisible(ok)) return FALSE;
    ::SendMessageA(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok), TRUE);
    return TRUE;
}

// The wish is stored even while the section is hidden or disabled, so that Show and Enable can
// apply it later.
void CStatusSection::ShowDetailButton(bool wanted) {
    m_detailWanted = wanted;
    ShowItem(IDC_DETAIL_BTN, wanted && m_shown);
    EnableItem(IDC_DETAIL_BTN, wanted && m_shown && m_enabled);
}

void CStatusSection::DrawItem(UINT id, const DRAWITEMSTRUCT* item) {
    if (id != IDC_DETAIL_BTN) return;
    // A request to draw the button counts as wanting it, so a later Show(TRUE) shows it as well.
    m_detailWanted = true;
    ShowItem(IDC_DETAIL_BTN, true);
    EnableItem(IDC_DETAIL_BTN, true);
    m_detailButton.SetText(IDS_DETAIL_BTN);
    // Passed on each draw so that a DPI change takes effect at the next paint: at 192 DPI the
    // arrow is 26 x 14 and its margin 14.
    m_detailButton.SetGeometry(ScaleToDpi(kArrowSize.width, m_dpi), ScaleToDpi(kArrowSize.height, m_dpi),
                               ScaleToDpi(kArrowMargin, m_dpi));
    m_detailButton.Draw(item);
}

void CStatusSection::Update(const SViewStatus& status) {
    char buffer[1024];
    // Fitting measures the text on the screen: only for a message that changed.
    if (!m_haveMessage || m_lastMessage != status.message) {
        lstrcpynA(buffer, status.message.c_str(), sizeof buffer);
        // Only a message with a line break is fitted. The buffer is changed in place, while
        // m_lastMessage keeps the text as it came, so the next comparison is with the unfitted
        // message.
        if (std::strchr(buffer, '\n')) FitFirstLine(Item(IDC_STATUS_MESSAGE), m_messageFont.Get(), buffer, sizeof buffer);
        SetText(Item(IDC_STATUS_MESSAGE), buffer);
        m_lastMessage = status.message;
        m_haveMessage = true;
    }

    // Cut to 1023 characters before comparing, so m_lastDetail is the very text given to the
    // control and Show can set it again.
    lstrcpynA(buffer, status.detail.c_str(), sizeof buffer);
    if (!m_haveDetail || m_lastDetail != buffer) {
        // Only a changed text is set: setting it scrolls the control back to the top.
        HWND detail = Item(IDC_DETAIL_TEXT);
        SetText(detail, "");
        SetText(detail, buffer);
        m_lastDetail = buffer;
        m_haveDetail = true;
    }

    const SPictureView& pic = status.picture;
    m_picture.SetIconSize(ScaleToDpi(kPictureSize.width, m_dpi), ScaleToDpi(kPictureSize.height, m_dpi));
    m_picture.SetFrame(pic.printerBitmap);
    // The first status has no earlier keys to compare with, so both picture parts are set whatever
    // their keys are.
    bool overlayChanged = !m_haveKeys || pic.overlayKey != m_overlayKey;
    bool iconChanged = !m_haveKeys || pic.iconKey != m_iconKey;
    // If one key changes on a blinking status, both parts are set again together. With a new
    // iconKey and the same overlayKey, the overlays are set too if blink is true and left alone if
    // it is false.
    bool blink = (overlayChanged || iconChanged) && pic.blink;
    if (overlayChanged || blink) {
        m_picture.SetOverlays(pic.overlays.data(), static_cast<int>(pic.overlays.size()));
        m_overlayKey = pic.overlayKey;
    }
    if (iconChanged || blink) {
        m_icon.SetIconPair(static_cast<WORD>(pic.statusIcon), IDI_BLINK_OFF, pic.blink);
        m_iconKey = pic.iconKey;
    }
    m_haveKeys = true;

    // Line breaks become spaces so the picture's spoken text is a single line; "\r\n" leaves two
    // spaces.
    std::string spoken = status.message;
    for (char& c : spoken)
        if (c == '\r' || c == '\n') c = ' ';
    SetSpokenText(Item(IDC_PRINTER_PICTURE), m_module, IDS_ACC_PICTURE, spoken.c_str(), 0);
    // The spoken string is found by the icon's distance from IDI_STATUS_READY, so icons and
    // strings must keep consecutive ids in the same order.
    if (pic.statusIcon >= IDI_STATUS_READY && pic.statusIcon <= IDI_STATUS_ATTENTION)
        SetSpokenText(Item(IDC_STATUS_ICON), m_module, IDS_ACC_ICON_READY + (pic.statusIcon - IDI_STATUS_READY), nullptr, 0);

    ShowItem(IDC_TROUBLE_SHOOT_LABEL, false);
    ShowItem(IDC_TROUBLE_SHOOT_BTN, false);
    EnableItem(IDC_TROUBLE_SHOOT_LABEL, false);
    EnableItem(IDC_TROUBLE_SHOOT_BTN, false);
    // Written at the end because the host section's Update compares the new number with the
    // previous one before it calls this method.
    m_lastStatusNumber = status.statusNumber;
}

// ---------------------------------------------------------------------------------------

BOOL CHostStatusSection::Init(HWND window, HMODULE module, const SViewSettings& settings) {
    m_window = window;
    m_buttonA = ::GetDlgItem(window, IDC_PRNCONTROL_BTN_A);
    m_buttonB = ::GetDlgItem(window, IDC_PRNCONTROL_BTN_B);
    m_buttonC = ::GetDlgItem(window, IDC_PRNCONTROL_BTN_C);
    // The control buttons stay hidden and disabled until a status offers them.
    for (HWND b : {m_buttonA, m_buttonB, m_buttonC}) {
        if (!b) continue;
        ::EnableWindow(b, FALSE);
        ::ShowWindow(b, SW_HIDE);
    }
    m_label = ::GetDlgItem(window, IDC_HOST_LABEL);
    // The dialog's own label text is kept as a prefix; Update appends the job's computer to a copy
    // of it, so names do not pile up.
    if (m_label) GetWindowTextString(m_label, m_labelTemplate);
    m_default = ::GetDlgItem(window, IDOK);
    return CStatusSection::Init(window, module, settings);
}

void CHostStatusSection::Move(int x, int y) {
    // The distance is taken from the old position, so it must be worked out before the base Move
    // sets the new one.
    int dx = x - m_x, dy = y - m_y;
    if (dx != 0 || dy != 0) {
        for (int id : kHostControls) MoveChild(Item(id), dx, dy);
    }
    CStatusSection::Move(x, y);
}

HWND CHostStatusSection::ButtonFor(unsigned bit) const {
    switch (bit) {
    case BTN_A: return m_buttonA;
    case BTN_B: return m_buttonB;
    case BTN_CANCEL: return m_buttonC;
    case BTN_OK: return Item(IDOK);
    default: return nullptr;
    }
}

// The reverse of ButtonFor for the three control buttons. OK gives 0, so callers that mask with
// the result leave the flags unchanged for it.
unsigned CHostStatusSection::BitFor(HWND button) const {
    if (!button) return 0;
    if (button == m_buttonA) return BTN_A;
    if (button == m_buttonB) return BTN_B;
    if (button == m_buttonC) return BTN_CANCEL;
    return 0;
}

// Showing and enabling are switched separately: with show false the visibility of the buttons is
// left alone and showBits is ignored.
void CHostStatusSection::ApplyButtonBits(bool show, unsigned showBits, bool enable, unsigned enableBits) {
    for (unsigned bit : {BTN_OK, BTN_A, BTN_B, BTN_CANCEL}) {
        HWND b = ButtonFor(bit);
        if (!b) continue;
        if (show) ::ShowWindow(b, (showBits & bit) ? SW_SHOWNA : SW_HIDE);
        if (enable) ::EnableWindow(b, (enableBits & bit) ? TRUE : FALSE);
    }
}

BOOL CHostStatusSection::Show(BOOL flag) {
    BOOL previous = CStatusSection::Show(flag);
    ShowItem(IDC_HOST_LABEL, flag != FALSE);
    // The base Show has just shown OK, so the offered set must be applied after it. With only
    // BTN_CANCEL offered, this hides OK again and shows the Cancel control.
    if (flag && (m_offered & BTN_ANY)) {
        ApplyButtonBits(true, m_offered, true, m_enabledFlags);
    } else if (flag) {
        ApplyButtonBits(true, BTN_OK, true, BTN_OK);
    } else {
        ApplyButtonBits(true, 0, true, 0);
    }
    return previous;
}

BOOL CHostStatusSection::Enable(BOOL flag) {
    BOOL previous = CStatusSection::Enable(flag);
    EnableItem(IDC_HOST_LABEL, flag != FALSE);
    if (flag && (m_offered & BTN_ANY)) {
        ApplyButtonBits(false, 0, true, m_enabledFlags);
    } else {
        // Disabling leaves m_enabledFlags as it is, so the next Enable(TRUE) brings back the same
        // buttons. With nothing offered, OK alone is enabled.
        ApplyButtonBits(false, 0, true, flag ? static_cast<unsigned>(BTN_OK) : 0u);
    }
    return previous;
}

BOOL CHostStatusSection::SetDefaultFocus() {
    if (m_default) {
        ::SendMessageA(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_default), TRUE);
        return TRUE;
    }
    return CStatusSection::SetDefaultFocus();
}

void CHostStatusSection::Update(const SViewStatus& status) {
    CTraceScope trace("SetViewStatus() : Hostbase");

    if (m_label && (!m_haveLabel || status.jobHost != m_lastJobHost)) {
        m_lastJobHost = status.jobHost;
        m_haveLabel = true;
        CText label = m_labelTemplate;
        if (!status.jobHost.empty()) {
            label += status.jobHost.c_str();
            HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_label, WM_GETFONT, 0, 0));
            FitTextToWidth(m_label, font, label);
        }
        ::SetWindowTextA(m_label, label);
    }

    trace.Write("Button Info : %x\n", status.buttonInfo);
    SButtonInput input{status.buttonInfo, status.jobFigure, status.block[VIEW_JOB_RELATION], status.hasData,
                       status.printingState, status.statusFlags};
    SButtonDecision decision = DecideButtons(input);
    if (decision.addedCancel) trace.Write("Addition of Cancel button\n");
    // Set on each status, even when the button bits stay the same: the Cancel bit looks alike
    // whether the status or the window supplied it, and GetButtonRole has to tell them apart.
    m_nativeCancel = decision.nativeCancel;
    unsigned f = decision.flags;

    // m_offered starts at 0, which is also a valid decision, so m_haveOffered makes sure the first
    // status lays out the buttons.
    if (!m_haveOffered || f != m_offered) {
        SButtonPlan plan = PlanButtons(f);
        HWND ok = Item(IDOK);
        // OK is shown only while the section is shown; otherwise Show does it later from
        // m_offered. Its style message is posted, so it arrives after the messages sent below.
        if (ok) {
            ::EnableWindow(ok, plan.okUsed ? TRUE : FALSE);
            ::ShowWindow(ok, plan.okUsed && m_shown ? SW_SHOWNA : SW_HIDE);
            ::PostMessageA(ok, BM_SETSTYLE, plan.okUsed ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        }
        m_default = plan.okUsed ? ok : nullptr;

        // Listed from left to right, as the indexes of the plan expect. For BTN_A alone, the
        // control IDC_PRNCONTROL_BTN_C takes role A and m_buttonA points to it.
        HWND controls[3] = {Item(IDC_PRNCONTROL_BTN_C), Item(IDC_PRNCONTROL_BTN_B), Item(IDC_PRNCONTROL_BTN_A)};
        for (int i = 0; i < 3; ++i) {
            switch (plan.roleAt[i]) {
            case BTN_A: m_buttonA = controls[i]; break;
            case BTN_B: m_buttonB = controls[i]; break;
            default: m_buttonC = controls[i]; break;
            }
            // The role is assigned before this check, so a missing control leaves null in its
            // handle and not the control of an earlier layout.
            if (!controls[i]) continue;
            if (plan.used[i]) {
                CText text;
                text.LoadFromResource(ButtonTextId(plan.roleAt[i]), m_module);
                ::SetWindowTextA(controls[i], text);
                ::EnableWindow(controls[i], TRUE);
                if (m_shown) ::ShowWindow(controls[i], SW_SHOWNA);
            } else {
                ::SetWindowTextA(controls[i], "");
                ::EnableWindow(controls[i], FALSE);
                ::ShowWindow(controls[i], SW_HIDE);
            }
        }
        // Without OK, the last used control becomes the default: for Cancel and B, Cancel is at
        // index 0 and B, at index 1, is the default.
        if (!m_default && plan.defaultIndex >= 0) {
            m_default = controls[plan.defaultIndex];
            for (int i = 0; i < 3; ++i)
                if (controls[i])
                    ::SendMessageA(controls[i], BM_SETSTYLE, i == plan.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        } else {
            for (HWND c : controls)
                if (c) ::SendMessageA(c, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        // Enter must press the button that looks like the default one.
        if (m_default) ::SendMessageA(m_window, DM_SETDEFID, ::GetDlgCtrlID(m_default), 0);
        ::SendMessageA(m_window, WM_ENABLE_CLOSEBUTTON, plan.closeEnabled ? 1 : 0, 0);
        // A new set of buttons starts fully enabled, dropping what EnableButton had changed for
        // the old one.
        m_offered = m_enabledFlags = f;
        m_haveOffered = true;
    } else if (m_enabledFlags != f && status.statusNumber != m_lastStatusNumber) {
        // The same buttons are offered but some were disabled meanwhile. A status with a new
        // number enables them again; a repeat of the same number leaves them disabled.
        m_enabledFlags = f;
        EnableItem(IDOK, f == 0 || (f & BTN_OK));
        for (unsigned bit : {BTN_CANCEL, BTN_B, BTN_A})
            if (HWND b = ButtonFor(bit)) ::EnableWindow(b, (f & bit) ? TRUE : FALSE);
    }

    CStatusSection::Update(status);
}

// Unused controls hold a role too, so a role returned here does not mean that the button is
// offered.
int CHostStatusSection::GetButtonRole(UINT id) const {
    HWND control = Item(static_cast<int>(id));
    if (!control) return 0;
    if (control == m_buttonA) return BUTTON_ROLE_A;
    if (control == m_buttonB) return BUTTON_ROLE_B;
    if (control == m_buttonC) return m_nativeCancel ? BUTTON_ROLE_CANCEL : BUTTON_ROLE_RESET;
    return BUTTON_ROLE_NONE;
}

void CHostStatusSection::EnableButton(UINT id, BOOL flag) {
    if (id == 0) {
        EnableItem(IDC_PRNCONTROL_BTN_C, flag != FALSE);
        EnableItem(IDC_PRNCONTROL_BTN_B, false);
        EnableItem(IDC_PRNCONTROL_BTN_A, false);
        if (flag) m_enabledFlags |= BTN_CONTROLS;
        else m_enabledFlags &= ~static_cast<unsigned>(BTN_CONTROLS);
        return;
    }
    HWND control = Item(static_cast<int>(id));
    if (!control) return;
    ::EnableWindow(control, flag);
    // For OK the bit is 0: the control changes but m_enabledFlags does not.
    unsigned bit = BitFor(control);
    if (flag) m_enabledFlags |= bit;
    else m_enabledFlags &= ~bit;
}

// Both Cancel roles lead to the same control. A role that is not offered is ignored, which keeps a
// hidden button from being enabled.
void CHostStatusSection::EnableButtonRole(int role, BOOL flag) {
    HWND control = role == BUTTON_ROLE_A ? m_buttonA
                   : role == BUTTON_ROLE_B ? m_buttonB
                   : (role == BUTTON_ROLE_CANCEL || role == BUTTON_ROLE_RESET) ? m_buttonC
                   : nullptr;
    unsigned bit = BitFor(control);
    if (control && (m_offered & bit)) EnableButton(static_cast<UINT>(::GetDlgCtrlID(control)), flag);
}

void CHostStatusSection::RestoreButtons(UINT id) {
    if (id == 0) {
        m_enabledFlags = m_offered;
    } else {
        unsigned bit = BitFor(Item(static_cast<int>(id)));
        // Takes this one bit from the offered set and leaves the others. With 0xC0000 offered and
        // 0x40000 enabled, restoring Cancel gives 0xC0000 again.
        m_enabledFlags = (m_enabledFlags & ~bit) | (m_offered & bit);
    }
    for (unsigned bit : {BTN_A, BTN_B, BTN_CANCEL})
        if (HWND b = ButtonFor(bit)) ::EnableWindow(b, (m_enabledFlags & bit) ? TRUE : FALSE);
}
