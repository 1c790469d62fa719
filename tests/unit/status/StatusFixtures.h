// Shared fixtures of the status tests: a stand-in for the system, installed for the life
// of a test, and a builder of well-formed status replies.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "status/StatusEnvironment.h"

// Takes the place of the current status environment when constructed and puts the former one back
// when destroyed, so nested instances must end in reverse order of creation, as locals do. Code
// under test then gets its answers from the public fields, which a test may change between calls.
// The reply bytes come from ReplyBuilder, whose chained setters write into one zero-filled buffer.
class CFakeEnvironment : public IStatusEnvironment {
public:
    CFakeEnvironment() { m_previous = SetStatusEnvironment(this); }
    ~CFakeEnvironment() override { SetStatusEnvironment(m_previous); }

    std::string computer;             // empty: the name cannot be had
    std::vector<std::string> addresses;
    int addressResult = 1;            // a failing lookup when not 1
    std::map<int, int> choices;       // item code -> mode; missing: ReadNotifySetting fails
    bool hasNotifyKey = true;
    uint32_t limitDate = 0, limitBits = 0, today = 20260101;
    uint32_t capabilities = KX_CAP_STATUS;

    bool ComputerName(char* out, size_t size) override {
        std::snprintf(out, size, "%s", computer.c_str());
        return !computer.empty();
    }
    // Fills 16-byte slots, yet counts addresses that do not fit, so the caller learns the size
    // needed. Two addresses with a size of 16 write the first, set the size to 32 and return -8.
    int HostAddresses(const char* host, char* buffer, int* size) override {
        // A forced failure leaves both the buffer and the size untouched.
        if (addressResult != 1) return addressResult;
        const int room = *size;
        int count = 0;
        bool fitted = true;
        for (const std::string& a : addresses) {
            if (buffer && (count + 1) * 16 <= room)
                std::snprintf(buffer + 16 * count, 16, "%s", a.c_str());
            else
                fitted = false;
            ++count;
        }
        *size = 16 * count;
        return fitted ? 1 : -8;
    }
    int NotifySetting(int code, int* sound, int* mode) override {
        *sound = 0;
        auto it = choices.find(code);
        *mode = it == choices.end() ? 0 : it->second;
        return it == choices.end() ? 1 : 0;
    }
    // Date and bits are written even when the result is false.
    bool DailyLimit(uint32_t* date, uint32_t* bits) override {
        *date = limitDate;
        *bits = limitBits;
        return hasNotifyKey;
    }
    uint32_t Today() override { return today; }
    int ChannelKind(uint32_t channel) override { return channel == KX_CHANNEL_STATUS ? 1 : 0; }
    uint32_t ChannelOfKind(int kind) override { return kind == 1 ? static_cast<uint32_t>(KX_CHANNEL_STATUS) : 0u; }
    uint32_t ChannelCapabilities(uint32_t) override { return capabilities; }

private:
    IStatusEnvironment* m_previous;
};

// A well-formed reply; the setters write the reply's own offsets.
struct ReplyBuilder {
    std::vector<uint8_t> bytes;
    ReplyBuilder() : bytes(251, 0) {
        bytes[0] = 0xFF;
        bytes[3] = 0xF7;
        bytes[16] = 0xC2;
    }
    ReplyBuilder& Code(uint16_t code) { return Le16(18, code); }
    ReplyBuilder& Activity(uint8_t a) { bytes[17] = a; return *this; }
    ReplyBuilder& Mode(uint8_t m) { bytes[36] = m; return *this; }
    ReplyBuilder& Detail(uint16_t d) { return Le16(41, d); }
    // High byte first, unlike Le16: 0x0040 puts 0x00 at 117 and 0x40 at 118.
    ReplyBuilder& Condition(uint16_t c) {
        bytes[117] = static_cast<uint8_t>(c >> 8);
        bytes[118] = static_cast<uint8_t>(c);
        return *this;
    }
    // Copies at most 64 bytes and no terminator; a shorter name set later keeps the tail of the
    // earlier one.
    ReplyBuilder& Host(const std::string& name) {
        std::memcpy(&bytes[45], name.data(), name.size() < 64 ? name.size() : 64);
        return *this;
    }
    // Low byte first: 1000 (0x03E8) at 18 stores 0xE8, then 0x03 at 19. Nothing checks the range,
    // so at + 1 must lie inside the buffer.
    ReplyBuilder& Le16(size_t at, uint16_t v) {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
        return *this;
    }
};
