/*
 * Decides whether received bytes answer a given control command. The network path parses them as
 * an SNMP packet and searches its bindings for the command object, while the local path looks at
 * one byte of the raw packet. Each rejection is reported to the sink, if there is one, before 0 is
 * returned.
 */
#include "comm/CommandReply.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "wire/Ber.h"
#include "comm/ControlPacket.h"

namespace {

// A network reply's value carries the command ID at byte 5 of at least 20 bytes.
enum { kValueMin = 20, kValueIdAt = 5, kLocalMin = 17 };

void Say(CReplyTraceSink* t, const char* text) {
    if (t) t->Line(text);
}

int NetworkReply(const uint8_t* data, size_t length, uint8_t id, CReplyTraceSink* t) {
    Say(t, "-> SNMP\n");
    CSnmpPacket packet(data, length);
    ParseSnmpPacket(packet);
    if (packet.result == 0xFF) {
        Say(t, "SNMPData Analysis error : ResultCode\n");
        return 0;
    }
    if (packet.errorStatus != 0 || packet.errorIndex != 0) {
        Say(t, "SNMPData Analysis error : ErrorStatus/ErrorIndex\n");
        return 0;
    }
    if (!packet.bindings || packet.bindings->children.empty()) {
        Say(t, "SNMPData Analysis error : ObjectIDFieldPtr\n");
        return 0;
    }
    std::vector<uint8_t> identifier, value;
    for (size_t i = 0; i < packet.bindings->children.size(); ++i) {
        if (GetBinding(packet, i, identifier, value) < 0) continue;
        Say(t, "MData\n");
        if (t) t->Dump(identifier.data(), identifier.size());
        // The size is compared first, so that memcmp cannot run past a short identifier.
        if (identifier.size() < kCommandPrefixSize ||
            std::memcmp(identifier.data(), kCommandPrefix, kCommandPrefixSize) != 0)
            continue;
        Say(t, "GData\n");
        if (t) t->Dump(value.data(), value.size());
        // A matching object with another ID does not end the search; a later binding can still
        // answer.
        if (value.size() >= kValueMin && value[kValueIdAt] == id) return 1;
    }
    Say(t, "SNMPData Analysis error : Find not TargetObjetc\n");
    return 0;
}

}  // namespace

int IsCommandReply(const uint8_t* data, size_t length, bool network, uint8_t commandId, CReplyTraceSink* t) {
    // Null data is treated as empty, so the local path rejects it as too short.
    if (!data) length = 0;
    if (network) return NetworkReply(data, length, commandId, t);
    Say(t, "-> Local\n");
    if (length < kLocalMin) {
        char line[64];
        std::snprintf(line, sizeof line, "Analysis error : Data size (%d)\n", static_cast<int>(length));
        Say(t, line);
        return 0;
    }
    // A local packet has its command ID at byte 1, which the length check above guarantees to
    // exist.
    if (data[1] == commandId) return 1;
    Say(t, "Analysis error : Not target\n");
    return 0;
}
