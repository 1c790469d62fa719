// Whether data read from the command channel answers a control command: on the network
// channel an SNMP response carrying the command object, locally a raw reply packet.
// Pure code; what it finds is reported through an optional sink so the window can trace
// it without this file knowing the trace log.
#pragma once
#include <cstddef>
#include <cstdint>

class CReplyTraceSink {
public:
    virtual ~CReplyTraceSink() = default;
    virtual void Line(const char* text) = 0;
    virtual void Dump(const uint8_t* bytes, size_t length) = 0;
};

// 1 when the data answers a command with that ID, else 0. Never reads outside the data.
int IsCommandReply(const uint8_t* data, size_t length, bool network, uint8_t commandId,
                   CReplyTraceSink* trace = nullptr);
