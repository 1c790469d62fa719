// The community of a Printer MIB printer whose endpoint names none: the "SnmpCommunity"
// setting of the printer's driver key, else the one printers ship with. A community is
// a password: it is never traced, shown or written anywhere by the library.
#pragma once
#include <string>

#include "kxapi/KxEndpoint.h"

#define KX_DEFAULT_COMMUNITY "public"

enum class KxCommunitySource { Endpoint, Setting, Default, SettingTooLong };

// Fills ep.community for an snmp:// endpoint without one (kind and name as the export
// was given them) and tells where it came from. A setting longer than kMaxCommunity is
// refused, never replaced by the default: the link then answers every call with a
// failure.
KxCommunitySource ResolveSnmpCommunity(int kind, const char* name, KxEndpoint& ep);
