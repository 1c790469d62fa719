/*
 * Turns a status object into one decoded record: texts first, then severity and connection cause,
 * then, when the object carries a data block, the supplies and the tray. DecodeStatus drives it
 * all; the status number picks the severity branch and later sets supply conditions that the
 * block's bytes do not tell. Levels pass through Known or NoNumber, so a percentage is set only
 * where a number stands behind it. The last step looks over the finished supplies, so it must stay
 * behind the code that fills them.
 */
#include "status/DecodedStatusOf.h"

#include "kxapi/KxApiTypes.h"
#include "kxapi/KxStatusReply.h"
#include "resources/PaperSizes.h"
#include "resources/pwtres.h"

namespace {

// Display flags of the window's consumables line (Part of the status object's rules):
// the toner icon blinks, the second consumable's bar is red.
const uint32_t kTonerBlink = 0x00010000;
const uint32_t kSecondLow = 0x00100000;

// 20 and 30 are the numbers StatusData.h calls STATUS_NO_CONNECTION and STATUS_UNREADABLE; the two
// sets must agree.
enum : int {
    STATUS_WAITING = 10,
    STATUS_COMM_FAILURE = 20,
    STATUS_CHECK_FAILURE = 30,
    STATUS_WRONG_MODEL = 40,
    STATUS_TONER_EMPTY = 4241,
    STATUS_NO_TONER = 4237,
    STATUS_WASTE_FULL = 4250,
    STATUS_WASTE_ALMOST_FULL = 2580,
    STATUS_DRUM_OVER = 4251,
};

// Drops the '\r' of a "\r\n" pair and turns a lone '\r' into '\n': "a\r\nb\rc" gives "a\nb\nc".
std::string Lines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            out += '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

ELevelState StateOf(uint8_t kxState) {
    switch (kxState) {
    case kKxStateKnown: return ELevelState::Known;
    case kKxStateSomeRemaining: return ELevelState::SomeRemaining;
    case kKxStateUnrestricted: return ELevelState::Unrestricted;
    case kKxStateNone: return ELevelState::None;
    default: return ELevelState::Unknown;
    }
}

// Clamps to 0..100, so callers may pass raw bytes: 120 becomes 100, -1 becomes 0.
SDecodedLevel Known(int percent) {
    SDecodedLevel l;
    l.state = ELevelState::Known;
    l.percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    return l;
}

SDecodedLevel NoNumber(ELevelState state) {
    SDecodedLevel l;
    l.state = state;
    return l;
}

}  // namespace

// Both TLS codes give one cause. None makes DecodeStatus choose a cause from the status number
// instead.
EConnectionFailure ConnectionFailureOf(int code) {
    switch (code) {
    case KX_ERR_NOT_FOUND: return EConnectionFailure::NotFound;
    case KX_ERR_RESOLVE: return EConnectionFailure::Resolve;
    case KX_ERR_REFUSED: return EConnectionFailure::Refused;
    case KX_ERR_NO_AGENT_ANSWER: return EConnectionFailure::NoAgentAnswer;
    case KX_ERR_CERT_CHANGED: return EConnectionFailure::CertificateChanged;
    case KX_ERR_TLS:
    case KX_ERR_TLS_REQUIRED: return EConnectionFailure::Tls;
    default: return EConnectionFailure::None;
    }
}

unsigned ConnectionFailureMessageId(EConnectionFailure cause) {
    switch (cause) {
    case EConnectionFailure::NotFound: return IDS_MSG_NOT_FOUND;
    case EConnectionFailure::NoAgentAnswer: return IDS_MSG_NO_AGENT_ANSWER;
    case EConnectionFailure::Resolve: return IDS_MSG_RESOLVE;
    case EConnectionFailure::Refused: return IDS_MSG_REFUSED;
    case EConnectionFailure::CertificateChanged: return IDS_MSG_CERT_CHANGED;
    default: return 0;
    }
}

SDecodedStatus DecodeStatus(const CStatusObject& status, const StringLoader& load) {
    SDecodedStatus d;
    d.statusNumber = status.StatusNumber();
    d.message = Lines(ComposeMessage(status, load));
    d.detail = Lines(ComposeDetailText(status, load));
    d.jobHost = status.JobHostName();
    d.consumablesLow = status.GetConsumablesLowBits();
    const int printing = status.GetPrintingState();
    d.printing = printing == PRINTING_IDLE     ? EPrintingState::Idle
                 : printing == PRINTING_ACTIVE ? EPrintingState::Printing
                 : printing == PRINTING_HELD   ? EPrintingState::Held
                                               : EPrintingState::NoData;

    switch (d.statusNumber) {
    case STATUS_WAITING: d.severity = EStatusSeverity::Waiting; break;
    case STATUS_COMM_FAILURE:
    case STATUS_CHECK_FAILURE:
        d.severity = EStatusSeverity::NoConnection;
        d.libraryCode = status.LibraryCode();
        d.connection = ConnectionFailureOf(d.libraryCode);
        // The library's code wins; the status number decides only when the code names no cause: 30
        // gives Unreadable, 20 gives NoAnswer.
        if (d.connection == EConnectionFailure::None)
            d.connection = d.statusNumber == STATUS_CHECK_FAILURE ? EConnectionFailure::Unreadable
                                                                  : EConnectionFailure::NoAnswer;
        break;
    case STATUS_WRONG_MODEL:
        d.severity = EStatusSeverity::NoConnection;
        d.connection = EConnectionFailure::WrongModel;
        break;
    default: {
        const int s = status.GetSeverity();
        d.severity = s == STATUS_SEVERITY_ERROR     ? EStatusSeverity::Error
                     : s == STATUS_SEVERITY_WARNING ? EStatusSeverity::Warning
                                                    : EStatusSeverity::Ok;
    }
    }
    // Without a block the supplies and the tray stay as constructed, and texts, severity and cause
    // are the whole result.
    if (!status.HasData()) return d;

    const StatusDataBlock& b = status.Block();
    const StatusReplyExtension& ext = status.Extension();
    const uint32_t display = status.GetDisplayFlags();

    // The toner line as the window draws it: 0xFF none, 0xFE no number, else per cent.
    const uint8_t toner = b.supply[BLOCK_TONER_LEVEL - 18];
    if (toner != kKxLevelNone) {
        SDecodedSupply s;
        s.kind = ESupplyKind::Toner;
        s.label = load(IDS_LOW_TONER);
        // The extension may refine a missing number to "some remaining" or "unrestricted". If it
        // claims a known level or none, it contradicts the byte, and the state stays Unknown.
        if (toner == kKxLevelUnknown)
            s.level = NoNumber(ext.present && ext.tonerState != kKxStateKnown && ext.tonerState != kKxStateNone
                                   ? StateOf(ext.tonerState)
                                   : ELevelState::Unknown);
        else
            s.level = Known(toner);
        if (display & kTonerBlink) s.condition = ESupplyCondition::Low;
        // Comes after the blink test so that Empty replaces Low when both apply.
        if (d.statusNumber == STATUS_TONER_EMPTY || d.statusNumber == STATUS_NO_TONER)
            s.condition = ESupplyCondition::Empty;
        d.supplies.push_back(s);
    }
    // The second consumable has no unknown byte: the extension tells one it has.
    const uint8_t second = b.supply[BLOCK_SECOND_LEVEL - 18];
    const bool secondWithoutNumber = ext.present && ext.secondState != kKxStateKnown && ext.secondState != kKxStateNone;
    if (second != kKxLevelNone || secondWithoutNumber) {
        SDecodedSupply s;
        s.kind = ESupplyKind::Drum;
        s.label = load(IDS_LOW_SECOND);
        // The byte goes first: the extension's state is used only when the byte says there is no
        // level.
        s.level = second != kKxLevelNone ? Known(second) : NoNumber(StateOf(ext.secondState));
        if (display & kSecondLow) s.condition = ESupplyCondition::Low;
        if (d.statusNumber == STATUS_DRUM_OVER) s.condition = ESupplyCondition::Empty;
        d.supplies.push_back(s);
    }
    // The waste box is listed only while the status is about it, and without a level, since the
    // status number is all that is read here.
    if (d.statusNumber == STATUS_WASTE_FULL || d.statusNumber == STATUS_WASTE_ALMOST_FULL) {
        SDecodedSupply s;
        s.kind = ESupplyKind::WasteToner;
        s.label = load(IDS_ORDER_WASTE_TONER);
        s.level = NoNumber(ELevelState::Unknown);
        // For a box that fills up, Empty stands for full and Low for nearly full.
        s.condition = d.statusNumber == STATUS_WASTE_FULL ? ESupplyCondition::Empty : ESupplyCondition::Low;
        d.supplies.push_back(s);
    }

    // The tray line: code 0 or 0xFF is no tray.
    const uint8_t tray = b.supply[BLOCK_TRAY_CODE - 18];
    if (tray != 0 && tray != 0xFF) {
        d.tray.present = true;
        d.tray.code = tray;
        d.tray.name = load(IDS_TRAY_NAME);
        // The top bit of the size byte is a flag, as the window reads it.
        uint8_t code = b.supply[BLOCK_PAPER_SIZE - 18];
        // 0x89 becomes 0x09. 0x80, 0xFE and 0xFF lie outside the range and reach the lookup
        // unchanged; masking 0x80 would turn it into 0.
        if (code >= 0x81 && code <= 0xFD) code &= 0x7F;
        const unsigned id = PaperSizeTextId(code);
        std::string size = id ? load(id) : std::string();
        // Two fallbacks in turn, for a code without a text and for a text the loader returns
        // empty.
        if (size.empty()) size = load(IDS_PAPER_UNKNOWN);
        if (size.empty()) size = load(IDS_PAPER_OTHER);
        d.tray.paperSize = size;
        // Without an extension the byte is read as signed, so 0xFF is -1 and Known makes it 0 per
        // cent.
        if (ext.present && ext.paperState != kKxStateKnown)
            d.tray.level = NoNumber(StateOf(ext.paperState));
        else
            d.tray.level = Known(static_cast<signed char>(b.supply[BLOCK_PAPER_LEVEL - 18]));
    }

    // The window warns of a consumable running low even while the printer is ready.
    if (d.severity == EStatusSeverity::Ok)
        for (const SDecodedSupply& s : d.supplies)
            if (s.condition != ESupplyCondition::Fine) {
                // Only Ok is raised, so an error or a lost connection keeps its severity.
                // supplyWarning records that the warning comes from a supply and not from the
                // status itself.
                d.severity = EStatusSeverity::Warning;
                d.supplyWarning = true;
            }
    return d;
}
