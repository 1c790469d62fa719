// The shared instance table as bytes: 64 records of 920 bytes in memory that every copy of
// the program for one model maps. Nothing here trusts the bytes; other processes write
// them, so names are read as bounded strings and every walk stops at the table's end.
#pragma once
#include <cstddef>
#include <cstdint>

enum : size_t {
    INSTANCE_RECORD_COUNT = 64,
    INSTANCE_RECORD_SIZE = 920,
    INSTANCE_TABLE_SIZE = INSTANCE_RECORD_COUNT * INSTANCE_RECORD_SIZE,  // 58880
    INSTANCE_KEY_OFFSET = 0,
    INSTANCE_KEY_SIZE = 320,
    INSTANCE_PORT_OFFSET = 320,
    INSTANCE_PORT_SIZE = 320,
    INSTANCE_USER_OFFSET = 640,
    INSTANCE_USER_SIZE = 260,
    INSTANCE_RESERVED_OFFSET = 900,
    INSTANCE_SLOT_OFFSET = 904,  // four 32-bit window slots follow
    INSTANCE_NAME_SIZE = 260,    // the mapping's name, terminator included
};

// First byte of a record: 0 = free, 0xFF = end mark (no record after it is in use).
enum : uint8_t { INSTANCE_FREE = 0x00, INSTANCE_END_MARK = 0xFF };

// Kinds of window a record holds. 1 and 2 share the status window's slot.
enum {
    INSTANCE_KIND_PREFERENCES = 0,
    INSTANCE_KIND_STATUS = 1,
    INSTANCE_KIND_STATUS2 = 2,
    INSTANCE_KIND_3 = 3,
    INSTANCE_KIND_5 = 5,
};

// Results of a lookup.
enum { INSTANCE_ADDED = 0, INSTANCE_LIVE = 1, INSTANCE_FAILED = 2 };

// "PwtV3MapFile_Page_01_" + model, cut to 259 characters; the result is the length.
// `out` must hold `size` bytes; INSTANCE_NAME_SIZE is enough.
int InstanceTableName(const char* model, char* out, size_t size);

// The offset of a kind's window slot within a record, or -1 for a kind without one.
int InstanceSlotOffset(int kind);

// Whom a record belongs to. The key name is the printer, or the port when the printer
// is empty; the user is the log-on name. Both are compared without case.
struct CInstanceKey {
    const char* printer;
    const char* port;
    const char* user;
    const char* KeyName() const { return printer && *printer ? printer : (port ? port : ""); }
};

// Tells whether a stored 32-bit window handle still names a window.
using IsLiveWindowFn = bool (*)(uint32_t window, void* context);

// Looks the key up and registers `window` in the slot of `kind`. INSTANCE_LIVE with
// *liveWindow set when the slot already holds a live window (the slot is left alone),
// INSTANCE_ADDED when the window was stored (in the matching record, a free record, or
// the end mark's record, whose mark then moves on), INSTANCE_FAILED when the table is
// full or the kind has no slot. `size` is the number of bytes mapped at `table`.
int FindOrAddRecord(uint8_t* table, size_t size, const CInstanceKey& key, int kind, uint32_t window,
                    uint32_t* liveWindow, IsLiveWindowFn isLive, void* context);

// Clears the slot of `kind` in the matching record; the record is freed when no other
// slot holds a window. 1 if a record matched.
int RemoveRecord(uint8_t* table, size_t size, const CInstanceKey& key, int kind);

// A used record as read from the table: names bounded and terminated, slots decoded.
struct CInstanceRecordView {
    int index;
    char keyName[INSTANCE_KEY_SIZE];
    char portName[INSTANCE_PORT_SIZE];
    char userName[INSTANCE_USER_SIZE];
    uint32_t statusWindow;       // kinds 1 and 2
    uint32_t preferencesWindow;  // kind 0
    uint32_t window3;
    uint32_t window5;
};

// Calls `visit` for every used record before the end mark (at most 64); stops early when
// it returns false. Returns the number of records visited.
using VisitRecordFn = bool (*)(const CInstanceRecordView& record, void* context);
int ForEachUsedRecord(const uint8_t* table, size_t size, VisitRecordFn visit, void* context);
