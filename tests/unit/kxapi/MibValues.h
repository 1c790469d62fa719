// Printer MIB answers for the readers' tests: an object identifier from its dotted text,
// and the INTEGER and OCTET STRING values an agent sends.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "wire/Snmp.h"

inline COid O(const std::string& text) {
    COid oid;
    EXPECT_TRUE(ParseOidText(text.c_str(), oid)) << text;
    return oid;
}

inline SnmpValue Int(int64_t v) {
    SnmpValue s;
    s.tag = kTagInteger;
    s.hasNumber = true;
    s.number = v;
    return s;
}

inline SnmpValue Str(const std::string& text) {
    SnmpValue s;
    s.tag = kTagOctetString;
    s.bytes.assign(text.begin(), text.end());
    return s;
}
