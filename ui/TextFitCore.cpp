/*
 * Shortens text to a pixel width by dropping characters from the end and adding dots. FitTextCore
 * does the search through callbacks for measuring and for stepping back one character; the other
 * functions build those callbacks or pick the line to fit.
 */
#include "ui/TextFitCore.h"

int FitTextCore(std::string& text, int width, const TextMeasure& measure, const CharBefore& before,
                const STextFitRule& rule) {
    std::string copy = text;
    int end = static_cast<int>(copy.size());
    bool cut = false;
    for (;;) {
        if (cut && end == 0 && !rule.ellipsisWhenNothingFits) return 0;
        int measured = 0;
        if (!measure(copy.c_str(), static_cast<int>(copy.size()), &measured)) return 0;
        // At 10 pixels a character, "Settings" in a width of 60 becomes "Se..." (50) by the label
        // rule, which needs less than 60, and "Set..." (60) by the caption rule.
        if (rule.fitsAtWidth ? measured <= width : measured < width) break;
        if (end == 0) {
            if (!rule.ellipsisWhenNothingFits) return 0;
            text = "...";
            return 1;
        }
        // The step back and the new copy both work on the untouched original, so the dots are
        // never counted as text and an early return of 0 leaves it whole.
        end = before ? before(text.c_str(), end) : end - 1;
        if (end < 0) end = 0;
        copy.assign(text, 0, end);
        copy += "...";
        cut = true;
    }
    if (cut) text = copy;
    return cut ? 1 : 0;
}

CharBefore CharBeforeByLeadBytes(const IsLeadByte& lead) {
    return [lead](const char* text, int end) {
        int pos = 0, last = 0;
        while (pos < end) {
            last = pos;
            // For 'A', a lead byte and its trail byte with end 3, the last start is 1, so both
            // bytes go together.
            pos += (lead(static_cast<unsigned char>(text[pos])) && pos + 1 < end) ? 2 : 1;
        }
        return last;
    };
}

std::string FitText(const std::string& caption, int width, const TextWidth& measure, const IsLeadByte& lead) {
    std::string text = caption;
    TextMeasure whole = [&measure](const char* s, int length, int* w) {
        *w = measure(std::string(s, static_cast<size_t>(length)));
        return true;
    };
    FitTextCore(text, width, whole, CharBeforeByLeadBytes(lead), kCaptionFit);
    return text;
}

// With "Hello world\r\nrest" only the first 11 bytes reach fitLine; cut to "Hello...", the result
// is "Hello...\r\nrest". A text without a line feed is not fitted at all.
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
