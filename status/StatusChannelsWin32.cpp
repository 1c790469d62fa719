#include <windows.h>

#include "status/StatusEnvironmentWin32.h"

#include "foundation/PrinterInfo.h"
#include "status/StatusChannels.h"

int CWin32StatusEnvironment::ChannelKind(uint32_t channel) {
    // The table has a single entry before its end row, so the network channel is not found here
    // and gets kind 0.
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
    return s_channelProbe ? s_channelProbe(info->printer, channel) : 0;
}

CWin32StatusEnvironment::ChannelProbe CWin32StatusEnvironment::s_channelProbe = nullptr;

void CWin32StatusEnvironment::SetChannelProbe(ChannelProbe probe) { s_channelProbe = probe; }
