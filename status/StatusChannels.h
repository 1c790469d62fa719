// The printer's channels as the status decoding knows them: the channel numbers and
// capability bits the communication library reports, and the channels tried, in order,
// for each purpose. Pure data, shared by the decoding and the communication side.
#pragma once
#include <cstdint>

// Channels and their capability bits (low 16 bits of the attributes).
enum : uint32_t {
    KX_CHANNEL_STATUS = 0x10000006,
    KX_CHANNEL_NETWORK = 4,
    KX_CAP_STATUS = 0x0004,
    KX_CAP_NETWORK = 0x8000,
};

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
