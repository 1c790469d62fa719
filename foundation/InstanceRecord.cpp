/*
 * Keeps a table in shared memory that tells which windows are open for a printer and user. Lookups
 * first cut the key to its stored length, then walk the records from the start, skipping free ones
 * and stopping at the end mark or the last whole record. Adding reuses a matching record, then a
 * free one, then the end mark's own; removing clears one window slot and frees the record once the
 * other slots are empty. The first byte of the key name doubles as the record's state, which
 * dictates the order of the writes. No lock is taken here, so keeping other writers out during a
 * call is up to the caller.
 */
#include "foundation/InstanceRecord.h"

#include <cstdio>
#include <cstring>

namespace {

const char kTablePrefix[] = "PwtV3MapFile_Page_01_";

// A field written by another process may lack its terminator: take at most size - 1
// bytes and terminate.
void ReadField(const uint8_t* record, size_t offset, size_t size, char* out) {
    const char* field = reinterpret_cast<const char*>(record + offset);
    size_t n = 0;
    while (n + 1 < size && field[n] != '\0') ++n;
    std::memcpy(out, field, n);
    out[n] = '\0';
}

// Clearing the whole field first removes the rest of a longer earlier name and supplies the
// terminator. A 320-byte field takes at most 319 characters; null text leaves it empty.
void WriteField(uint8_t* record, size_t offset, size_t size, const char* text) {
    char* field = reinterpret_cast<char*>(record + offset);
    std::memset(field, 0, size);
    size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1) n = size - 1;
    if (n) std::memcpy(field, text, n);
}

// Reads the low byte first, one byte at a time, so the address needs no alignment: bytes 34 12 00
// 00 give 0x1234.
uint32_t ReadWord(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteWord(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Names are compared as the spooler treats them: without case. Only ASCII letters fold,
// so every copy agrees whatever its code page.
bool SameName(const char* a, const char* b) {
    // A shorter name differs where its zero meets a letter, so neither string is read past its
    // end.
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == 0) return true;
    }
}

// Lookup names cut the way they are stored, so an over-long name still finds its record.
struct CBoundedKey {
    char key[INSTANCE_KEY_SIZE];
    char user[INSTANCE_USER_SIZE];
    explicit CBoundedKey(const CInstanceKey& k) {
        std::snprintf(key, sizeof key, "%s", k.KeyName());
        std::snprintf(user, sizeof user, "%s", k.user ? k.user : "");
    }
};

// The port field is not compared: the same printer and user on another port share one record.
bool Matches(const uint8_t* record, const CBoundedKey& k) {
    char key[INSTANCE_KEY_SIZE];
    char user[INSTANCE_USER_SIZE];
    ReadField(record, INSTANCE_KEY_OFFSET, INSTANCE_KEY_SIZE, key);
    ReadField(record, INSTANCE_USER_OFFSET, INSTANCE_USER_SIZE, user);
    return SameName(key, k.key) && SameName(user, k.user);
}

// How many whole records the mapped bytes hold.
size_t RecordsIn(size_t size) {
    // A partial record at the end is left out, so 2000 bytes hold 2 records; a larger mapping
    // still counts as 64.
    size_t n = size / INSTANCE_RECORD_SIZE;
    return n < INSTANCE_RECORD_COUNT ? n : INSTANCE_RECORD_COUNT;
}

}  // namespace

int InstanceTableName(const char* model, char* out, size_t size) {
    if (!out || size == 0) return 0;
    size_t limit = size < INSTANCE_NAME_SIZE ? size : INSTANCE_NAME_SIZE;
    int n = std::snprintf(out, limit, "%s%s", kTablePrefix, model ? model : "");
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length it wanted, not the length it wrote, so a cut name has to be
    // measured again.
    return static_cast<int>(std::strlen(out));
}

// The slots do not follow the order of the kinds: status is at 904, preferences (kind 0) at 908,
// kind 3 at 912 and kind 5 at 916, which ends exactly at the record's 920 bytes.
int InstanceSlotOffset(int kind) {
    switch (kind) {
    case INSTANCE_KIND_STATUS:
    case INSTANCE_KIND_STATUS2: return INSTANCE_SLOT_OFFSET;
    case INSTANCE_KIND_PREFERENCES: return INSTANCE_SLOT_OFFSET + 4;
    case INSTANCE_KIND_3: return INSTANCE_SLOT_OFFSET + 8;
    case INSTANCE_KIND_5: return INSTANCE_SLOT_OFFSET + 12;
    default: return -1;
    }
}

int FindOrAddRecord(uint8_t* table, size_t size, const CInstanceKey& key, int kind, uint32_t window,
                    uint32_t* liveWindow, IsLiveWindowFn isLive, void* context) {
    if (liveWindow) *liveWindow = 0;
    const int slot = InstanceSlotOffset(kind);
    if (!table || slot < 0) return INSTANCE_FAILED;
    const CBoundedKey k(key);
    // A key whose first byte reads as free or as the end mark could never be found again.
    const uint8_t lead = static_cast<uint8_t>(k.key[0]);
    // This also refuses an empty key name, which is what a key without printer and port yields.
    if (lead == INSTANCE_FREE || lead == INSTANCE_END_MARK) return INSTANCE_FAILED;
    const size_t count = RecordsIn(size);
    uint8_t* firstFree = nullptr;
    uint8_t* target = nullptr;
    size_t i = 0;
    for (; i < count; ++i) {
        uint8_t* record = table + i * INSTANCE_RECORD_SIZE;
        if (record[0] == INSTANCE_END_MARK) break;
        if (record[0] == INSTANCE_FREE) {
            // The walk goes on after a free record, because the key may still stand in a later
            // one; stopping here could create a duplicate.
            if (!firstFree) firstFree = record;
            continue;
        }
        if (!Matches(record, k)) continue;
        const uint32_t held = ReadWord(record + slot);
        // Without an isLive callback a stored handle counts as dead and is replaced.
        if (held != 0 && isLive && isLive(held, context)) {
            if (liveWindow) *liveWindow = held;
            return INSTANCE_LIVE;
        }
        // Only this kind's slot changes; windows of other kinds in the record stay registered.
        WriteWord(record + slot, window);
        return INSTANCE_ADDED;
    }
    if (firstFree) {
        target = firstFree;
    } else if (i < count) {
        // The end mark's record is taken; the mark moves to the next record, which must
        // still lie inside the table.
        if (i + 1 >= count) return INSTANCE_FAILED;
        target = table + i * INSTANCE_RECORD_SIZE;
        // The new mark is written before the old one is overwritten, so a walk that passes record
        // i finds its end at i + 1. With the mark at 5, record 5 is filled and 6 becomes the mark.
        // In a full-size table a mark at 63 cannot move, so that record is not handed out.
        table[(i + 1) * INSTANCE_RECORD_SIZE] = INSTANCE_END_MARK;
    } else {
        return INSTANCE_FAILED;
    }
    WriteField(target, INSTANCE_PORT_OFFSET, INSTANCE_PORT_SIZE, key.port);
    WriteField(target, INSTANCE_USER_OFFSET, INSTANCE_USER_SIZE, k.user);
    // The 20 bytes are the 4 reserved ones and the four slots, so no handle of an earlier owner
    // survives. This must come before the slot is stored.
    std::memset(target + INSTANCE_RESERVED_OFFSET, 0, 20);
    WriteWord(target + slot, window);
    // The key name goes last: its first byte is what marks the record as used.
    WriteField(target, INSTANCE_KEY_OFFSET, INSTANCE_KEY_SIZE, k.key);
    return INSTANCE_ADDED;
}

// Returns 1 for a matching record even if its slot was already 0. A freed record keeps its old
// bytes apart from the first; FindOrAddRecord overwrites them on reuse.
int RemoveRecord(uint8_t* table, size_t size, const CInstanceKey& key, int kind) {
    const int slot = InstanceSlotOffset(kind);
    if (!table || slot < 0) return 0;
    const CBoundedKey k(key);
    const size_t count = RecordsIn(size);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* record = table + i * INSTANCE_RECORD_SIZE;
        if (record[0] == INSTANCE_END_MARK) break;
        if (record[0] == INSTANCE_FREE || !Matches(record, k)) continue;
        bool othersEmpty = true;
        for (int s = 0; s < 4; ++s) {
            const int offset = INSTANCE_SLOT_OFFSET + 4 * s;
            // The slot being cleared is left out of the test, since it still holds its window at
            // this point.
            if (offset != slot && ReadWord(record + offset) != 0) othersEmpty = false;
        }
        if (othersEmpty) record[0] = INSTANCE_FREE;
        WriteWord(record + slot, 0);
        return 1;
    }
    return 0;
}

int ForEachUsedRecord(const uint8_t* table, size_t size, VisitRecordFn visit, void* context) {
    if (!table || !visit) return 0;
    const size_t count = RecordsIn(size);
    int visited = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = table + i * INSTANCE_RECORD_SIZE;
        if (record[0] == INSTANCE_END_MARK) break;
        if (record[0] == INSTANCE_FREE) continue;
        CInstanceRecordView view;
        // The index is the position in the table, with free records counted, so it can be larger
        // than the number visited.
        view.index = static_cast<int>(i);
        ReadField(record, INSTANCE_KEY_OFFSET, INSTANCE_KEY_SIZE, view.keyName);
        ReadField(record, INSTANCE_PORT_OFFSET, INSTANCE_PORT_SIZE, view.portName);
        ReadField(record, INSTANCE_USER_OFFSET, INSTANCE_USER_SIZE, view.userName);
        view.statusWindow = ReadWord(record + INSTANCE_SLOT_OFFSET);
        view.preferencesWindow = ReadWord(record + INSTANCE_SLOT_OFFSET + 4);
        view.window3 = ReadWord(record + INSTANCE_SLOT_OFFSET + 8);
        view.window5 = ReadWord(record + INSTANCE_SLOT_OFFSET + 12);
        // Counted before the call, so the record at which the visitor stops is included. The view
        // lives on the stack and is valid only during that call.
        ++visited;
        if (!visit(view, context)) break;
    }
    return visited;
}
