#include <windows.h>

#include "status/StatusEnvironmentWin32.h"

#include "comm/KxChannel.h"
#include "foundation/PrinterInfo.h"

int CWin32StatusEnvironment::ChannelKind(uint32_t channel) {
    for (const KxChannelCandidate* c = kStatusChannels; c->statusKind != 0; ++c)
        if (c->number == channel) return c->statusKind;
    return 0;
}

uint32_t CWin32StatusEnvironment::ChannelOfKind(int kind) {
    for (const KxChannelCandidate* c = kStatusChannels; c->statusKind != 0; ++c)
        if (c->statusKind == kind) return c->number;
    return 0;
}

uint32_t CWin32StatusEnvironment::ChannelCapabilities(uint32_t channel) {
    if (m_capabilitiesGiven) return m_capabilities;
    const CPrinterInfo* info = GetPrinterInfo();
    if (!info || !info->printer[0]) return 0;
    // A channel of its own, so the polling thread's open channels are left alone.
    CKxChannel probe(KX_KIND_PRINTER, info->printer, channel, KX_CAP_STATUS);
    return probe.GetChannelInfo();
}
