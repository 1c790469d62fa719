/*
 * Measures text with GDI in a control's font and shortens it to the control's width. The public
 * functions differ in where the text comes from and goes back to; they share FitLine, which
 * supplies the measuring and the double-byte test and leaves the cutting to FitTextCore.
 */
#include "ui/TextFit.h"

#include <cstring>
#include <string>

#include "ui/Gdi.h"
#include "ui/TextFitCore.h"

namespace {
// Cuts `line` to the control's client width less `inset`, measured in `font`.
int FitLine(HWND control, HFONT font, std::string& line, int inset, const STextFitRule& rule) {
    RECT rc;
    if (!control || !::GetClientRect(control, &rc)) return 0;
    CWindowDC dc(control);
    if (!dc) return 0;
    CSelectObject select(dc.Get(), font);
    TextMeasure measure = [&dc](const char* text, int length, int* width) {
        SIZE size;
        if (!::GetTextExtentPoint32A(dc.Get(), text, length, &size)) return false;
        *width = size.cx;
        return true;
    };
    // Lead bytes are judged by the system's ANSI code page.
    CharBefore before = CharBeforeByLeadBytes([](unsigned char c) { return ::IsDBCSLeadByte(c) != FALSE; });
    return FitTextCore(line, rc.right - rc.left - inset, measure, before, rule);
}
}  // namespace

int FitTextToWidth(HWND control, HFONT font, CText& text) {
    std::string line(text.c_str(), text.Length());
    int cut = FitLine(control, font, line, 0, kLabelFit);
    if (cut) text = CText(line.c_str(), static_cast<int>(line.size()));
    return cut;
}

int FitFirstLine(HWND control, HFONT font, char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    // The length is bounded by the capacity, so a buffer without a terminator is not read past its
    // end.
    std::string text(buffer, strnlen(buffer, capacity));
    int changed = FitFirstLineCore(text, [&](std::string& line) { return FitLine(control, font, line, 0, kLabelFit); });
    if (!changed) return 0;
    // Cutting can lengthen the text, as one dropped character may make room for three dots. What
    // exceeds capacity - 1 bytes is lost from the end.
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 1;
}

int FitControlText(HWND control, int inset, const STextFitRule& rule) {
    CText caption;
    GetWindowTextString(control, caption);
    std::string line(caption.c_str(), caption.Length());
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
    // The window's text is set only after a cut. The full text is not kept, so a later call starts
    // from the shortened one.
    if (!FitLine(control, font, line, inset, rule)) return 0;
    ::SetWindowTextA(control, line.c_str());
    return 1;
}

void GetWindowTextString(HWND window, CText& text) {
    std::string buf;
    for (size_t size = 64;; size += 64) {
        buf.assign(size, '\0');
        int got = ::GetWindowTextA(window, &buf[0], static_cast<int>(size));
        if (got < 0) got = 0;
        // A result that fills the buffer may be truncated, so only a shorter one is accepted. A
        // text of 63 characters fills the first 64 bytes and is read again with 128.
        if (static_cast<size_t>(got) < size - 1) {
            text = CText(buf.c_str(), got);
            return;
        }
    }
}
