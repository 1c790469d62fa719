#include "status/StatusChannels.h"

const KxChannelCandidate kStatusChannels[] = {{1, KX_CHANNEL_STATUS}, {0, 0}};
const KxChannelCandidate kCommandChannels[] = {{1, KX_CHANNEL_STATUS}, {1, KX_CHANNEL_NETWORK}, {0, 0}};
