// Where a printer (or port) is reached: the REG_SZ value named after it under HKLM
// "software\KARVO\KXAPIInfo\Endpoints". These kinds are known:
//   HOST:TCPPORT[;network][;snmp=UDPPORT]   the printer's own protocol (the simulator)
//   ipp://HOST[:PORT]/PATH                   IPP over HTTP, port 631 by default
//   ipps://HOST[:PORT]/PATH                  IPP over TLS, port 631 by default too (IPP
//                                            serves both on its one port)
//   snmp://[COMMUNITY@]HOST[:PORT]           the standard Printer MIB, port 161 by default
// A host is a name, a dotted IPv4 address or an IPv6 literal in brackets (kept here
// without them).
// Pure parsing, built natively for fuzzing.
#pragma once
#include <string>

#define KX_ENDPOINTS_KEY "software\\KARVO\\KXAPIInfo\\Endpoints"
#define KX_INFO_KEY "software\\KARVO\\KXAPIInfo"

enum class KxEndpointKind { Native, Ipp, Snmp };

struct KxEndpoint {
    KxEndpointKind kind = KxEndpointKind::Native;
    std::string host;
    unsigned short port = 0;
    bool network = false;        // native: the printer is on the network (channel 4 too)
    unsigned short snmpPort = 0; // native: commands on channel 4 as SNMP datagrams
    std::string path;            // ipp: the printer's path, starting with '/'
    bool tls = false;            // ipp: ipps://, IPP over TLS
    std::string community;       // snmp: empty for the library's default; never written anywhere
    bool noFirstUse = false;     // ipps: nobody installed it; never pinned on first use (not in the text)
};

enum KxEndpointResult {
    KX_ENDPOINT_OK = 0,
    KX_ENDPOINT_INVALID = 1,  // not an endpoint of any known kind
};

enum { kIppDefaultPort = 631, kSnmpDefaultPort = 161, kMaxCommunity = 255 };

KxEndpointResult ParseEndpointText(const char* text, KxEndpoint& out);
// True only for a usable endpoint (KX_ENDPOINT_OK).
bool ParseEndpoint(const char* text, KxEndpoint& out);
// "ipp://[::1]:8631/ipp/print", "ipps://printer:631/ipp/print" and the like; never shows a
// community.
std::string DescribeEndpoint(const KxEndpoint& ep);
