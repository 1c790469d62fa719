// A received request packet and an instance table written by someone else, both taken
// from the input; a registration into that table must find itself again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/InstanceRecord.h"
#include "monitor/RequestPacket.h"

namespace {

bool AllLive(uint32_t, void*) { return true; }
bool NoneLive(uint32_t, void*) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRequestPacket packet;
    if (packet.CopyFrom(data, size)) {
        if (packet.TotalSize() > size) __builtin_trap();
        std::vector<uint8_t> out(packet.DataLength());
        if (packet.GetData(out.data(), out.size()) != static_cast<int>(out.size())) __builtin_trap();
        packet.FirstRequest();
    }

    // The first bytes name the key; the rest is the table as it was found.
    if (size < 3) return 0;
    const size_t keyLength = data[0] % 40, userLength = data[1] % 20;
    if (size < 2 + keyLength + userLength) return 0;
    const std::string key(reinterpret_cast<const char*>(data) + 2, keyLength);
    const std::string user(reinterpret_cast<const char*>(data) + 2 + keyLength, userLength);
    const uint8_t* rest = data + 2 + keyLength + userLength;
    const size_t restSize = size - 2 - keyLength - userLength;
    std::vector<uint8_t> table(INSTANCE_TABLE_SIZE, 0);
    std::memcpy(table.data(), rest, restSize < table.size() ? restSize : table.size());

    ForEachUsedRecord(table.data(), table.size(), [](const CInstanceRecordView& r, void*) {
        return std::strlen(r.keyName) < INSTANCE_KEY_SIZE && std::strlen(r.userName) < INSTANCE_USER_SIZE;
    }, nullptr);

    const CInstanceKey k{key.c_str(), "PORT", user.c_str()};
    const int kind = data[1] % 6;
    const uint32_t window = 0x10000u + data[0];
    uint32_t live = 0;
    const int r = FindOrAddRecord(table.data(), table.size(), k, kind, window, &live, NoneLive, nullptr);
    if (r == INSTANCE_ADDED) {
        if (FindOrAddRecord(table.data(), table.size(), k, kind, 0x20000u, &live, AllLive, nullptr) != INSTANCE_LIVE ||
            live != window)
            __builtin_trap();
        if (RemoveRecord(table.data(), table.size(), k, kind) != 1) __builtin_trap();
    }
    return 0;
}
