/*
 * Replaces the supplies of an already decoded record with the printer's own list, and rewrites its
 * texts where several colours make the general words too vague. TakeSupplyList converts each
 * record, sorts the result, raises an Ok severity if something is not fine, and then may rebuild
 * detail and message. It reads the severity, status number and message that decoding left, so it
 * has to run after DecodeStatus. The colour table serves both the wording and the sorting.
 */
#include "status/DecodedSupplies.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "resources/pwtres.h"

namespace {

// Colorants with words of their own, in the order their bars stand.
const struct {
    // Compared exactly, case included. The row's index is the colour's rank, so moving a row moves
    // its bar.
    const char* colorant;
    // The label form goes into a supply's label, the other into the subject of a sentence.
    unsigned label;
    unsigned inText;
} kColours[] = {
    {"cyan", IDS_COLOUR_CYAN, IDS_COLOUR_CYAN_IN_TEXT},
    {"magenta", IDS_COLOUR_MAGENTA, IDS_COLOUR_MAGENTA_IN_TEXT},
    {"yellow", IDS_COLOUR_YELLOW, IDS_COLOUR_YELLOW_IN_TEXT},
    {"black", IDS_COLOUR_BLACK, IDS_COLOUR_BLACK_IN_TEXT},
    {"light-cyan", IDS_COLOUR_LIGHT_CYAN, IDS_COLOUR_LIGHT_CYAN_IN_TEXT},
    {"light-magenta", IDS_COLOUR_LIGHT_MAGENTA, IDS_COLOUR_LIGHT_MAGENTA_IN_TEXT},
    {"photo-black", IDS_COLOUR_PHOTO_BLACK, IDS_COLOUR_PHOTO_BLACK_IN_TEXT},
    {"red", IDS_COLOUR_RED, IDS_COLOUR_RED_IN_TEXT},
    {"green", IDS_COLOUR_GREEN, IDS_COLOUR_GREEN_IN_TEXT},
    {"blue", IDS_COLOUR_BLUE, IDS_COLOUR_BLUE_IN_TEXT},
    {"gray", IDS_COLOUR_GRAY, IDS_COLOUR_GRAY_IN_TEXT},
};
const size_t kColourCount = sizeof kColours / sizeof kColours[0];

// A colorant without a row, the empty one included, gets kColourCount (11) and so sorts behind the
// named ones.
size_t ColourRank(const std::string& colorant) {
    for (size_t i = 0; i < kColourCount; ++i)
        if (colorant == kColours[i].colorant) return i;
    return kColourCount;
}

std::string Fill(const std::string& format, const std::string& value) { return ReplaceFirstFormat(format, value); }

ESupplyKind KindOf(uint8_t kind) {
    switch (kind) {
    case KX_SUPPLY_TONER: return ESupplyKind::Toner;
    case KX_SUPPLY_INK: return ESupplyKind::Ink;
    case KX_SUPPLY_DRUM: return ESupplyKind::Drum;
    case KX_SUPPLY_DEVELOPER: return ESupplyKind::Developer;
    case KX_SUPPLY_FUSER: return ESupplyKind::Fuser;
    case KX_SUPPLY_TRANSFER: return ESupplyKind::Transfer;
    case KX_SUPPLY_WASTE: return ESupplyKind::WasteToner;
    case KX_SUPPLY_CLEANER: return ESupplyKind::Cleaner;
    case KX_SUPPLY_STAPLES: return ESupplyKind::Staples;
    default: return ESupplyKind::Other;
    }
}

// The label and subject strings of a kind without a colour.
void KindWords(ESupplyKind kind, bool inkPrinter, unsigned& label, unsigned& subject) {
    switch (kind) {
    case ESupplyKind::Toner: label = IDS_SUPPLY_TONER; break;
    case ESupplyKind::Ink: label = IDS_SUPPLY_INK; break;
    case ESupplyKind::Drum: label = IDS_SUPPLY_DRUM; break;
    case ESupplyKind::Developer: label = IDS_SUPPLY_DEVELOPER; break;
    case ESupplyKind::Fuser: label = IDS_SUPPLY_FUSER; break;
    case ESupplyKind::Transfer: label = IDS_SUPPLY_TRANSFER; break;
    case ESupplyKind::WasteToner: label = inkPrinter ? IDS_SUPPLY_WASTE_INK : IDS_SUPPLY_WASTE_TONER; break;
    case ESupplyKind::Cleaner: label = IDS_SUPPLY_CLEANER; break;
    case ESupplyKind::Staples: label = IDS_SUPPLY_STAPLES; break;
    default: label = IDS_SUPPLY_OTHER; break;
    }
    // The subject's string number is computed from the label's, so a new kind needs both strings,
    // the same distance apart as the others.
    subject = label + (IDS_SUPPLY_TONER_SUBJECT - IDS_SUPPLY_TONER);
}
static_assert(IDS_SUPPLY_OTHER_SUBJECT - IDS_SUPPLY_OTHER == IDS_SUPPLY_TONER_SUBJECT - IDS_SUPPLY_TONER,
              "every kind's subject lies as far from its label");

// The label ("Magenta toner") and the subject ("The magenta toner") of a supply.
void Words(const SDecodedSupply& s, bool inkPrinter, const StringLoader& load, std::string& label,
           std::string& subject) {
    // Only toner and ink are named by colour; a drum with a colorant still gets the plain words of
    // its kind.
    const bool marker = s.kind == ESupplyKind::Toner || s.kind == ESupplyKind::Ink;
    if (marker && !s.colorant.empty()) {
        const size_t rank = ColourRank(s.colorant);
        std::string colour = rank < kColourCount ? load(kColours[rank].label) : std::string();
        std::string inText = rank < kColourCount ? load(kColours[rank].inText) : std::string();
        // Also reached when the colour has a row but the loader returns no text for it.
        if (colour.empty()) {
            // A colorant without words here: the printer's own name for it.
            colour = inText = s.colorant;
            // "orange" gives "Orange" for the label and stays "orange" in the subject. The
            // colorant is not empty here, so index 0 exists; the cast keeps a negative char away
            // from toupper.
            colour[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(colour[0])));
        }
        const bool toner = s.kind == ESupplyKind::Toner;
        label = Fill(load(toner ? IDS_SUPPLY_COLOURED_TONER : IDS_SUPPLY_COLOURED_INK), colour);
        subject = Fill(load(toner ? IDS_SUPPLY_COLOURED_TONER_SUBJECT : IDS_SUPPLY_COLOURED_INK_SUBJECT), inText);
        return;
    }
    unsigned labelId = 0, subjectId = 0;
    KindWords(s.kind, inkPrinter, labelId, subjectId);
    label = load(labelId);
    subject = load(subjectId);
    // A supply this program has no word for keeps the printer's name.
    if (s.kind == ESupplyKind::Other && !s.name.empty()) label = subject = s.name;
}

// Parts whose Low and Empty conditions are told as worn and worn out instead of low and empty.
bool WearsOut(ESupplyKind k) {
    return k == ESupplyKind::Drum || k == ESupplyKind::Fuser || k == ESupplyKind::Transfer ||
           k == ESupplyKind::Cleaner;
}

// Empty and Missing rank alike; the stable sorts then keep such supplies in their earlier order.
int Urgency(ESupplyCondition c) {
    switch (c) {
    case ESupplyCondition::Fine: return 0;
    case ESupplyCondition::Low: return 1;
    default: return 2;
    }
}

// Nothing is clamped here: a level outside 0..100 is either one of the two special values or
// Unknown.
SDecodedLevel LevelOf(int16_t level) {
    SDecodedLevel l;
    if (level >= 0 && level <= 100) {
        l.state = ELevelState::Known;
        l.percent = level;
        return l;
    }
    l.state = level == KX_LEVEL_UNRESTRICTED ? ELevelState::Unrestricted
              : level == KX_LEVEL_SOME_LEFT  ? ELevelState::SomeRemaining
                                             : ELevelState::Unknown;
    return l;
}

// Containers that fill up share the scale of supplies that run out: almost full is Low, full is
// Empty. The receptacle flag later brings back the right words. An unlisted state counts as Fine
// and so raises no warning.
ESupplyCondition ConditionOf(uint8_t state) {
    switch (state) {
    case KX_SUPPLY_LOW: case KX_SUPPLY_ALMOST_FULL: return ESupplyCondition::Low;
    case KX_SUPPLY_EMPTY: case KX_SUPPLY_FULL: return ESupplyCondition::Empty;
    case KX_SUPPLY_MISSING: return ESupplyCondition::Missing;
    default: return ESupplyCondition::Fine;
    }
}

// Statuses the tables have for supplies: consumables low, toner or drum missing, toner
// empty, the waste box full or nearly full, the drum's end of life.
const int kSupplyStatuses[] = {2571, 4237, 4238, 4241, 4250, 4251, 2580};
// String numbers. TakeSupplyList recognises these two statuses by their message text and then
// loads the detail paired with it.
const unsigned kConsumablesLowMessage = 3028, kConsumablesLowDetail = 3068;
const unsigned kReplaceSoonMessage = 3029, kReplaceSoonDetail = 3069;
const unsigned kDetailSeparator = 1382;

// Must give the same result as Lines in DecodedStatusOf.cpp: that one shaped the record's message,
// which is compared below with texts passed through this one.
std::string Lines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\r') out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    return out;
}

}  // namespace

// Here black has its place in the table, rank 3 behind yellow, while TakeSupplyList puts black
// first.
size_t SupplyBarOrder(const std::string& colorant) { return ColourRank(colorant); }

bool IsSupplyStatus(int statusNumber) {
    return std::find(std::begin(kSupplyStatuses), std::end(kSupplyStatuses), statusNumber) != std::end(kSupplyStatuses);
}

std::string SupplyConditionSentence(const SDecodedSupply& s, bool inkPrinter, const StringLoader& load) {
    if (s.condition == ESupplyCondition::Fine) return std::string();
    std::string label, subject;
    Words(s, inkPrinter, load, label, subject);
    switch (s.condition) {
    case ESupplyCondition::Low:
        // The receptacle test goes before WearsOut, so a part that is both is told as filling up.
        if (s.receptacle) return Fill(load(IDS_SUPPLY_MSG_NEARLY_FULL), subject);
        if (WearsOut(s.kind)) return Fill(load(IDS_SUPPLY_MSG_WORN), subject);
        // This sentence takes the label, the others here take the subject, so the format strings
        // must fit that.
        return Fill(load(IDS_SUPPLY_MSG_LOW), label);
    case ESupplyCondition::Empty:
        if (s.receptacle) return Fill(load(IDS_SUPPLY_MSG_FULL), subject);
        if (WearsOut(s.kind)) return Fill(load(IDS_SUPPLY_MSG_WORN_OUT), subject);
        return Fill(load(IDS_SUPPLY_MSG_EMPTY), subject);
    default: return Fill(load(IDS_SUPPLY_MSG_MISSING), subject);
    }
}

void TakeSupplyList(SDecodedStatus& d, const std::vector<KxSupplyRecord>& records, const StringLoader& load) {
    if (records.empty()) return;
    bool inkPrinter = false;
    // Settled before the conversion, because a waste box may stand in the list ahead of the first
    // ink.
    for (const KxSupplyRecord& r : records) inkPrinter = inkPrinter || r.kind == KX_SUPPLY_INK;
    std::vector<SDecodedSupply> list;
    for (const KxSupplyRecord& r : records) {
        SDecodedSupply s;
        s.kind = KindOf(r.kind);
        // strnlen bounds the read to the array, so a name that fills it without a closing zero is
        // still taken whole.
        s.colorant.assign(r.colorant, strnlen(r.colorant, sizeof r.colorant));
        s.name.assign(r.name, strnlen(r.name, sizeof r.name));
        // -1 means no colour. The mask leaves 24 bits, so a real colour never turns negative.
        s.rgb = (r.flags & KX_SUPPLY_COLOURED) ? static_cast<int32_t>(r.rgb & 0xFFFFFF) : -1;
        s.receptacle = (r.flags & KX_SUPPLY_RECEPTACLE) != 0;
        s.level = LevelOf(r.level);
        s.condition = ConditionOf(r.state);
        std::string subject;
        Words(s, inkPrinter, load, s.label, subject);
        list.push_back(s);
    }
    auto group = [](const SDecodedSupply& s) {
        if (s.kind == ESupplyKind::Toner || s.kind == ESupplyKind::Ink) return 0;
        return s.kind == ESupplyKind::Drum ? 1 : 2;
    };
    // Stable, so supplies that compare equal, such as two drums, keep the printer's order. Cyan,
    // drum, black, yellow becomes black, cyan, yellow, drum.
    std::stable_sort(list.begin(), list.end(), [&](const SDecodedSupply& a, const SDecodedSupply& b) {
        if (group(a) != group(b)) return group(a) < group(b);
        // The black toner first: it is the toner of the reply, which the faces that show
        // one toner read (Toner()); the others in the order of their bars.
        if (group(a) == 0) {
            const bool blackA = a.colorant == "black", blackB = b.colorant == "black";
            if (blackA != blackB) return blackA;
            return ColourRank(a.colorant) < ColourRank(b.colorant);
        }
        if (group(a) == 2) return Urgency(a.condition) > Urgency(b.condition);
        return false;
    });
    d.supplies = list;

    // The sentences of the supplies that are not fine, most urgent first.
    std::vector<const SDecodedSupply*> told;
    // The pointers lead into d.supplies, so that vector must not be changed from here to the end.
    for (const SDecodedSupply& s : d.supplies)
        if (s.condition != ESupplyCondition::Fine) told.push_back(&s);
    // Urgency alone counts here, across the groups: with black low and the drum empty, the drum is
    // told first.
    std::stable_sort(told.begin(), told.end(), [](const SDecodedSupply* a, const SDecodedSupply* b) {
        return Urgency(a->condition) > Urgency(b->condition);
    });
    // With nothing to tell, severity and texts stay as decoded; the supplies have already been
    // replaced.
    if (told.empty()) return;
    if (d.severity == EStatusSeverity::Ok) {
        d.severity = EStatusSeverity::Warning;
        d.supplyWarning = true;
    }
    // A printer with one toner or ink has the tables' own words for each condition ("Toner
    // is empty"); only several colours need the supply named.
    int markers = 0;
    for (const SDecodedSupply& s : d.supplies)
        markers += s.kind == ESupplyKind::Toner || s.kind == ESupplyKind::Ink ? 1 : 0;
    // Any other status keeps its own texts: a ready printer (1000) with low toner becomes a
    // warning but still says it is ready. Markers that are fine count too, as they make a bare
    // "toner" ambiguous.
    if (!IsSupplyStatus(d.statusNumber) || markers < 2) return;
    // The "running low" detail lists what runs low: here each supply by its name, in
    // the form the tables' own list has (what precedes "%s" on its line begins each
    // further entry).
    unsigned detailId = 0;
    // Needs the message as decoding left it, so the message is rewritten only at the end.
    if (d.message == Lines(load(kConsumablesLowMessage))) detailId = kConsumablesLowDetail;
    if (d.message == Lines(load(kReplaceSoonMessage))) detailId = kReplaceSoonDetail;
    const std::string detail = detailId ? load(detailId) : std::string();
    const size_t at = detail.find("%s");
    if (at != std::string::npos) {
        // Finds where the line holding "%s" begins. In "Low:\n- %s" the mark is at 7 and the line
        // starts at 5, so the prefix is "- ". The test for 0 keeps at - 1 from wrapping round.
        const size_t lineStart = at > 0 && detail.rfind('\n', at - 1) != std::string::npos ? detail.rfind('\n', at - 1) + 1 : 0;
        const std::string prefix = detail.substr(lineStart, at - lineStart);
        const std::string separator = load(kDetailSeparator);
        std::string list;
        // The first entry gets no prefix, since the detail already has it in front of "%s"; later
        // ones bring separator and prefix along.
        for (const SDecodedSupply* s : told) list += (list.empty() ? "" : separator + prefix) + s->label;
        d.detail = Lines(ReplaceFirstFormat(detail, list));
    }
    std::string message;
    // One sentence per line. None is empty, because fine supplies were left out of the list.
    for (const SDecodedSupply* s : told)
        message += (message.empty() ? "" : "\n") + SupplyConditionSentence(*s, inkPrinter, load);
    d.message = message;
}
