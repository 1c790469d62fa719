/*
 * Shapes text for fixed-size fields. TooltipText flattens the message with OneLine and joins it to
 * the printer's name, FitField saves room for the terminator and dots, and CutText does the
 * cutting.
 */
#include "driver/trayicon/TrayText.h"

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
    // With a field of 10, a longer text keeps up to 6 bytes before the dots.
    return CutText(text, room - 3, isLead) + "...";
}

std::string TooltipText(const std::string& printer, const std::string& message, size_t field,
                        const LeadBytePredicate& isLead) {
    const std::string line = OneLine(message);
    return FitField(line.empty() ? printer : printer + ": " + line, field, isLead);
}
