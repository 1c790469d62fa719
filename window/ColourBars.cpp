/*
 * Turns a supply list into a row of level bars that fill the rectangle of an existing control.
 * Update filters and sorts the toners and inks, rebuilds the static windows when their number
 * changes, then sets fill, level and spoken name before Show and Enable apply the caller's state.
 * Layout divides the width and must run again whenever the place moves. m_bars, m_levels and
 * m_fills run in parallel by index, so they grow and are cleared together.
 */
#include "window/ColourBars.h"

#include <algorithm>
#include <string>

#include "foundation/DpiScale.h"
#include "foundation/Text.h"
#include "resources/pwtres.h"
#include "status/DecodedSupplies.h"
#include "ui/WindowDpi.h"
#include "window/SpokenText.h"

namespace {

const COLORREF kGrey = RGB(128, 128, 128);

bool IsMarker(const SDecodedSupply& s) { return s.kind == ESupplyKind::Toner || s.kind == ESupplyKind::Ink; }

unsigned LevelWord(ELevelState state) {
    switch (state) {
    case ELevelState::SomeRemaining: return IDS_LEVEL_SOME_LEFT;
    case ELevelState::Unrestricted: return IDS_LEVEL_UNRESTRICTED;
    default: return IDS_LEVEL_UNKNOWN;
    }
}

// "Magenta toner 8 %", or "Yellow toner, Some left" for a level without a number. The
// templates' "%s" and "%d" are filled here; a loaded text is never a printf format.
std::string SpokenName(const SDecodedSupply& s, HMODULE module) {
    CText format, word;
    const bool known = s.level.IsKnown();
    if (!format.LoadFromResource(known ? IDS_ACC_SECOND : IDS_ACC_SUPPLY_STATE, module)) return s.label;
    if (!known) word.LoadFromResource(LevelWord(s.level.state), module);
    return FillSpokenTemplate(format, s.label.c_str(), s.level.percent, known ? nullptr : static_cast<const char*>(word));
}

// GetWindowRect answers in screen coordinates, while child windows are placed in their parent's
// client coordinates. With the client origin at (100, 150), a place at (300, 200)-(500, 212)
// becomes (200, 50)-(400, 62).
RECT PlaceRect(HWND place) {
    RECT rc{};
    ::GetWindowRect(place, &rc);
    POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    ::MapWindowPoints(nullptr, ::GetParent(place), corners, 2);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace

CColourBars::~CColourBars() { Clear(); }

bool CColourBars::Wanted(const std::vector<SDecodedSupply>& supplies) {
    int markers = 0;
    for (const SDecodedSupply& s : supplies) markers += IsMarker(s) ? 1 : 0;
    return markers >= 2;
}

void CColourBars::Clear() {
    for (auto& bar : m_bars) {
        HWND h = bar->GetControl();
        bar->Detach();
        if (h) ::DestroyWindow(h);
    }
    m_bars.clear();
    m_levels.clear();
    m_fills.clear();
}

bool CColourBars::Update(HWND place, HMODULE module, const std::vector<SDecodedSupply>& supplies, bool shown,
                         bool enabled) {
    // These point into `supplies` and serve for this call alone. The cap keeps the control ids
    // made below inside the range of IDC_TONER_COLOUR_COUNT.
    std::vector<const SDecodedSupply*> markers;
    for (const SDecodedSupply& s : supplies)
        if (IsMarker(s) && markers.size() < IDC_TONER_COLOUR_COUNT) markers.push_back(&s);
    // Stable, so supplies of equal rank keep the order they came in.
    std::stable_sort(markers.begin(), markers.end(), [](const SDecodedSupply* a, const SDecodedSupply* b) {
        return SupplyBarOrder(a->colorant) < SupplyBarOrder(b->colorant);
    });
    if (!place || markers.size() < 2) {
        Clear();
        return false;
    }
    m_place = place;
    if (markers.size() != m_bars.size()) {
        Clear();
        HWND dialog = ::GetParent(place);
        // WS_VISIBLE is dropped so that a new 1x1 window stays unseen until Layout has sized it
        // and Show runs.
        const DWORD style = (static_cast<DWORD>(::GetWindowLongA(place, GWL_STYLE)) & ~WS_VISIBLE) | WS_CHILD;
        for (size_t i = 0; i < markers.size(); ++i) {
            HWND h = ::CreateWindowExA(0, "STATIC", "", style, 0, 0, 1, 1, dialog,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_TONER_COLOUR_FIRST + i)),
                                       reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(dialog, GWLP_HINSTANCE)),
                                       nullptr);
            // Just above the toner bar in the order, so that they are read where it stands.
            if (h) ::SetWindowPos(h, place, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // A bar is stored even if its window could not be created: the count then still
            // matches the markers, and the next status does not rebuild the row.
            auto bar = std::make_unique<CLevelBar>();
            if (h) bar->Attach(h);
            bar->SetOrientation(LEVEL_FROM_LEFT, FALSE);
            bar->SetEmptyColor(kGrey, FALSE);
            m_bars.push_back(std::move(bar));
            m_levels.push_back(-1);
            // CLR_INVALID equals no RGB value, so the first pass below counts as a change and
            // draws.
            m_fills.push_back(CLR_INVALID);
        }
        Layout();
    }
    for (size_t i = 0; i < markers.size(); ++i) {
        // rgb is read as 0xRRGGBB, while a COLORREF keeps red in its low byte: 0xFF8000 becomes
        // RGB(255, 128, 0). A negative rgb gives black.
        const SDecodedSupply& s = *markers[i];
        // A level without a number fills its bar in the face colour, as the one toner
        // bar does: a bar with nothing to say.
        const COLORREF colour = s.rgb >= 0 ? RGB((s.rgb >> 16) & 0xFF, (s.rgb >> 8) & 0xFF, s.rgb & 0xFF) : RGB(0, 0, 0);
        const COLORREF fill = s.level.IsKnown() ? colour : ::GetSysColor(COLOR_BTNFACE);
        const int level = s.level.IsKnown() ? s.level.percent : 100;
        CLevelBar& bar = *m_bars[i];
        const bool changed = m_levels[i] != level || m_fills[i] != fill;
        bar.SetFillColor(fill, FALSE);
        bar.SetLevel(level, changed ? TRUE : FALSE);
        m_levels[i] = level;
        m_fills[i] = fill;
        // DefWindowProcA stores the name without the static control's own handling of WM_SETTEXT,
        // which would paint the text over the bar.
        if (HWND h = bar.GetControl()) {
            const std::string spoken = SpokenName(s, module);
            ::DefWindowProcA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(spoken.c_str()));
        }
    }
    Show(shown);
    Enable(enabled);
    return true;
}

void CColourBars::Layout() {
    if (!m_place || m_bars.empty()) return;
    const RECT r = PlaceRect(m_place);
    const int n = static_cast<int>(m_bars.size());
    const int gap = ScaleToDpi(2, GetWindowDpi(::GetParent(m_place)));
    // Four bars in 203 pixels with gaps of 2 share 203 - 6 = 197: the first gets 50 and the others
    // 49, so the row ends exactly at the place's right edge.
    const int width = (r.right - r.left) - gap * (n - 1);
    int x = r.left;
    for (int i = 0; i < n; ++i) {
        // The first bars take the pixels that do not divide evenly.
        const int w = width / n + (i < width % n ? 1 : 0);
        if (HWND h = m_bars[static_cast<size_t>(i)]->GetControl())
            ::SetWindowPos(h, nullptr, x, r.top, w, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
        x += w + gap;
    }
}

void CColourBars::Show(bool shown) {
    for (auto& bar : m_bars)
        if (HWND h = bar->GetControl()) ::ShowWindow(h, shown ? SW_SHOWNA : SW_HIDE);
}

void CColourBars::Enable(bool enabled) {
    for (auto& bar : m_bars)
        if (HWND h = bar->GetControl()) ::EnableWindow(h, enabled ? TRUE : FALSE);
}
