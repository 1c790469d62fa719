#include "kxapi/KxStatusReply.h"

#include <algorithm>
#include <cstring>

namespace {

struct FieldPlace {
    int offset;
    int width;  // 1, 2 (little-endian) or -2 (big-endian)
};

const FieldPlace kPlaces[KXF_COUNT] = {
    {2, 1}, {17, 1}, {18, 2}, {20, 2}, {22, 2}, {36, 1}, {41, 2},
    {117, -2}, {122, 1}, {125, 1}, {129, 1}, {135, 1}, {161, 1},
};

}  // namespace

long KxReplyFieldMax(KxReplyField field) { return kPlaces[field].width == 1 ? 0xFF : 0xFFFF; }

void PutReplyField(std::vector<uint8_t>& r, KxReplyField field, long v) {
    const FieldPlace& f = kPlaces[field];
    if (r.size() < kKxReplySize) return;
    if (f.width == 1) r[f.offset] = static_cast<uint8_t>(v);
    else if (f.width == 2) {
        r[f.offset] = static_cast<uint8_t>(v & 0xFF);
        r[f.offset + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    } else {
        r[f.offset] = static_cast<uint8_t>((v >> 8) & 0xFF);
        r[f.offset + 1] = static_cast<uint8_t>(v & 0xFF);
    }
}

std::vector<uint8_t> EmptyStatusReply() {
    std::vector<uint8_t> r(kKxReplySize, 0);
    r[0] = 0xFF;
    r[3] = 0xF7;
    r[16] = 0xC2;
    return r;
}

void PutReplyHost(std::vector<uint8_t>& r, const std::string& host) {
    if (r.size() < kKxReplySize) return;
    std::memset(&r[kKxReplyHostOffset], 0, kKxReplyHostSize);
    const size_t n = host.size() < kKxReplyHostSize ? host.size() : kKxReplyHostSize;
    if (n) std::memcpy(&r[kKxReplyHostOffset], host.data(), n);
}

void AddReasonName(std::string& reason, const std::string& name) {
    // Whole names compare: "alert 101" is not in "alert 1010".
    const std::string list = ", " + reason + ", ";
    if (name.empty() || list.find(", " + name + ", ") != std::string::npos) return;
    reason += (reason.empty() ? "" : ", ") + name;
}

std::vector<uint8_t> BuildStatusReply(const KxPrinterState& s) {
    std::vector<uint8_t> r = EmptyStatusReply();
    PutReplyField(r, KXF_PROTOCOL_ERROR, s.protocolError);
    PutReplyField(r, KXF_ACTIVITY, s.activity);
    PutReplyField(r, KXF_STATUS, s.status);
    PutReplyField(r, KXF_DETAIL_A, s.detailA);
    PutReplyField(r, KXF_DETAIL_B, s.detailB);
    PutReplyField(r, KXF_MODE, s.mode);
    PutReplyField(r, KXF_DETAIL, s.detail);
    PutReplyField(r, KXF_CONDITION, s.condition);
    PutReplyField(r, KXF_TONER, s.toner);
    PutReplyField(r, KXF_SECOND, s.second);
    PutReplyField(r, KXF_PAPER_SIZE, s.paperSize);
    PutReplyField(r, KXF_PAPER_LEVEL, s.paperLevel);
    PutReplyField(r, KXF_TRAY, s.tray);
    PutReplyHost(r, s.jobHost);
    if (s.extended) {
        std::memcpy(&r[kKxExtOffset], kKxExtMark, kKxExtMarkSize);
        r[kKxExtTonerState] = s.tonerState;
        r[kKxExtSecondState] = s.secondState;
        r[kKxExtPaperState] = s.paperState;
        const size_t n = std::min<size_t>(s.reason.size(), kKxExtReasonSize);
        if (n) std::memcpy(&r[kKxExtReasonOffset], s.reason.data(), n);
        const size_t m = std::min<size_t>(s.model.size(), kKxExtModelSize);
        r[kKxExtModelLength] = static_cast<uint8_t>(std::min<size_t>(s.model.size(), 0xFF));
        if (m) std::memcpy(&r[kKxExtModelOffset], s.model.data(), m);
    }
    return r;
}

std::string KxModelOfDeviceId(const std::string& id) {
    const size_t at = id.find("MDL:");
    if (at == std::string::npos) return std::string();
    const size_t end = id.find(';', at + 4);
    if (end == std::string::npos) return std::string();
    return id.substr(at + 4, end - at - 4);
}
