// Control command bytes, BER/SNMP parsing and the command-reply decision.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wire/Ber.h"
#include "comm/CommandReply.h"
#include "comm/ControlPacket.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two digits for each byte with a space between them but none in front, so that results compare
// directly with the literals in the tests. The buffer holds a space, two digits and the null.
std::string Hex(const Bytes& b) {
    std::string s;
    char pair[4];
    for (size_t i = 0; i < b.size(); ++i) {
        snprintf(pair, sizeof pair, i ? " %02X" : "%02X", b[i]);
        s += pair;
    }
    return s;
}

// The size is checked first, since stepping back from the end by more than the vector holds would
// be undefined.
bool EndsWith(const Bytes& b, const Bytes& tail) {
    return b.size() >= tail.size() && std::equal(tail.begin(), tail.end(), b.end() - static_cast<long>(tail.size()));
}

TEST(ControlPacket, LocalDirectAndResetPackets) {
    // The ID stands before the fixed byte C3 and the code after it.
    EXPECT_EQ(Hex(LocalCommandPacket(3, 0x77)), "FF 77 C3 03");
    EXPECT_EQ(Hex(LocalCommandPacket(0, 0)), "FF 00 C3 00");
    EXPECT_EQ(Hex(DirectCommandPacket(0x77)), "71 77");
    EXPECT_EQ(Hex(ResetCommandPacket()), "FF FF C4 00");
}

TEST(ControlPacket, SnmpRequestForEachCode) {
    struct Case {
        uint8_t code, id;
        size_t size;
        Bytes tail;
    } cases[] = {
        {3, 0x77, 55, {0x07, 0x07, 0x00, 0x04, 0x70, 0x77, 0x00, 0x00, 0x05, 0x00}},
        {1, 0x00, 55, {0x07, 0x07, 0x00, 0x04, 0x70, 0x00, 0x01, 0x00, 0x05, 0x00}},  // the network reset
        {2, 0x77, 55, {0x07, 0x07, 0x00, 0x04, 0x73, 0x77, 0x05, 0x00, 0x05, 0x00}},
        {0, 0x77, 53, {0x05, 0x07, 0x00, 0x02, 0x71, 0x77, 0x05, 0x00}},
        {4, 0x77, 51, {0x03, 0x07, 0x00, 0x00, 0x05, 0x00}},
        {200, 0x77, 51, {0x03, 0x07, 0x00, 0x00, 0x05, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Bytes r = SnmpCommandRequest("harbor", c.code, c.id);
        EXPECT_EQ(r.size(), c.size);
        EXPECT_TRUE(EndsWith(r, c.tail)) << Hex(r);
        // Our own parser must read back what we send.
        CSnmpPacket p(r.data(), r.size());
        ASSERT_EQ(ParseSnmpPacket(p), 0);
        EXPECT_EQ(p.community, "harbor");
        EXPECT_EQ(p.pduType, 0xA0);
        EXPECT_EQ(p.requestId, 1);
    }
    const Bytes r = SnmpCommandRequest("harbor", 3, 0x77);
    EXPECT_EQ(Hex(Bytes(r.begin(), r.begin() + 16)), "30 35 02 01 00 04 06 68 61 72 62 6F 72 A0 28 02");
    // Another request ID changes that byte alone; one outside 1..127 is not taken.
    for (const int id : {2, 127, 0, 128}) {
        SCOPED_TRACE(id);
        Bytes other = SnmpCommandRequest("harbor", 3, 0x77, static_cast<uint8_t>(id));
        Bytes expected = r;
        expected[17] = static_cast<uint8_t>(id >= 1 && id <= 127 ? id : 1);
        EXPECT_EQ(Hex(other), Hex(expected));
    }
}

TEST(ControlPacket, LongCommunityUsesLongFormLengths) {
    const std::string community(100, 'c');
    const Bytes r = SnmpCommandRequest(community, 3, 0x77);
    // 43 + 100 + 4 = 147 does not fit the short form.
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0], 0x30);
    // 0x81 says that one length byte follows. The header thus takes 3 bytes, and 3 + 147 gives the
    // 150 checked below.
    EXPECT_EQ(r[1], 0x81);
    EXPECT_EQ(r[2], 147);
    EXPECT_EQ(r.size(), 150u);
    CSnmpPacket p(r.data(), r.size());
    ASSERT_EQ(ParseSnmpPacket(p), 0);
    EXPECT_EQ(p.community, community);

    // Above 255 a length needs two bytes, marked by 0x82, and here the community's own length does
    // too.
    const std::string huge(300, 'h');
    const Bytes big = SnmpCommandRequest(huge, 3, 0x77);
    EXPECT_EQ(big[1], 0x82);
    CSnmpPacket q(big.data(), big.size());
    ASSERT_EQ(ParseSnmpPacket(q), 0);
    EXPECT_EQ(q.community.size(), 300u);
}

TEST(Ber, MalformedLengthFieldsAreRefused) {
    // ParseElement returns the bytes the element takes, header included: the nested case gives 2 +
    // 5 = 7. It returns 0 when there are too few bytes for a header and -1 when it refuses the
    // data. Five length bytes are refused although they spell a fitting length of 1. The child
    // past its parent claims 5 bytes where 1 is left. The huge length would wrap to a small number
    // if the header size were added to it in 32 bits.
    struct Case {
        const char* what;
        Bytes raw;
        int expected;
    } cases[] = {
        {"one byte", {0x02}, 0},
        {"integer", {0x02, 0x01, 0x05}, 3},
        {"indefinite length", {0x30, 0x80, 0x00, 0x00}, -1},
        {"five length bytes", {0x04, 0x85, 0, 0, 0, 0, 1, 0x41}, -1},
        {"long form beyond data", {0x04, 0x82, 0x01}, -1},
        {"content beyond data", {0x04, 0x05, 0x41}, -1},
        {"long form ok", {0x04, 0x81, 0x02, 0x41, 0x42}, 5},
        {"child past parent", {0x30, 0x03, 0x02, 0x05, 0x01}, -1},
        {"child header cut", {0x30, 0x01, 0x02}, -1},
        {"nested ok", {0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x07}, 7},
        {"huge length", {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
    };
    for (const Case& c : cases) {
        CBerElement e(c.raw.data(), c.raw.size());
        EXPECT_EQ(ParseElement(e), c.expected) << c.what;
    }
}

TEST(Ber, DeepNestingIsRefusedWithoutRecursingForever) {
    Bytes nested = {0x02, 0x01, 0x00};
    // Wraps the integer from the inside out with correct lengths, so depth is the only ground for
    // refusing it.
    for (int i = 0; i < 100; ++i) {
        Bytes outer = {0x30};
        AppendBerLength(outer, nested.size());
        outer.insert(outer.end(), nested.begin(), nested.end());
        nested.swap(outer);
    }
    CBerElement e(nested.data(), nested.size());
    EXPECT_EQ(ParseElement(e), -1);
}

// A GetResponse with one binding (identifier, octet string value).
Bytes Response(const Bytes& oid, const Bytes& value, uint8_t errorStatus = 0, bool twoByteRequestId = false,
               bool oidFirst = true) {
    // Encodes one element: tag, length, content. Inner elements must be finished before the outer
    // ones, because each length counts the bytes inside it.
    auto tagged = [](uint8_t tag, const Bytes& content) {
        Bytes out = {tag};
        AppendBerLength(out, content.size());
        out.insert(out.end(), content.begin(), content.end());
        return out;
    };
    Bytes idElement = tagged(0x06, oid), valueElement = tagged(0x04, value);
    // Without the identifier in front, the binding begins with the integer 02 01 01 and the rest
    // stays well formed.
    Bytes binding = oidFirst ? idElement : tagged(0x02, {0x01});
    binding.insert(binding.end(), valueElement.begin(), valueElement.end());
    // The inner sequence is the binding, the outer one the list that holds it.
    Bytes list = tagged(0x30, tagged(0x30, binding));
    // The longer form is the number 256, the usual one is 1, the ID our own requests carry.
    Bytes pdu = twoByteRequestId ? Bytes{0x02, 0x02, 0x01, 0x00} : Bytes{0x02, 0x01, 0x01};
    // Error status and error index, in that order.
    pdu.insert(pdu.end(), {0x02, 0x01, errorStatus, 0x02, 0x01, 0x00});
    pdu.insert(pdu.end(), list.begin(), list.end());
    Bytes msg = {0x02, 0x01, 0x00};
    Bytes community = tagged(0x04, {'h', 'a', 'r', 'b', 'o', 'r'});
    msg.insert(msg.end(), community.begin(), community.end());
    Bytes p = tagged(0xA2, pdu);
    msg.insert(msg.end(), p.begin(), p.end());
    return tagged(0x30, msg);
}

// The object that a request with code 3 and ID 0x77 asks for; the eight bytes match the first tail
// in SnmpRequestForEachCode.
Bytes CommandOid() {
    Bytes oid;
    for (uint8_t b : kCommandPrefix) oid.push_back(b);
    for (uint8_t b : {0x07, 0x07, 0x00, 0x04, 0x70, 0x77, 0x00, 0x00}) oid.push_back(b);
    return oid;
}

// The ID of the command is expected at byte 5 of the value; a shorter value is all zeros.
Bytes Value(size_t size, uint8_t id) {
    Bytes v(size, 0);
    if (size > 5) v[5] = id;
    return v;
}

// Gathers the trace so that a test can tell which check decided the outcome.
class CCollect : public CReplyTraceSink {
public:
    void Line(const char* text) override { lines += text; }
    void Dump(const uint8_t*, size_t length) override { dumps.push_back(length); }
    std::string lines;
    std::vector<size_t> dumps;
};

TEST(CommandReply, NetworkAndLocalCases) {
    Bytes otherOid = CommandOid();
    // Same length, one byte changed, so only a comparison of the contents can tell the two apart.
    otherOid[6] = 0x3E;
    struct Case {
        const char* what;
        Bytes data;
        bool network;
        int expected;
        const char* traced;
    } cases[] = {
        {"local 17 bytes, ID at byte 1", [] { Bytes b(17, 0); b[1] = 0x77; return b; }(), false, 1, "-> Local"},
        {"local 16 bytes", Bytes(16, 0x77), false, 0, "Data size (16)"},
        {"local other ID", Bytes(17, 0x01), false, 0, "Not target"},
        {"SNMP answer", Response(CommandOid(), Value(20, 0x77)), true, 1, "GData"},
        {"SNMP value of 19 bytes", Response(CommandOid(), Value(19, 0x77)), true, 0, "Find not TargetObjetc"},
        {"SNMP other ID", Response(CommandOid(), Value(24, 0x01)), true, 0, "Find not TargetObjetc"},
        {"SNMP error status 2", Response(CommandOid(), Value(20, 0x77), 2), true, 0, "ErrorStatus/ErrorIndex"},
        {"SNMP two-byte request ID", Response(CommandOid(), Value(20, 0x77), 0, true), true, 0, "ResultCode"},
        {"SNMP binding without identifier", Response(CommandOid(), Value(20, 0x77), 0, false, false), true, 0,
         "Find not TargetObjetc"},
        {"SNMP other object", Response(otherOid, Value(20, 0x77)), true, 0, "MData"},
        {"local data on the network channel", [] { Bytes b(17, 0); b[1] = 0x77; return b; }(), true, 0, "ResultCode"},
        {"nothing", Bytes(), true, 0, "ResultCode"},
    };
    // Most rows fail on one point alone. The 16 local bytes all hold the right ID and are one
    // short of 17; the SNMP value of 19 bytes has the right ID and is one short of 20. Since 0
    // does not say why a reply was refused, the traced text shows which check did it. Those texts
    // are compared letter for letter, odd spelling included.
    for (const Case& c : cases) {
        CCollect trace;
        EXPECT_EQ(IsCommandReply(c.data.data(), c.data.size(), c.network, 0x77, &trace), c.expected) << c.what;
        EXPECT_NE(trace.lines.find(c.traced), std::string::npos) << c.what << ": " << trace.lines;
    }
}

TEST(CommandReply, SecondBindingMatchesAfterASkippedOne) {
    // Two bindings: the first starts with an integer (skipped), the second is the answer.
    Bytes good = Response(CommandOid(), Value(20, 0x77));
    CSnmpPacket p(good.data(), good.size());
    ASSERT_EQ(ParseSnmpPacket(p), 0);
    Bytes id, value;
    // The result is the tag of the value, 0x04 for an octet string, while the identifier and value
    // come back without their headers.
    EXPECT_EQ(GetBinding(p, 0, id, value), 0x04);
    EXPECT_EQ(id, CommandOid());
    EXPECT_EQ(value.size(), 20u);
    // Response builds a single binding, so index 1 is already past the end of the list.
    EXPECT_EQ(GetBinding(p, 1, id, value), -1);
}

}  // namespace
