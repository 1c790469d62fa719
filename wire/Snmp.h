// SNMPv1 and v2c messages for a manager: object identifiers, GetRequest / GetNextRequest
// encoding and the reading of a response with every value type an agent may send. Pure
// code over the BER tree of Ber.h, built natively for fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using COid = std::vector<uint32_t>;

// Identifiers longer than this are refused: no standard object comes near it, and a
// response cannot make a walk carry identifiers of unbounded size.
enum { kMaxOidArcs = 128 };

// "1.3.6.1.2.1" → arcs; false for anything else (empty, a leading dot, non-digits,
// fewer than two arcs, an arc above 2^32-1, a first arc above 2, too many arcs).
bool ParseOidText(const char* text, COid& out);
std::string OidText(const COid& oid);
// Content bytes of an OBJECT IDENTIFIER element; false when the arcs cannot be encoded.
bool EncodeOid(const COid& oid, std::vector<uint8_t>& out);
// False for a malformed encoding: empty, an arc not ended, an arc of more than 32 bits
// or padded with 0x80, or more than kMaxOidArcs arcs.
bool DecodeOid(const uint8_t* bytes, size_t size, COid& out);
// True when `oid` lies below `prefix` (strictly longer, and starting with it).
bool OidIsBelow(const COid& oid, const COid& prefix);
// <0, 0, >0 in lexicographic order of arcs, as agents order their objects.
int OidCompare(const COid& a, const COid& b);

enum SnmpVersion { kSnmpV1 = 0, kSnmpV2c = 1 };

enum SnmpPdu : uint8_t {
    kPduGet = 0xA0,
    kPduGetNext = 0xA1,
    kPduResponse = 0xA2,
    kPduSet = 0xA3,
    kPduGetBulk = 0xA5,  // v2c only
};

enum SnmpTag : uint8_t {
    kTagInteger = 0x02,
    kTagOctetString = 0x04,
    kTagNull = 0x05,
    kTagOid = 0x06,
    kTagIpAddress = 0x40,
    kTagCounter32 = 0x41,
    kTagGauge32 = 0x42,
    kTagTimeTicks = 0x43,
    kTagOpaque = 0x44,
    kTagCounter64 = 0x46,
    kTagNoSuchObject = 0x80,
    kTagNoSuchInstance = 0x81,
    kTagEndOfMibView = 0x82,
};

// noSuchName of SNMPv1: the end of a walk, or an object the agent does not have.
enum { kSnmpNoSuchName = 2 };

// One binding of a message, as bytes: the identifier's content and the value's tag and
// content. Requests carry NULL values.
struct SnmpRawBinding {
    std::vector<uint8_t> oid;
    uint8_t tag = kTagNull;
    std::vector<uint8_t> value;
};

// The whole message: SEQUENCE { version, community, PDU { request ID, error status,
// error index, bindings } }. Every length takes the short form where it fits.
std::vector<uint8_t> SnmpEncodeMessage(int version, const std::string& community, uint8_t pdu, int32_t requestId,
                                       int32_t errorStatus, int32_t errorIndex,
                                       const std::vector<SnmpRawBinding>& bindings);
// A Get or GetNext for the given objects, NULL values; empty when an identifier cannot
// be encoded. A GetBulk (v2c) carries `nonRepeaters` and `maxRepetitions` in the places
// of error status and index: the first nonRepeaters objects are asked once (as by
// GetNext), the others for up to maxRepetitions rows.
std::vector<uint8_t> SnmpEncodeRequest(int version, const std::string& community, uint8_t pdu, int32_t requestId,
                                       const std::vector<COid>& oids, int32_t maxRepetitions = 0,
                                       int32_t nonRepeaters = 0);

// A value as it came. `number` is set for INTEGER, Counter32, Gauge32, TimeTicks and
// Counter64 whose content is a well-formed integer of its type; `bytes` holds the
// content of an OCTET STRING, IpAddress and Opaque; `oid` that of an identifier value.
struct SnmpValue {
    uint8_t tag = kTagNull;
    bool hasNumber = false;
    int64_t number = 0;
    std::vector<uint8_t> bytes;
    COid oid;
    // noSuchObject, noSuchInstance, endOfMibView: the agent had nothing there.
    bool IsException() const {
        return tag == kTagNoSuchObject || tag == kTagNoSuchInstance || tag == kTagEndOfMibView;
    }
};

struct SnmpBinding {
    COid oid;
    SnmpValue value;
};

struct SnmpMessage {
    int version = 0;
    std::string community;
    uint8_t pdu = 0;
    int32_t requestId = 0;
    int32_t errorStatus = 0;
    int32_t errorIndex = 0;
    std::vector<SnmpBinding> bindings;
};

// 0 for a well-formed v1 or v2c message, -1 otherwise. A binding whose value has a
// malformed content for its type stays, with `hasNumber` false: one bad value does not
// spoil the others. Only a malformed identifier, integer header field or structure
// refuses the whole message.
int SnmpDecodeMessage(const uint8_t* data, size_t size, SnmpMessage& out);

// The answer to a request checks out: a response PDU of the same version, community
// and request ID. Anything else on the socket is not ours and is ignored.
bool SnmpIsAnswerTo(const SnmpMessage& answer, int version, const std::string& community, int32_t requestId);
