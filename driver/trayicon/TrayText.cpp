#include "driver/trayicon/TrayText.h"

#include "ui/TextFitCore.h"

std::string CutText(const std::string& text, size_t maxBytes, const LeadBytePredicate& isLead) {
    size_t end = 0;
    while (end < text.size()) {
        // The walk starts at the first byte because a trail byte alone can look like a lead byte.
        const bool lead = isLead && isLead(static_cast<unsigned char>(text[end]));
        if (lead && end + 1 >= text.size()) break;  // a half character at the very end
        const size_t width = lead ? 2 : 1;
        if (end + width > maxBytes) break;
        end += width;
    }
    return text.substr(0, end);
}

std::string OneLine(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\t' || c == ' ') {
            // A blank is only remembered here and written before the next visible character, so
            // none starts or ends the line.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string FitField(const std::string& text, size_t field, const LeadBytePredicate& isLead) {
    if (field == 0) return std::string();
    const size_t room = field - 1;
    if (text.size() <= room) {
        // Even a text that fits may end in half a character.
        return CutText(text, room, isLead);
    }
    if (room <= 3) return CutText(text, room, isLead);
    // The toolkit's caption fitting, with a byte for a pixel.
    auto bytes = [](const std::string& s) { return static_cast<int>(s.size()); };
    return FitText(text, static_cast<int>(room), bytes, [&isLead](unsigned char c) { return isLead && isLead(c); });
}

std::string TooltipText(const std::string& printer, const std::string& message, size_t field,
                        const LeadBytePredicate& isLead) {
    const std::string line = OneLine(message);
    return FitField(line.empty() ? printer : printer + ": " + line, field, isLead);
}

namespace {

// The message's lines on one line: a message of several lines holds one sentence a line
// (the supplies that are not fine, most urgent first), which a blank alone would run
// together.
std::string Sentences(const std::string& message) {
    std::string out, line;
    auto flush = [&]() {
        const std::string one = OneLine(line);
        if (!one.empty()) out += (out.empty() ? "" : "; ") + one;
        line.clear();
    };
    for (char c : message) {
        if (c == '\n') flush();
        else line += c;
    }
    flush();
    return out;
}

}  // namespace

std::string TrayMessage(const SDecodedStatus& status, const std::string& runningLow) {
    std::string line = Sentences(status.message);
    if (!status.supplyWarning) return line;
    std::string names;
    for (const SDecodedSupply& s : status.supplies) {
        if (s.condition == ESupplyCondition::Fine || s.label.empty()) continue;
        if (!names.empty()) names += ", ";
        names += s.label;
    }
    if (names.empty()) return line;
    const size_t at = runningLow.find("%s");
    const std::string low = at == std::string::npos ? names : runningLow.substr(0, at) + names + runningLow.substr(at + 2);
    return line.empty() ? low : line + " - " + low;
}
