/*
 * Finds the table records for a status code and builds or changes status objects from them.
 * CreateStatusObject decodes the reply, searches with the resulting code and copies the records
 * found into a new object. DecodeReply runs a search of its own when the job belongs to another
 * computer, as the status code may have to change before the main search. ChangeStatusInfo builds
 * a temporary object by option code and moves its record into the existing one. The tables are
 * tried in a fixed order, and a later one is consulted only when those before it gave nothing.
 */
#include <cstring>
#include <new>

#include "status/NotifyItems.h"
#include "status/StatusEnvironment.h"
#include "status/StatusInfo.h"

namespace {

// Whether a match's flags byte suits the selection flags of the search.
bool Accepts(int32_t recordFlags, uint32_t selection) {
    // The sign bit 0x80 selects the rule: with it set, only bit 0x40 must agree with the
    // selection. Otherwise a selection with 0x20 wants a record with 0x20 and ignores 0x10;
    // without it the 0x10 bits must agree. So selection 0x30 takes flags 0x20 and refuses 0x10,
    // while selection 0x10 does the reverse.
    const int8_t f = static_cast<int8_t>(recordFlags & 0xFF);
    const uint32_t fb = static_cast<uint8_t>(f);
    if (f < 0) return ((fb ^ selection) & 0x40) == 0;
    if (selection & 0x20) return (fb & 0x20) != 0;
    return ((fb ^ selection) & 0x10) == 0;
}

}  // namespace

int CStatusInfo::SearchStatusInfo(int kind, int code, uint32_t tableSelector, const StatusDataBlock* block,
                                  const StatusRecord* results[STATUS_MAX_RECORDS], uint32_t selectionFlags) {
    CStatusTrace trace(Env(), "CStatusInfo::SearchStatusInfo");
    int count = 0;

    const StatusTable& main = MainStatusTable();
    for (int i = FindRecord(main, 0, kind, code, tableSelector, block); i >= 0;
         i = FindRecord(main, i + 1, kind, code, tableSelector, block)) {
        // Each match replaces the one before until one is accepted, so if none suits the flags the
        // last match is still used. This table yields at most one record.
        results[0] = &main.records[i];
        count = 1;
        if (Accepts(main.records[i].flags, selectionFlags)) break;
    }
    if (count) return count;

    const StatusTable& mb = MbStatusTable();
    for (int i = FindRecord(mb, 0, kind, code, tableSelector, block); i >= 0 && count < STATUS_MAX_RECORDS;
         i = FindRecord(mb, i + 1, kind, code, tableSelector, block)) {
        trace.Write("MB Table index : %d\n", i);
        results[count++] = &mb.records[i];
    }
    if (count) return count;

    // Matches come in groups that share their texts; the largest group wins, and between
    // groups of one size the one of lower priority.
    const StatusTable& mbms = MbmsStatusTable();
    const StatusRecord* best[STATUS_MAX_RECORDS];
    int bestCount = 0;
    const StatusRecord* group[STATUS_MAX_RECORDS];
    int groupCount = 0;
    auto closeGroup = [&]() {
        // Groups of 2, 3 and 3 records with priorities 5, 7 and 4 leave the third as best. On
        // equal size and priority the earlier group stays. best[0] is read only when the sizes are
        // equal and above zero, so it has been filled by then.
        if (groupCount > bestCount ||
            (groupCount == bestCount && groupCount > 0 && group[0]->priority < best[0]->priority)) {
            std::memcpy(best, group, sizeof(group[0]) * static_cast<size_t>(groupCount));
            bestCount = groupCount;
        }
        groupCount = 0;
    };
    for (int i = FindRecord(mbms, 0, kind, code, tableSelector, block); i >= 0;
         i = FindRecord(mbms, i + 1, kind, code, tableSelector, block)) {
        const StatusRecord* r = &mbms.records[i];
        // Only neighbouring matches form a group; the same texts further down the table start a
        // new one.
        if (groupCount > 0 && (r->message != group[0]->message || r->detail != group[0]->detail)) closeGroup();
        group[groupCount++] = r;
        // The group array is full here, and no other group could be larger, so the search can end.
        if (groupCount == STATUS_MAX_RECORDS) break;
    }
    // The last group has no successor to close it, so it is closed here.
    closeGroup();
    if (bestCount) {
        trace.Write("MBMS Table StatusCnt : %d\n", bestCount);
        for (int i = 0; i < bestCount; ++i) results[i] = best[i];
        return bestCount;
    }

    // A code without record still shows the default status of its kind.
    if (block) {
        int i = FindRecord(main, 0, kind, 0, 0, nullptr);
        if (i >= 0) results[count++] = &main.records[i];
    }
    trace.Write("StatusCnt : %d\n", count);
    return count;
}

int CStatusInfo::DecodeReply(StatusDataBlock* block, const uint8_t* reply, size_t size, int kind,
                             uint32_t tableSelector) {
    // Only result 2 goes on to the tables; 0 and 1 are returned as they are.
    const int decoded = DecodeReplyBytes(block, reply, size);
    if (decoded != 2) return decoded;
    // Another computer's job: some statuses read differently for it.
    StatusDataBlock& b = *block;
    const StatusRecord* found[STATUS_MAX_RECORDS];
    uint32_t select = (b.detailCode == 0 || b.detailCode == 1) ? 0x30 : 0x10;
    // Without a record the decoded status code stands, and the reply still counts as decoded.
    if (SearchStatusInfo(kind, b.statusCode, tableSelector, block, found, select) == 0) return 1;
    const int item = found[0]->item;
    const uint32_t flags = static_cast<uint32_t>(found[0]->statusFlags);
    switch (item) {
    case 4:
        if (b.detailCode > 1) {
            b.statusCode = 1;
        } else {
            // With detail 0 or 1 the other computer's status becomes 1000, so the job host is
            // blanked as well.
            std::memset(b.jobHost, ' ', sizeof b.jobHost);
            b.statusCode = 1000;
        }
        break;
    case 12:
        if ((flags & STATUS_FLAG_OTHER_JOB_IS_3) ||
            ((flags & 0x000E0000) && !(flags & STATUS_FLAG_JOB_CONTEXT)))
            b.statusCode = 3;
        break;
    case 999:
        b.statusCode = 1;
        break;
    default:
        // Items without a row, or of a class other than 1, keep the decoded status code.
        if (const NotifyItemRow* row = FindNotifyItem(item))
            if (row->itemClass == 1) b.statusCode = 3;
        break;
    }
    return 1;
}

CStatusObject* CStatusInfo::CreateStatusObject(uint32_t channel, const uint8_t* reply, size_t size, int optionCode) {
    IStatusEnvironment& env = Env();
    CStatusTrace trace(env, "CStatusInfo::CreateStatusObject");
    trace.Write("Channel : %08x\n", channel);
    if (reply) {
        trace.Write("Status  :\n");
        trace.Dump(reply, size);
    } else {
        trace.Write("Status  : No data\n");
        trace.Write("Option  : %d\n", optionCode);
    }

    const int kind = env.ChannelKind(channel);
    StatusDataBlock block;
    // SelectionFlagsFor is given this block even when no reply was decoded, so it must be zeroed.
    std::memset(&block, 0, sizeof block);
    bool hasBlock = false;
    uint32_t selector = TABLE_SELECTOR_NONE;
    int statusNumber = 0;
    if (reply) {
        selector = TableSelectorFor(channel, env.ChannelCapabilities(channel));
        // A reply on a channel of another kind is not decoded; the status number stays 0 and the
        // object gets no data.
        if (kind == 1) {
            if (!DecodeReply(&block, reply, size, kind, selector)) return nullptr;
            hasBlock = true;
            statusNumber = block.statusCode;
        }
    }
    trace.Write("StatusNo : %d\n", statusNumber);
    // A nonzero option code takes precedence over the status number, even when a reply was
    // decoded.
    const int code = optionCode != 0 ? optionCode : statusNumber;

    const StatusRecord* found[STATUS_MAX_RECORDS];
    const int count = SearchStatusInfo(kind, code, selector, hasBlock ? &block : nullptr, found,
                                       SelectionFlagsFor(block, selector));
    if (count == 0) return nullptr;

    // The first record supplies the texts, pictures and flags; the others contribute only their
    // extras and items.
    const StatusRecord& first = *found[0];
    StatusRecordBlock record = {first.kind,    first.code,    first.codeHigh, first.priority, first.flags,
                                first.message, first.detail,  first.picture,  first.overlay,  first.display,
                                first.sound,   first.statusFlags, first.reserved};
    // Communication statuses carry no printer data.
    if (hasBlock && (first.item == 11 || first.item == 14)) hasBlock = false;
    if (first.item == 4) record.statusFlags |= STATUS_FLAG_AUTO_2 | STATUS_FLAG_STOPPER_2;

    try {
        std::vector<StatusRecordExtra> extras;
        std::vector<StatusItemNode> items;
        extras.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) extras.push_back({found[i]->bit, found[i]->help, found[i]->part, found[i]->item});
        for (const StatusRecordExtra& e : extras)
            if (const NotifyItemRow* row = FindNotifyItem(e.item))
                items.push_back({row->text, row->code, row->itemClass, row->defaultChoice});
        // Keeps the list from being empty, so GetNotifyItem can return the record's item even when
        // it has no row.
        if (items.empty()) items.push_back({0, first.item, 0, 0});
        CStatusObject* object = new CStatusObject(hasBlock ? &block : nullptr, record, std::move(extras), std::move(items));
        if (hasBlock) object->SetExtension(ReadReplyExtension(reply, size));
        return object;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int CStatusInfo::ChangeStatusInfo(CStatusObject* object, int statusNumber) {
    CStatusTrace trace(Env(), "CStatusInfo::ChangeStatusInfo");
    if (!object) return 0;
    if (object->StatusNumber() == statusNumber) {
        trace.Write("StatusNo : %d\n", statusNumber);
        return 1;
    }
    // Passing the number as option code with no reply finds the record through the tables alone.
    CStatusObject* fresh = CreateStatusObject(Env().ChannelOfKind(object->Record().kind), nullptr, 0, statusNumber);
    // The search may yield a record with another number; the object is still untouched at this
    // point, so a failure leaves it as it was.
    if (!fresh || fresh->StatusNumber() != statusNumber) {
        delete fresh;
        return 0;
    }
    // Ready and "no status yet" show no job.
    const bool idle = statusNumber == 1000 || statusNumber == 10;
    StatusDataBlock& block = object->MutableBlock();
    // An object without data keeps its block fields as they are, apart from the job host, which is
    // blanked below for an idle status.
    if (object->HasData()) {
        block.statusCode = static_cast<uint16_t>(statusNumber);
        if (idle) {
            block.activity = 0;
            block.detailCode = 1;
        }
    }
    object->ReplaceRecord(*fresh);
    if (idle) std::memset(block.jobHost, ' ', sizeof block.jobHost);
    // ReplaceRecord has copied everything needed, so the temporary object can go.
    delete fresh;
    trace.Write("StatusNo : %d\n", statusNumber);
    return 1;
}
