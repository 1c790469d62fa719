/*
 * Reads and writes BER, and picks an SNMP message apart. Parse builds a tree in which each element
 * owns a copy of its bytes, while ReadBerElement steps through a buffer without copying; both
 * share ReadLengthField, so they accept the same lengths. ParseSnmpPacket keeps just the bindings
 * of its tree, which GetBinding then reads. The Append functions add encoded elements to the end
 * of a byte vector.
 */
#include "wire/Ber.h"

namespace {

// Reads the length field at data[0..size). Returns its size in bytes, or -1.
int ReadLengthField(const uint8_t* data, size_t size, uint32_t& length, uint8_t* field) {
    if (size == 0) return -1;
    const uint8_t first = data[0];
    if (field) field[0] = first;
    if (first < 0x80) {
        length = first;
        return 1;
    }
    // The low seven bits count the length bytes that follow: 82 01 2C gives k = 2, a length of 300
    // and a return value of 3.
    const int k = first & 0x7F;
    // 0x80 is the indefinite form, which SNMP never uses; more than four bytes cannot
    // describe anything that fits in a datagram.
    if (k == 0 || k > 4 || 1 + static_cast<size_t>(k) > size) return -1;
    uint32_t n = 0;
    for (int i = 0; i < k; ++i) {
        if (field) field[1 + i] = data[1 + i];
        n = (n << 8) | data[1 + i];
    }
    length = n;
    return 1 + k;
}

// The length field that starts at raw[at].
int ReadLength(const std::vector<uint8_t>& raw, size_t at, uint32_t& length, uint8_t* field) {
    if (at >= raw.size()) return -1;
    return ReadLengthField(raw.data() + at, raw.size() - at, length, field);
}

// Fills one element from its raw bytes and recurses for each child. Bytes after the element's own
// content are tolerated, and the return value is still the whole raw size.
int Parse(CBerElement& e, int depth) {
    if (e.raw.size() < 2) return 0;
    if (depth > kMaxBerDepth) return -1;
    e.tag = e.raw[0];
    e.value.clear();
    e.children.clear();
    const int fieldSize = ReadLength(e.raw, 1, e.length, e.lengthField);
    if (fieldSize < 0) return -1;
    e.lengthFieldSize = fieldSize;
    const size_t start = 1 + static_cast<size_t>(fieldSize);
    // Compared by subtraction, which can't wrap because ReadLength has already checked that the
    // field lies inside raw; adding start to a huge length could overflow.
    if (e.length > e.raw.size() - start) return -1;
    const size_t end = start + e.length;

    if (!e.IsConstructed()) {
        e.value.assign(e.raw.begin() + start, e.raw.begin() + end);
        return static_cast<int>(e.raw.size());
    }
    size_t at = start;
    while (at < end) {
        // A child needs at least a tag and a length byte, so a single leftover byte makes the
        // parent malformed.
        if (end - at < 2) return -1;
        uint32_t childLength = 0;
        uint8_t field[5];
        const int childField = ReadLength(e.raw, at + 1, childLength, field);
        if (childField < 0) return -1;
        const size_t header = 1 + static_cast<size_t>(childField);
        // ReadLength is bounded by raw, not by this element's content, so the child's header and
        // content are checked against end as well.
        if (header > end - at || childLength > end - at - header) return -1;
        const size_t childSize = header + childLength;
        auto child = std::make_unique<CBerElement>(e.raw.data() + at, childSize);
        if (Parse(*child, depth + 1) < 0) return -1;
        e.children.push_back(std::move(child));
        at += childSize;
    }
    return static_cast<int>(e.raw.size());
}

bool IsByteInteger(const CBerElement& e) { return e.tag == 0x02 && e.length == 1 && e.value.size() == 1; }

}  // namespace

int ParseElement(CBerElement& element) { return Parse(element, 0); }

bool ReadBerElement(CBerSpan& in, uint8_t& tag, CBerSpan& content) {
    if (in.size < 2) return false;
    uint32_t length = 0;
    const int field = ReadLengthField(in.data + 1, in.size - 1, length, nullptr);
    if (field < 0) return false;
    const size_t header = 1 + static_cast<size_t>(field);
    // Every check comes before the first write, so on failure the span and both outputs are
    // unchanged. On success content points into the caller's buffer, which must outlive it.
    if (length > in.size - header) return false;
    tag = in.data[0];
    content.data = in.data + header;
    content.size = length;
    in.data += header + length;
    in.size -= header + length;
    return true;
}

int ParseSnmpPacket(CSnmpPacket& packet) {
    packet.bindings.reset();
    packet.result = 0xFF;
    CBerElement root(packet.data.data(), packet.data.size());
    // Zero, meaning too few bytes, counts as a failure here too.
    if (ParseElement(root) <= 0) return -1;
    if (root.tag != 0x30 || root.children.size() < 3) return -1;
    const CBerElement& version = *root.children[0];
    const CBerElement& community = *root.children[1];
    CBerElement& pdu = *root.children[2];
    // The mask is the one IsConstructedTag uses, so a PDU that passes has had its children parsed.
    if (!IsByteInteger(version) || community.tag != 0x04 || (pdu.tag & 0xA0) != 0xA0) return -1;
    if (pdu.children.size() < 4) return -1;
    for (int i = 0; i < 3; ++i)
        if (!IsByteInteger(*pdu.children[i])) return -1;
    if (pdu.children[3]->tag != 0x30) return -1;

    // Fields are filled only once the whole shape is confirmed. After a failure they keep their
    // earlier values, while bindings is null and result is 0xFF.
    packet.version = version.value[0];
    packet.community.assign(community.value.begin(), community.value.end());
    packet.pduType = pdu.tag;
    packet.requestId = pdu.children[0]->value[0];
    packet.errorStatus = pdu.children[1]->value[0];
    packet.errorIndex = pdu.children[2]->value[0];
    // Moved out of the tree, which is destroyed on return; the bindings stay valid because
    // elements own their bytes.
    packet.bindings = std::move(pdu.children[3]);
    packet.result = 0;
    return 0;
}

int GetBinding(const CSnmpPacket& packet, size_t index, std::vector<uint8_t>& identifier,
               std::vector<uint8_t>& value) {
    identifier.clear();
    value.clear();
    if (!packet.bindings || index >= packet.bindings->children.size()) return -1;
    const CBerElement& binding = *packet.bindings->children[index];
    if (binding.children.size() < 2 || binding.children.front()->tag != 0x06) return -1;
    identifier = binding.children.front()->value;
    const CBerElement& v = *binding.children.back();
    // A constructed element leaves value empty, so its content is cut from raw after the tag and
    // length field.
    value = v.IsConstructed() ? std::vector<uint8_t>(v.raw.begin() + 1 + v.lengthFieldSize, v.raw.end()) : v.value;
    return v.tag;
}

void AppendBerLength(std::vector<uint8_t>& out, size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<uint8_t>(length));
        return;
    }
    uint8_t bytes[4];
    int k = 0;
    // Collects the lowest byte first and writes them out in reverse: 300 is stored as 2C 01 and
    // appended as 82 01 2C.
    for (size_t n = length; n != 0 && k < 4; n >>= 8) bytes[k++] = static_cast<uint8_t>(n & 0xFF);
    out.push_back(static_cast<uint8_t>(0x80 | k));
    while (k > 0) out.push_back(bytes[--k]);
}

void AppendBerElement(std::vector<uint8_t>& out, uint8_t tag, const uint8_t* content, size_t size) {
    out.push_back(tag);
    AppendBerLength(out, size);
    if (size) out.insert(out.end(), content, content + size);
}

void AppendBerElement(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& content) {
    AppendBerElement(out, tag, content.data(), content.size());
}

void AppendBerInteger(std::vector<uint8_t>& out, int64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (56 - 8 * i));
    // Stopping at index 7 keeps one byte even for 0. 127 becomes 7F, but 128 stays 00 80, since a
    // lone 80 would read as -128; -1 shrinks to FF.
    int first = 0;
    // Drop leading bytes that only repeat the sign of the next one.
    while (first < 7 && ((bytes[first] == 0x00 && !(bytes[first + 1] & 0x80)) ||
                         (bytes[first] == 0xFF && (bytes[first + 1] & 0x80))))
        ++first;
    AppendBerElement(out, 0x02, bytes + first, static_cast<size_t>(8 - first));
}
