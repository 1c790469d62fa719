#include "wire/Snmp.h"

#include <cstdlib>

#include "wire/Ber.h"

bool ParseOidText(const char* text, COid& out) {
    out.clear();
    if (!text || !*text) return false;
    const char* p = text;
    while (*p) {
        if (*p < '0' || *p > '9') return false;
        uint64_t arc = 0;
        while (*p >= '0' && *p <= '9') {
            arc = arc * 10 + static_cast<uint64_t>(*p - '0');
            if (arc > 0xFFFFFFFFull) return false;
            ++p;
        }
        if (out.size() >= kMaxOidArcs) return false;
        out.push_back(static_cast<uint32_t>(arc));
        if (*p == '.') {
            ++p;
            if (!*p) return false;
        } else if (*p) {
            return false;
        }
    }
    return out.size() >= 2 && out[0] <= 2 && (out[0] == 2 || out[1] < 40);
}

std::string OidText(const COid& oid) {
    std::string s;
    for (size_t i = 0; i < oid.size(); ++i) {
        if (i) s += '.';
        s += std::to_string(oid[i]);
    }
    return s;
}

namespace {

void AppendArc(std::vector<uint8_t>& out, uint64_t arc) {
    uint8_t groups[10];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(arc & 0x7F);
        arc >>= 7;
    } while (arc);
    while (n > 1) out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

}  // namespace

bool EncodeOid(const COid& oid, std::vector<uint8_t>& out) {
    out.clear();
    if (oid.size() < 2 || oid.size() > kMaxOidArcs || oid[0] > 2 || (oid[0] < 2 && oid[1] >= 40)) return false;
    AppendArc(out, static_cast<uint64_t>(oid[0]) * 40 + oid[1]);
    for (size_t i = 2; i < oid.size(); ++i) AppendArc(out, oid[i]);
    return true;
}

bool DecodeOid(const uint8_t* bytes, size_t size, COid& out) {
    out.clear();
    if (!bytes || size == 0) return false;
    size_t at = 0;
    bool first = true;
    while (at < size) {
        if (bytes[at] == 0x80) return false;  // padding of an arc is not allowed
        uint64_t arc = 0;
        bool ended = false;
        while (at < size) {
            const uint8_t b = bytes[at++];
            arc = (arc << 7) | (b & 0x7F);
            if (arc > 0xFFFFFFFFull + 80) return false;
            if (!(b & 0x80)) {
                ended = true;
                break;
            }
        }
        if (!ended) return false;
        if (first) {
            const uint32_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            const uint64_t second = arc - 40u * top;
            if (second > 0xFFFFFFFFull) return false;
            out.push_back(top);
            out.push_back(static_cast<uint32_t>(second));
            first = false;
        } else {
            if (arc > 0xFFFFFFFFull) return false;
            out.push_back(static_cast<uint32_t>(arc));
        }
        if (out.size() > kMaxOidArcs) return false;
    }
    return true;
}

bool OidIsBelow(const COid& oid, const COid& prefix) {
    if (oid.size() <= prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (oid[i] != prefix[i]) return false;
    return true;
}

int OidCompare(const COid& a, const COid& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::vector<uint8_t> SnmpEncodeMessage(int version, const std::string& community, uint8_t pdu, int32_t requestId,
                                       int32_t errorStatus, int32_t errorIndex,
                                       const std::vector<SnmpRawBinding>& bindings) {
    std::vector<uint8_t> list;
    for (const SnmpRawBinding& b : bindings) {
        std::vector<uint8_t> one;
        AppendBerElement(one, kTagOid, b.oid);
        AppendBerElement(one, b.tag, b.value);
        AppendBerElement(list, 0x30, one);
    }
    std::vector<uint8_t> body;
    AppendBerInteger(body, requestId);
    AppendBerInteger(body, errorStatus);
    AppendBerInteger(body, errorIndex);
    AppendBerElement(body, 0x30, list);

    std::vector<uint8_t> message;
    AppendBerInteger(message, version);
    AppendBerElement(message, kTagOctetString, reinterpret_cast<const uint8_t*>(community.data()), community.size());
    AppendBerElement(message, pdu, body);
    std::vector<uint8_t> out;
    AppendBerElement(out, 0x30, message);
    return out;
}

std::vector<uint8_t> SnmpEncodeRequest(int version, const std::string& community, uint8_t pdu, int32_t requestId,
                                       const std::vector<COid>& oids, int32_t maxRepetitions,
                                       int32_t nonRepeaters) {
    std::vector<SnmpRawBinding> bindings(oids.size());
    for (size_t i = 0; i < oids.size(); ++i)
        if (!EncodeOid(oids[i], bindings[i].oid)) return {};
    const bool bulk = pdu == kPduGetBulk;
    return SnmpEncodeMessage(version, community, pdu, requestId, bulk ? nonRepeaters : 0, bulk ? maxRepetitions : 0,
                             bindings);
}

namespace {

// A BER integer content of 1 to 8 bytes (9 for an unsigned 64-bit value with its 0x00).
bool ReadInteger(const std::vector<uint8_t>& v, bool unsigned64, int64_t& out) {
    if (v.empty() || v.size() > 9) return false;
    if (v.size() == 9) {
        if (!unsigned64 || v[0] != 0x00) return false;
        // Only values that fit the signed 64-bit field are kept.
        if (v[1] & 0x80) return false;
    }
    uint64_t n = (v[0] & 0x80) ? ~0ull : 0;
    for (uint8_t b : v) n = (n << 8) | b;
    out = static_cast<int64_t>(n);
    return true;
}

bool ReadHeaderInteger(const CBerElement& e, int32_t& out) {
    int64_t n = 0;
    if (e.tag != kTagInteger || e.value.size() > 4 || !ReadInteger(e.value, false, n)) return false;
    out = static_cast<int32_t>(n);
    return true;
}

void ReadValue(const CBerElement& e, SnmpValue& v) {
    v.tag = e.tag;
    int64_t n = 0;
    switch (e.tag) {
    case kTagInteger:
        if (e.value.size() <= 8 && ReadInteger(e.value, false, n)) {
            v.hasNumber = true;
            v.number = n;
        }
        break;
    case kTagCounter32:
    case kTagGauge32:
    case kTagTimeTicks:
        if (e.value.size() <= 5 && ReadInteger(e.value, false, n) && n >= 0 && n <= 0xFFFFFFFFll) {
            v.hasNumber = true;
            v.number = n;
        }
        break;
    case kTagCounter64:
        if (ReadInteger(e.value, true, n) && n >= 0) {
            v.hasNumber = true;
            v.number = n;
        }
        break;
    case kTagOctetString:
    case kTagIpAddress:
    case kTagOpaque:
        v.bytes = e.value;
        break;
    case kTagOid:
        if (!DecodeOid(e.value.data(), e.value.size(), v.oid)) v.oid.clear();
        break;
    default:
        break;
    }
}

}  // namespace

int SnmpDecodeMessage(const uint8_t* data, size_t size, SnmpMessage& out) {
    out = SnmpMessage();
    if (!data || size < 2) return -1;
    CBerElement root(data, size);
    if (ParseElement(root) <= 0) return -1;
    // The message is the whole datagram; bytes after it mean it is not what it claims.
    if (static_cast<size_t>(1 + root.lengthFieldSize) + root.length != size) return -1;
    if (root.tag != 0x30 || root.children.size() != 3) return -1;
    const CBerElement& version = *root.children[0];
    const CBerElement& community = *root.children[1];
    const CBerElement& pdu = *root.children[2];
    int32_t v = 0;
    if (!ReadHeaderInteger(version, v) || (v != kSnmpV1 && v != kSnmpV2c)) return -1;
    if (community.tag != kTagOctetString) return -1;
    if (pdu.tag < 0xA0 || pdu.tag > 0xA8 || pdu.children.size() != 4) return -1;
    SnmpMessage m;
    m.version = v;
    m.community.assign(community.value.begin(), community.value.end());
    m.pdu = pdu.tag;
    if (!ReadHeaderInteger(*pdu.children[0], m.requestId) || !ReadHeaderInteger(*pdu.children[1], m.errorStatus) ||
        !ReadHeaderInteger(*pdu.children[2], m.errorIndex))
        return -1;
    const CBerElement& list = *pdu.children[3];
    if (list.tag != 0x30) return -1;
    m.bindings.reserve(list.children.size());
    for (const auto& child : list.children) {
        const CBerElement& b = *child;
        if (b.tag != 0x30 || b.children.size() != 2 || b.children[0]->tag != kTagOid) return -1;
        SnmpBinding binding;
        const CBerElement& id = *b.children[0];
        if (!DecodeOid(id.value.data(), id.value.size(), binding.oid)) return -1;
        if (b.children[1]->IsConstructed()) return -1;
        ReadValue(*b.children[1], binding.value);
        m.bindings.push_back(std::move(binding));
    }
    out = std::move(m);
    return 0;
}

bool SnmpIsAnswerTo(const SnmpMessage& answer, int version, const std::string& community, int32_t requestId) {
    return answer.pdu == kPduResponse && answer.version == version && answer.community == community &&
           answer.requestId == requestId;
}
