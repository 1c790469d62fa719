/*
 * Turns a printer's kind and code into the message, detail, picture and sound ids of a status by
 * searching constant tables. FindRecord walks one table from a given index and returns the first
 * match, so the order of the records decides which of several matches wins, and a caller can
 * search on from the index after a hit. TableSelectorFor gives the selector that both FindRecord
 * and SelectionFlagsFor take. The tables are constant and no call leaves state behind.
 */
#include "status/StatusTables.h"

#include "status/StatusChannels.h"

namespace {

// kind, code, high, prio, flags, msg, detail, bit, help, picture, overlay, part, display,
// sound, item, status flags, reserved
const StatusRecord kMain[] = {
    {1, 1000, -1, 0, 0, 3020, 3060, -1, -1, 5000, 6000, 0, 0, 0, 1, 0, 0},
    {1, 1002, -1, 0, 0, 3021, 3061, -1, -1, 5000, 6000, 0, 0, 0, 999, 0, 0},
    {1, 1006, -1, 0, 0, 3022, 3062, -1, -1, 5000, 6000, 0, 0, 0, 1, 0, 0},
    {1, 1007, -1, 0, 0, 3023, 3063, -1, -1, 5000, 6000, 0, 0, 0, 1, 0, 0},
    {1, 1009, -1, 0, 0, 3024, 3064, -1, -1, 5000, 6000, 0, 0, 0, 999, 0, 0},
    {1, 1012, -1, 0, 0, 3025, 3065, -1, -1, 5000, 6000, 0, 0, 0, 1, 0, 0},
    {1, 2004, -1, 0, 0x04, 3026, 3066, -1, -1, 5002, 6005, 0, 1, 0, 4, 0, 0},
    {1, 2568, -1, 0, 0x04, 3027, 3067, -1, -1, 5002, 6005, 0, 1, 0, 4, 0, 0},
    {1, 3000, -1, 0, 0x02, 3031, 3071, -1, -1, 5001, 6005, 0, 1, 0, 12, 0x000A0000, 0},
    {1, 3001, -1, 0, 0x02, 3032, 3072, -1, -1, 5001, 6005, 0, 1, 0, 12, 0x000C0000, 0},
    {1, 3002, -1, 0, 0x02, 3033, 3073, -1, -1, 5001, 6005, 0, 1, 0, 12, 0x000C0000, 0},
    {1, 3003, -1, 0, 0x02, 3034, 3074, -1, -1, 5001, 6005, 0, 1, 0, 12, 0x000C0000, 0},
    {1, 4002, -1, 0, 0x02, 3035, 3075, -1, -1, 5001, 6001, 6010, 1, 0, 12, 0, 0},
    {1, 4008, -1, 0, 0x02, 3036, 3076, -1, -1, 5001, 6004, 6010, 1, 0, 12, 0, 0},
    {1, 4011, -1, 0, 0x02, 3037, 3077, -1, -1, 5001, 6004, 6011, 1, 0, 12, 0x008C0000, 0},
    {1, 4011, -1, 48, 0x32, 3038, 3078, -1, -1, 5001, 6004, 6011, 1, 0, 12, 0, 0},
    {1, 4012, -1, 0, 0x02, 3039, 3079, -1, -1, 5001, 6004, 6012, 1, 0, 12, 0, 0},
    {1, 4025, -1, 0, 0x02, 3040, 3080, -1, -1, 5001, 6001, 6012, 1, 0, 12, 0, 0},
    {1, 4235, -1, 0, 0x02, 3041, 3081, -1, -1, 5001, 6003, 6013, 1, 0, 12, 0, 0},
    {1, 4236, -1, 0, 0x02, 3042, 3082, -1, -1, 5001, 6003, 6013, 1, 0, 12, 0, 0},
    {1, 4237, -1, 0, 0x02, 3043, 3083, -1, -1, 5001, 6003, 0, 1, 0, 12, 0, 0},
    {1, 4238, -1, 0, 0x02, 3044, 3084, -1, -1, 5001, 6003, 0, 1, 0, 12, 0, 0},
    {1, 4241, -1, 0, 0x02, 3045, 3085, -1, -1, 5001, 6003, 6014, 0xF0001, 0, 12, 0x008C0000, 0},
    {1, 6000, 6999, 0, 0x02, 3046, 3086, -1, -1, 5001, 6005, 0, 1, 7001, 12, 0x05000004, 0},
    {1, 4, -1, 0, 0x02, 3047, 3087, -1, -1, 5001, 6005, 0, 1, 7001, 12, 0x00480000, 0},
    {1, 3, -1, 0, 0x02, 3048, 3088, -1, -1, 5002, 6005, 0, 1, 7001, 12, 0, 0},
    {1, 1, -1, 0, 0, 3049, 3089, -1, -1, 5000, 6000, 0, 0, 0, 1, 0, 0},
    {1, 2, -1, 0, 0x02, 3050, 3090, -1, -1, 5002, 6005, 0, 1, 7001, 12, 0x00200000, 0},
    {1, 0, -1, 0, 0x02, 3051, 3091, -1, -1, 5001, 6005, 0, 1, 7001, 12, 0, 0},
    {0, 20, -1, 0, 0x02, 3052, 3092, -1, -1, 5001, 6002, 0, 1, 7000, 11, 0, 0},
    {0, 30, -1, 0, 0x02, 3053, 3093, -1, -1, 5001, 6002, 0, 1, 7000, 14, 0, 0},
    {0, 40, -1, 0, 0x02, 3054, 3094, -1, -1, 5001, 6005, 0, 1, 7001, 12, 0, 0},
    {0, 10, -1, 0, 0, 3055, 3095, -1, -1, 5000, 6000, 0, 0, 0, 1, 0, 0},
    // Conditions that printers of other protocols name and native printers do not: the
    // waste toner box, the drum unit's end of life, and a condition the tables have no
    // words for, graded as an error or as a warning (the detail then gives the
    // printer's own words).
    {1, 4250, -1, 0, 0x02, 3103, 3113, -1, -1, 5001, 6005, 6016, 1, 0, 12, 0, 0},
    {1, 4251, -1, 0, 0x02, 3104, 3114, -1, -1, 5001, 6005, 6015, 1, 0, 12, 0, 0},
    {1, 3010, -1, 0, 0x02, 3102, 3112, -1, -1, 5001, 6005, 0, 1, 0, 12, 0, 0},
    {1, 2580, -1, 0, 0x04, 3100, 3110, -1, -1, 5002, 6005, 6016, 1, 0, 9, 0, 0},
    {1, 2581, -1, 0, 0x04, 3101, 3111, -1, -1, 5002, 6005, 0, 1, 0, 12, 0, 0},
    {0, 0, 0, 0, 0, 3052, 3092, -1, -1, 5001, 6002, 0, 1, 7000, 11, 0, 0},
};

// Holds the terminator alone, so a search for any pair but kind 0 and code 0 ends with -1.
const StatusRecord kMb[] = {
    {0, 0, 0, 0, 0, 3052, 3092, -1, -1, 5001, 6002, 0, 1, 7000, 11, 0, 0},
};

// All six records share kind 1 and code 2571 and are told apart by their bit (0, 6 or 14). A
// search without a status block therefore finds none of them.
const StatusRecord kMbms[] = {
    {1, 2571, -1, 2, 0x05, 3028, 3068, 0, -1, 5002, 6005, 0, 1, 0, 9, 0, 0},
    {1, 2571, -1, 2, 0x05, 3028, 3068, 6, -1, 5002, 6005, 0, 1, 0, 7, 0, 0},
    {1, 2571, -1, 3, 0x05, 3029, 3069, 0, -1, 5002, 6005, 0, 1, 0, 9, 0, 0},
    {1, 2571, -1, 3, 0x05, 3029, 3069, 6, -1, 5002, 6005, 0, 1, 0, 7, 0, 0},
    {1, 2571, -1, 3, 0x05, 3029, 3069, 14, -1, 5002, 6005, 0, 1, 0, 9, 0, 0},
    {1, 2571, -1, 1, 0x05, 3030, 3070, 14, -1, 5002, 6005, 0, 1, 0, 9, 0, 0},
    {0, 0, 0, 0, 0, 3052, 3092, -1, -1, 5001, 6002, 0, 1, 7000, 11, 0, 0},
};

// A record added or removed must be counted here too.
static_assert(sizeof kMain / sizeof kMain[0] == 39, "38 records and the terminator");
static_assert(sizeof kMbms / sizeof kMbms[0] == 7, "6 records and the terminator");

// The array is taken by reference, so N is its real length with the terminator: 7 for the MBMS
// table.
template <size_t N>
constexpr StatusTable MakeTable(const StatusRecord (&records)[N], const char* name) {
    return StatusTable{records, static_cast<int>(N), name};
}

const StatusTable kMainTable = MakeTable(kMain, "main");
const StatusTable kMbTable = MakeTable(kMb, "MB");
const StatusTable kMbmsTable = MakeTable(kMbms, "MBMS");

// Both fields must be 0. The main table's record of kind 1 and code 0 is an ordinary one, while a
// real record of kind 0 and code 0 would cut off everything after it.
bool IsTerminator(const StatusRecord& r) { return r.kind == 0 && r.code == 0; }

// The range is tested before the shift, since shifting by a negative count or by 32 and more is
// undefined. Word 0x4001 has bits 0 and 14 set, so bit 6 gives false.
bool HasBit(uint32_t word, int32_t bit) { return bit >= 0 && bit < 32 && (word >> bit) & 1u; }

}  // namespace

const StatusTable& MainStatusTable() { return kMainTable; }
const StatusTable& MbStatusTable() { return kMbTable; }
const StatusTable& MbmsStatusTable() { return kMbmsTable; }

int FindRecord(const StatusTable& table, int start, int kind, int code, uint32_t tableSelector,
               const StatusDataBlock* block) {
    if (start < 0) start = 0;
    // A caller may keep other data in the upper half: 0x10001 searches like 1.
    const int wantedKind = kind & 0xFFFF;
    for (int i = start; i < table.count; ++i) {
        const StatusRecord& r = table.records[i];
        // Reached after every real record has failed. For kind 0 and code 0 the answer is index 38
        // in the main table, 6 in the MBMS table and 0 in the MB table.
        if (IsTerminator(r)) return (wantedKind == 0 && code == 0) ? i : -1;
        if (r.kind != wantedKind) continue;
        if (r.codeHigh > 0) {
            // Both ends belong to the range: for 6000 to 6999 the codes 6000 and 6999 match, 5999
            // and 7000 do not.
            if (static_cast<uint32_t>(r.code) > static_cast<uint32_t>(code) || code > r.codeHigh) continue;
        } else if (r.code != code) {
            continue;
        }
        // A record without selector bits passes for every selector.
        if ((r.flags & RECORD_SELECTOR_BITS) && !(tableSelector & RECORD_SELECTOR_BITS)) continue;
        // A negative bit means that kind, code and selector decide alone. All records of the main
        // table are like this, so it can be searched with a null block.
        if (r.bit < 0) return i;
        // Goes on instead of giving up, because a later record with a negative bit could still
        // match.
        if (!block) continue;
        if (r.codeHigh > 0 && HasBit(static_cast<uint32_t>(code), r.bit)) return i;
        uint16_t word;
        // A warning record tests its bit in the condition word, any other record in the detail
        // code.
        if (r.flags & RECORD_WARNING) {
            word = block->condition;
        } else {
            // A plain detail such as 3 has bits 0 and 1 set and would match records for those bits
            // if the range were not checked.
            word = block->detailCode;
            // Only a detail code in this range is a set of condition bits.
            if (word < 0x2000 || word > 0x7FFF) continue;
        }
        if (HasBit(word, r.bit)) return i;
    }
    return -1;
}

// The three flags are independent and add up: another's job with detail code 0 on a network
// printer gives 0x70, while detail code 3 with neither of the others gives 0.
uint32_t SelectionFlagsFor(const StatusDataBlock& block, uint32_t tableSelector) {
    uint32_t flags = 0;
    if (block.jobRelation == JOB_OTHER) flags |= 0x10;
    if (block.detailCode == 0 || block.detailCode == 1) flags |= 0x20;
    if (tableSelector == TABLE_SELECTOR_NETWORK) flags |= 0x40;
    return flags;
}

uint32_t TableSelectorFor(uint32_t channel, uint32_t capabilityBits) {
    // Either condition is enough, so the status channel of a network printer also gets the network
    // selector.
    return (capabilityBits & KX_CAP_NETWORK) || channel == KX_CHANNEL_NETWORK ? TABLE_SELECTOR_NETWORK
                                                                               : TABLE_SELECTOR_LOCAL;
}
