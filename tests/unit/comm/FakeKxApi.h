// The state of the test communication library: what the binding called and what the
// library answers. The test reaches it through the export FakeKxState.
#pragma once
#include <windows.h>

#include <cstdint>

#include "kxapi/KxApiTypes.h"

struct FakeKxState {
    int calls[14];  // in the binding's entry order
    int initResult;
    int releaseResult;
    int sizeCallResult;   // KXGetAvailableChannel with a null buffer (normally -4)
    int dataCallResult;   // with a buffer: 0 means "the entry count"
    int lastDataSize;     // size given to the data call
    int channelCount;
    uint32_t channels[8][2];
    // Class 103: the result and the size it reports; the records it writes (at most what
    // the buffer holds).
    int supplyResult;
    int supplySize;
    KxSupplyRecord supplies[2];
    // What the binding's lock must keep apart: a KXGetStatus in progress while the library
    // is being initialised or released, or one made while it is not initialised.
    volatile LONG statusCalls;   // in progress
    volatile LONG changing;      // KXInitialize or KXRelease in progress
    volatile LONG initialized;
    volatile LONG overlaps;
};

enum {
    FAKE_INITIALIZE, FAKE_RELEASE, FAKE_GET_DEVICE_ID, FAKE_GET_AVAILABLE_CHANNEL, FAKE_OPEN_CHANNEL,
    FAKE_CLOSE_CHANNEL, FAKE_SET_OPTION, FAKE_GET_OPTION, FAKE_RECEIVE_CANCEL, FAKE_GET_STATUS, FAKE_RECEIVE,
    FAKE_SEND, FAKE_GET_ENV_INFO, FAKE_SET_ENV_INFO,
};

typedef FakeKxState*(__cdecl* PFN_FakeKxState)();
