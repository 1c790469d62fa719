// IPP/1.1 messages (the binary encoding carried over HTTP): requests built, responses
// read. Every length is checked against what is left, collections nest at most
// kIppMaxDepth deep, value counts are bounded, and tags this code does not know are
// skipped. Pure code, built natively for fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint8_t {
    IPP_TAG_OPERATION = 0x01,
    IPP_TAG_JOB = 0x02,
    IPP_TAG_END = 0x03,
    IPP_TAG_PRINTER = 0x04,
    IPP_TAG_INTEGER = 0x21,
    IPP_TAG_BOOLEAN = 0x22,
    IPP_TAG_ENUM = 0x23,
    IPP_TAG_BEGIN_COLLECTION = 0x34,
    IPP_TAG_TEXT_LANG = 0x35,
    IPP_TAG_NAME_LANG = 0x36,
    IPP_TAG_END_COLLECTION = 0x37,
    IPP_TAG_TEXT = 0x41,
    IPP_TAG_NAME = 0x42,
    IPP_TAG_KEYWORD = 0x44,
    IPP_TAG_URI = 0x45,
    IPP_TAG_CHARSET = 0x47,
    IPP_TAG_LANGUAGE = 0x48,
    IPP_TAG_MEMBER_NAME = 0x4A,
    IPP_TAG_EXTENSION = 0x7F,
};

enum : uint16_t {
    IPP_OP_CANCEL_JOB = 0x0008,
    IPP_OP_GET_JOBS = 0x000A,
    IPP_OP_GET_PRINTER_ATTRIBUTES = 0x000B,
    IPP_OP_RESUME_PRINTER = 0x0011,
};

enum { kIppMaxDepth = 8, kIppMaxAttributes = 2048, kIppMaxValues = 1024 };

// Decode results; every failure is negative.
enum { IPP_OK = 0, IPP_TRUNCATED = -1, IPP_BAD_LENGTH = -2, IPP_TOO_DEEP = -3, IPP_TOO_MANY = -4, IPP_MALFORMED = -5 };

struct IppAttribute;

struct IppValue {
    uint8_t tag = 0;
    std::string bytes;                 // the value as sent (integers big-endian)
    std::vector<IppAttribute> members; // a collection's members
    int32_t Integer() const;           // integer and enum values; 0 for others
};

struct IppAttribute {
    uint8_t group = 0;
    std::string name;
    std::vector<IppValue> values;
};

struct IppMessage {
    uint8_t major = 0, minor = 0;
    uint16_t code = 0;  // operation (request) or status (response)
    uint32_t requestId = 0;
    std::vector<IppAttribute> attributes;  // in the order sent; collection members nest

    // The first attribute of that name in the group (0: any group), or null.
    const IppAttribute* Find(const char* name, uint8_t group = 0) const;
    // Attributes of every group-tag section in order, for responses with several jobs.
    std::vector<std::vector<const IppAttribute*>> Groups(uint8_t group) const;
};

int DecodeIppMessage(const uint8_t* data, size_t size, IppMessage& out);

class CIppRequest {
public:
    CIppRequest(uint16_t operation, uint32_t requestId);
    // Operation attributes, after charset and language which the constructor adds.
    CIppRequest& Add(uint8_t tag, const std::string& name, const std::string& value);
    CIppRequest& AddInteger(const std::string& name, int32_t value);
    CIppRequest& AddKeywords(const std::string& name, const std::vector<std::string>& keywords);
    std::vector<uint8_t> Bytes() const;

private:
    void Put(uint8_t tag, const std::string& name, const std::string& value);
    std::vector<uint8_t> m_bytes;
};

// Text helpers for the attribute values.
std::string IppText(const IppAttribute* a, size_t index = 0);
std::vector<std::string> IppTexts(const IppAttribute* a);
int32_t IppInteger(const IppAttribute* a, size_t index = 0, int32_t missing = 0);
