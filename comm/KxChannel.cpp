#include "comm/KxChannel.h"

#include <algorithm>

#include "foundation/ByteOrder.h"

uint32_t ProbeChannelCapabilities(const char* printer, uint32_t channel) {
    CKxChannel probe(KX_KIND_PRINTER, printer, channel, KX_CAP_STATUS);
    return probe.GetChannelInfo();
}

CKxChannel::CKxChannel(int kind, const char* name, unsigned channel, unsigned requiredBits) : m_kind(kind) {
    if ((kind == KX_KIND_PORT || kind == KX_KIND_PRINTER || kind == KX_KIND_ENDPOINT) && name && IsUsable()) {
        m_name = name;
        m_hasName = true;
    }
    if (channel != 0) FindChannel(channel, requiredBits);
}

CKxChannel::~CKxChannel() { Close(); }

int CKxChannel::FindChannel(unsigned channel, unsigned requiredBits) {
    if (IsOpen()) return -1;
    if (m_count < 0) {
        if (!m_hasName) {
            m_lastResult = KX_NO_NAME;
            m_found = 0;
            return -1;
        }
        const int r = m_base->KXGetAvailableChannel(m_kind, m_name.c_str());
        if (r < -1) m_lastResult = r;
        if (r <= 0) {
            m_found = 0;
            return -1;
        }
        // Another thread may change the cache meanwhile (a release empties it): the
        // search works on a copy.
        m_count = m_base->CachedChannelList(m_kind, m_name.c_str(), m_list);
        if (m_count <= 0 || m_list.size() < static_cast<size_t>(m_count) * 8) {
            m_count = -1;
            m_found = 0;
            return -1;
        }
    }
    m_channel = 0;
    for (int i = 0; i < m_count; ++i) {
        const uint8_t* entry = m_list.data() + 8 * i;
        if (ReadLe32(entry) != channel) continue;
        const uint32_t attributes = ReadLe32(entry + 4);
        // Only the low 16 bits are capabilities; the high half means something else.
        if ((attributes & 0xFFFF & requiredBits) == requiredBits) {
            m_channel = channel;
            m_attributes = attributes;
        }
        break;
    }
    m_found = (m_channel == channel && channel != 0) ? 1 : 0;
    return m_found;
}

int CKxChannel::Open() {
    if (!m_found) return 0;
    m_handle = OpenChannel(m_kind, Name(), m_channel);
    return m_handle;
}

void CKxChannel::Close() {
    if (!IsOpen()) return;
    CloseChannel(m_handle);
    m_handle = -1;
}

unsigned CKxChannel::GetChannelInfo() const {
    if (!m_found || m_channel == 0) return 0;
    return m_attributes & 0xFFFF;
}

int CKxChannel::GetDeviceID(char* buf, int* size) { return CKxApiClient::GetDeviceID(m_kind, Name(), buf, size); }

int CKxChannel::GetStatus(void* buf, int* size) { return CKxApiClient::GetStatus(m_handle, buf, size); }

int CKxChannel::GetSupplies(std::vector<KxSupplyRecord>& out) {
    out.clear();
    KxSupplyRecord records[KX_MAX_SUPPLIES];
    int size = static_cast<int>(sizeof records);
    const int r = GetEnvInfo(KX_ENV_SUPPLIES, Name(), records, &size);
    if (r <= 0 || size <= 0) return 0;
    // Only what the library says it wrote, within the buffer, and every text terminated.
    const int count = std::min(std::min(r, static_cast<int>(KX_MAX_SUPPLIES)), size / static_cast<int>(sizeof(KxSupplyRecord)));
    for (int i = 0; i < count; ++i) {
        records[i].colorant[sizeof records[i].colorant - 1] = '\0';
        records[i].name[sizeof records[i].name - 1] = '\0';
    }
    out.assign(records, records + count);
    return count;
}

int CKxChannel::GetAlerts(std::vector<KxAlertRecord>& out) {
    out.clear();
    std::vector<KxAlertRecord> records(KX_MAX_ALERTS);
    int size = static_cast<int>(records.size() * sizeof(KxAlertRecord));
    const int r = GetEnvInfo(KX_ENV_ALERTS, Name(), records.data(), &size);
    if (r <= 0 || size <= 0) return 0;
    const int count = std::min(std::min(r, static_cast<int>(KX_MAX_ALERTS)), size / static_cast<int>(sizeof(KxAlertRecord)));
    for (int i = 0; i < count; ++i) {
        KxAlertRecord& a = records[static_cast<size_t>(i)];
        a.codeName[sizeof a.codeName - 1] = '\0';
        a.groupName[sizeof a.groupName - 1] = '\0';
        a.severityName[sizeof a.severityName - 1] = '\0';
    }
    records.resize(static_cast<size_t>(count));
    out = std::move(records);
    return count;
}

int CKxChannel::SetOption(int option, void* value) { return CKxApiClient::SetOption(m_handle, option, value); }

int CKxChannel::ReceiveCancel() { return CKxApiClient::ReceiveCancel(m_handle); }
