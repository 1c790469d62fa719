// The plain records of status analysis: the decoded reply (status data block), the rows
// of the status tables and the parts of a status object built from them. Pure.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// The decoded form of one status reply; the status window reads it by these offsets.
struct StatusDataBlock {
    uint8_t valid;          // 0: 1 once decoded
    uint8_t version;        // 1: 100
    uint8_t protocolError;  // 2
    uint8_t reserved3;
    uint16_t statusCode;    // 4
    uint8_t activity;       // 6
    uint8_t reserved7;
    uint16_t detailCode;    // 8
    uint16_t detailA;       // 10
    uint16_t detailB;       // 12
    uint8_t mode;           // 14
    uint8_t reserved15;
    uint16_t condition;     // 16: low 14 bits are the consumables-low bits
    uint8_t supply[19];     // 18..36: supply and tray bytes, supply[i] is offset 18 + i
    char jobHost[64];       // 37: zero-filled after the name
    uint8_t jobRelation;    // 101: JOB_NONE, JOB_THIS_OR_UNDECIDED, JOB_OTHER
};
#pragma pack(pop)
static_assert(sizeof(StatusDataBlock) == 102, "the block is 102 bytes");
static_assert(offsetof(StatusDataBlock, jobHost) == 37, "job host at 37");

enum { JOB_NONE = 0, JOB_THIS_OR_UNDECIDED = 1, JOB_OTHER = 2 };
enum { STATUS_BLOCK_SIZE = 102, STATUS_REPLY_MIN = 251, JOB_HOST_SIZE = 64 };

// Block offsets the window reads.
enum {
    BLOCK_TONER_LEVEL = 21,
    BLOCK_SECOND_LEVEL = 22,
    BLOCK_PAPER_SIZE = 24,
    BLOCK_PAPER_LEVEL = 28,
    BLOCK_TRAY_CODE = 32,
    BLOCK_EXTRA_BYTE = 36,
};

// One row of a status table.
struct StatusRecord {
    int32_t kind;         // 1: reply of a kind-1 channel, 0: status without reply
    int32_t code;         // the status code, or a range's lower bound
    int32_t codeHigh;     // a range's upper bound; 0 or below: the single code
    int32_t priority;     // tie-break between groups of one table (lower wins)
    int32_t flags;        // RECORD_*
    int32_t message;      // string IDs
    int32_t detail;
    int32_t bit;          // bit tested against the block, -1 none
    int32_t help;
    int32_t picture;
    int32_t overlay;
    int32_t part;         // part picture, 6010 and up, 0 none
    int32_t display;      // display flags of the picture
    int32_t sound;
    int32_t item;         // notification item code; 1 and 999 have no item
    int32_t statusFlags;  // STATUS_FLAG_*
    int32_t reserved;
};
static_assert(sizeof(StatusRecord) == 68, "records are 68 bytes");

enum : int32_t {
    RECORD_ERROR = 0x02,
    RECORD_WARNING = 0x04,  // also: the bit test reads the condition bits
    RECORD_DETAIL_ROWS = 0x08,
    RECORD_SELECT_10 = 0x10,
    RECORD_SELECT_20 = 0x20,
    RECORD_SELECT_40 = 0x40,
    RECORD_SELECT_80 = 0x80,
    RECORD_SELECTOR_BITS = 0x300,
};

// Status numbers the programs act on by name.
enum : int {
    STATUS_NO_CONNECTION = 20,  // "No connection to the printer"
    STATUS_UNREADABLE = 30,     // "Printer status cannot be read"
    STATUS_READY = 1000,
    STATUS_PRINTING = 1002,
};

enum : uint32_t {
    TABLE_SELECTOR_NONE = 0,
    TABLE_SELECTOR_LOCAL = 0x100,
    TABLE_SELECTOR_NETWORK = 0x200,
};

enum : uint32_t {
    STATUS_FLAG_FOUR_DIGITS = 0x00000004,
    STATUS_FLAG_TWO_DIGITS = 0x00000800,
    STATUS_FLAG_BUTTON_OK = 0x00010000,
    STATUS_FLAG_BUTTON_A = 0x00020000,
    STATUS_FLAG_BUTTON_B = 0x00040000,
    STATUS_FLAG_BUTTON_CANCEL = 0x00080000,
    STATUS_FLAG_BUTTONS = 0x000F0000,
    STATUS_FLAG_WINDOW_1 = 0x00100000,
    STATUS_FLAG_WINDOW_2 = 0x00200000,
    STATUS_FLAG_NO_DUMMY = 0x00400000,
    STATUS_FLAG_JOB_CONTEXT = 0x00800000,
    STATUS_FLAG_AUTO_1 = 0x01000000,
    STATUS_FLAG_AUTO_2 = 0x02000000,
    STATUS_FLAG_STOPPER_1 = 0x04000000,
    STATUS_FLAG_STOPPER_2 = 0x08000000,
    STATUS_FLAG_OTHER_JOB_IS_3 = 0x10000000,
    STATUS_FLAG_KEEP_AT_CLOSE = 0x20000000,
};

// Fields 0 to 6, 9, 10, 12, 13, 15 and 16 of the first record found.
struct StatusRecordBlock {
    int32_t kind;
    int32_t code;  // the object's status number
    int32_t codeHigh;
    int32_t priority;
    int32_t flags;
    int32_t message;
    int32_t detail;
    int32_t picture;
    int32_t overlay;
    int32_t display;
    int32_t sound;
    int32_t statusFlags;
    int32_t reserved;
};
static_assert(sizeof(StatusRecordBlock) == 52, "13 values");

// One per record found, in order.
struct StatusRecordExtra {
    int32_t bit;
    int32_t help;
    int32_t part;
    int32_t item;
};

// One per extra whose item is in the notification item table.
struct StatusItemNode {
    int32_t text;
    int32_t code;
    uint16_t itemClass;
    uint16_t defaultChoice;
};

enum { STATUS_MAX_RECORDS = 16 };
