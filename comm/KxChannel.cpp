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
    // A negative count means no list has been obtained yet; a failed attempt leaves it negative,
    // so the next search asks again.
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
        // The first entry with the number decides. Attributes 0x00020003 satisfy required bits 0x1
        // but not 0x4 or 0x20000, the last lying above the capability half.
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
    // Without a found channel the result is 0 and m_handle stays as it was; a failed open stores
    // the negative code, which IsOpen reads as closed.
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

namespace {

// Every text of a record ends within it, whatever the library wrote.
void Terminate(KxSupplyRecord& r) {
    r.colorant[sizeof r.colorant - 1] = '\0';
    r.name[sizeof r.name - 1] = '\0';
}
void Terminate(KxAlertRecord& r) {
    r.codeName[sizeof r.codeName - 1] = '\0';
    r.groupName[sizeof r.groupName - 1] = '\0';
    r.severityName[sizeof r.severityName - 1] = '\0';
}

// The records of one information class: only what the library says it wrote, within the
// buffer.
template <typename Record>
int ReadRecords(CKxChannel& channel, int cls, int max, std::vector<Record>& out) {
    out.assign(static_cast<size_t>(max), Record());
    int size = static_cast<int>(out.size() * sizeof(Record));
    const int r = channel.GetEnvInfo(cls, channel.Name(), out.data(), &size);
    const int count = r <= 0 || size <= 0 ? 0 : std::min(std::min(r, max), size / static_cast<int>(sizeof(Record)));
    out.resize(static_cast<size_t>(count));
    for (Record& record : out) Terminate(record);
    return count;
}

}  // namespace

int CKxChannel::GetSupplies(std::vector<KxSupplyRecord>& out) {
    return ReadRecords(*this, KX_ENV_SUPPLIES, KX_MAX_SUPPLIES, out);
}

int CKxChannel::GetAlerts(std::vector<KxAlertRecord>& out) {
    return ReadRecords(*this, KX_ENV_ALERTS, KX_MAX_ALERTS, out);
}

int CKxChannel::SetOption(int option, void* value) { return CKxApiClient::SetOption(m_handle, option, value); }

int CKxChannel::ReceiveCancel() { return CKxApiClient::ReceiveCancel(m_handle); }
