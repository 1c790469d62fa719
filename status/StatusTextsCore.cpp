/*
 * Builds the message and detail text of a status object from strings that a loader fetches by id.
 * ComposeMessage and ComposeDetailText first try the text for the cause of a connection failure,
 * then the string of the status record. The first fills "%s" with digits of the status code, the
 * second with the list from BuildDetailList. An empty string counts as not loaded, so a missing
 * cause text falls back to the record's string.
 */
#include "status/StatusTexts.h"

#include <cstdio>

#include "resources/pwtres.h"
#include "status/DecodedStatusOf.h"

namespace {

// Bits without a row here, such as 14, add no entry to the detail list. The row of zeros ends the
// search and must stay last.
const DetailTextRow kDetailRows[] = {
    {2571, 0, 3010, 0, 0},
    {2571, 6, 3011, 0, 0},
    {0, 0, 0, 0, 0},
};

enum { IDS_DETAIL_SEPARATOR_TEXT = 1382, IDS_DIGIT_BASE = 2200 };

}  // namespace

const DetailTextRow* DetailRow(int statusCode, int bit, int recordFlags) {
    for (const DetailTextRow* r = kDetailRows; r->statusCode != 0 || r->stringId != 0; ++r) {
        if (r->statusCode != statusCode || r->bit != bit) continue;
        // Rows with this flag come in variants: the record's flag chooses between group 0 and the
        // other groups. Rows without it match whatever the group.
        if (r->flags & 0x1) {
            const bool wantGroupZero = (recordFlags & RECORD_DETAIL_ROWS) != 0;
            if (wantGroupZero != (r->group == 0)) continue;
        }
        return r;
    }
    return nullptr;
}

std::string ReplaceFirstFormat(const std::string& text, const std::string& value) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) return text;
    // The inserted value is not scanned again, so a "%s" inside it stays as it is.
    return text.substr(0, at) + value + text.substr(at + 2);
}

// Digits are taken from the low end, so they are stored backwards and joined in reverse. With 4
// digits, 7 gives the texts of 0007 and 12345 those of 2345.
std::string DigitTextWith(const StringLoader& load, int number, int digits) {
    if (digits <= 0) return std::string();
    // Negating as unsigned also works for the smallest int, whose positive value an int cannot
    // hold.
    unsigned value = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    std::string reversed[10];
    std::string out;
    int count = digits > 10 ? 10 : digits;
    for (int i = 0; i < count; ++i) {
        reversed[i] = load(IDS_DIGIT_BASE + value % 10);
        value /= 10;
    }
    for (int i = count - 1; i >= 0; --i) out += reversed[i];
    return out;
}

namespace {

// A connection failure whose cause the library told has texts of its own; 0 otherwise.
unsigned CauseMessageId(const CStatusObject& status) {
    const int n = status.StatusNumber();
    if (n != STATUS_NO_CONNECTION && n != STATUS_UNREADABLE) return 0;
    return ConnectionFailureMessageId(ConnectionFailureOf(status.LibraryCode()));
}

}  // namespace

std::string ComposeMessage(const CStatusObject& status, const StringLoader& load) {
    if (const unsigned cause = CauseMessageId(status)) {
        const std::string text = load(cause);
        if (!text.empty()) return text;
    }
    std::string message = load(static_cast<unsigned>(status.Record().message));
    if (message.empty()) return message;
    const int code = status.Block().statusCode;
    // Tested first, so four digits win when both flags are set.
    if (status.StatusFlags() & STATUS_FLAG_FOUR_DIGITS) return ReplaceFirstFormat(message, DigitTextWith(load, code, 4));
    if (status.StatusFlags() & STATUS_FLAG_TWO_DIGITS) {
        // Code 4011 gives 11. Code 3003 gives 3, shown as one digit without a leading zero.
        const int low = code % 100;
        return ReplaceFirstFormat(message, DigitTextWith(load, low, low < 10 ? 1 : 2));
    }
    return message;
}

std::string BuildDetailList(const CStatusObject& status, const std::string& detail, const StringLoader& load) {
    const size_t at = detail.find("%s");
    if (at == std::string::npos) return std::string();
    // The entries after the first one repeat what precedes "%s" on its line (a bullet).
    size_t lineStart = 0;
    // When "%s" opens the text, at - 1 would wrap round and the search would cover the whole
    // string.
    if (at > 0) {
        const size_t newline = detail.rfind('\n', at - 1);
        if (newline != std::string::npos) lineStart = newline + 1;
    }
    // For "Check:\n- %s" the prefix is "- ".
    const std::string prefix = detail.substr(lineStart, at - lineStart);

    const std::string separator = load(IDS_DETAIL_SEPARATOR_TEXT);
    std::string list;
    int last = 0;
    for (const StatusRecordExtra& extra : status.Extras()) {
        // One bit out of range drops the whole list, entries already added included.
        if (extra.bit < 0 || extra.bit > 255) return std::string();
        const DetailTextRow* row = DetailRow(status.StatusNumber(), extra.bit, status.Record().flags);
        // Only a repeat of the entry just added is skipped, so extras with the same text have to
        // be neighbours to merge.
        if (!row || row->stringId == 0 || row->stringId == last) continue;
        // The first entry takes the place of "%s", where the prefix already stands.
        if (!list.empty()) list += prefix;
        list += load(static_cast<unsigned>(row->stringId));
        list += separator;
        last = row->stringId;
    }
    // Each entry was followed by a separator, so the one after the last entry is taken off again.
    if (!separator.empty() && list.size() >= separator.size() &&
        list.compare(list.size() - separator.size(), separator.size(), separator) == 0)
        list.erase(list.size() - separator.size());
    return list;
}

std::string ComposeDetailText(const CStatusObject& status, const StringLoader& load) {
    if (const unsigned cause = CauseMessageId(status)) {
        // Detail ids lie at a fixed distance from the message ids, so both blocks of strings must
        // keep the same order.
        const std::string text = load(cause + (IDS_DETAIL_MORE_FIRST - IDS_MSG_MORE_FIRST));
        if (!text.empty()) return text;
    }
    const std::string detail = load(static_cast<unsigned>(status.Record().detail));
    if (detail.empty()) return detail;
    const std::string list = BuildDetailList(status, detail, load);
    std::string text = list.empty() ? detail : ReplaceFirstFormat(detail, list);
    // The printer's own words for what the tables have no words for, on a line of their own.
    const std::string& reason = status.Extension().reason;
    if (!reason.empty()) {
        const std::string line = load(IDS_REASON_LINE);
        if (!line.empty()) text += "\r\n" + ReplaceFirstFormat(line, reason);
    }
    return text;
}
