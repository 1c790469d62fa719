// The toner line of a printer with several toners or inks: one short bar per colour, in
// that colour, side by side in the place of the one toner bar, each with its screen-reader
// name ("Magenta toner 8 %"). A printer with one toner keeps its one bar.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "status/DecodedStatus.h"
#include "ui/LevelBar.h"

class CColourBars {
public:
    CColourBars() = default;
    ~CColourBars();
    CColourBars(const CColourBars&) = delete;
    CColourBars& operator=(const CColourBars&) = delete;

    // Whether a supply list makes a colour line: two toners or inks or more.
    static bool Wanted(const std::vector<SDecodedSupply>& supplies);

    // `place`: the toner bar, whose rectangle the bars share. False (and no bars) when the
    // supplies make no colour line.
    bool Update(HWND place, HMODULE module, const std::vector<SDecodedSupply>& supplies, bool shown, bool enabled);
    // Puts the bars back into the place after it moved or grew (a move, a DPI change).
    void Layout();
    void Show(bool shown);
    void Enable(bool enabled);
    bool Active() const { return !m_bars.empty(); }
    const CLevelBar* Bar(size_t i) const { return i < m_bars.size() ? m_bars[i].get() : nullptr; }
    size_t Count() const { return m_bars.size(); }

private:
    void Clear();

    HWND m_place = nullptr;
    std::vector<std::unique_ptr<CLevelBar>> m_bars;
    std::vector<int> m_levels;  // what each bar shows, to draw only what changed
    std::vector<COLORREF> m_fills;
};
