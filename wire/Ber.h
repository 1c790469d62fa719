// BER elements and the SNMPv1 message read from a network printer's command channel.
// Pure code: bytes in, tree out, no system calls, so it builds natively for fuzzing; the
// monitor, the communication library and the simulator all link this one copy.
// Every element keeps a copy of its own bytes; a parse never reads outside them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBerElement {
public:
    CBerElement() = default;
    CBerElement(const uint8_t* bytes, size_t size) : raw(bytes, bytes + size) {}
    CBerElement(const CBerElement&) = delete;
    CBerElement& operator=(const CBerElement&) = delete;

    // A sequence, or a context/application element (both bits 0xA0), holds children.
    static bool IsConstructedTag(uint8_t tag) { return tag == 0x30 || (tag & 0xA0) == 0xA0; }
    bool IsConstructed() const { return IsConstructedTag(tag); }

    uint8_t tag = 0;
    uint32_t length = 0;
    uint8_t lengthField[5] = {};
    int lengthFieldSize = 0;
    std::vector<uint8_t> value;
    std::vector<uint8_t> raw;
    std::vector<std::unique_ptr<CBerElement>> children;
};

// Parses element.raw into tag, length, value and children. Returns the raw size, 0 when
// fewer than 2 bytes are there (nothing parsed), -1 when malformed: a length field of
// 0x80 (indefinite) or of more than four bytes, content beyond the element, or nesting
// deeper than kMaxBerDepth.
enum { kMaxBerDepth = 24 };
int ParseElement(CBerElement& element);

// Bytes read in place, for readers that walk a message once without building a tree.
struct CBerSpan {
    const uint8_t* data = nullptr;
    size_t size = 0;
};
// Takes the element at the start of `in` (the same length rules as ParseElement): its tag
// and content, and moves `in` past it. False when it is malformed or runs past `in`.
bool ReadBerElement(CBerSpan& in, uint8_t& tag, CBerSpan& content);

class CSnmpPacket {
public:
    CSnmpPacket(const uint8_t* bytes, size_t size) : data(bytes, bytes + size) {}
    CSnmpPacket(const CSnmpPacket&) = delete;
    CSnmpPacket& operator=(const CSnmpPacket&) = delete;

    uint8_t version = 0;
    std::string community;
    uint8_t pduType = 0;
    uint8_t requestId = 0;
    uint8_t errorStatus = 0;
    uint8_t errorIndex = 0;
    uint8_t result = 0;  // 0xFF when the data could not be parsed
    std::unique_ptr<CBerElement> bindings;
    std::vector<uint8_t> data;
};

// 0 when the data is an SNMPv1 message with one-byte version, request ID, error status
// and error index; -1 otherwise (and packet.result becomes 0xFF).
int ParseSnmpPacket(CSnmpPacket& packet);

// The index-th variable binding: its object identifier and its value (its last element).
// Returns the value's tag, or -1 when there is no such binding or it does not start with
// an object identifier.
int GetBinding(const CSnmpPacket& packet, size_t index, std::vector<uint8_t>& identifier,
               std::vector<uint8_t>& value);

// Appends a BER length field: short form below 0x80, else 0x80+k and k big-endian bytes.
void AppendBerLength(std::vector<uint8_t>& out, size_t length);
// Appends tag, length field and content.
void AppendBerElement(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& content);
void AppendBerElement(std::vector<uint8_t>& out, uint8_t tag, const uint8_t* content, size_t size);
// Appends an INTEGER in its shortest two's-complement form.
void AppendBerInteger(std::vector<uint8_t>& out, int64_t value);
