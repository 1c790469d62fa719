// Where a printer (or port) is reached: the REG_SZ value named after it under HKLM
// "software\KARVO\KXAPIInfo\Endpoints", "HOST:TCPPORT[;network][;snmp=UDPPORT]".
// Pure parsing, built natively for fuzzing.
#pragma once
#include <string>

#define KX_ENDPOINTS_KEY "software\\KARVO\\KXAPIInfo\\Endpoints"
#define KX_INFO_KEY "software\\KARVO\\KXAPIInfo"

struct KxEndpoint {
    std::string host;
    unsigned short port = 0;
    bool network = false;
    unsigned short snmpPort = 0;
};

// False for anything but a host, a port from 1 to 65535 and known options.
bool ParseEndpoint(const char* text, KxEndpoint& out);
