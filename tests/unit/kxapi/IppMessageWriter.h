// IPP messages for the tests, written value by value as a printer sends them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kxapi/IppCodec.h"

// A response written value by value, as a printer sends it.
struct Msg {
    std::vector<uint8_t> b;
    // Starts with the eight byte IPP header: version 2.0, the status, then the request id, both
    // high byte first, so the default id 7 becomes 0, 0, 0, 7.
    explicit Msg(uint32_t id = 7, uint16_t status = 0) : b{2, 0, static_cast<uint8_t>(status >> 8), static_cast<uint8_t>(status)} {
        for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(id >> (8 * i)));
    }
    Msg& Group(uint8_t tag) {
        b.push_back(tag);
        return *this;
    }
    // An empty name writes a name length of 0, which makes the value a further one of the
    // attribute before it. Each length field has two bytes, so strings must stay below 65536
    // bytes.
    Msg& Value(uint8_t tag, const std::string& name, const std::string& value) {
        b.push_back(tag);
        b.push_back(static_cast<uint8_t>(name.size() >> 8));
        b.push_back(static_cast<uint8_t>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(static_cast<uint8_t>(value.size() >> 8));
        b.push_back(static_cast<uint8_t>(value.size()));
        b.insert(b.end(), value.begin(), value.end());
        return *this;
    }
    Msg& Int(uint8_t tag, const std::string& name, int32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * (3 - i)));
        return Value(tag, name, s);
    }
    // Ends a copy, so the message can still grow afterwards.
    std::vector<uint8_t> End() {
        std::vector<uint8_t> out = b;
        out.push_back(IPP_TAG_END);
        return out;
    }
};
