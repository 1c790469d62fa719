// Status replies decoded into status objects (decoding, table search, the object), against
// copying the same reply bytes, which is what the polling thread does with every reply
// anyway. The replies are those of an idle, a warning and an error state.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "status/StatusEnvironment.h"
#include "status/StatusInfo.h"

namespace {

class CBenchEnvironment : public CNoStatusEnvironment {
public:
    bool ComputerName(char* out, size_t size) override {
        std::snprintf(out, size, "%s", "PC1");
        return true;
    }
    int ChannelKind(uint32_t channel) override { return channel == 0x10000006 ? 1 : 0; }
    uint32_t ChannelOfKind(int kind) override { return kind == 1 ? 0x10000006u : 0u; }
    uint32_t ChannelCapabilities(uint32_t) override { return 0x0004; }
};

CBenchEnvironment g_env;

// A reply of the simulated printer's layout: status code, activity, detail and host.
std::vector<uint8_t> Reply(uint16_t code, uint8_t activity, uint16_t detail, const char* host) {
    std::vector<uint8_t> r(251, 0);
    r[0] = 0xFF;
    r[3] = 0xF7;
    r[16] = 0xC2;
    r[17] = activity;
    r[18] = static_cast<uint8_t>(code);
    r[19] = static_cast<uint8_t>(code >> 8);
    r[41] = static_cast<uint8_t>(detail);
    r[42] = static_cast<uint8_t>(detail >> 8);
    std::memcpy(&r[45], host, std::strlen(host));
    return r;
}

const std::vector<std::vector<uint8_t>>& Replies() {
    static const std::vector<std::vector<uint8_t>> replies = {
        Reply(1000, 0, 0, "PC1"), Reply(2004, 0, 1, "PC2"), Reply(4011, 1, 5, "PC1")};
    return replies;
}

void BM_DecodeReply(benchmark::State& state) {
    CStatusInfo info(&g_env);
    const auto& replies = Replies();
    size_t i = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& reply = replies[i++ % replies.size()];
        std::unique_ptr<CStatusObject> status(info.CreateStatusObject(0x10000006, reply.data(), reply.size(), 0));
        benchmark::DoNotOptimize(status.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CopyReply(benchmark::State& state) {
    const auto& replies = Replies();
    size_t i = 0;
    for (auto _ : state) {
        const std::vector<uint8_t>& reply = replies[i++ % replies.size()];
        std::vector<uint8_t> copy(reply.begin(), reply.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

IStatusEnvironment& DefaultStatusEnvironment() { return g_env; }

BENCHMARK(BM_DecodeReply);
BENCHMARK(BM_CopyReply);
BENCHMARK_MAIN();
