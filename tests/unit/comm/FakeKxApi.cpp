// A communication library for the binding's tests: it counts every call and answers from
// FakeKxState. Built twice, once without KXSend (FAKE_WITHOUT_SEND).
#include <cstring>

#include "kxapi/KxApiTypes.h"
#include "tests/unit/comm/FakeKxApi.h"

#define FAKE_EXPORT extern "C" __declspec(dllexport)

namespace {

// Starts uninitialised, with one status channel on offer and a channel size query answered by
// KX_ERR_BUFFER_SMALL.
FakeKxState g_state = {{}, 0, 0, KX_ERR_BUFFER_SMALL, 0, 0, 1, {{KX_CHANNEL_STATUS, KX_CAP_STATUS}}, 0, 0, 0, 0};

// Initialising and releasing take a moment, so that a call let in beside them is seen.
void Change(LONG initialized) {
    ::InterlockedIncrement(&g_state.changing);
    // Looked at on both sides of the sleep, so a status call running at either end is counted. One
    // overlap can therefore count more than once; only zero means the calls were kept apart.
    if (g_state.statusCalls != 0) ::InterlockedIncrement(&g_state.overlaps);
    ::Sleep(1);
    g_state.initialized = initialized;
    if (g_state.statusCalls != 0) ::InterlockedIncrement(&g_state.overlaps);
    ::InterlockedDecrement(&g_state.changing);
}

}  // namespace

FAKE_EXPORT FakeKxState* __cdecl FakeKxGetState() { return &g_state; }

FAKE_EXPORT int KXAPI_CALL KXInitialize() {
    ++g_state.calls[FAKE_INITIALIZE];
    // A failing initResult leaves the state uninitialised, so a later KXGetStatus counts as an
    // overlap.
    Change(g_state.initResult == 0);
    return g_state.initResult;
}
FAKE_EXPORT int KXAPI_CALL KXRelease() {
    ++g_state.calls[FAKE_RELEASE];
    Change(0);
    return g_state.releaseResult;
}
FAKE_EXPORT int KXAPI_CALL KXGetDeviceID(int, const char*, char* buf, int* size) {
    ++g_state.calls[FAKE_GET_DEVICE_ID];
    static const char id[] = "MFG:KARVO;MDL:FAKE;";
    // The size includes the terminator: 19 characters need 20 bytes. A 19-byte buffer is refused
    // and *size becomes 20; with 20 bytes the text is copied and 19 returned.
    if (!buf || *size < static_cast<int>(sizeof id)) {
        *size = sizeof id;
        return KX_ERR_BUFFER_SMALL;
    }
    std::memcpy(buf, id, sizeof id);
    return static_cast<int>(sizeof id - 1);
}
FAKE_EXPORT int KXAPI_CALL KXGetAvailableChannel(int, const char*, void* buf, int* size) {
    ++g_state.calls[FAKE_GET_AVAILABLE_CHANNEL];
    const int bytes = g_state.channelCount * 8;
    if (!buf) {
        *size = bytes;
        return g_state.sizeCallResult;
    }
    // Kept before the length check, so a size that is then refused is still recorded.
    g_state.lastDataSize = *size;
    if (*size < bytes) return KX_ERR_BUFFER_SMALL;
    std::memcpy(buf, g_state.channels, static_cast<size_t>(bytes));
    // A nonzero dataCallResult replaces the channel count, though the buffer has been filled by
    // then.
    return g_state.dataCallResult ? g_state.dataCallResult : g_state.channelCount;
}
FAKE_EXPORT int KXAPI_CALL KXOpenChannel(int, const char*, unsigned) {
    ++g_state.calls[FAKE_OPEN_CHANNEL];
    return 7;
}
FAKE_EXPORT int KXAPI_CALL KXCloseChannel(int) {
    ++g_state.calls[FAKE_CLOSE_CHANNEL];
    return 0;
}
FAKE_EXPORT int KXAPI_CALL KXSetOption(int, int, void*) {
    ++g_state.calls[FAKE_SET_OPTION];
    return 0;
}
FAKE_EXPORT int KXAPI_CALL KXGetOption(int, int, void*) {
    ++g_state.calls[FAKE_GET_OPTION];
    return 0;
}
FAKE_EXPORT int KXAPI_CALL KXReceiveCancel(int) {
    ++g_state.calls[FAKE_RECEIVE_CANCEL];
    return 0;
}
FAKE_EXPORT int KXAPI_CALL KXGetStatus(int, void*, int* size) {
    ++g_state.calls[FAKE_GET_STATUS];  // a count for "some were made" only
    ::InterlockedIncrement(&g_state.statusCalls);
    // This call raises statusCalls before reading changing, and Change raises changing before
    // reading statusCalls, so of two that meet, at least one sees the other.
    if (g_state.changing != 0 || !g_state.initialized) ::InterlockedIncrement(&g_state.overlaps);
    ::Sleep(1);
    *size = 0;
    ::InterlockedDecrement(&g_state.statusCalls);
    return 0;
}
FAKE_EXPORT int KXAPI_CALL KXReceive(int, void*, int* size, int) {
    ++g_state.calls[FAKE_RECEIVE];
    *size = 0;
    return 0;
}
#ifndef FAKE_WITHOUT_SEND
FAKE_EXPORT int KXAPI_CALL KXSend(int, const void*, int length) {
    ++g_state.calls[FAKE_SEND];
    return length;
}
#endif
FAKE_EXPORT int KXAPI_CALL KXGetEnvInfo(int cls, const char*, void* buf, int* size) {
    ++g_state.calls[FAKE_GET_ENV_INFO];
    if (cls != KX_ENV_SUPPLIES) return 0;
    // Copies no more than the smaller of the caller's buffer and the supplies array. *size then
    // becomes supplySize whatever was copied, so a null or short buffer still learns the
    // configured size.
    const int n = *size < static_cast<int>(sizeof g_state.supplies) ? *size : static_cast<int>(sizeof g_state.supplies);
    if (buf && n > 0) std::memcpy(buf, g_state.supplies, static_cast<size_t>(n));
    *size = g_state.supplySize;
    return g_state.supplyResult;
}
FAKE_EXPORT int KXAPI_CALL KXSetEnvInfo(int, const char*, void*, int*) {
    ++g_state.calls[FAKE_SET_ENV_INFO];
    return 0;
}
