#include "ui/TextFit.h"

#include <cstring>
#include <string>

#include "ui/TextFitCore.h"

namespace {
class CSelectFont {
public:
    CSelectFont(HDC dc, HFONT font) : m_dc(dc), m_old(font ? ::SelectObject(dc, font) : nullptr) {}
    ~CSelectFont() { if (m_old) ::SelectObject(m_dc, m_old); }
    CSelectFont(const CSelectFont&) = delete;
    CSelectFont& operator=(const CSelectFont&) = delete;
private:
    HDC m_dc;
    HGDIOBJ m_old;
};

int FitLine(HWND control, HFONT font, std::string& line) {
    RECT rc;
    if (!control || !::GetClientRect(control, &rc)) return 0;
    HDC dc = ::GetDC(control);
    if (!dc) return 0;
    int result;
    {
        CSelectFont select(dc, font);
        TextMeasure measure = [dc](const char* text, int length, int* width) {
            SIZE size;
            if (!::GetTextExtentPoint32A(dc, text, length, &size)) return false;
            *width = size.cx;
            return true;
        };
        CharBefore before = [](const char* text, int end) {
            return static_cast<int>(::CharPrevA(text, text + end) - text);
        };
        result = FitTextCore(line, rc.right - rc.left, measure, before);
    }
    ::ReleaseDC(control, dc);
    return result;
}
}  // namespace

int FitTextToWidth(HWND control, HFONT font, CText& text) {
    std::string line(text.c_str(), text.Length());
    int cut = FitLine(control, font, line);
    if (cut) text = CText(line.c_str(), static_cast<int>(line.size()));
    return cut;
}

int FitFirstLine(HWND control, HFONT font, char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    std::string text(buffer, strnlen(buffer, capacity));
    int changed = FitFirstLineCore(text, [&](std::string& line) { return FitLine(control, font, line); });
    if (!changed) return 0;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 1;
}

void GetWindowTextString(HWND window, CText& text) {
    std::string buf;
    for (size_t size = 64;; size += 64) {
        buf.assign(size, '\0');
        int got = ::GetWindowTextA(window, &buf[0], static_cast<int>(size));
        if (got < 0) got = 0;
        if (static_cast<size_t>(got) < size - 1) {
            text = CText(buf.c_str(), got);
            return;
        }
    }
}
