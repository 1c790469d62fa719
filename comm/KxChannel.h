// CKxChannel: a user of the communication library that knows one printer or port name
// and finds, opens and closes one channel of it.
#pragma once
#include <string>
#include <vector>

#include "comm/KxApiBinding.h"
#include "status/StatusChannels.h"

// The capability bits of a printer's channel, asked on a channel of its own so that the
// polling thread's open channels are left alone; 0 when unknown.
uint32_t ProbeChannelCapabilities(const char* printer, uint32_t channel);

class CKxChannel : public CKxApiClient {
public:
    // Only name kinds 0 (port), 1 (printer) and 2 (endpoint text) are taken; a channel number other than 0
    // is searched for at once.
    CKxChannel(int kind, const char* name, unsigned channel = 0, unsigned requiredBits = 0);
    ~CKxChannel() override;

    // 1 found, 0 not found (or lacking a required capability), -1 when the channel is
    // open already or the library gives no list.
    int FindChannel(unsigned channel, unsigned requiredBits);
    int Open();
    void Close();
    bool IsOpen() const { return m_handle >= 0; }
    int GetHandle() const { return m_handle >= 0 ? m_handle : 0; }
    unsigned GetChannelNumber() const { return m_found ? m_channel : 0; }
    unsigned GetChannelInfo() const;
    const char* Name() const { return m_hasName ? m_name.c_str() : nullptr; }
    int Kind() const { return m_kind; }

    int GetDeviceID(char* buf, int* size);
    int GetStatus(void* buf, int* size);
    // Every supply of the printer's last successful status (information class 103);
    // the count, 0 for none (and for a library that does not know the class).
    int GetSupplies(std::vector<KxSupplyRecord>& out);
    // The printer's active alerts of the last status poll (class 104); 0 without them.
    int GetAlerts(std::vector<KxAlertRecord>& out);
    int SetOption(int option, void* value);
    int ReceiveCancel();

private:
    int m_kind;
    std::string m_name;
    bool m_hasName = false;
    std::vector<uint8_t> m_list;  // this channel's copy of the printer's list
    int m_count = -1;
    int m_found = 0;
    unsigned m_channel = 0;
    unsigned m_attributes = 0;
    int m_handle = -1;
};
