#include "comm/ControlPacket.h"

#include "wire/Snmp.h"

const uint8_t kCommandPrefix[15] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x9B, 0x3D, 0x01,
                                    0x01, 0x03, 0x01, 0x08, 0x01, 0x01, 0x02};

std::vector<uint8_t> LocalCommandPacket(uint8_t code, uint8_t id) { return {0xFF, id, 0xC3, code}; }

std::vector<uint8_t> DirectCommandPacket(uint8_t id) { return {0x71, id}; }

std::vector<uint8_t> ResetCommandPacket() { return {0xFF, 0xFF, 0xC4, 0x00}; }

std::vector<uint8_t> NetworkCommandBytes(uint8_t code, uint8_t id) {
    switch (code) {
    case 0: return {0x71, id};
    case 1: return {0x70, id, 0x01, 0x00};
    case 2: return {0x73, id, 0x05, 0x00};
    case 3: return {0x70, id, 0x00, 0x00};
    default: return {};
    }
}

std::vector<uint8_t> SnmpCommandRequest(const std::string& community, uint8_t code, uint8_t id, uint8_t requestId) {
    const std::vector<uint8_t> command = NetworkCommandBytes(code, id);
    const uint8_t n = static_cast<uint8_t>(command.size());

    SnmpRawBinding binding;
    binding.oid.assign(kCommandPrefix, kCommandPrefix + kCommandPrefixSize);
    binding.oid.insert(binding.oid.end(), {static_cast<uint8_t>(3 + n), 0x07, 0x00, n});
    binding.oid.insert(binding.oid.end(), command.begin(), command.end());
    if (requestId < 1 || requestId > kMaxCommandRequestId) requestId = 1;
    return SnmpEncodeMessage(kSnmpV1, community, kPduGet, requestId, 0, 0, {binding});
}
