// The channels tried, in order, for each purpose. The numbers and capability bits are the
// communication library's (its contract); which of them the decoding and the window try is
// the monitor's choice, so it lives here. Pure data.
#pragma once
#include <cstdint>

#include "kxapi/KxApiTypes.h"

// A table of candidates ends with status kind 0.
struct KxChannelCandidate {
    int statusKind;
    unsigned number;
};
extern const KxChannelCandidate kStatusChannels[];   // (1, 0x10000006), needs 0x0004
extern const KxChannelCandidate kCommandChannels[];  // (1, 0x10000006), (1, 4)
// The command channel table for a printer whose status channel has these capability
// bits. Every printer lists the status channel, so for one reached over the network
// (0x8000) the network channel is tried first: its commands go out as SNMP, which is what
// a network printer understands, while the status channel carries the local packets.
const KxChannelCandidate* CommandChannelCandidates(unsigned statusChannelBits);
