/*
 * Writes a status object as text, one key=value line per field in a fixed order.
 * FormatStatusObjectFields asks the object for its block, its record and its derived values, and
 * passes each through a small formatter to Line. Without data, the code and the supply bytes show
 * a dash, so they cannot be mistaken for a real 0.
 */
#include "status/StatusFields.h"

#include <cstdint>
#include <cstdio>

namespace {

void Line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

std::string Number(long long v) { return std::to_string(v); }

// The width is a minimum number of digits after the 0x, padded with zeros: 0x1F at width 4 gives
// 0x001F.
std::string Hex(unsigned v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", width, v);
    return buf;
}

// The callable picks the number to print from each node. Codes 11 and 4 give "11,4"; an empty list
// gives an empty text.
template <typename List, typename Field>
std::string Joined(const List& list, Field field) {
    std::string out;
    for (const auto& node : list) {
        if (!out.empty()) out += ',';
        out += std::to_string(field(node));
    }
    return out;
}

}  // namespace

std::string FormatStatusObjectFields(const CStatusObject& status) {
    std::string out;
    const StatusDataBlock& block = status.Block();
    const StatusRecordBlock& record = status.Record();
    Line(out, "status", Number(status.StatusNumber()));
    Line(out, "code", status.HasData() ? Number(block.statusCode) : std::string("-"));
    Line(out, "relation", Number(block.jobRelation));
    Line(out, "message", Number(record.message));
    Line(out, "detail", Number(record.detail));
    Line(out, "item", Number(status.GetNotifyItem()));
    Line(out, "items", Joined(status.Items(), [](const StatusItemNode& n) { return n.code; }));
    Line(out, "extras", Joined(status.Extras(), [](const StatusRecordExtra& e) { return e.bit; }));
    Line(out, "severity", Number(status.GetSeverity()));
    Line(out, "printing", Number(status.GetPrintingState()));
    Line(out, "flags", Hex(status.StatusFlags(), 8));
    Line(out, "display", Hex(status.GetDisplayFlags(), 8));
    int figure = 0;
    // The call also receives the address of figure, so the figure line must be written after it;
    // the stopper below depends on GetAutoCommand in the same way.
    Line(out, "buttons", Hex(status.GetButtonInfo(&figure), 8));
    Line(out, "figure", Number(figure));
    int stopper = 0;
    Line(out, "autocommand", Number(status.GetAutoCommand(&stopper)));
    Line(out, "stopper", Number(stopper));
    Line(out, "picture", Number(record.picture));
    Line(out, "overlay", Number(record.overlay));
    std::string parts;
    // The picture may be null or have no parts; the parts line is then still written, with an
    // empty value.
    if (std::unique_ptr<StatusPictureInfo> picture = status.GetPictureInfo()) {
        for (int i = 0; i < picture->partCount; ++i) {
            if (!parts.empty()) parts += ',';
            parts += std::to_string(picture->parts[i]);
        }
    }
    Line(out, "parts", parts);
    Line(out, "lowbits", Hex(status.GetConsumablesLowBits(), 4));
    // The supply and tray bytes the window reads, as the block holds them.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&block);
    const struct {
        const char* key;
        int offset;
    } supplies[] = {{"toner", BLOCK_TONER_LEVEL}, {"second", BLOCK_SECOND_LEVEL}, {"papersize", BLOCK_PAPER_SIZE},
                    {"paperlevel", BLOCK_PAPER_LEVEL}, {"tray", BLOCK_TRAY_CODE}};
    // The offsets count from the start of the block: toner at 21 is supply[3], which decoding took
    // from reply byte 122.
    for (const auto& s : supplies) Line(out, s.key, status.HasData() ? Number(bytes[s.offset]) : std::string("-"));
    // The printer's text: anything that could break the one-line format is escaped.
    std::string host;
    // Read as unsigned so that bytes from 0x80 up do not compare as negative and pass unchanged. A
    // line feed becomes \x0A, and a backslash becomes \x5C so that it cannot be taken for the
    // start of an escape.
    for (unsigned char c : status.JobHostName()) {
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            host += escaped;
        } else {
            host += static_cast<char>(c);
        }
    }
    Line(out, "host", host);
    return out;
}
