// Object identifiers and SNMP messages as a manager writes and reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire/Ber.h"
#include "wire/Snmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A text that does not parse records a failure but does not stop the test, so the caller goes on
// with whatever the parser left in the identifier.
COid Oid(const char* text) {
    COid oid;
    EXPECT_TRUE(ParseOidText(text, oid)) << text;
    return oid;
}

// The length is computed from the content, so nested messages are built from the inside out.
Bytes Tlv(uint8_t tag, const Bytes& content) {
    Bytes out;
    AppendBerElement(out, tag, content);
    return out;
}

// Joins the parts in order and adds no header; wrapping the result is left to Tlv.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The first two arcs share one number, 40 times the first plus the second: 1.3 becomes 43 (0x2B),
// and 2.999 becomes 1079, which needs two bytes. Larger numbers are split into groups of seven
// bits with the top bit set on all but the last: 3517 is 27 * 128 + 61, hence 0x9B 0x3D.
TEST(Oid, TextAndEncodingRoundTrip) {
    struct Case {
        const char* text;
        Bytes encoded;
    } cases[] = {
        {"1.3.6.1.2.1.25.3.2.1.2.1", {0x2B, 6, 1, 2, 1, 25, 3, 2, 1, 2, 1}},
        {"1.3.6.1.4.1.3517", {0x2B, 6, 1, 4, 1, 0x9B, 0x3D}},
        {"2.999.4294967295", {0x88, 0x37, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"0.0", {0x00}},
    };
    for (const Case& c : cases) {
        COid oid = Oid(c.text);
        Bytes enc;
        ASSERT_TRUE(EncodeOid(oid, enc));
        EXPECT_EQ(enc, c.encoded) << c.text;
        COid back;
        ASSERT_TRUE(DecodeOid(enc.data(), enc.size(), back));
        EXPECT_EQ(OidText(back), c.text);
    }
    COid bad;
    // Besides broken punctuation, this covers the numeric limits: a first arc above 2, a second
    // arc above 39 under root 1, and 4294967296, one more than 32 bits hold.
    for (const char* text : {"", "1", ".1.3", "1.3.", "1..3", "1.3.x", "3.1", "1.40", "1.3.4294967296"})
        EXPECT_FALSE(ParseOidText(text, bad)) << text;
}

// The last row is the smallest value that overflows: 0x90 carries 16, shifted left by 28 bits,
// which is exactly 2 to the power 32. The padded row begins an arc with 0x80, a group of zero bits
// that a shortest encoding would leave out.
TEST(Oid, MalformedEncodingsAreRefused) {
    const Bytes cases[] = {
        {},                                  // empty
        {0x2B, 0x86},                        // arc not ended
        {0x2B, 0x80, 0x01},                  // padded arc
        {0x2B, 0x90, 0x80, 0x80, 0x80, 0x00},  // arc beyond 32 bits
    };
    for (const Bytes& b : cases) {
        COid oid;
        EXPECT_FALSE(DecodeOid(b.data(), b.size(), oid)) << b.size();
    }
    // Each byte is a complete number and the first one yields two arcs, so this input exceeds the
    // limit whether arcs or bytes are counted.
    Bytes tooLong(kMaxOidArcs + 1, 0x01);
    COid oid;
    EXPECT_FALSE(DecodeOid(tooLong.data(), tooLong.size(), oid));
}

// Arcs compare as numbers, so 2 comes before 10 although the text would sort the other way, and a
// prefix comes before its extensions. A walk through a subtree relies on both. OidIsBelow is
// strict: an identifier is not below itself.
TEST(Oid, OrderAndPrefix) {
    EXPECT_LT(OidCompare(Oid("1.3.6.1.2"), Oid("1.3.6.1.10")), 0);
    EXPECT_LT(OidCompare(Oid("1.3.6.1"), Oid("1.3.6.1.0")), 0);
    EXPECT_EQ(OidCompare(Oid("1.3.6"), Oid("1.3.6")), 0);
    EXPECT_TRUE(OidIsBelow(Oid("1.3.6.1.2"), Oid("1.3.6.1")));
    EXPECT_FALSE(OidIsBelow(Oid("1.3.6.1"), Oid("1.3.6.1")));
    EXPECT_FALSE(OidIsBelow(Oid("1.3.6.2.1"), Oid("1.3.6.1")));
}

// The top bit of the first content byte is the sign. 128 therefore needs a leading zero byte,
// because 0x80 alone means -128, and -129 is the first negative value to need two bytes.
TEST(Ber, IntegersInTheirShortestForm) {
    struct Case {
        int64_t v;
        Bytes enc;
    } cases[] = {
        {0, {2, 1, 0}},          {127, {2, 1, 0x7F}},       {128, {2, 2, 0, 0x80}},
        {-1, {2, 1, 0xFF}},      {-128, {2, 1, 0x80}},      {-129, {2, 2, 0xFF, 0x7F}},
        {0x7FFFFFFF, {2, 4, 0x7F, 0xFF, 0xFF, 0xFF}},       {-3, {2, 1, 0xFD}},
    };
    for (const Case& c : cases) {
        Bytes out;
        AppendBerInteger(out, c.v);
        EXPECT_EQ(out, c.enc) << c.v;
    }
}

// Encodes a request and decodes it again, so the two directions are checked against each other. A
// mistake made alike in both would pass that, which is why the fixed byte sequence follows.
TEST(Snmp, RequestsReadBackForBothVersions) {
    for (int version : {kSnmpV1, kSnmpV2c}) {
        for (uint8_t pdu : {kPduGet, kPduGetNext}) {
            const Bytes r = SnmpEncodeRequest(version, "public", pdu, 0x12345678,
                                              {Oid("1.3.6.1.2.1.25.3.2.1.2"), Oid("1.3.6.1.2.1.43.11.1.1.9.1.1")});
            SnmpMessage m;
            ASSERT_EQ(SnmpDecodeMessage(r.data(), r.size(), m), 0);
            EXPECT_EQ(m.version, version);
            EXPECT_EQ(m.community, "public");
            EXPECT_EQ(m.pdu, pdu);
            EXPECT_EQ(m.requestId, 0x12345678);
            // The size is asserted, not just expected, because the next lines index the bindings.
            ASSERT_EQ(m.bindings.size(), 2u);
            EXPECT_EQ(OidText(m.bindings[1].oid), "1.3.6.1.2.1.43.11.1.1.9.1.1");
            EXPECT_EQ(m.bindings[0].value.tag, kTagNull);
        }
    }
    // A GetNext of one object, byte for byte.
    const Bytes r = SnmpEncodeRequest(kSnmpV2c, "public", kPduGetNext, 7, {Oid("1.3.6.1.2.1.25")});
    // The lengths nest: 0x0A covers the identifier and the null, 0x0C that pair with its header,
    // 0x17 adds three integers of three bytes each and the list header, and 0x24 adds the version
    // and the community. The version byte is 1 for v2c.
    const Bytes expected = {0x30, 0x24, 0x02, 0x01, 0x01, 0x04, 0x06, 'p',  'u',  'b',  'l',  'i',  'c',
                            0xA1, 0x17, 0x02, 0x01, 0x07, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30, 0x0C,
                            0x30, 0x0A, 0x06, 0x06, 0x2B, 0x06, 0x01, 0x02, 0x01, 0x19, 0x05, 0x00};
    EXPECT_EQ(r, expected);
}

// A response with one binding of each value an agent can send.
Bytes Response(const std::vector<std::pair<Bytes, Bytes>>& bindings, int32_t requestId = 9, int version = 1,
               Bytes community = {'p', 'u', 'b', 'l', 'i', 'c'}) {
    // The first half of a pair is bare identifier content, which gets its header here. The second
    // half is a complete element with tag and length already in place, so that a test can pass a
    // malformed value.
    Bytes list;
    for (const auto& b : bindings) {
        Bytes one = Cat({Tlv(kTagOid, b.first), b.second});
        list = Cat({list, Tlv(0x30, one)});
    }
    Bytes id;
    AppendBerInteger(id, requestId);
    Bytes ver;
    AppendBerInteger(ver, version);
    // After the request ID come error status and error index, both zero, as SNMP orders them.
    Bytes pdu = Tlv(kPduResponse, Cat({id, {2, 1, 0, 2, 1, 0}, Tlv(0x30, list)}));
    return Tlv(0x30, Cat({ver, Tlv(kTagOctetString, community), pdu}));
}

// A value that cannot be read spoils only its own binding: the message still decodes, all 13
// bindings arrive, and hasNumber is false for the bad ones. Contrast this with the structural
// damage in BrokenMessagesAreRefusedWhole.
TEST(Snmp, EveryValueTypeOfAResponse) {
    const Bytes oid = {0x2B, 6, 1, 2, 1, 1, 1, 0};
    const Bytes r = Response({
        {oid, {kTagInteger, 1, 0xFD}},                              // -3
        {oid, {kTagOctetString, 3, 'A', 0, 0}},                     // NULs kept for the caller
        {oid, {kTagCounter32, 5, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},    // 4294967295
        {oid, {kTagGauge32, 1, 42}},
        {oid, {kTagTimeTicks, 2, 0x01, 0x00}},
        {oid, {kTagCounter64, 9, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {oid, {kTagNull, 0}},
        {oid, {kTagNoSuchObject, 0}},
        {oid, {kTagEndOfMibView, 0}},
        {oid, {kTagOid, 2, 0x2B, 6}},
        {oid, {kTagInteger, 0}},                                    // malformed: no content
        {oid, {kTagGauge32, 1, 0xFF}},                              // negative gauge: no value
        {oid, {kTagInteger, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}},          // too wide
    });
    SnmpMessage m;
    ASSERT_EQ(SnmpDecodeMessage(r.data(), r.size(), m), 0);
    ASSERT_EQ(m.bindings.size(), 13u);
    const auto& b = m.bindings;
    EXPECT_TRUE(b[0].value.hasNumber);
    EXPECT_EQ(b[0].value.number, -3);
    EXPECT_EQ(b[1].value.bytes, (Bytes{'A', 0, 0}));
    EXPECT_FALSE(b[1].value.hasNumber);
    // The leading zero byte keeps the counter positive, and number must be wider than 32 bits to
    // hold it.
    EXPECT_EQ(b[2].value.number, 4294967295ll);
    EXPECT_EQ(b[3].value.number, 42);
    EXPECT_EQ(b[4].value.number, 256);
    // Nine content bytes are accepted here because the first is zero; the nine-byte integer in the
    // last binding has no such padding and yields no number.
    EXPECT_EQ(b[5].value.number, 0x7FFFFFFFFFFFFFFFll);
    EXPECT_FALSE(b[6].value.hasNumber);
    // A plain null is not an exception; noSuchObject and endOfMibView are, though they have no
    // content either.
    EXPECT_FALSE(b[6].value.IsException());
    EXPECT_TRUE(b[7].value.IsException());
    EXPECT_TRUE(b[8].value.IsException());
    EXPECT_EQ(OidText(b[9].value.oid), "1.3.6");
    EXPECT_FALSE(b[10].value.hasNumber);
    EXPECT_FALSE(b[11].value.hasNumber);
    EXPECT_FALSE(b[12].value.hasNumber);
    // An answer must match in version, community and request ID. Each of the three refusals below
    // changes just one of them.
    EXPECT_TRUE(SnmpIsAnswerTo(m, 1, "public", 9));
    EXPECT_FALSE(SnmpIsAnswerTo(m, 1, "public", 10));
    EXPECT_FALSE(SnmpIsAnswerTo(m, 0, "public", 9));
    EXPECT_FALSE(SnmpIsAnswerTo(m, 1, "privat", 9));
}

TEST(Snmp, BrokenMessagesAreRefusedWhole) {
    const Bytes oid = {0x2B, 6, 1, 2, 1, 1, 1, 0};
    const Bytes good = Response({{oid, {kTagInteger, 1, 5}}});
    SnmpMessage m;
    // The undamaged message has to decode first, or the refusals below would prove nothing.
    ASSERT_EQ(SnmpDecodeMessage(good.data(), good.size(), m), 0);

    Bytes trailing = good;
    trailing.push_back(0);
    // The outer length still counts the byte that was cut off.
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes oversized = good;
    // Index 1 is the whole outer length, since a message under 128 bytes uses the one-byte form.
    // Adding 4 makes it claim four bytes that are not there.
    oversized[1] = static_cast<uint8_t>(oversized[1] + 4);
    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {
        {"truncated", truncated},
        {"length beyond the data", oversized},
        {"bytes after the message", trailing},
        {"version 3", Response({{oid, {kTagInteger, 1, 5}}}, 9, 3)},
        {"request ID of five bytes", [&] {
             // A five-byte integer cannot be a request ID.
             Bytes pdu = Tlv(kPduResponse, Cat({{2, 5, 0, 0, 0, 0, 9}, {2, 1, 0, 2, 1, 0},
                                                 Tlv(0x30, Tlv(0x30, Cat({Tlv(kTagOid, oid), {2, 1, 5}})))}));
             // The value is only 9 and everything around it is well formed, so the width of the ID
             // alone must cause the refusal.
             return Tlv(0x30, Cat({{2, 1, 1}, Tlv(kTagOctetString, {'p'}), pdu}));
         }()},
        {"binding without identifier", Response({{oid, {kTagInteger, 1, 5}}}) /* patched below */},
        {"malformed identifier", Response({{{0x2B, 0x86}, {kTagInteger, 1, 5}}})},
        {"empty", {}},
    };
    // Swap the binding's identifier tag for an integer's.
    Bytes& noId = cases[5].data;
    // The tag is matched together with the identifier's length of 8. The tag value 6 by itself
    // would already match the length byte of the community "public". The reference above picks its
    // case by position, so a row inserted before it would shift the index.
    for (size_t i = 0; i + 1 < noId.size(); ++i)
        if (noId[i] == kTagOid && noId[i + 1] == oid.size()) {
            // Only the tag changes and the lengths stay right, so the refusal comes from the
            // element's type.
            noId[i] = kTagInteger;
            break;
        }
    for (const Case& c : cases) EXPECT_EQ(SnmpDecodeMessage(c.data.data(), c.data.size(), m), -1) << c.what;
}

}  // namespace
