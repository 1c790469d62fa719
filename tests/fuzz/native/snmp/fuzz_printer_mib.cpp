// A poll of a Printer MIB printer fed with datagrams: each answer is the next one of the
// input (two bytes of length, big-endian, then the datagram). Whatever comes, the walk
// ends within its bounds, and the state it gives has levels within their forms and a
// status of the status tables; so has every supply of its list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kxapi/KxStatusReply.h"
#include "kxapi/MibWalk.h"
#include "kxapi/PrinterMib.h"
#include "wire/Snmp.h"
#include "tests/fuzz/native/kxapi/supply_checks.h"

namespace {

bool KnownStatus(uint16_t code) {
    if (code == 1000 || code == 1002 || code == 1007 || code == 1012) return true;
    for (int c = 0; c < kCondCount; ++c)
        if (MibConditionStatus(static_cast<MibCondition>(c)) == code) return true;
    return false;
}

// The share of a level as exact arithmetic gives it: no product of the target's width
// may overflow (UndefinedBehaviorSanitizer stops at a signed one) or wrap.
void CheckShare(const uint8_t* data, size_t size) {
    if (size < 17) return;
    int64_t level = 0, max = 0;
    for (int i = 0; i < 8; ++i) level = static_cast<int64_t>((static_cast<uint64_t>(level) << 8) | data[1 + i]);
    for (int i = 0; i < 8; ++i) max = static_cast<int64_t>((static_cast<uint64_t>(max) << 8) | data[9 + i]);
    const int got = MibLevelPercent(true, level, true, max);
    int want = -1;
    if (level >= 0 && max > 0) want = level >= max ? 100 : static_cast<int>(static_cast<__int128>(level) * 100 / max);
    if (got != want) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    CheckShare(data, size);
    // The first byte: bit 0 the goal, bit 1 an agent that answered in v2c (GetBulk),
    // bits 2-3 the printer's row from an earlier poll.
    CMibWalk walk((data[0] & 1) ? CMibWalk::kGoalDeviceId : CMibWalk::kGoalStatus, (data[0] >> 2) & 3);
    walk.AllowBulk((data[0] & 2) != 0);
    size_t at = 1;
    uint8_t pdu = 0;
    std::vector<COid> oids;
    int32_t repetitions = 0, nonRepeaters = 0;
    size_t steps = 0;
    while (walk.NextRequest(pdu, oids, &repetitions, &nonRepeaters)) {
        if (oids.empty() || oids.size() > 24 || nonRepeaters < 0 || static_cast<size_t>(nonRepeaters) > oids.size())
            __builtin_trap();
        if (at + 2 > size) break;
        const size_t n = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
        at += 2;
        if (n > size - at) break;
        SnmpMessage m;
        const int r = SnmpDecodeMessage(data + at, n, m);
        at += n;
        if (r != 0) break;  // the link fails the poll here
        if (!walk.TakeAnswer(m)) break;
        // Every answer that is taken is a step forward; the bounds keep the walk short.
        if (++steps > 4 * 16 * kMaxMibRows) __builtin_trap();
    }
    const MibPoll poll = MibPrinterState(walk.Answers(), walk.Device());
    const KxPrinterState& s = poll.state;
    if (s.toner > 100 && s.toner != kKxLevelUnknown && s.toner != kKxLevelNone) __builtin_trap();
    if (s.second > 100 && s.second != kKxLevelNone) __builtin_trap();
    if (s.paperLevel > 100 && s.paperLevel != 0xFF) __builtin_trap();
    if (!KnownStatus(s.status)) __builtin_trap();
    if (BuildStatusReply(s).size() != kKxReplySize) __builtin_trap();
    const std::string id = MibDeviceId(walk.Answers(), walk.Device());
    if (id.size() > 4 + 64 + 5 + 64 + 1 || id.compare(0, 4, "MFG:") != 0) __builtin_trap();
    CheckSupplies(ReadMibSupplies(walk.Answers(), walk.Device()));
    CheckAlerts(ReadMibAlerts(walk.Answers(), walk.Device()));
    return 0;
}
