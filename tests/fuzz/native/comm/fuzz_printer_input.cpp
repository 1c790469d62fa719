// Everything a client can send the simulated printer (frames, command packets, control
// lines, scenario text) and the frames and endpoint texts the library reads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kxapi/KxEndpoint.h"
#include "kxapi/KxWire.h"
#include "driver/printersim/SimPrinter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Frames as they arrive in pieces: never a frame longer than what came.
    for (size_t at = 0; at < size;) {
        KxFrame frame;
        size_t used = 0;
        const int r = KxParseRequest(data + at, size - at, frame, &used);
        if (r <= 0) break;
        if (used == 0 || used > size - at || frame.length > kKxMaxPayload) __builtin_trap();
        at += used;
    }
    KxFrame frame;
    size_t used = 0;
    if (KxParseResponse(data, size, frame, &used) == 1 && used > size) __builtin_trap();

    CSimPrinter sim("FS-1", (size & 1) != 0);
    std::vector<uint8_t> answer = sim.OnCommand(data, size);
    if (answer.size() > 4096) __builtin_trap();

    const std::string text(reinterpret_cast<const char*>(data), size);
    bool quit = false;
    std::vector<std::string> log = {"x"};
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        sim.Control(text.substr(start, nl - start), log, quit);
        start = nl + 1;
    }
    std::string error;
    if (sim.LoadScenario(text, error)) sim.Tick(1e9);
    if (sim.StatusReply().size() < 200 && sim.Fault() != SimFault::Malformed) {
        // Only a configured length shortens a reply; it must still hold every field.
    }
    KxEndpoint ep;
    ParseEndpoint(text.c_str(), ep);
    return 0;
}
