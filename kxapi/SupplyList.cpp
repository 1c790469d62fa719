/*
 * Turns what a printer says about its consumables into one list of SupplyInfo, read from an IPP
 * reply or from Printer MIB answers. Both readers build the list first and then apply the
 * printer's reasons and alerts, because a condition can only be aimed at supplies already listed.
 * A condition becomes an Aim, Apply picks the supplies it means, and Raise moves their state up,
 * never down. Levels end as a percent or a kSupply mark, and a receptacle's percent is how full it
 * is. PackSupplies and SortByUrgency work on a finished list.
 */
#include "kxapi/SupplyList.h"

#include "kxapi/AlertList.h"
#include "kxapi/KeyValueText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace mib {
const COid& ColorantEntry() {
    // Parsed once, on the first call; later calls get a reference to the same object, which stays
    // valid while the program runs.
    static const COid o = [] {
        COid oid;
        ParseOidText("1.3.6.1.2.1.43.12.1.1", oid);
        return oid;
    }();
    return o;
}
}  // namespace mib

namespace {

struct Colour {
    const char* name;  // the name kept for the supply
    uint32_t rgb;
};
// The first entry of a colour value is the name a bare "#RRGGBB" is given.
const Colour kColours[] = {
    {"black", 0x000000},        {"cyan", 0x00FFFF},          {"magenta", 0xFF00FF},     {"yellow", 0xFFFF00},
    {"red", 0xFF0000},          {"green", 0x00FF00},         {"blue", 0x0000FF},        {"white", 0xFFFFFF},
    {"gray", 0x808080},         {"grey", 0x808080},          {"light-gray", 0xC0C0C0},  {"light-grey", 0xC0C0C0},
    {"light-black", 0x404040},  {"photo-black", 0x000000},   {"matte-black", 0x000000}, {"light-cyan", 0x80FFFF},
    {"light-magenta", 0xFF80FF}, {"orange", 0xFFA500},       {"violet", 0xEE82EE},
};

// Both sides go through FoldedWord, so the table can keep readable names such as "light-cyan" and
// still match other spellings that fold alike. The pointer is into the static table and needs no
// freeing; null means no such name.
const Colour* ColourNamed(const std::string& name) {
    const std::string f = FoldedWord(name);
    for (const Colour& c : kColours)
        if (f == FoldedWord(c.name)) return &c;
    return nullptr;
}

// "#RRGGBB" (the first of several, as multi-colour cartridges send); kSupplyNoColour else.
uint32_t ColourValue(const std::string& s) {
    if (s.size() < 7 || s[0] != '#') return kSupplyNoColour;
    uint32_t v = 0;
    for (size_t i = 1; i < 7; ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return kSupplyNoColour;
        // Each digit pushes the earlier ones up by four bits: "#80FFFF" gives 0x8, then 0x80, and
        // ends as 0x80FFFF.
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    // After the six digits only the end or another '#' may follow. "#00FFFF#FF00FF" gives
    // 0x00FFFF, while "#00FFFF80" is refused rather than cut.
    return s.size() == 7 || s[7] == '#' ? v : kSupplyNoColour;
}

// Printable ASCII, cut at the first NUL and at `limit` bytes, blanks trimmed.
std::string Printable(const std::string& bytes, size_t limit) {
    std::string s;
    for (char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b == 0 || s.size() >= limit) break;
        // Each byte outside printable ASCII becomes one blank, so a two-byte UTF-8 letter inside a
        // word leaves two blanks there.
        s += b >= 0x20 && b < 0x7F ? ch : ' ';
    }
    // Trimming comes after the cut, so leading blanks use up part of the limit. Text of nothing
    // but blanks, or none at all, gives an empty string.
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Byte limits for text taken from the printer. Names from kColours bypass kColorantLimit; the
// longest of them, "light-magenta", has 13 bytes.
enum { kNameLimit = 47, kColorantLimit = 19 };

// Sets the colorant from a name or a value; names that mean "none" leave it empty.
void SetColorant(SupplyInfo& s, const std::string& text) {
    const std::string f = FoldedWord(text);
    if (f.empty() || f == "unknown" || f == "other" || f == "none" || f == "nocolor") return;
    if (const Colour* c = ColourNamed(text)) {
        s.colorant = c->name;
        s.rgb = c->rgb;
        return;
    }
    const uint32_t v = ColourValue(text);
    if (v != kSupplyNoColour) {
        // The value is kept even when no table entry has it. The colorant is then empty but rgb is
        // set, which is enough to stop ColorantFromName from guessing a colour from the name.
        s.rgb = v;
        s.colorant = SupplyColorantOfColour(v);
        return;
    }
    // An unknown name, say "Clear", is kept as "clear" with no rgb, so conditions that mention it
    // can still be matched.
    std::string lower;
    for (char c : Printable(text, kColorantLimit)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s.colorant = lower;
}

// A toner or ink the printer gave no colorant for, named "Cyan Toner" or the like.
void ColorantFromName(SupplyInfo& s) {
    // What the printer said about the colour wins over the name. The callers must therefore run
    // SetColorant and fill in s.name before this.
    if (!s.colorant.empty() || s.rgb != kSupplyNoColour) return;
    if (s.kind != SupplyKind::Toner && s.kind != SupplyKind::Ink) return;
    std::string word;
    // The added blank ends the last word, so a name that finishes with its colour, such as "Toner
    // Cyan", is matched inside the loop as well.
    const std::string text = s.name + " ";
    for (char ch : text) {
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            word += ch;
            continue;
        }
        // Any character that is not a letter ends a word, and two in a row leave an empty one,
        // which is not looked up. The first word that names a colour decides.
        const Colour* c = word.empty() ? nullptr : ColourNamed(word);
        word.clear();
        if (c) {
            s.colorant = c->name;
            s.rgb = c->rgb;
            return;
        }
    }
}

// Whole-word lookup, not a search within the text; an empty or unlisted type is Other. The readers
// also depend on Waste from here to recognise a receptacle when the printer sends no class.
SupplyKind KindOfName(const std::string& type) {
    static const struct {
        const char* folded;
        SupplyKind kind;
    } kTypes[] = {
        {"toner", SupplyKind::Toner},         {"tonercartridge", SupplyKind::Toner}, {"mattetoner", SupplyKind::Toner},
        {"ink", SupplyKind::Ink},             {"inkcartridge", SupplyKind::Ink},     {"inkribbon", SupplyKind::Ink},
        {"matteink", SupplyKind::Ink},        {"solidwax", SupplyKind::Ink},         {"ribbonwax", SupplyKind::Ink},
        {"opc", SupplyKind::Drum},            {"photoconductor", SupplyKind::Drum},  {"drum", SupplyKind::Drum},
        {"developer", SupplyKind::Developer}, {"fuser", SupplyKind::Fuser},          {"fuseroil", SupplyKind::Fuser},
        {"fuseroilwick", SupplyKind::Fuser},  {"fusercleaningpad", SupplyKind::Fuser}, {"fuseroiler", SupplyKind::Fuser},
        {"transferunit", SupplyKind::Transfer}, {"transferbelt", SupplyKind::Transfer},
        {"wastetoner", SupplyKind::Waste},    {"wasteink", SupplyKind::Waste},       {"wastewax", SupplyKind::Waste},
        {"wastewater", SupplyKind::Waste},    {"wastepaper", SupplyKind::Waste},     {"waste", SupplyKind::Waste},
        {"cleanerunit", SupplyKind::Cleaner}, {"cleaner", SupplyKind::Cleaner},
        {"staples", SupplyKind::Staples},     {"stitchingwire", SupplyKind::Staples},
    };
    const std::string f = FoldedWord(type);
    for (const auto& t : kTypes)
        if (f == t.folded) return t.kind;
    return SupplyKind::Other;
}

// PrtMarkerSuppliesTypeTC.
SupplyKind KindOfMibType(int64_t type) {
    // Switches on the full 64-bit number, so an oversized value cannot be cut down to a listed
    // code; it ends as Other like the rest.
    switch (type) {
    case 3: case 21: case 35: return SupplyKind::Toner;
    case 5: case 6: case 7: case 12: case 13: case 36: return SupplyKind::Ink;
    case 9: return SupplyKind::Drum;
    case 10: return SupplyKind::Developer;
    case 11: case 15: case 17: case 19: case 22: return SupplyKind::Fuser;
    case 20: return SupplyKind::Transfer;
    case 4: case 8: case 14: case 24: case 26: return SupplyKind::Waste;
    case 18: return SupplyKind::Cleaner;
    case 29: case 32: return SupplyKind::Staples;
    default: return SupplyKind::Other;
    }
}

// part of whole in percent, 0..100, for 0 <= part and 0 < whole; exact while part * 100
// fits in 64 bits, within a percent beyond.
int ShareOf(int64_t part, int64_t whole) {
    // Also covers a level reported above the capacity. Below this line part is less than whole,
    // and the division rounds down: 299 of 300 is 99, and 1 of 300 is 0.
    if (part >= whole) return 100;
    if (part <= std::numeric_limits<int64_t>::max() / 100) return static_cast<int>(part * 100 / whole);
    // Reached only when whole is larger still than a 64-bit maximum over 100, so whole / 100
    // cannot be 0. That divisor is rounded down, which can push the quotient past 100; hence the
    // min.
    return static_cast<int>(std::min<int64_t>(100, part / (whole / 100)));
}

// The level of a supply as the Printer MIB (and printer-supply, which copies it) gives
// it: what is left of a consumed supply, the room left in a receptacle.
int LevelOf(bool haveLevel, int64_t level, bool haveMax, int64_t max, bool receptacle) {
    if (!haveLevel) return kSupplyUnknown;
    // The two negative codes with a meaning are taken out before the general test for negatives,
    // which would turn them into unknown.
    if (level == -1) return kSupplyUnrestricted;
    if (level == -3) return kSupplySomeLeft;
    if (level < 0) return kSupplyUnknown;
    // A level without a usable capacity is real but cannot be made a percent. This also keeps a
    // zero capacity away from the division in ShareOf.
    if (!haveMax || max <= 0) return kSupplyNoShare;
    const int left = ShareOf(level, max);
    // A receptacle reports the room left, so it is turned round: 30 of 100 left gives 70, meaning
    // 70 percent full. With no room left it gives 100 - 0 = 100.
    return receptacle ? 100 - left : left;
}

// Ranks states for Raise and SortByUrgency. Empty, Full and Missing share the top rank, so none of
// them replaces or sorts before another.
int Severity(SupplyState s) {
    switch (s) {
    case SupplyState::Ok: return 0;
    case SupplyState::Low: case SupplyState::AlmostFull: return 1;
    default: return 2;
    }
}

// The one place where a reader changes a state. It first translates the condition to suit the
// supply, so Low aimed at a waste container becomes AlmostFull; Missing fits both sorts and passes
// unchanged.
void Raise(SupplyInfo& s, SupplyState to) {
    // Conditions that mean filling are the receptacle's, emptying the consumed supply's.
    if (s.receptacle) {
        if (to == SupplyState::Low) to = SupplyState::AlmostFull;
        if (to == SupplyState::Empty) to = SupplyState::Full;
    } else {
        if (to == SupplyState::AlmostFull) to = SupplyState::Low;
        if (to == SupplyState::Full) to = SupplyState::Empty;
    }
    // Strictly greater, so on equal rank the state set first stays: a supply already Empty does
    // not become Missing, and a later Low does not soften it.
    if (Severity(to) > Severity(s.state)) s.state = to;
}

// A consumed supply with nothing left is empty whatever the capacity; a receptacle's
// level alone never says it is full.
void StateFromLevel(SupplyInfo& s, bool levelIsZero) {
    // Takes the printer's raw zero and not s.level, since 1 of 300 also rounds to 0 percent
    // without being empty, and a supply with no known capacity has no percent at all.
    if (!s.receptacle && levelIsZero) Raise(s, SupplyState::Empty);
}

// One condition the printer reported, aimed at supplies by kind, colour or number.
struct Aim {
    // Apply tries the selectors in the order index, colorant, kinds. The default state Ok stands
    // for "nothing recognised", and Apply drops such an Aim.
    SupplyState state = SupplyState::Ok;
    std::vector<SupplyKind> kinds;  // the kinds the condition is about; empty: any
    std::string colorant;           // folded; "" none
    int index = 0;                  // 0 none
};

// The empty list means any kind here, but Apply does not let an Aim with neither index, colorant
// nor kinds select anything.
bool KindIn(SupplyKind k, const std::vector<SupplyKind>& kinds) {
    return kinds.empty() || std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// A condition named for one supply goes to it; one named for a kind goes to the only
// supply of that kind, and to none when several could be meant.
void Apply(std::vector<SupplyInfo>& list, const Aim& aim) {
    if (aim.state == SupplyState::Ok) return;
    // Pointers into the list are collected before any state changes, because whether a kind is
    // ambiguous is known only after the whole list has been seen. They hold because Apply neither
    // adds nor removes entries.
    std::vector<SupplyInfo*> hit;
    for (SupplyInfo& s : list) {
        // An index decides alone, and the kinds are not looked at.
        if (aim.index) {
            if (s.index == aim.index) hit.push_back(&s);
        } else if (!aim.colorant.empty()) {
            if (FoldedWord(s.colorant) == aim.colorant && KindIn(s.kind, aim.kinds)) hit.push_back(&s);
        } else if (!aim.kinds.empty() && KindIn(s.kind, aim.kinds)) {
            hit.push_back(&s);
        }
    }
    // With two toners listed, a plain "toner-low" hits both and changes neither. An index or a
    // colour is specific enough to go to every match, for example two cyan cartridges.
    if (aim.index == 0 && aim.colorant.empty() && hit.size() != 1) return;
    for (SupplyInfo* s : hit) Raise(*s, aim.state);
}

// The kinds meant by a keyword that speaks only of a marker supply; ReasonAim puts them in where
// its table says Other.
const std::vector<SupplyKind> kMarkerKinds = {SupplyKind::Toner, SupplyKind::Ink};

// printer-state-reasons keywords about supplies, without severity, colour or number.
bool ReasonAim(const std::string& base, Aim& aim) {
    static const struct {
        const char* keyword;
        SupplyState state;
        SupplyKind kind;  // Other: toner or ink
    } kReasons[] = {
        {"toner-low", SupplyState::Low, SupplyKind::Toner},
        {"toner-empty", SupplyState::Empty, SupplyKind::Toner},
        {"toner-missing", SupplyState::Missing, SupplyKind::Toner},
        {"marker-toner-cartridge-missing", SupplyState::Missing, SupplyKind::Toner},
        {"marker-supply-low", SupplyState::Low, SupplyKind::Other},
        {"marker-supply-empty", SupplyState::Empty, SupplyKind::Other},
        {"marker-supply-missing", SupplyState::Missing, SupplyKind::Other},
        {"marker-ink-almost-empty", SupplyState::Low, SupplyKind::Ink},
        {"marker-ink-empty", SupplyState::Empty, SupplyKind::Ink},
        {"marker-ink-missing", SupplyState::Missing, SupplyKind::Ink},
        {"ink-low", SupplyState::Low, SupplyKind::Ink},
        {"ink-empty", SupplyState::Empty, SupplyKind::Ink},
        {"opc-near-eol", SupplyState::Low, SupplyKind::Drum},
        {"opc-life-over", SupplyState::Empty, SupplyKind::Drum},
        {"opc-missing", SupplyState::Missing, SupplyKind::Drum},
        {"developer-low", SupplyState::Low, SupplyKind::Developer},
        {"developer-empty", SupplyState::Empty, SupplyKind::Developer},
        {"marker-developer-almost-empty", SupplyState::Low, SupplyKind::Developer},
        {"marker-developer-empty", SupplyState::Empty, SupplyKind::Developer},
        {"developer-missing", SupplyState::Missing, SupplyKind::Developer},
        {"fuser-life-almost-over", SupplyState::Low, SupplyKind::Fuser},
        {"fuser-life-over", SupplyState::Empty, SupplyKind::Fuser},
        {"fuser-missing", SupplyState::Missing, SupplyKind::Fuser},
        {"cleaner-life-almost-over", SupplyState::Low, SupplyKind::Cleaner},
        {"cleaner-life-over", SupplyState::Empty, SupplyKind::Cleaner},
        {"cleaner-missing", SupplyState::Missing, SupplyKind::Cleaner},
        {"marker-waste-almost-full", SupplyState::AlmostFull, SupplyKind::Waste},
        {"marker-waste-full", SupplyState::Full, SupplyKind::Waste},
        {"marker-waste-missing", SupplyState::Missing, SupplyKind::Waste},
        {"marker-waste-ink-receptacle-almost-full", SupplyState::AlmostFull, SupplyKind::Waste},
        {"marker-waste-ink-receptacle-full", SupplyState::Full, SupplyKind::Waste},
        {"marker-waste-toner-receptacle-almost-full", SupplyState::AlmostFull, SupplyKind::Waste},
        {"marker-waste-toner-receptacle-full", SupplyState::Full, SupplyKind::Waste},
        {"marker-waste-ink-receptacle-missing", SupplyState::Missing, SupplyKind::Waste},
        {"marker-waste-toner-receptacle-missing", SupplyState::Missing, SupplyKind::Waste},
    };
    // Exact comparison with the whole keyword. The Aim is written only on a match, which lets
    // AimOfReason try several candidates on the same object.
    for (const auto& r : kReasons) {
        if (base != r.keyword) continue;
        aim.state = r.state;
        aim.kinds = r.kind == SupplyKind::Other ? kMarkerKinds : std::vector<SupplyKind>{r.kind};
        return true;
    }
    return false;
}

// At most four digits, so the atoi that follows yields 9999 or less and cannot overflow.
bool IsNumber(const std::string& s) {
    return !s.empty() && s.size() <= 4 && s.find_first_not_of("0123456789") == std::string::npos;
}

// "cyan-toner-low-warning", "toner-low-cyan", "light-magenta-toner-empty-error",
// "marker-supply-low-2": the condition with the colour or the supply's number taken out.
Aim AimOfReason(const std::string& reason, const std::vector<SupplyInfo>& list) {
    Aim aim;
    std::string base = reason;
    // Only one severity suffix is removed, and only if something is left in front of it.
    for (const char* suffix : {"-error", "-warning", "-report"}) {
        const size_t n = std::strlen(suffix);
        if (base.size() > n && base.compare(base.size() - n, n, suffix) == 0) {
            base.resize(base.size() - n);
            break;
        }
    }
    // The plain keyword is tried before any word is taken out, so "toner-low" needs no search for
    // colours and keeps only its kinds.
    if (ReasonAim(base, aim)) return aim;
    std::vector<std::string> words;
    // Splits at hyphens. The <= gives even an empty text one, empty, word, and moving past `end`
    // finishes the loop after the last one.
    for (size_t at = 0; at <= base.size();) {
        size_t end = base.find('-', at);
        if (end == std::string::npos) end = base.size();
        words.push_back(base.substr(at, end - at));
        at = end + 1;
    }
    // Joins the words again without `count` of them starting at `from`: taking one word at 0 out
    // of "cyan-toner-low" leaves "toner-low".
    auto rest = [&](size_t from, size_t count) {
        std::string out;
        for (size_t i = 0; i < words.size(); ++i) {
            if (i >= from && i < from + count) continue;
            out += (out.empty() ? "" : "-") + words[i];
        }
        return out;
    };
    // Two words first, so that "light-cyan" is not read as "cyan".
    for (size_t count = 2; count >= 1; --count)
        for (size_t i = 0; i + count <= words.size(); ++i) {
            // The words are joined without a hyphen to compare with the folded colorant: "light"
            // and "magenta" make "lightmagenta".
            std::string name;
            for (size_t k = i; k < i + count; ++k) name += words[k];
            bool named = false;
            // Only colours that a listed supply really has are accepted, so the list must be
            // filled before reasons are read.
            for (const SupplyInfo& s : list) named = named || (!s.colorant.empty() && FoldedWord(s.colorant) == name);
            // Both halves must fit. For "cyan-toner-low", the pairs "cyantoner" and "tonerlow"
            // name no colour; then "cyan" does, and the rest, "toner-low", gives Low for Toner.
            if (!named || !ReasonAim(rest(i, count), aim)) continue;
            aim.colorant = name;
            return aim;
        }
    // "marker-supply-low-2" has no colour to find, so the last word is taken as the supply's
    // number and the rest must be a known keyword.
    if (words.size() > 1 && IsNumber(words.back()) && ReasonAim(rest(words.size() - 1, 1), aim)) {
        aim.index = std::atoi(words.back().c_str());
        // With the kinds cleared, a number of 0, which Aim reads as none, selects nothing instead
        // of falling back to the kind.
        aim.kinds.clear();
        return aim;
    }
    // A fresh Aim has state Ok, so a reason that is not about supplies has no effect.
    return Aim();
}

// PrtAlertCodeTC codes about supplies; the kinds a code names when it comes without the
// supply's number.
bool AlertAim(int64_t code, Aim& aim) {
    static const struct {
        int code;
        SupplyState state;
        SupplyKind kind;
    } kCodes[] = {
        {9, SupplyState::Missing, SupplyKind::Other},
        {10, SupplyState::Low, SupplyKind::Other},
        {11, SupplyState::Empty, SupplyKind::Other},
        {12, SupplyState::Low, SupplyKind::Other},
        {13, SupplyState::Empty, SupplyKind::Other},
        {14, SupplyState::AlmostFull, SupplyKind::Other},
        {15, SupplyState::Full, SupplyKind::Other},
        {16, SupplyState::Low, SupplyKind::Other},
        {17, SupplyState::Empty, SupplyKind::Other},
        {1101, SupplyState::Empty, SupplyKind::Toner},
        {1102, SupplyState::Empty, SupplyKind::Ink},
        {1103, SupplyState::Empty, SupplyKind::Ink},
        {1104, SupplyState::Low, SupplyKind::Toner},
        {1105, SupplyState::Low, SupplyKind::Ink},
        {1106, SupplyState::Low, SupplyKind::Ink},
        {1107, SupplyState::AlmostFull, SupplyKind::Waste},
        {1108, SupplyState::AlmostFull, SupplyKind::Waste},
        {1109, SupplyState::Full, SupplyKind::Waste},
        {1110, SupplyState::Full, SupplyKind::Waste},
        {1111, SupplyState::Low, SupplyKind::Drum},
        {1112, SupplyState::Empty, SupplyKind::Drum},
        {1113, SupplyState::Low, SupplyKind::Developer},
        {1114, SupplyState::Empty, SupplyKind::Developer},
        {1115, SupplyState::Missing, SupplyKind::Toner},
    };
    for (const auto& c : kCodes) {
        if (c.code != code) continue;
        aim.state = c.state;
        // For Other the kinds stay empty, which tells ApplyAlert that the code alone does not say
        // which supply is meant.
        if (c.kind != SupplyKind::Other) aim.kinds = {c.kind};
        return true;
    }
    return false;
}

// prtAlertGroup: the marker supplies, whose alerts carry the supply's own index; the
// marker's alerts carry the marker's, which no supply can be told by.
enum { kAlertGroupMarker = 10, kAlertGroupSupplies = 11 };

// Shared by the IPP and the MIB reader, which both bring their alerts down to the same three
// numbers; 0 as groupIndex means none was given.
void ApplyAlert(std::vector<SupplyInfo>& list, int64_t group, int64_t groupIndex, int64_t code) {
    if (group != kAlertGroupSupplies && group != kAlertGroupMarker) return;
    Aim aim;
    if (!AlertAim(code, aim)) return;
    // An index in the supplies group overrides the kind: code 1104 with index 3 goes to supply 3,
    // whatever its kind. From the marker group the same code keeps Toner and reaches a supply only
    // if there is exactly one toner.
    if (group == kAlertGroupSupplies && groupIndex > 0 && groupIndex <= 0xFFFF) {
        aim.index = static_cast<int>(groupIndex);
        aim.kinds.clear();
    } else if (aim.kinds.empty()) {
        return;  // "something is empty" without saying what
    }
    Apply(list, aim);
}

void ReadPrinterSupply(const IppMessage& m, std::vector<SupplyInfo>& list) {
    const IppAttribute* supply = m.Find("printer-supply");
    const IppAttribute* descriptions = m.Find("printer-supply-description");
    // The null test on `supply` sits in the condition, so a reply without the attribute adds
    // nothing and leaves the list empty, the signal for ReadIppSupplies to try the marker lists.
    for (size_t i = 0; supply && i < supply->values.size() && list.size() < kMaxSupplies; ++i) {
        const std::string& text = supply->values[i].bytes;
        SupplyInfo s;
        s.kind = KindOfName(KeyValueField(text, "type"));
        const std::string cls = FoldedWord(KeyValueField(text, "class"));
        // The class decides when it is given; without one, only waste counts as a receptacle. This
        // must be settled before LevelOf, which turns the level round for receptacles.
        s.receptacle = cls.empty() ? s.kind == SupplyKind::Waste : cls == "receptaclethatisfilled";
        int64_t index = 0, level = 0, max = 0;
        // A missing or out-of-range index is replaced by the position counted from 1, so that 0
        // stays free for "none" and the number fits the 16 bits PackSupplies gives it.
        s.index = KeyValueNumber(text, "index", index) && index > 0 && index <= 0xFFFF ? static_cast<int>(index)
                                                                                      : static_cast<int>(i + 1);
        const bool haveLevel = KeyValueNumber(text, "level", level);
        const bool haveMax = KeyValueNumber(text, "maxcapacity", max);
        s.level = LevelOf(haveLevel, level, haveMax, max, s.receptacle);
        SetColorant(s, KeyValueField(text, "colorantname"));
        // Descriptions belong to supplies by position. When that list is shorter, the supply's own
        // type text serves as its name.
        s.name = Printable(descriptions && i < descriptions->values.size() ? descriptions->values[i].bytes
                                                                           : KeyValueField(text, "type"),
                           kNameLimit);
        ColorantFromName(s);
        StateFromLevel(s, haveLevel && level == 0);
        list.push_back(s);
    }
}

// marker-levels and the other lists, in percent; each list may come as one value, and a
// list that is short leaves its places unknown.
void ReadMarkerLists(const IppMessage& m, std::vector<SupplyInfo>& list) {
    const IppAttribute* names = m.Find("marker-names");
    const IppAttribute* types = m.Find("marker-types");
    const IppAttribute* colors = m.Find("marker-colors");
    const IppAttribute* levels = m.Find("marker-levels");
    const IppAttribute* lows = m.Find("marker-low-levels");
    const IppAttribute* highs = m.Find("marker-high-levels");
    // The longest of the four lists sets the number of supplies. The low and high limits are left
    // out, as limits alone describe no supply.
    size_t count = 0;
    for (const IppAttribute* a : {names, types, colors, levels})
        if (a) count = std::max(count, a->values.size());
    auto text = [](const IppAttribute* a, size_t i) { return a && i < a->values.size() ? a->values[i].bytes : std::string(); };
    // Leaves `out` alone and answers false for a place past the end or a value that is not an
    // integer, so a missing level is not mistaken for 0.
    auto number = [](const IppAttribute* a, size_t i, int32_t& out) {
        if (!a || i >= a->values.size() || a->values[i].tag != IPP_TAG_INTEGER) return false;
        out = a->values[i].Integer();
        return true;
    };
    for (size_t i = 0; i < count && list.size() < kMaxSupplies; ++i) {
        SupplyInfo s;
        s.index = static_cast<int>(i + 1);
        s.kind = KindOfName(text(types, i));
        s.receptacle = s.kind == SupplyKind::Waste;
        s.name = Printable(text(names, i), kNameLimit);
        SetColorant(s, text(colors, i));
        ColorantFromName(s);
        int32_t level = 0, low = 0, high = 0;
        const bool haveLevel = number(levels, i, level);
        // The level is a percent already, and a receptacle's is how full it is.
        s.level = !haveLevel ? kSupplyUnknown
                  : level == -1 ? kSupplyUnrestricted
                  : level == -3 ? kSupplySomeLeft
                  : level < 0   ? kSupplyUnknown
                                : std::min(level, 100);
        // Limits are compared only with a real percent. A supply at 10 with a low level of 10 is
        // already Low; a waste container at 95 with a high level of 90 is AlmostFull. A limit of 0
        // or less is ignored.
        if (s.level >= 0) {
            if (!s.receptacle && number(lows, i, low) && low > 0 && s.level <= low) Raise(s, SupplyState::Low);
            if (s.receptacle && number(highs, i, high) && high > 0 && high <= 100 && s.level >= high)
                Raise(s, SupplyState::AlmostFull);
        }
        // Runs after the limits, but the order does not matter: Empty outranks Low, so a level of
        // 0 ends as Empty either way.
        StateFromLevel(s, haveLevel && level == 0);
        list.push_back(s);
    }
}

}  // namespace

// Tries the text as a name first and as "#RRGGBB" second; kSupplyNoColour if it is neither.
uint32_t SupplyColourOf(const std::string& text) {
    if (const Colour* c = ColourNamed(text)) return c->rgb;
    return ColourValue(text);
}

// Exact match only, with no nearest colour: 0x00FFFF is "cyan" and 0x00FFFE gives an empty string.
// Several names share 0x000000, so "black" must stay ahead of "photo-black" in the table.
std::string SupplyColorantOfColour(uint32_t rgb) {
    for (const Colour& c : kColours)
        if (c.rgb == rgb) return c.name;
    return std::string();
}

std::vector<SupplyInfo> ReadIppSupplies(const IppMessage& m) {
    std::vector<SupplyInfo> list;
    ReadPrinterSupply(m, list);
    // The marker lists are a fallback and never merged with printer-supply, which would list the
    // same cartridge twice.
    if (list.empty()) ReadMarkerLists(m, list);
    // Reasons and alerts come last and can only raise a state, so a printer that reports the same
    // condition both ways does no harm.
    if (const IppAttribute* reasons = m.Find("printer-state-reasons"))
        for (const IppValue& v : reasons->values) Apply(list, AimOfReason(v.bytes, list));
    if (const IppAttribute* alerts = m.Find("printer-alert"))
        for (const IppValue& v : alerts->values) {
            const int64_t g = AlertGroupOfName(KeyValueField(v.bytes, "group"));
            int64_t index = 0;
            if (!KeyValueNumber(v.bytes, "groupindex", index)) index = 0;
            ApplyAlert(list, g, index, AlertCodeOfName(KeyValueField(v.bytes, "code")));
        }
    return list;
}

std::vector<SupplyInfo> ReadMibSupplies(const CMibAnswers& a, uint32_t device) {
    // Builds the full OID of one table cell: the column of this device, then the row as the last
    // part.
    auto cell = [&](const COid& entry, uint32_t column, uint32_t row) {
        COid o = mib::Column(entry, column, device);
        o.push_back(row);
        return a.find(o);
    };
    // A cell that is absent or not an integer answers false, and the caller's own fallback
    // applies.
    auto number = [&](const COid& entry, uint32_t column, uint32_t row, int64_t& out) {
        auto it = cell(entry, column, row);
        if (it == a.end() || !it->second.hasNumber || it->second.tag != kTagInteger) return false;
        out = it->second.number;
        return true;
    };
    auto text = [&](const COid& entry, uint32_t column, uint32_t row) {
        auto it = cell(entry, column, row);
        return it != a.end() && it->second.tag == kTagOctetString
                   ? std::string(it->second.bytes.begin(), it->second.bytes.end())
                   : std::string();
    };
    // The rows of one device: every index found under the type or the level column.
    auto rows = [&](const COid& entry, std::initializer_list<uint32_t> columns) {
        std::vector<uint32_t> out;
        for (uint32_t column : columns) {
            const COid prefix = mib::Column(entry, column, device);
            // The answers are ordered by OID, so all cells of a column lie together: the walk
            // starts at the first key not before the prefix and stops at the first one outside it.
            // Keys with more than one part after the prefix are not rows.
            for (auto it = a.lower_bound(prefix); it != a.end() && OidIsBelow(it->first, prefix); ++it)
                if (it->first.size() == prefix.size() + 1) out.push_back(it->first.back());
        }
        // A row answered in both columns was collected twice; unique removes only neighbours, so
        // the sort has to come first.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };

    const COid& e = mib::SuppliesEntry();
    std::vector<SupplyInfo> list;
    for (uint32_t row : rows(e, {mib::kSupplyType, mib::kSupplyLevel})) {
        if (list.size() >= kMaxSupplies || row == 0 || row > 0xFFFF) break;
        SupplyInfo s;
        s.index = static_cast<int>(row);
        int64_t type = 0, cls = 0, level = 0, max = 0, colorant = 0;
        s.kind = number(e, mib::kSupplyType, row, type) ? KindOfMibType(type) : SupplyKind::Other;
        // Class 4 is the receptacle here, the counterpart of the class word tested in
        // ReadPrinterSupply, with the same fallback to the kind.
        s.receptacle = number(e, mib::kSupplyClass, row, cls) ? cls == 4 : s.kind == SupplyKind::Waste;
        const bool haveLevel = number(e, mib::kSupplyLevel, row, level);
        const bool haveMax = number(e, mib::kSupplyMax, row, max);
        s.level = LevelOf(haveLevel, level, haveMax, max, s.receptacle);
        s.name = Printable(text(e, mib::kSupplyDescription, row), kNameLimit);
        // The supply holds only a row number into the colorant table, where the text is kept. With
        // 0 or no number there is nothing to look up, and the name is left to supply the colour.
        if (number(e, mib::kSupplyColorantIndex, row, colorant) && colorant > 0 && colorant <= 0xFFFF)
            SetColorant(s, text(mib::ColorantEntry(), mib::kColorantValue, static_cast<uint32_t>(colorant)));
        ColorantFromName(s);
        StateFromLevel(s, haveLevel && level == 0);
        list.push_back(s);
    }
    const COid& alerts = mib::AlertEntry();
    for (uint32_t row : rows(alerts, {mib::kAlertCode})) {
        int64_t group = 0, index = 0, code = 0;
        // An alert without a code or a group cannot be aimed and is skipped; a missing index only
        // loses precision, so it becomes 0.
        if (!number(alerts, mib::kAlertCode, row, code) || !number(alerts, mib::kAlertGroup, row, group)) continue;
        if (!number(alerts, mib::kAlertGroupIndex, row, index)) index = 0;
        ApplyAlert(list, group, index, code);
    }
    return list;
}

std::vector<KxSupplyRecord> PackSupplies(const std::vector<SupplyInfo>& supplies) {
    std::vector<KxSupplyRecord> out;
    for (const SupplyInfo& s : supplies) {
        if (out.size() >= kMaxSupplies) break;
        KxSupplyRecord r;
        // Clears padding and the unused ends of both texts. As the copies below leave at least the
        // last byte alone, the texts are NUL-terminated even when cut.
        std::memset(&r, 0, sizeof r);
        r.kind = static_cast<uint8_t>(s.kind);
        r.state = static_cast<uint8_t>(s.state);
        // KX_SUPPLY_COLOURED is needed because rgb is 0 both for black and for no colour; a reader
        // of the record must check the flag before using rgb.
        r.flags = static_cast<uint8_t>((s.receptacle ? KX_SUPPLY_RECEPTACLE : 0) |
                                       (s.rgb != kSupplyNoColour ? KX_SUPPLY_COLOURED : 0));
        r.level = static_cast<int16_t>(s.level);
        r.index = static_cast<uint16_t>(s.index);
        r.rgb = s.rgb != kSupplyNoColour ? s.rgb : 0;
        std::memcpy(r.colorant, s.colorant.data(), std::min(s.colorant.size(), sizeof r.colorant - 1));
        std::memcpy(r.name, s.name.data(), std::min(s.name.size(), sizeof r.name - 1));
        out.push_back(r);
    }
    return out;
}

void SortByUrgency(std::vector<SupplyInfo>& supplies) {
    // Stable, so supplies of equal rank keep the printer's order. Positions change, but each entry
    // carries its own index, which still identifies it.
    std::stable_sort(supplies.begin(), supplies.end(), [](const SupplyInfo& x, const SupplyInfo& y) {
        return Severity(x.state) > Severity(y.state);
    });
}
