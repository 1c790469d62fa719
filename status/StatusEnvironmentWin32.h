// The status environment of a running program: this computer's name and addresses from
// the system, the notification choices and once-a-day state from the watched printer's
// settings key, the trace log. Tools and tests may stand in a name, addresses or another
// printer.
#pragma once
#include <string>
#include <vector>

#include "status/StatusEnvironment.h"

class CWin32StatusEnvironment : public IStatusEnvironment {
public:
    // Reads the printer, port and settings key of the process's printer record.
    CWin32StatusEnvironment() = default;

    // Stand-ins for this computer's name and addresses.
    void SetComputer(const std::string& name);
    void SetAddresses(const std::vector<std::string>& addresses);
    // Stand-in for the capability bits of every channel (no library is asked then).
    void SetCapabilities(uint32_t bits);
    // How the capability bits of a printer's channel are asked for (the communication
    // side installs its library's answer before it polls); without one they read 0.
    using ChannelProbe = uint32_t (*)(const char* printer, uint32_t channel);
    static void SetChannelProbe(ChannelProbe probe);
    // Another printer's settings (found by name in the local list); an empty name gives
    // no settings key, so every choice reads as missing.
    void SetPrinter(const std::string& printer);

    bool ComputerName(char* out, size_t size) override;
    int HostAddresses(const char* host, char* buffer, int* size) override;
    int NotifySetting(int code, int* sound, int* mode) override;
    bool DailyLimit(uint32_t* date, uint32_t* bits) override;
    uint32_t Today() override;
    int ChannelKind(uint32_t channel) override;
    uint32_t ChannelOfKind(int kind) override;
    uint32_t ChannelCapabilities(uint32_t channel) override;
    void* TraceOpen(const char* name) override;
    void TraceLine(void* scope, const char* text) override;
    void TraceDump(void* scope, const void* bytes, size_t length) override;
    void TraceClose(void* scope) override;

private:
    bool SettingsKeyPath(std::string& out) const;

    bool m_computerGiven = false;
    std::string m_computer;
    bool m_addressesGiven = false;
    std::vector<std::string> m_addresses;
    bool m_capabilitiesGiven = false;
    uint32_t m_capabilities = 0;
    bool m_printerGiven = false;
    std::string m_printer;
    static ChannelProbe s_channelProbe;
};
