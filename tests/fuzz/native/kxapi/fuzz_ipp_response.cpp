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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
