// The constant status tables and the record search. Pure.
#pragma once
#include <cstdint>

#include "status/StatusData.h"

// Each table ends with a terminator (kind 0, code 0) whose other fields are the default
// status; Count includes the terminator.
struct StatusTable {
    const StatusRecord* records;
    int count;
    const char* name;
};

const StatusTable& MainStatusTable();
const StatusTable& MbStatusTable();
const StatusTable& MbmsStatusTable();

// The index of the first record from `start` that matches, or -1. The terminator is the
// answer only when kind (low 16 bits) and code are both 0. block may be null.
int FindRecord(const StatusTable& table, int start, int kind, int code, uint32_t tableSelector,
               const StatusDataBlock* block);

// Selection flags for a search made for a status object (not the decoder's own).
uint32_t SelectionFlagsFor(const StatusDataBlock& block, uint32_t tableSelector);
// 0x200 for a printer reached over the network or on channel 4, else 0x100.
uint32_t TableSelectorFor(uint32_t channel, uint32_t capabilityBits);

