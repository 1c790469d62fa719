#include "comm/ControlCommand.h"

#include <vector>

#include "comm/ControlPacket.h"
#include "comm/KxApiBinding.h"
#include "comm/PrinterKey.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Trace.h"

namespace {

const char kDefaultCommunity[] = "harbor";

void SendBytes(CKxApiClient& client, int handle, const std::vector<uint8_t>& bytes) {
    client.Send(handle, bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

std::string GetSnmpCommunity() {
    char value[256] = "";
    char keyPath[MAX_PATH] = "";
    if (GetPrinterDriverKey(GetPrinterInfo(), keyPath, sizeof keyPath)) {
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, keyPath, false, KEY_READ)) key.GetText("SnmpCommunity", "", value, sizeof value);
    }
    return value[0] ? std::string(value) : std::string(kDefaultCommunity);
}

int StatusControlDirect(int handle, BYTE code, BYTE id) {
    CTraceScope trace("StatusControlDirect()");
    trace.Write("Command : %d\n", code);
    trace.Write("ID      : %d\n", id);
    CKxApiClient client;
    if (!client.IsUsable()) return 1;
    SendBytes(client, handle, SnmpCommandRequest(GetSnmpCommunity(), code, id));
    return 1;
}

int SendControlCommand(int handle, BYTE code, int network, BYTE id, int direct) {
    CTraceScope trace("SendControlCommand");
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

int ReadCommandData(int handle, BYTE** data, int* length) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (handle == 0 || !data || !length) return -1;
    CKxApiClient client;
    if (!client.IsUsable()) return -1;
    int size = 0;
    int r = client.Receive(handle, nullptr, &size, 0);
    if (r == 0) return 0;
    if (r != KX_ERR_BUFFER_SMALL || size <= 0) return -1;
    BYTE* buffer = static_cast<BYTE*>(::LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(size)));
    if (!buffer) return -1;
    int got = size;
    r = client.Receive(handle, buffer, &got, 0);
    if (r <= 0 || got <= 0 || got > size) {
        ::LocalFree(buffer);
        return r == 0 ? 0 : -1;
    }
    *data = buffer;
    *length = got;
    return 1;
}
