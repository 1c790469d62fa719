/*
 * Converts object identifiers between text, arcs and BER content, and builds and reads SNMP v1 and
 * v2c messages. Outgoing data runs from arcs through EncodeOid into raw bindings, which
 * SnmpEncodeMessage wraps from the innermost element outwards. Incoming bytes are peeled in the
 * opposite direction by Decode, with DecodeOid and ReadValue filling each binding. No state is
 * kept between calls, so matching an answer to its request is a separate step, SnmpIsAnswerTo,
 * made on a decoded message.
 */
#include "wire/Snmp.h"

#include <cstdlib>

#include "wire/Ber.h"

// On false, `out` may still hold the arcs read before the error, so use it only after true.
bool ParseOidText(const char* text, COid& out) {
    out.clear();
    if (!text || !*text) return false;
    const char* p = text;
    while (*p) {
        // Each arc must start with a digit, which refuses a leading dot and the empty arc in
        // "1..3".
        if (*p < '0' || *p > '9') return false;
        uint64_t arc = 0;
        while (*p >= '0' && *p <= '9') {
            arc = arc * 10 + static_cast<uint64_t>(*p - '0');
            // Checking after every digit keeps `arc` within 32 bits before the next
            // multiplication, so the 64-bit sum cannot wrap however many digits follow.
            if (arc > 0xFFFFFFFFull) return false;
            ++p;
        }
        if (out.size() >= kMaxOidArcs) return false;
        out.push_back(static_cast<uint32_t>(arc));
        if (*p == '.') {
            ++p;
            // A dot must be followed by another arc, so "1.3." is refused here.
            if (!*p) return false;
        } else if (*p) {
            return false;
        }
    }
    // BER packs the first two arcs into one number, first * 40 + second. Under 0 or 1 the second
    // must therefore stay below 40, or 0.40 and 1.0 would encode alike.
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

// Writes an arc in base 128, highest group first, with the top bit set on all bytes but the last.
// The groups come out lowest first, hence the buffer: 311 gives 0x37 then 0x02, and is written as
// 0x82 0x37. Ten groups are enough for 64 bits.
void AppendArc(std::vector<uint8_t>& out, uint64_t arc) {
    uint8_t groups[10];
    int n = 0;
    // The body runs at least once, so that arc 0 still yields one byte, 0x00.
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
    // 1.3 becomes 43, or 0x2B. The sum needs 64 bits because under 2 the second arc may be as
    // large as 2^32-1, and 80 is added to it.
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
            // The allowance of 80 is for the first number, which carries two arcs; later arcs meet
            // the strict 32-bit limit below. Stopping here also keeps the shift from losing high
            // bits.
            if (arc > 0xFFFFFFFFull + 80) return false;
            if (!(b & 0x80)) {
                ended = true;
                break;
            }
        }
        // The content ran out on a byte whose top bit promised another.
        if (!ended) return false;
        if (first) {
            // Undoes the packing: 43 gives 1 and 3, while 120 gives 2 and 40, since everything
            // from 80 up belongs to 2.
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

// An identifier is not below itself, and an empty prefix has every non-empty identifier below it.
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
    // Each element's length precedes its content, so the content has to be complete before it is
    // wrapped: bindings, list, PDU body, then message.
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
    // Only the identifiers are filled in; the default tag and empty value of a raw binding already
    // make the NULL that a request carries.
    std::vector<SnmpRawBinding> bindings(oids.size());
    for (size_t i = 0; i < oids.size(); ++i)
        if (!EncodeOid(oids[i], bindings[i].oid)) return {};
    const bool bulk = pdu == kPduGetBulk;
    return SnmpEncodeMessage(version, community, pdu, requestId, bulk ? nonRepeaters : 0, bulk ? maxRepetitions : 0,
                             bindings);
}

namespace {

// A BER integer content of 1 to 8 bytes (9 for an unsigned 64-bit value with its 0x00).
bool ReadInteger(const uint8_t* v, size_t size, bool unsigned64, int64_t& out) {
    if (size == 0 || size > 9) return false;
    if (size == 9) {
        if (!unsigned64 || v[0] != 0x00) return false;
        // Only values that fit the signed 64-bit field are kept.
        if (v[1] & 0x80) return false;
    }
    // Starting from all ones when the sign bit is set extends the sign: 0xFF 0x7F reads as -129. A
    // nine-byte value starts from zero and its leading 0x00 is shifted out.
    uint64_t n = (v[0] & 0x80) ? ~0ull : 0;
    for (size_t i = 0; i < size; ++i) n = (n << 8) | v[i];
    out = static_cast<int64_t>(n);
    return true;
}

bool ReadHeaderInteger(CBerSpan& in, int32_t& out) {
    uint8_t tag = 0;
    CBerSpan v;
    int64_t n = 0;
    // At most four content bytes are accepted, so the narrowing cast below loses nothing.
    if (!ReadBerElement(in, tag, v) || tag != kTagInteger || v.size > 4 || !ReadInteger(v.data, v.size, false, n))
        return false;
    out = static_cast<int32_t>(n);
    return true;
}

void ReadValue(uint8_t tag, const CBerSpan& c, SnmpValue& v) {
    v.tag = tag;
    int64_t n = 0;
    switch (tag) {
    case kTagInteger:
        if (c.size <= 8 && ReadInteger(c.data, c.size, false, n)) {
            v.hasNumber = true;
            v.number = n;
        }
        break;
    case kTagCounter32:
    case kTagGauge32:
    case kTagTimeTicks:
        // Five bytes leave room for the 0x00 that keeps a large value positive: 4294967295 arrives
        // as 0x00 0xFF 0xFF 0xFF 0xFF. Without that zero it reads as -1 and gets no number.
        if (c.size <= 5 && ReadInteger(c.data, c.size, false, n) && n >= 0 && n <= 0xFFFFFFFFll) {
            v.hasNumber = true;
            v.number = n;
        }
        break;
    case kTagCounter64:
        // Values from 2^63 up do not fit `number`, so they keep their tag but leave `hasNumber`
        // false.
        if (ReadInteger(c.data, c.size, true, n) && n >= 0) {
            v.hasNumber = true;
            v.number = n;
        }
        break;
    case kTagOctetString:
    case kTagIpAddress:
    case kTagOpaque:
        v.bytes.assign(c.data, c.data + c.size);
        break;
    case kTagOid:
        // DecodeOid can fail with some arcs already stored; clearing them keeps half an identifier
        // from passing for a whole one.
        if (!DecodeOid(c.data, c.size, v.oid)) v.oid.clear();
        break;
    // NULL, the exception tags and unknown types are told by their tag alone.
    default:
        break;
    }
}

// Fills `m` as it goes, so on -1 it may be partly filled. Each read takes an element off the front
// of its span, and a span that must be finished is checked for size 0.
int Decode(const uint8_t* data, size_t size, SnmpMessage& m) {
    CBerSpan in{data, size}, message, pdu, list;
    uint8_t tag = 0;
    // The message is the whole datagram; bytes after it mean it is not what it claims.
    if (!ReadBerElement(in, tag, message) || tag != 0x30 || in.size != 0) return -1;
    int32_t version = 0;
    if (!ReadHeaderInteger(message, version) || (version != kSnmpV1 && version != kSnmpV2c)) return -1;
    CBerSpan community;
    if (!ReadBerElement(message, tag, community) || tag != kTagOctetString) return -1;
    // Any PDU tag in this range passes, requests included; whether it is a response is left to
    // SnmpIsAnswerTo.
    if (!ReadBerElement(message, m.pdu, pdu) || m.pdu < 0xA0 || m.pdu > 0xA8 || message.size != 0) return -1;
    m.version = version;
    m.community.assign(reinterpret_cast<const char*>(community.data), community.size);
    if (!ReadHeaderInteger(pdu, m.requestId) || !ReadHeaderInteger(pdu, m.errorStatus) ||
        !ReadHeaderInteger(pdu, m.errorIndex))
        return -1;
    if (!ReadBerElement(pdu, tag, list) || tag != 0x30 || pdu.size != 0) return -1;
    // An empty list is valid and gives a message without bindings.
    while (list.size > 0) {
        CBerSpan binding, id, value;
        uint8_t idTag = 0, valueTag = 0;
        if (!ReadBerElement(list, tag, binding) || tag != 0x30) return -1;
        if (!ReadBerElement(binding, idTag, id) || idTag != kTagOid) return -1;
        if (!ReadBerElement(binding, valueTag, value) || binding.size != 0) return -1;
        // Values must be primitive; a nested structure refuses the whole message, unlike bad
        // content in a known type.
        if (CBerElement::IsConstructedTag(valueTag)) return -1;
        m.bindings.emplace_back();
        SnmpBinding& b = m.bindings.back();
        if (!DecodeOid(id.data, id.size, b.oid)) return -1;
        ReadValue(valueTag, value, b.value);
    }
    return 0;
}

}  // namespace

int SnmpDecodeMessage(const uint8_t* data, size_t size, SnmpMessage& out) {
    out = SnmpMessage();
    if (!data || size < 2) return -1;
    // Decoding into a local means that the caller sees either a complete message or a default one,
    // never a partial result.
    SnmpMessage m;
    if (Decode(data, size, m) != 0) return -1;
    out = std::move(m);
    return 0;
}

bool SnmpIsAnswerTo(const SnmpMessage& answer, int version, const std::string& community, int32_t requestId) {
    return answer.pdu == kPduResponse && answer.version == version && answer.community == community &&
           answer.requestId == requestId;
}
