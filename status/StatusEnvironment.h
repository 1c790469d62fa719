// What the pure status code needs from the system: this computer's name and addresses,
// the notification choices of the watched printer, the printer's channels, today's date
// and the trace log. Each platform half defines DefaultStatusEnvironment (the Win32 one:
// StatusEnvironmentWin32.h); tests and tools may install their own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/TraceScope.h"

class IStatusEnvironment : public ITraceSink {
public:
    virtual ~IStatusEnvironment() = default;

    // This computer's name as the system gives it (at most size - 1 bytes, terminated);
    // false when it cannot be had.
    virtual bool ComputerName(char* out, size_t size) = 0;
    // Dotted IPv4 texts of a host in 16-byte slots, contract of GetHostAddresses: 1 all
    // fitted, -8 the buffer is too small (*size tells the size needed), other negatives fail.
    virtual int HostAddresses(const char* host, char* buffer, int* size) = 0;
    // The watched printer's choice for an item, contract of ReadNotifySetting.
    virtual int NotifySetting(int code, int* sound, int* mode) = 0;
    // "PopupLimit_Date" and "ConsumablesLow_Bit" of the printer's "Notify" subkey
    // (missing values read 0); false when the subkey cannot be opened.
    virtual bool DailyLimit(uint32_t* date, uint32_t* bits) = 0;
    // Local date as year * 10000 + month * 100 + day.
    virtual uint32_t Today() = 0;
    // The status kind of a channel number (1 for the status channel, 0 for any other)
    // and the status channel of a kind (0 if none).
    virtual int ChannelKind(uint32_t channel) = 0;
    virtual uint32_t ChannelOfKind(int kind) = 0;
    // The capability bits of a channel of the watched printer; 0 when unknown.
    virtual uint32_t ChannelCapabilities(uint32_t channel) = 0;
    // Trace scopes: the sink's (ITraceSink), none unless the environment overrides them.
};

// Answers every question the way a failed system call would.
class CNoStatusEnvironment : public IStatusEnvironment {
public:
    bool ComputerName(char* out, size_t size) override;
    int HostAddresses(const char* host, char* buffer, int* size) override;
    int NotifySetting(int code, int* sound, int* mode) override;
    bool DailyLimit(uint32_t* date, uint32_t* bits) override;
    uint32_t Today() override;
    int ChannelKind(uint32_t channel) override;
    uint32_t ChannelOfKind(int kind) override;
    uint32_t ChannelCapabilities(uint32_t channel) override;
};

// The platform's own environment; defined by the platform half that is linked.
IStatusEnvironment& DefaultStatusEnvironment();
// The installed environment, else the platform's.
IStatusEnvironment& StatusEnvironment();
// Installs env (null: back to the platform's) and returns the previous one. The
// environment is not owned; it must outlive every status object that uses it.
IStatusEnvironment* SetStatusEnvironment(IStatusEnvironment* env);

// A trace scope of the environment for the life of the object.
using CStatusTrace = CSinkTraceScope;
