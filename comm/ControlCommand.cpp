#include "comm/ControlCommand.h"

#include <cstring>
#include <vector>

#include "comm/ControlPacket.h"
#include "comm/KxApiBinding.h"
#include "comm/PrinterKey.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"

namespace {

const char kDefaultCommunity[] = "harbor";

// Every network command of the process carries a request ID of its own, from 1 on and
// round again after 127, so that the library takes only the answer to that command.
uint8_t NextCommandRequestId() {
    static LONG counter = 0;
    const LONG n = ::InterlockedIncrement(&counter) - 1;
    return static_cast<uint8_t>(static_cast<unsigned long>(n) % kMaxCommandRequestId + 1);
}

void SendBytes(CKxApiClient& client, int handle, const std::vector<uint8_t>& bytes) {
    client.Send(handle, bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// True means the community may be used, including the built-in one when the key, the value or its
// text is absent. False means a configured value was unusable, and the caller must not send.
bool ReadSnmpCommunity(std::string* community) {
    CTraceScope trace("ReadSnmpCommunity");
    community->assign(kDefaultCommunity);
    char keyPath[MAX_PATH] = "";
    if (!GetPrinterDriverKey(GetPrinterInfo(), keyPath, sizeof keyPath)) return true;
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, keyPath, false, KEY_READ)) return true;
    DWORD type = 0, size = 0;
    LONG rc = ::RegQueryValueExA(key.Get(), "SnmpCommunity", nullptr, &type, nullptr, &size);
    if (rc == ERROR_FILE_NOT_FOUND) return true;
    // A value that is there but cannot be used must not turn into the built-in community:
    // the printer would be sent a credential nobody configured for it.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        trace.Write("SnmpCommunity of the driver key is not a readable text: no SNMP command is sent\n");
        return false;
    }
    // Registry text need not end in a zero, so one spare zero byte keeps strlen inside the buffer.
    std::vector<char> text(size + 1, '\0');
    DWORD got = size;
    // If the value has grown since its size was asked, this call fails and nothing is sent.
    if (::RegQueryValueExA(key.Get(), "SnmpCommunity", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &got) !=
        ERROR_SUCCESS) {
        trace.Write("SnmpCommunity of the driver key cannot be read: no SNMP command is sent\n");
        return false;
    }
    const size_t length = std::strlen(text.data());
    if (length > SNMP_COMMUNITY_MAX) {
        trace.Write("SnmpCommunity of the driver key is %u bytes, more than %d: no SNMP command is sent\n",
                    static_cast<unsigned>(length), SNMP_COMMUNITY_MAX);
        return false;
    }
    if (length > 0) community->assign(text.data(), length);
    return true;
}

int StatusControlDirect(int handle, BYTE code, BYTE id) {
    CTraceScope trace("StatusControlDirect()");
    trace.Write("Command : %d\n", code);
    trace.Write("ID      : %d\n", id);
    std::string community;
    if (!ReadSnmpCommunity(&community)) return 0;
    CKxApiClient client;
    if (!client.IsUsable()) return 1;
    SendBytes(client, handle, SnmpCommandRequest(community, code, id, NextCommandRequestId()));
    return 1;
}

int SendControlCommand(int handle, BYTE code, int network, BYTE id, int direct) {
    CTraceScope trace("SendControlCommand");
    // On the network the direct flag plays no part, as the SNMP request is built from code and ID
    // alone.
    if (network == 1) return StatusControlDirect(handle, code, id);
    CKxApiClient client;
    if (!client.IsUsable()) return 1;
    SendBytes(client, handle, direct == 1 ? DirectCommandPacket(id) : LocalCommandPacket(code, id));
    return 1;
}

int ResetPrinterEx(int handle, int network) {
    CTraceScope trace("ResetPrinterEx()");
    if (network == 1) return StatusControlDirect(handle, 1, 0);
    CKxApiClient client;
    if (!client.IsUsable()) return 1;
    SendBytes(client, handle, ResetCommandPacket());
    return 1;
}

// Gives 1 with data, 0 when there is nothing to read and -1 on failure. On 1 the buffer comes from
// LocalAlloc and belongs to the caller, who frees it with LocalFree; otherwise the outputs that
// were passed stay null and 0.
int ReadCommandData(int handle, BYTE** data, int* length) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (handle == 0 || !data || !length) return -1;
    CKxApiClient client;
    if (!client.IsUsable()) return -1;
    int size = 0;
    // Called without a buffer to learn the size: the "buffer too small" error is the expected
    // answer here.
    int r = client.Receive(handle, nullptr, &size, 0);
    if (r == 0) return 0;
    if (r != KX_ERR_BUFFER_SMALL || size <= 0) return -1;
    BYTE* buffer = static_cast<BYTE*>(::LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(size)));
    if (!buffer) return -1;
    int got = size;
    r = client.Receive(handle, buffer, &got, 0);
    // The reported length is checked against the allocation, so the caller never gets a length
    // beyond the buffer.
    if (r <= 0 || got <= 0 || got > size) {
        ::LocalFree(buffer);
        return r == 0 ? 0 : -1;
    }
    *data = buffer;
    *length = got;
    return 1;
}
