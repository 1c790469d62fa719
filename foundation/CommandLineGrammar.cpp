/*
 * Reads options from two kinds of text: a whole command line, searched by option index, and a
 * single line of an option file. FindOptionInText keeps nothing between calls and scans from the
 * start each time, so a caller counts n up from 0 until it gets -1. Both forms end a name at the
 * same characters and cut their outputs to the given buffers.
 */
#include "foundation/CommandLineGrammar.h"

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A digit ends a name because the length field may follow it directly: "/P5" is the option P with
// length 5.
bool EndsName(char c) {
    return IsDigit(c) || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '/';
}

void CopyCut(char* out, size_t size, const char* from, size_t count) {
    if (!out || size == 0) return;
    if (count >= size) count = size - 1;
    if (count) std::memcpy(out, from, count);
    out[count] = '\0';
}

void Clear(char* out, size_t size) {
    if (out && size) out[0] = '\0';
}

}  // namespace

int FindOptionInText(const char* text, size_t length, int n, char* name, size_t nameSize, char* value,
                     size_t valueSize) {
    if (!text) length = 0;
    const size_t L = length;
    bool inQuote = false;
    int passed = 0;
    size_t lastLength = 0;
    for (size_t pos = 0; pos < L; ++pos) {
        const char c = text[pos];
        if (c == '"') {
            // After an option with a length field, the scan lands on the value's closing quote.
            // Toggling there would make the rest of the text look quoted and hide the options in
            // it.
            if (lastLength == 0) inQuote = !inQuote;
            continue;
        }
        if (c != '/' || inQuote) continue;

        const size_t nameStart = pos + 1;
        size_t nameEnd = nameStart;
        while (nameEnd < L && !EndsName(text[nameEnd])) ++nameEnd;

        // Length field: every digit up to the next quote, "/" or LF; other bytes are skipped.
        size_t field = 0;
        size_t read = nameEnd;
        while (read < L && text[read] != '"' && text[read] != '/' && text[read] != '\n') {
            // The limit stops the field at 999999999 at most, which still fits the int result.
            if (IsDigit(text[read]) && field < 100000000) field = field * 10 + static_cast<size_t>(text[read] - '0');
            ++read;
        }
        // Steps back to the last byte read, so that the loop's own step lands on the quote or
        // slash that ended the field. In /P5 "Laser" the quote is at index 4 and pos becomes 3.
        pos = read > nameEnd ? read - 1 : nameEnd - 1;

        if (passed == n) {
            CopyCut(name, nameSize, text + nameStart, nameEnd - nameStart);
            Clear(value, valueSize);
            if (field != 0) {
                if (pos + field + 1 < L) {
                    const char* q = static_cast<const char*>(std::memchr(text + pos, '"', L - pos));
                    if (!q) {
                        Clear(name, nameSize);
                        return -1;
                    }
                    // The value starts after the quote and is taken by count, so it may contain
                    // quotes and slashes itself. In /P5 "Laser" that is 5 bytes from index 5.
                    size_t start = static_cast<size_t>(q - text) + 1;
                    size_t avail = start < L ? L - start : 0;
                    CopyCut(value, valueSize, text + start, field < avail ? field : avail);
                }
                return static_cast<int>(field);
            }
            size_t count = 0;
            size_t firstQuote = 0;
            bool quoted = false;
            // Without a length field the value is what stands between the first two quotes. A
            // slash inside them belongs to the value, so /D "a/b" gives a count of 3; a slash
            // before them starts the next option.
            for (size_t i = pos; i < L; ++i) {
                const char ch = text[i];
                if (ch == '\n') break;
                if (ch == '"') {
                    if (quoted) break;
                    quoted = true;
                    firstQuote = i;
                    continue;
                }
                if (ch == '/' && !quoted) break;
                if (quoted) ++count;
            }
            if (count != 0 && pos + count + 1 < L) CopyCut(value, valueSize, text + firstQuote + 1, count);
            return static_cast<int>(count);
        }

        ++passed;
        lastLength = field;
        if (field != 0) {
            // Onto the last byte of the value; the loop's step lands on the closing quote,
            // which does not change the quote state because the length field is set.
            pos = (pos + field + 1 < L) ? pos + field + 1 : L;
        }
    }
    Clear(name, nameSize);
    Clear(value, valueSize);
    return -1;
}

bool SplitOptionFileLine(const char* line, char* name, size_t nameSize, char* value, size_t valueSize) {
    Clear(name, nameSize);
    Clear(value, valueSize);
    if (!line) return false;
    const char* slash = std::strchr(line, '/');
    if (!slash) return false;
    const char* start = slash + 1;
    const char* end = start;
    while (*end && !EndsName(*end)) ++end;
    CopyCut(name, nameSize, start, static_cast<size_t>(end - start));
    // A length field is passed over unread here, since the outer quotes alone bound the value.
    const char* first = std::strchr(end, '"');
    const char* last = std::strrchr(end, '"');
    if (first && last && last > first) CopyCut(value, valueSize, first + 1, static_cast<size_t>(last - first - 1));
    return true;
}
