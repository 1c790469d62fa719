// /probe's target and the --allow-target patterns it must match. Pure.
//
// A pattern is "*" (any host), a host name ("printer1.corp", matched without regard to
// case), a name suffix ("*.corp": any name that ends in ".corp"), a dotted IPv4 address,
// an IPv4 network ("10.20.0.0/16") or an IPv6 literal ("::1", brackets optional). A
// target's host is matched as it is written: a name is never resolved to be matched
// against a network, so a name that points inside an allowed network is still refused
// unless a name pattern allows it.
#pragma once
#include <string>
#include <vector>

#include "kxapi/KxEndpoint.h"

struct AllowPattern {
    enum Kind { Any, Name, Suffix, Ipv4Net, Ipv6 } kind = Any;
    std::string text;       // Name, Suffix (with its leading dot), Ipv6: lower case
    unsigned address = 0;   // Ipv4Net
    unsigned mask = 0;
};

// False, with a one-line reason, for a pattern none of the forms above.
bool ParseAllowPattern(const std::string& text, AllowPattern& out, std::string& why);

// The endpoint a /probe target names, if every pattern check passes: false with a
// one-line reason (never holding the community) otherwise. An empty pattern list allows
// nothing: /probe reaches only the hosts it was told it may reach. An ipps:// target is
// allowed like the others: the library pins no certificate for an endpoint given as
// the name.
bool CheckProbeTarget(const std::string& target, const std::vector<AllowPattern>& allowed, KxEndpoint& out,
                      std::string& why);

// The protocol label of an endpoint: "native", "ipp", "ipps" or "snmp".
const char* EndpointProtocol(const KxEndpoint& ep);
