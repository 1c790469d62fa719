// What every supply list must be, whatever a printer sent: bounded, levels a share or one
// of their no-share forms, colours 24-bit, names short and printable. And every alert
// list: bounded, its records' words terminated keywords.
#pragma once
#include <cstring>
#include <vector>

#include "kxapi/AlertList.h"
#include "kxapi/SupplyList.h"

inline void CheckSupplies(const std::vector<SupplyInfo>& list) {
    if (list.size() > kMaxSupplies) __builtin_trap();
    for (const SupplyInfo& s : list) {
        if (s.level > 100 || s.level < kSupplyNoShare) __builtin_trap();
        if (s.rgb != kSupplyNoColour && s.rgb > 0xFFFFFF) __builtin_trap();
        if (s.name.size() > 47 || s.colorant.size() > 19) __builtin_trap();
        for (char c : s.name + s.colorant)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) __builtin_trap();
        if (s.receptacle && (s.state == SupplyState::Low || s.state == SupplyState::Empty)) __builtin_trap();
        if (!s.receptacle && (s.state == SupplyState::AlmostFull || s.state == SupplyState::Full)) __builtin_trap();
    }
}

inline void CheckAlerts(const std::vector<AlertInfo>& list) {
    if (list.size() > kMaxAlerts) __builtin_trap();
    for (const KxAlertRecord& r : PackAlerts(list)) {
        for (const char* word : {r.codeName, r.groupName, r.severityName}) {
            const size_t size = word == r.codeName ? sizeof r.codeName : sizeof r.groupName;
            const size_t n = strnlen(word, size);
            if (n == size) __builtin_trap();
            for (size_t i = 0; i < n; ++i)
                if (static_cast<unsigned char>(word[i]) <= 0x20 || static_cast<unsigned char>(word[i]) >= 0x7F ||
                    word[i] == '"' || word[i] == '\\')
                    __builtin_trap();
        }
        if (r.code == 0 && r.codeName[0] == '\0' && r.index == 0) __builtin_trap();
    }
}
