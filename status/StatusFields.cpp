#include "status/StatusFields.h"

#include <cstdio>

namespace {

void Line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

std::string Number(long long v) { return std::to_string(v); }

std::string Hex(unsigned v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", width, v);
    return buf;
}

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
    Line(out, "buttons", Hex(status.GetButtonInfo(&figure), 8));
    Line(out, "figure", Number(figure));
    int stopper = 0;
    Line(out, "autocommand", Number(status.GetAutoCommand(&stopper)));
    Line(out, "stopper", Number(stopper));
    Line(out, "picture", Number(record.picture));
    Line(out, "overlay", Number(record.overlay));
    std::string parts;
    if (std::unique_ptr<StatusPictureInfo> picture = status.GetPictureInfo()) {
        for (int i = 0; i < picture->partCount; ++i) {
            if (!parts.empty()) parts += ',';
            parts += std::to_string(picture->parts[i]);
        }
    }
    Line(out, "parts", parts);
    Line(out, "lowbits", Hex(status.GetConsumablesLowBits(), 4));
    return out;
}
