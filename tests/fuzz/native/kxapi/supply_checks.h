// What every supply list must be, whatever a printer sent: bounded, levels a share or one
// of their no-share forms, colours 24-bit, names short and printable.
#pragma once
#include <vector>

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
