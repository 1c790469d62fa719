/*
 * Runs the two sections as one window, from an array in top to bottom order whose masks tell which
 * layout types show each section. Init has to come first, since it supplies the window and lets
 * the sections measure themselves. ChangeDialogType switches the sections on or off, and Relayout
 * then stacks those that are shown and fits the window's height to them. ShowStatus only fills in
 * data and leaves the layout alone.
 */
#include "window/DialogView.h"

#include "foundation/Trace.h"
#include "resources/pwtres.h"
#include "ui/WindowDpi.h"

// Mask 0xC has bits 2 and 3, so the status section shows in the pop-up and detail layouts; 0x8 has
// bit 3 alone, so the consumables show only in detail. The entries point at this object's own
// members, which a copy would still share.
CDialogView::CDialogView()
    : m_sections{{&m_status, 0xC}, {&m_consumables, 0x8}} {
    // The template's rich edit control can only be created once its class is registered.
    m_richEdit = ::LoadLibraryA("RichEd32.Dll");
}

CDialogView::~CDialogView() {
    if (m_richEdit) ::FreeLibrary(m_richEdit);
}

BOOL CDialogView::Init(HWND window, HMODULE module, const SViewSettings& settings) {
    m_window = window;
    m_module = module;
    m_dpi = GetWindowDpi(window);
    for (SEntry& e : m_sections)
        if (!e.section->Init(window, module, settings)) return FALSE;
    return TRUE;
}

void CDialogView::ChangeDpi(int dpi) {
    CTraceScope trace("CDialogView::ChangeDpi");
    trace.Write("DPI : %d -> %d\n", m_dpi, dpi);
    if (dpi <= 0 || dpi == m_dpi || !m_window) return;
    for (SEntry& e : m_sections) e.section->ChangeDpi(dpi, m_dpi);
    // Stored after the loop because the sections need the old DPI as well as the new one. Their
    // heights have changed by then, so the window is stacked again, without taking the activation.
    m_dpi = dpi;
    Relayout(false);
}

void CDialogView::Release() {
    for (SEntry& e : m_sections) e.section->Release();
}

BOOL CDialogView::GetLayoutSize(int type, int* width, int* height) const {
    if (type == 0) type = m_type;
    int w = 0, h = 0;
    for (const SEntry& e : m_sections) {
        if (!(e.mask & (1u << type))) continue;
        int sw = 0, sh = 0;
        e.section->GetSize(&sw, &sh);
        // The sections are stacked, so the widest one sets the width while the heights add up.
        if (sw > w) w = sw;
        h += sh;
    }
    w += 2 * ::GetSystemMetrics(SM_CXDLGFRAME);
    // The same allowance with which Relayout starts, so both arrive at the same height for the
    // same sections.
    h += ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYCAPTION);
    if (width) *width = w;
    if (height) *height = h;
    return TRUE;
}

void CDialogView::Relayout(bool activate) {
    int y = ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYCAPTION);
    for (SEntry& e : m_sections) {
        if (!e.section->IsShown()) continue;
        e.section->Move(::GetSystemMetrics(SM_CXDLGFRAME), y);
        int w = 0, h = 0;
        e.section->GetSize(&w, &h);
        y += h;
    }
    RECT rc{};
    ::GetWindowRect(m_window, &rc);
    // Only the height is fitted; position, width and stacking order stay.
    UINT flags = SWP_NOMOVE | SWP_NOZORDER | (activate ? 0 : SWP_NOACTIVATE);
    ::SetWindowPos(m_window, nullptr, 0, 0, rc.right - rc.left, y, flags);
}

void CDialogView::ShowSections(int type) {
    for (SEntry& e : m_sections) {
        BOOL on = (e.mask & (1u << type)) ? TRUE : FALSE;
        e.section->Show(on);
        e.section->Enable(on);
    }
}

int CDialogView::ChangeDialogType(int type) {
    CTraceScope trace("CDialogView::ChangeDialogType");
    trace.Write("Type : %d\n", type);
    if (type == m_type) return type;
    int previous = m_type;
    // The type is used as a shift count on a 32-bit mask, where 32 or more is undefined, so
    // anything outside 0 to 31 is treated as LAYOUT_NONE.
    if (type < 0 || type > 31) type = LAYOUT_NONE;
    switch (type) {
    case LAYOUT_POPUP:
        // The sections are switched before the window is shown, so the previous layout does not
        // appear first.
        ShowSections(type);
        m_status.ShowDetailButton(true);
        ::ShowWindow(m_window, SW_SHOW);
        // Brought above everything once, then left to the user's stacking.
        ::SetWindowPos(m_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::SetWindowPos(m_window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Relayout(true);
        m_status.SetDefaultFocus();
        break;
    case LAYOUT_DETAIL:
        ShowSections(type);
        m_status.ShowDetailButton(false);
        ::ShowWindow(m_window, SW_SHOW);
        ::SetForegroundWindow(m_window);
        Relayout(true);
        m_status.SetDefaultFocus();
        break;
    // Hidden, none and types without a layout of their own come here; the window goes first, so
    // the sections are not seen disappearing one by one.
    default:
        ::ShowWindow(m_window, SW_HIDE);
        // Nothing may keep the focus (and a caret blinking) in a hidden window; showing it
        // again gives the focus to its default button.
        if (HWND focus = ::GetFocus())
            if (focus == m_window || ::IsChild(m_window, focus)) ::SetFocus(nullptr);
        ShowSections(type);
        m_status.ShowDetailButton(false);
        Relayout(false);
        if (type != LAYOUT_HIDDEN) m_status.SetDefaultFocus();
        break;
    }
    m_type = type;
    return previous;
}

void CDialogView::ShowStatus(const SViewStatus& status) {
    for (SEntry& e : m_sections) e.section->Update(status);
    // The focus returns to the default button only for a new status number, so a repeated status
    // does not take it from where the user moved it. A window that is not active is left alone.
    if (status.statusNumber != m_lastStatusNumber) {
        if (::GetActiveWindow() == m_window) m_status.SetDefaultFocus();
        m_lastStatusNumber = status.statusNumber;
    }
}

void CDialogView::DrawItem(UINT id, const DRAWITEMSTRUCT* item) {
    for (SEntry& e : m_sections) e.section->DrawItem(id, item);
}

void CDialogView::RestoreButtons(UINT id) {
    m_status.RestoreButtons(id);
    ::SetFocus(m_window);
}
