/*
 * Runs the command reply check for one fixed command ID, with a small adapter passing its findings
 * to the caller's trace scope.
 */
#include "comm/CommandReplyTrace.h"

#include "comm/CommandReply.h"
#include "comm/ControlPacket.h"

namespace {

class CScopeSink : public CReplyTraceSink {
public:
    explicit CScopeSink(CTraceScope& trace) : m_trace(trace) {}
    // Passed as an argument, so a percent sign in the text is not read as a format.
    void Line(const char* text) override { m_trace.Write("%s", text); }
    void Dump(const uint8_t* bytes, size_t length) override { m_trace.Dump(bytes, length); }

private:
    CTraceScope& m_trace;
};

}  // namespace

int CheckCommandResponse(const void* data, int length, unsigned commandChannel, CTraceScope& trace) {
    CScopeSink sink(trace);
    return IsCommandReply(static_cast<const uint8_t*>(data), length > 0 ? static_cast<size_t>(length) : 0,
                          commandChannel == kNetworkChannel, kUserCommandId, &sink);
}
