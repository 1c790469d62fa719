/*
 * Lists the channels to try in order of preference, and puts the network channel first when the
 * status channel reports the network capability bit.
 */
#include "status/StatusChannels.h"

const KxChannelCandidate kStatusChannels[] = {{1, KX_CHANNEL_STATUS}, {0, 0}};
const KxChannelCandidate kCommandChannels[] = {{1, KX_CHANNEL_STATUS}, {1, KX_CHANNEL_NETWORK}, {0, 0}};
const KxChannelCandidate kNetworkCommandChannels[] = {{1, KX_CHANNEL_NETWORK}, {1, KX_CHANNEL_STATUS}, {0, 0}};

const KxChannelCandidate* CommandChannelCandidates(unsigned statusChannelBits) {
    return (statusChannelBits & KX_CAP_NETWORK) ? kNetworkCommandChannels : kCommandChannels;
}
