/*
 * Answers popup, picture, button and merge questions from a decoded data block plus the table
 * record, extras and items that came with it. GetSeverity reads the record's flags and decides
 * which block field Compare looks at; Compare in turn drives IsNewPopup. GetNotifyItem picks the
 * one item that stands for the status, and the popup and printing state decisions build on it. The
 * user's choices and the daily limit are fetched from the installed environment at every call, so
 * the same object can answer differently later. The merge methods change the data block and
 * extension but leave the record and items alone.
 */
#include "status/StatusObject.h"

#include <cstring>

#include "kxapi/KxStatusReply.h"
#include "status/NotifyItems.h"
#include "status/StatusEnvironment.h"

namespace {

bool IsTrimmed(char c) { return c == ' ' || c == '\0'; }

}  // namespace

// Without a block the data is zeroed, because Compare, GetDisplayFlags and others read m_block
// without looking at m_hasData first.
CStatusObject::CStatusObject(const StatusDataBlock* block, const StatusRecordBlock& record,
                             std::vector<StatusRecordExtra> extras, std::vector<StatusItemNode> items)
    : m_hasData(block ? 1 : 0), m_record(record), m_extras(std::move(extras)), m_items(std::move(items)) {
    if (block)
        m_block = *block;
    else
        std::memset(&m_block, 0, sizeof m_block);
}

StatusReplyExtension ReadReplyExtension(const uint8_t* reply, size_t size) {
    StatusReplyExtension e;
    // The whole extension lies in the reply, or none of it is read.
    if (!reply || size < static_cast<size_t>(kKxExtModelOffset + kKxExtModelSize)) return e;
    if (std::memcmp(reply + kKxExtOffset, kKxExtMark, kKxExtMarkSize) != 0) return e;
    // State bytes beyond kKxStateNone become kKxStateUnknown, so later code meets no value outside
    // the known range.
    auto state = [](uint8_t b) { return b <= kKxStateNone ? b : static_cast<uint8_t>(kKxStateUnknown); };
    e.present = true;
    e.tonerState = state(reply[kKxExtTonerState]);
    e.secondState = state(reply[kKxExtSecondState]);
    e.paperState = state(reply[kKxExtPaperState]);
    const char* text = reinterpret_cast<const char*>(reply + kKxExtReasonOffset);
    // The reason may fill its whole field without a terminating zero, so the field size bounds the
    // scan.
    size_t n = 0;
    while (n < kKxExtReasonSize && text[n]) ++n;
    // Printable ASCII only: the words come from the printer.
    for (size_t i = 0; i < n; ++i) e.reason += (text[i] >= 0x20 && text[i] < 0x7F) ? text[i] : '?';
    // Keeps the length the reply states even when the text is cut to the field;
    // ExtensionModelMatches needs the uncut length.
    e.modelLength = reply[kKxExtModelLength];
    const size_t m = e.modelLength < kKxExtModelSize ? e.modelLength : kKxExtModelSize;
    e.model.assign(reinterpret_cast<const char*>(reply + kKxExtModelOffset), m);
    return e;
}

bool ExtensionModelMatches(const StatusReplyExtension& e, const std::string& configured) {
    if (!e.present || e.modelLength == 0) return true;
    // A cut model can only be compared over the bytes that were kept, so the full lengths must
    // agree first. With a stated length of 40 and 32 bytes kept, a configured name of 40
    // characters matches when its first 32 are equal.
    if (configured.size() != e.modelLength) return false;
    return configured.compare(0, e.model.size(), e.model) == 0;
}

// A choice that cannot be read counts as 0, which IsPopupNeeded takes as no popup.
int CStatusObject::ChoiceOf(int code) const {
    int sound = 0, mode = 0;
    if (StatusEnvironment().NotifySetting(code, &sound, &mode) != 0) return 0;
    return mode;
}

int CStatusObject::HasReplyData(StatusDataBlock* out) {
    if (out) GetReplyData(out);
    return m_hasData ? 1 : 0;
}

// Changes the object's own block, not just the copy, so Block() shows the cleared bytes
// afterwards. A second call changes nothing more.
int CStatusObject::GetReplyData(StatusDataBlock* out) {
    if (!m_hasData) return 0;
    // The top bit of these bytes is a flag the window must not see as part of the value.
    for (int offset = 24; offset <= 27; ++offset) {
        uint8_t& b = m_block.supply[offset - 18];
        // 0x85 becomes 0x05, while 0x80, 0xFE and 0xFF stay whole.
        if (b >= 0x81 && b <= 0xFD) b &= 0x7F;
    }
    if (out) *out = m_block;
    return 1;
}

// The error flag wins when a record carries both flags.
int CStatusObject::GetSeverity() const {
    if (m_record.flags & RECORD_ERROR) return STATUS_SEVERITY_ERROR;
    if (m_record.flags & RECORD_WARNING) return STATUS_SEVERITY_WARNING;
    return STATUS_SEVERITY_NONE;
}

int CStatusObject::GetPrintingState() const {
    if (!m_hasData) return PRINTING_NO_DATA;
    int s = m_block.activity == 0 ? PRINTING_IDLE : PRINTING_ACTIVE;
    // Item 999 counts as printing even when the activity byte is zero, but status 1000 below
    // overrides both. Statuses 1006 and 1014 read as held only while nothing prints.
    if (GetNotifyItem() == 999) s = PRINTING_ACTIVE;
    const int number = StatusNumber();
    if (number == 1000) return PRINTING_IDLE;
    if ((number == 1006 || number == 1014) && s != PRINTING_ACTIVE) return PRINTING_HELD;
    return s;
}

// With several items and a nonzero condition, the first once-a-day item is returned if the daily
// popup is due. Failing that, the last item set to popup wins, since each one replaces the
// candidate. If neither exists, the first item stands for the status.
int CStatusObject::GetNotifyItem() const {
    if (m_items.empty()) return 0;
    if (m_items.size() == 1) return m_items[0].code;
    if (m_block.condition != 0) {
        const StatusItemNode* candidate = nullptr;
        for (const StatusItemNode& node : m_items) {
            const int choice = ChoiceOf(node.code);
            if (choice == NOTIFY_ONCE_A_DAY) {
                if (IsDailyPopupDue()) return node.code;
            } else if (choice == NOTIFY_POPUP) {
                candidate = &node;
            }
        }
        if (candidate) return candidate->code;
    }
    return m_items[0].code;
}

int CStatusObject::IsPopupNeeded(int* sound) const {
    const int item = GetNotifyItem();
    int soundValue = 0, mode = 0;
    if (StatusEnvironment().NotifySetting(item, &soundValue, &mode) != 0) mode = 0;
    if (sound) *sound = soundValue;
    if (mode == NOTIFY_ONCE_A_DAY) return IsDailyPopupDue();
    return mode != 0 ? 1 : 0;
}

// A popup is new when the status number differs or when this object has bits the other lacks; the
// same or fewer bits stay quiet. For a warning, one item with a choice other than NOTIFY_NONE is
// then enough.
int CStatusObject::IsNewPopup(const CStatusObject* other) const {
    if (!other) return IsPopupNeeded(nullptr);
    switch (Compare(other)) {
    case 2:
        return IsPopupNeeded(nullptr);
    case 1:
        break;
    default:
        return 0;
    }
    if (GetSeverity() != STATUS_SEVERITY_WARNING) return IsPopupNeeded(nullptr);
    // With condition 0x5 now and 0x1 before, 0x4 is gained.
    const uint16_t gained = static_cast<uint16_t>(m_block.condition & ~other->m_block.condition);
    if (gained == 0) return 0;
    for (const StatusItemNode& node : m_items)
        if (ChoiceOf(node.code) != NOTIFY_NONE) return 1;
    return 0;
}

// On a day other than the stored one the popup is due at once. On the same day it needs a low bit
// not yet shown and an item set to once a day: low bits 0x3 with 0x1 shown leave 0x2. This only
// reads the limit; it does not record that a popup was shown.
int CStatusObject::IsDailyPopupDue() const {
    IStatusEnvironment& env = StatusEnvironment();
    uint32_t date = 0, shown = 0;
    if (!env.DailyLimit(&date, &shown)) return 0;
    if (date != env.Today()) return 1;
    if ((GetConsumablesLowBits() & ~shown) == 0) return 0;
    for (const StatusItemNode& node : m_items)
        if (ChoiceOf(node.code) == NOTIFY_ONCE_A_DAY) return 1;
    return 0;
}

int CStatusObject::IsDailyLimitedPopupDue() const {
    return ChoiceOf(GetNotifyItem()) == NOTIFY_ONCE_A_DAY && IsDailyPopupDue() ? 1 : 0;
}

int CStatusObject::IsKeepAtClose() const { return (StatusFlags() & STATUS_FLAG_KEEP_AT_CLOSE) ? 1 : 0; }

// The fields are compared as bit sets, not as numbers: 0x2 against 0x6 gives -1, but 0x5 against
// 0x6 gives 1, because one bit of its own outweighs those it lacks.
int CStatusObject::Compare(const CStatusObject* other) const {
    if (!other || other->StatusNumber() != StatusNumber()) return 2;
    uint32_t a, b;
    switch (GetSeverity()) {
    case STATUS_SEVERITY_WARNING:
        a = m_block.condition;
        b = other->m_block.condition;
        break;
    case STATUS_SEVERITY_ERROR:
        a = m_block.detailCode & 0xFFFu;
        b = other->m_block.detailCode & 0xFFFu;
        break;
    default:
        return other->GetSeverity() == STATUS_SEVERITY_ERROR && (other->m_block.detailCode & 0xFFF) != 0 ? -1 : 0;
    }
    if (a == b) return 0;
    return (a & ~b) ? 1 : -1;
}

// Returns 0 with nothing changed when other is null or its mode is 1. Another object without data
// clears this one's data and still counts as merged. The status code and job host are not taken
// over, so the block keeps matching the record.
int CStatusObject::MergeFrom(const CStatusObject* other) {
    if (!other) return 0;
    if (!other->m_hasData) {
        m_hasData = 0;
        std::memset(&m_block, 0, sizeof m_block);
        m_extension = StatusReplyExtension();
        return 1;
    }
    const StatusDataBlock& from = other->m_block;
    if (from.mode == 1) return 0;
    m_block.jobRelation = from.jobRelation;
    m_block.condition = from.condition;
    m_block.supply[BLOCK_EXTRA_BYTE - 18] = from.supply[BLOCK_EXTRA_BYTE - 18];
    m_block.activity = from.activity;
    m_block.detailCode = from.detailCode;
    // Copies the 14 bytes at block offsets 18 to 31; supply starts at offset 18.
    std::memcpy(m_block.supply, from.supply, 31 - 18 + 1);
    m_extension = other->m_extension;
    return 1;
}

// Keeps only the condition bits both objects have: 0x5 here and 0x6 there leave 0x4. The old value
// must be saved first because MergeFrom overwrites it.
int CStatusObject::MergeCommon(const CStatusObject* other) {
    const uint16_t before = m_block.condition;
    if (MergeFrom(other) != 1) return 0;
    m_block.condition &= before;
    return 1;
}

// Leaves out the two top bits; GetJobFigure reads 0x4000 for itself.
uint32_t CStatusObject::GetConsumablesLowBits() const { return m_block.condition & 0x3FFFu; }

// Another computer's job gets neither a command nor a stopper. If both flags of a pair are set,
// the first one wins.
int CStatusObject::GetAutoCommand(int* stopperKind) const {
    int command = 0, stopper = 0;
    if (m_hasData && m_block.jobRelation != JOB_OTHER) {
        const uint32_t f = StatusFlags();
        command = (f & STATUS_FLAG_AUTO_1) ? 1 : (f & STATUS_FLAG_AUTO_2) ? 2 : 0;
        stopper = (f & STATUS_FLAG_STOPPER_1) ? 1 : (f & STATUS_FLAG_STOPPER_2) ? 2 : 0;
    }
    if (stopperKind) *stopperKind = stopper;
    return command;
}

int CStatusObject::GetJobFigure() const {
    if (!m_hasData || m_block.mode != 0) return 0;
    if (StatusFlags() & STATUS_FLAG_JOB_CONTEXT) {
        const bool ownErrorWhilePrinting = m_block.jobRelation != JOB_OTHER && GetSeverity() == STATUS_SEVERITY_ERROR &&
                                           GetPrintingState() == PRINTING_ACTIVE;
        return ownErrorWhilePrinting ? 3 : 2;
    }
    return (m_block.condition & 0x4000) ? 1 : 0;
}

// Figure 3 forces both 0xC0000 buttons on and figure 2 takes them away; for other figures the
// record's own bits stand.
uint32_t CStatusObject::GetButtonInfo(int* figure) const {
    uint32_t b = StatusFlags() & STATUS_FLAG_BUTTONS;
    const int f = GetJobFigure();
    if (f == 3) b |= 0xC0000;
    if (f == 2) b &= ~0xC0000u;
    if (figure) *figure = f;
    return b;
}

// Starts from the record's display value and fills in what depends on the data. With both nibbles
// all ones, status code 1000 (0x3E8) puts 0x00E80000 there.
uint32_t CStatusObject::GetDisplayFlags() const {
    uint32_t v = static_cast<uint32_t>(m_record.display);
    const uint32_t code = m_block.statusCode;
    // A nibble of all ones asks for the matching nibble of the status code.
    if ((v & 0x000F0000) == 0x000F0000) v = (v & ~0x000F0000u) | ((code & 0x0F) << 16);
    if ((v & 0x00F00000) == 0x00F00000) v = (v & ~0x00F00000u) | ((code & 0xF0) << 16);
    const uint32_t detail = m_block.detailCode;
    // Details in this range add to the same nibbles: 0x6123 sets 0x00230000, and its 0x100 bit
    // sets 0x02000000.
    if (detail >= 0x6000 && detail <= 0x7FFF) {
        v |= (detail & 0x0F) << 16;
        v |= (detail & 0xF0) << 16;
        if (detail & 0x200) v |= 0x01000000;
        if (detail & 0x100) v |= 0x02000000;
    }
    const uint32_t cond = m_block.condition;
    // Moves condition bits 6 to 9 to display bits 16 to 19.
    v |= (cond & 0x3C0) << 10;
    if (cond & 0x1) v |= 0x00100000;
    if (cond & 0x4) v |= 0x01000000;
    if (cond & 0x2) v |= 0x02000000;
    return v;
}

// The pointers refer to fields of the same structure, so a plain copy would still point into the
// original. Returns null when memory runs out.
std::unique_ptr<StatusPictureInfo> CStatusObject::GetPictureInfo() const {
    std::unique_ptr<StatusPictureInfo> info(new (std::nothrow) StatusPictureInfo());
    if (!info) return nullptr;
    info->picture = m_record.picture;
    info->icon = m_record.overlay;
    info->pictures = &info->picture;
    info->pictureCount = 1;
    info->icons = &info->icon;
    info->iconCount = 1;
    info->iconKey = m_record.overlay;
    info->partCount = 0;
    info->partKey = 0;
    for (const StatusRecordExtra& e : m_extras) {
        if (e.part < 6010) continue;
        bool seen = false;
        for (int i = 0; i < info->partCount; ++i) seen = seen || info->partIds[i] == e.part;
        if (seen || info->partCount == STATUS_MAX_RECORDS) continue;
        info->partIds[info->partCount++] = e.part;
        // Part 6012 sets bit 2. Parts from 6042 up are listed but have no bit in the key.
        if (e.part - 6010 < 32) info->partKey |= 1u << (e.part - 6010);
    }
    info->parts = info->partIds;
    info->displayFlags = GetDisplayFlags();
    return info;
}

std::string CStatusObject::JobHostName() const {
    if (!m_hasData) return std::string();
    size_t n = sizeof m_block.jobHost;
    while (n > 0 && IsTrimmed(m_block.jobHost[n - 1])) --n;
    return std::string(m_block.jobHost, n);
}

int CStatusObject::GetProtocolError(int* code) const {
    if (code) *code = m_block.protocolError;
    return m_block.protocolError != 0 ? 1 : 0;
}

// The data block, extension and library code stay; a caller that changes the status number must
// adjust the block itself.
void CStatusObject::ReplaceRecord(const CStatusObject& from) {
    m_record = from.m_record;
    m_extras = from.m_extras;
    m_items = from.m_items;
}
