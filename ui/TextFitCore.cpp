#include "ui/TextFitCore.h"

int FitTextCore(std::string& text, int width, const TextMeasure& measure, const CharBefore& before) {
    std::string copy = text;
    int end = static_cast<int>(copy.size());
    bool cut = false;
    bool fits = false;
    while (end > 0) {
        int measured = 0;
        if (!measure(copy.c_str(), static_cast<int>(copy.size()), &measured)) return 0;
        if (measured < width) { fits = true; break; }
        end = before ? before(text.c_str(), end) : end - 1;
        if (end < 0) end = 0;
        copy.assign(text, 0, end);
        copy += "...";
        cut = true;
    }
    if (!fits) return 0;
    if (cut) text = copy;
    return cut ? 1 : 0;
}

int FitFirstLineCore(std::string& text, const std::function<int(std::string&)>& fitLine) {
    size_t lf = text.find('\n');
    if (lf == std::string::npos) return 0;
    // A CR before the LF belongs to the break, not to the line that is measured.
    size_t lineEnd = (lf > 0 && text[lf - 1] == '\r') ? lf - 1 : lf;
    std::string line = text.substr(0, lineEnd);
    if (!fitLine(line)) return 0;
    text = line + text.substr(lineEnd);
    return 1;
}
