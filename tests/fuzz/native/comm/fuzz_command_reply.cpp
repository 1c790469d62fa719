// Data on the command channel: the BER tree, the SNMP message, its bindings and the
// decision whether it answers a command, on both kinds of channel.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wire/Ber.h"
#include "comm/CommandReply.h"

namespace {

class CSink : public CReplyTraceSink {
public:
    void Line(const char* text) override {
        for (const char* p = text; *p; ++p) sum += static_cast<unsigned char>(*p);
    }
    void Dump(const uint8_t* bytes, size_t length) override {
        for (size_t i = 0; i < length; ++i) sum += bytes[i];
    }
    unsigned sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBerElement element(data, size);
    const int parsed = ParseElement(element);
    if (parsed > 0 && static_cast<size_t>(parsed) != size) __builtin_trap();

    CSnmpPacket packet(data, size);
    if (ParseSnmpPacket(packet) == 0) {
        if (!packet.bindings) __builtin_trap();
        std::vector<uint8_t> id, value;
        for (size_t i = 0; i <= packet.bindings->children.size(); ++i) GetBinding(packet, i, id, value);
    }
    CSink sink;
    const int network = IsCommandReply(data, size, true, 0x77, &sink);
    const int local = IsCommandReply(data, size, false, 0x77, nullptr);
    if ((network != 0 && network != 1) || (local != 0 && local != 1)) __builtin_trap();
    if (local == 1 && (size < 17 || data[1] != 0x77)) __builtin_trap();
    return 0;
}
