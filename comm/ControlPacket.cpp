#include "comm/ControlPacket.h"

#include "comm/Ber.h"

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

namespace {

void AppendElement(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& content) {
    out.push_back(tag);
    AppendBerLength(out, content.size());
    out.insert(out.end(), content.begin(), content.end());
}

void AppendByteInteger(std::vector<uint8_t>& out, uint8_t v) { out.insert(out.end(), {0x02, 0x01, v}); }

}  // namespace

std::vector<uint8_t> SnmpCommandRequest(const std::string& community, uint8_t code, uint8_t id) {
    const std::vector<uint8_t> command = NetworkCommandBytes(code, id);
    const uint8_t n = static_cast<uint8_t>(command.size());

    std::vector<uint8_t> oid(kCommandPrefix, kCommandPrefix + kCommandPrefixSize);
    oid.insert(oid.end(), {static_cast<uint8_t>(3 + n), 0x07, 0x00, n});
    oid.insert(oid.end(), command.begin(), command.end());

    std::vector<uint8_t> binding;
    AppendElement(binding, 0x06, oid);
    binding.insert(binding.end(), {0x05, 0x00});
    std::vector<uint8_t> list;
    AppendElement(list, 0x30, binding);
    std::vector<uint8_t> bindings;
    AppendElement(bindings, 0x30, list);

    std::vector<uint8_t> pdu;
    AppendByteInteger(pdu, 1);
    AppendByteInteger(pdu, 0);
    AppendByteInteger(pdu, 0);
    pdu.insert(pdu.end(), bindings.begin(), bindings.end());

    std::vector<uint8_t> message;
    AppendByteInteger(message, 0);
    AppendElement(message, 0x04, std::vector<uint8_t>(community.begin(), community.end()));
    AppendElement(message, 0xA0, pdu);

    std::vector<uint8_t> out;
    AppendElement(out, 0x30, message);
    return out;
}
