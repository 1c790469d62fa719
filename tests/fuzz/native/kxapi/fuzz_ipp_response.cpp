// An HTTP response carrying an IPP response, as a printer (or anything that answers on
// its port) sends it: framing, decoding, the status reply and the supply list built from it. The seeds
// are responses of a real IPP Everywhere printer (make_seeds.py).
#include <cstddef>
#include <cstdint>
#include <string>

#include "kxapi/HttpMessage.h"
#include "kxapi/IppCodec.h"
#include "kxapi/IppStatus.h"
#include "kxapi/KxEndpoint.h"
#include "tests/fuzz/native/kxapi/supply_checks.h"

namespace {

// The share of a level as exact arithmetic gives it, whatever the width of `long`: the
// target's is 32 bits, where level*100 overflows above 21 million.
void CheckShare(const uint8_t* data, size_t size) {
    if (size < 8) return;
    int32_t level = 0, max = 0;
    for (int i = 0; i < 4; ++i) level = static_cast<int32_t>((static_cast<uint32_t>(level) << 8) | data[i]);
    for (int i = 0; i < 4; ++i) max = static_cast<int32_t>((static_cast<uint32_t>(max) << 8) | data[4 + i]);
    // The reader takes at most 9 digits of each.
    if (level > 999999999 || max > 999999999) return;
    const int got = IppLevelPercent(level, max, false);
    int want = -1;
    if (level >= 0 && max > 0) want = level >= max ? 100 : static_cast<int>(static_cast<__int128>(level) * 100 / max);
    if (got != want) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckShare(data, size);
    // The bare IPP message first: the seeds are bodies.
    IppMessage m;
    if (DecodeIppMessage(data, size, m) == IPP_OK) {
        const IppPrinterFacts facts = ReadPrinterFacts(m);
        const std::vector<IppJobFacts> jobs = ReadJobs(m);
        const KxPrinterState s = MapPrinterState(facts, ProcessingJob(jobs), "PC1");
        if (s.toner > 100 && s.toner != 0xFE && s.toner != 0xFF) __builtin_trap();
        if (s.second > 100 && s.second != 0xFF) __builtin_trap();
        if (s.paperLevel > 100) __builtin_trap();
        const std::vector<uint8_t> reply = BuildStatusReply(s);
        if (reply.size() != kKxReplySize) __builtin_trap();
        IppDeviceId(facts);
        CheckSupplies(ReadIppSupplies(m));
        CheckAlerts(ReadIppAlerts(m));
    }
    // The same bytes as an HTTP response, in two pieces.
    CHttpResponseReader r;
    const size_t half = size / 2;
    int got = r.Feed(data, half);
    if (got >= 0) got = r.Feed(data + half, size - half);
    if (got == HTTP_MORE) got = r.Closed();
    if (got == HTTP_DONE && r.Body().size() > kHttpMaxBody) __builtin_trap();
    KxEndpoint ep;
    ParseEndpointText(std::string(reinterpret_cast<const char*>(data), size).c_str(), ep);
    return 0;
}
