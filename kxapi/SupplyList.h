// Every supply a printer tells of (each toner or ink by its colour, the drum, the waste
// box, the fuser, ...) read from its IPP attributes or its Printer MIB tables, with levels
// told as the printer gave them and states only where the printer said so. Pure code,
// built natively for fuzzing.
//
// Colours come from the supply's colorant (its name, or an "#RRGGBB" value), never from
// its place in a list: printers list their toners in any order. A share of the capacity is
// computed in 64 bits whatever the unit, so a capacity in tenths of grams or impressions
// near 2^31 neither overflows nor rounds to nonsense.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kxapi/IppCodec.h"
#include "kxapi/KxApiTypes.h"
#include "kxapi/PrinterMib.h"

// The kinds, states and level forms are the library contract's (KX_SUPPLY_*, KX_LEVEL_*).
enum class SupplyKind : uint8_t {
    Other = KX_SUPPLY_OTHER,
    Toner = KX_SUPPLY_TONER,
    Ink = KX_SUPPLY_INK,
    Drum = KX_SUPPLY_DRUM,  // opc, photoconductor
    Developer = KX_SUPPLY_DEVELOPER,
    Fuser = KX_SUPPLY_FUSER,
    Transfer = KX_SUPPLY_TRANSFER,  // transfer unit or belt
    Waste = KX_SUPPLY_WASTE,        // waste toner or ink: a receptacle that fills
    Cleaner = KX_SUPPLY_CLEANER,
    Staples = KX_SUPPLY_STAPLES,
};

// A state is only what the printer said (its reasons, alerts or thresholds) or what a
// consumed supply's own level of 0 means.
enum class SupplyState : uint8_t {
    Ok = KX_SUPPLY_OK,
    Low = KX_SUPPLY_LOW,
    Empty = KX_SUPPLY_EMPTY,
    AlmostFull = KX_SUPPLY_ALMOST_FULL,
    Full = KX_SUPPLY_FULL,
    Missing = KX_SUPPLY_MISSING,
};

// The level's no-share forms. A consumed supply's level is how much is left, a
// receptacle's how full it is, both as a share of the capacity in percent.
enum : int {
    kSupplyUnrestricted = KX_LEVEL_UNRESTRICTED,  // the printer sets no limit ("other")
    kSupplyUnknown = KX_LEVEL_UNKNOWN,
    kSupplySomeLeft = KX_LEVEL_SOME_LEFT,  // some supply (or room, for a receptacle) remains
    kSupplyNoShare = KX_LEVEL_NO_SHARE,    // a level, but no capacity to take a share of
};

enum : uint32_t { kSupplyNoColour = 0xFFFFFFFFu };
enum { kMaxSupplies = KX_MAX_SUPPLIES };

struct SupplyInfo {
    SupplyKind kind = SupplyKind::Other;
    bool receptacle = false;
    SupplyState state = SupplyState::Ok;
    int level = kSupplyUnknown;     // 0..100 or a no-share form
    std::string colorant;           // lower case ("cyan", "light-magenta"), "" for none
    uint32_t rgb = kSupplyNoColour; // 0x00RRGGBB when the colour is known
    std::string name;               // the printer's description, printable ASCII
    int index = 0;                  // the printer's own number of the supply, for alerts
};

// The colour of a colorant name ("Cyan", "photo-black", "lightMagenta") or value
// ("#00FFFF"); kSupplyNoColour when neither tells. Case and separators do not matter.
uint32_t SupplyColourOf(const std::string& nameOrValue);
// The colorant name of a colour value, "" when the name table has none for it.
std::string SupplyColorantOfColour(uint32_t rgb);

// From a Get-Printer-Attributes answer: printer-supply (and printer-supply-description)
// where sent, else the marker-* lists; states from printer-state-reasons and
// printer-alert. At most kMaxSupplies.
std::vector<SupplyInfo> ReadIppSupplies(const IppMessage& response);

// prtMarkerSuppliesTable of one device joined with prtMarkerColorantTable, states from
// the alert table. At most kMaxSupplies.
std::vector<SupplyInfo> ReadMibSupplies(const CMibAnswers& answers, uint32_t device);

// The records of class 103, in the list's order, every text NUL-terminated.
std::vector<KxSupplyRecord> PackSupplies(const std::vector<SupplyInfo>& supplies);

// The supplies most urgent first (empty, full or missing; then low or nearly full; then
// the rest), keeping the printer's order within each.
void SortByUrgency(std::vector<SupplyInfo>& supplies);

namespace mib {
const COid& ColorantEntry();  // prtMarkerColorantEntry
enum SupplyListColumn { kSupplyColorantIndex = 3, kSupplyUnit = 7 };
enum ColorantColumn { kColorantValue = 4 };
enum AlertIndexColumn { kAlertGroupIndex = 5 };
}  // namespace mib
