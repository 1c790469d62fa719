#include "kxapi/IppCodec.h"

#include <cstring>

namespace {

class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Left(size_t n) const { return m_size - m_at >= n; }
    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Byte() { return m_data[m_at++]; }
    uint16_t U16() {
        const uint16_t v = static_cast<uint16_t>((m_data[m_at] << 8) | m_data[m_at + 1]);
        m_at += 2;
        return v;
    }
    uint32_t U32() {
        const uint32_t v = (static_cast<uint32_t>(m_data[m_at]) << 24) | (static_cast<uint32_t>(m_data[m_at + 1]) << 16) |
                           (static_cast<uint32_t>(m_data[m_at + 2]) << 8) | m_data[m_at + 3];
        m_at += 4;
        return v;
    }
    std::string Bytes(size_t n) {
        std::string s(reinterpret_cast<const char*>(m_data + m_at), n);
        m_at += n;
        return s;
    }
    uint8_t Peek() const { return m_data[m_at]; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// One encoded value: tag, name, value. Extension tags carry their real tag in the first
// four bytes of the value, which is skipped with them.
struct RawValue {
    uint8_t tag;
    std::string name;
    std::string value;
};

int ReadRaw(CReader& r, RawValue& v) {
    if (!r.Left(3)) return IPP_TRUNCATED;
    v.tag = r.Byte();
    const uint16_t nameLength = r.U16();
    if (!r.Left(nameLength)) return IPP_BAD_LENGTH;
    v.name = r.Bytes(nameLength);
    if (!r.Left(2)) return IPP_TRUNCATED;
    const uint16_t valueLength = r.U16();
    if (!r.Left(valueLength)) return IPP_BAD_LENGTH;
    v.value = r.Bytes(valueLength);
    return IPP_OK;
}

bool IsIntegerTag(uint8_t tag) { return tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM; }

// Members of a collection up to its end-collection value; the begin value was read.
int ReadCollection(CReader& r, int depth, size_t& budget, std::vector<IppAttribute>& members);

// The value of `raw` into `out`, reading a collection's members when it starts one.
int TakeValue(CReader& r, const RawValue& raw, int depth, size_t& budget, IppValue& out) {
    if (budget == 0) return IPP_TOO_MANY;
    --budget;
    out.tag = raw.tag;
    if (IsIntegerTag(raw.tag) && raw.value.size() != 4) return IPP_BAD_LENGTH;
    if (raw.tag == IPP_TAG_BOOLEAN && raw.value.size() != 1) return IPP_BAD_LENGTH;
    if (raw.tag == IPP_TAG_BEGIN_COLLECTION) {
        if (depth + 1 > kIppMaxDepth) return IPP_TOO_DEEP;
        return ReadCollection(r, depth + 1, budget, out.members);
    }
    out.bytes = raw.value;
    return IPP_OK;
}

int ReadCollection(CReader& r, int depth, size_t& budget, std::vector<IppAttribute>& members) {
    for (;;) {
        RawValue raw;
        int e = ReadRaw(r, raw);
        if (e < 0) return e;
        if (raw.tag == IPP_TAG_END_COLLECTION) return IPP_OK;
        if (raw.tag == IPP_TAG_MEMBER_NAME) {
            if (!raw.name.empty() || raw.value.empty()) return IPP_MALFORMED;
            if (members.size() >= kIppMaxValues) return IPP_TOO_MANY;
            members.emplace_back();
            members.back().name = raw.value;
            continue;
        }
        if (raw.tag < 0x10) return IPP_MALFORMED;  // a group tag inside a collection
        // A member value needs a member name before it, and carries no name of its own.
        if (members.empty() || !raw.name.empty()) return IPP_MALFORMED;
        IppAttribute& m = members.back();
        if (m.values.size() >= kIppMaxValues) return IPP_TOO_MANY;
        IppValue v;
        e = TakeValue(r, raw, depth, budget, v);
        if (e < 0) return e;
        if (raw.tag != IPP_TAG_EXTENSION) m.values.push_back(std::move(v));
    }
}

void PutU16(std::vector<uint8_t>& out, size_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

}  // namespace

int32_t IppValue::Integer() const {
    if (!IsIntegerTag(tag) || bytes.size() != 4) return 0;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
    return static_cast<int32_t>((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                                (static_cast<uint32_t>(b[2]) << 8) | b[3]);
}

const IppAttribute* IppMessage::Find(const char* name, uint8_t group) const {
    for (const IppAttribute& a : attributes)
        if ((group == 0 || a.group == group) && a.name == name) return &a;
    return nullptr;
}

std::vector<std::vector<const IppAttribute*>> IppMessage::Groups(uint8_t group) const {
    std::vector<std::vector<const IppAttribute*>> out;
    for (const IppAttribute& a : attributes) {
        if (a.group != group) continue;
        // Each section starts with the decoder's name-less marker.
        if (a.name.empty()) out.emplace_back();
        else if (!out.empty()) out.back().push_back(&a);
    }
    return out;
}

int DecodeIppMessage(const uint8_t* data, size_t size, IppMessage& out) {
    out = IppMessage();
    if (!data) return IPP_TRUNCATED;
    CReader r(data, size);
    if (!r.Left(8)) return IPP_TRUNCATED;
    out.major = r.Byte();
    out.minor = r.Byte();
    out.code = r.U16();
    out.requestId = r.U32();
    uint8_t group = 0;
    size_t budget = kIppMaxAttributes * 4;
    for (;;) {
        if (r.AtEnd()) return IPP_TRUNCATED;  // no end-of-attributes tag
        const uint8_t tag = r.Peek();
        if (tag < 0x10) {
            r.Byte();
            if (tag == IPP_TAG_END) return IPP_OK;  // document data may follow
            group = tag;
            // A marker so that repeated groups (one per job) stay apart.
            if (out.attributes.size() >= kIppMaxAttributes) return IPP_TOO_MANY;
            out.attributes.emplace_back();
            out.attributes.back().group = group;
            continue;
        }
        if (group == 0) return IPP_MALFORMED;
        RawValue raw;
        int e = ReadRaw(r, raw);
        if (e < 0) return e;
        if (raw.tag == IPP_TAG_END_COLLECTION || raw.tag == IPP_TAG_MEMBER_NAME) return IPP_MALFORMED;
        IppAttribute* a = nullptr;
        if (raw.name.empty()) {
            // An additional value of the attribute before it.
            if (out.attributes.empty() || out.attributes.back().name.empty()) return IPP_MALFORMED;
            a = &out.attributes.back();
            if (a->values.size() >= kIppMaxValues) return IPP_TOO_MANY;
        } else {
            if (out.attributes.size() >= kIppMaxAttributes) return IPP_TOO_MANY;
            out.attributes.emplace_back();
            a = &out.attributes.back();
            a->group = group;
            a->name = raw.name;
        }
        IppValue v;
        e = TakeValue(r, raw, 0, budget, v);
        if (e < 0) return e;
        if (raw.tag != IPP_TAG_EXTENSION) a->values.push_back(std::move(v));
    }
}

CIppRequest::CIppRequest(uint16_t operation, uint32_t requestId) {
    m_bytes = {1, 1};
    PutU16(m_bytes, operation);
    for (int i = 3; i >= 0; --i) m_bytes.push_back(static_cast<uint8_t>(requestId >> (8 * i)));
    m_bytes.push_back(IPP_TAG_OPERATION);
    Put(IPP_TAG_CHARSET, "attributes-charset", "utf-8");
    Put(IPP_TAG_LANGUAGE, "attributes-natural-language", "en");
}

void CIppRequest::Put(uint8_t tag, const std::string& name, const std::string& value) {
    // Callers pass short constant texts and endpoint parts bounded far below 64 KiB.
    const size_t n = name.size() < 0xFFFF ? name.size() : 0xFFFF;
    const size_t v = value.size() < 0xFFFF ? value.size() : 0xFFFF;
    m_bytes.push_back(tag);
    PutU16(m_bytes, n);
    m_bytes.insert(m_bytes.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    PutU16(m_bytes, v);
    m_bytes.insert(m_bytes.end(), value.begin(), value.begin() + static_cast<std::ptrdiff_t>(v));
}

CIppRequest& CIppRequest::Add(uint8_t tag, const std::string& name, const std::string& value) {
    Put(tag, name, value);
    return *this;
}

CIppRequest& CIppRequest::AddInteger(const std::string& name, int32_t value) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * (3 - i)));
    Put(IPP_TAG_INTEGER, name, b);
    return *this;
}

CIppRequest& CIppRequest::AddKeywords(const std::string& name, const std::vector<std::string>& keywords) {
    for (size_t i = 0; i < keywords.size(); ++i) Put(IPP_TAG_KEYWORD, i == 0 ? name : std::string(), keywords[i]);
    return *this;
}

std::vector<uint8_t> CIppRequest::Bytes() const {
    std::vector<uint8_t> out = m_bytes;
    out.push_back(IPP_TAG_END);
    return out;
}

std::string IppText(const IppAttribute* a, size_t index) {
    if (!a || index >= a->values.size()) return std::string();
    const IppValue& v = a->values[index];
    if (v.tag == IPP_TAG_TEXT_LANG || v.tag == IPP_TAG_NAME_LANG) {
        // language length, language, text length, text
        const std::string& b = v.bytes;
        if (b.size() < 2) return std::string();
        const size_t ll = (static_cast<uint8_t>(b[0]) << 8) | static_cast<uint8_t>(b[1]);
        if (b.size() < 4 + ll) return std::string();
        const size_t tl = (static_cast<uint8_t>(b[2 + ll]) << 8) | static_cast<uint8_t>(b[3 + ll]);
        if (b.size() < 4 + ll + tl) return std::string();
        return b.substr(4 + ll, tl);
    }
    return v.bytes;
}

std::vector<std::string> IppTexts(const IppAttribute* a) {
    std::vector<std::string> out;
    if (a)
        for (size_t i = 0; i < a->values.size(); ++i) out.push_back(IppText(a, i));
    return out;
}

int32_t IppInteger(const IppAttribute* a, size_t index, int32_t missing) {
    if (!a || index >= a->values.size() || !IsIntegerTag(a->values[index].tag)) return missing;
    return a->values[index].Integer();
}
