#include "order/FitText.h"

namespace {

// Length of the head that ends one character earlier. A double-byte character occupies
// two bytes; its trail byte may look like anything, so the head is walked from the start.
size_t DropLastCharacter(const std::string& text, size_t length, const IsLeadByte& lead) {
    size_t pos = 0, last = 0;
    while (pos < length) {
        last = pos;
        pos += (lead(static_cast<unsigned char>(text[pos])) && pos + 1 < length) ? 2 : 1;
    }
    return last;
}

}  // namespace

std::string FitText(const std::string& caption, int width, const TextWidth& measure, const IsLeadByte& lead) {
    if (measure(caption) <= width) return caption;
    size_t length = caption.size();
    while (length > 0) {
        length = DropLastCharacter(caption, length, lead);
        if (measure(caption.substr(0, length) + "...") <= width) break;
    }
    return caption.substr(0, length) + "...";
}
