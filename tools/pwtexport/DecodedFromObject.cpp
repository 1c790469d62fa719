/*
 * Copies a status object into the plain SDecodedStatus record. Severity, printing state, job host
 * and low bits come from the object's methods; supplies and tray are read from its raw block by
 * byte offset, and only when the object has data.
 */
#include <windows.h>

#include "tools/pwtexport/DecodedFromObject.h"

#include "window/SectionRules.h"

namespace {

// The reply's level bytes: 0xFF no such supply, 0xFE a level the printer cannot tell.
SDecodedLevel SupplyLevelOf(unsigned char value) {
    SDecodedLevel l;
    // The default level has the state None, which the caller tests to leave the supply out of the
    // list.
    if (value == 0xFF) return l;
    if (value == 0xFE) {
        l.state = ELevelState::Unknown;
        return l;
    }
    l.state = ELevelState::Known;
    l.percent = SupplyLevel(value);
    return l;
}

}  // namespace

SDecodedStatus DecodedFromObject(const CStatusObject& status, HINSTANCE__* textModule) {
    SDecodedStatus d;
    d.statusNumber = status.StatusNumber();
    switch (status.GetSeverity()) {
    case STATUS_SEVERITY_ERROR: d.severity = EStatusSeverity::Error; break;
    case STATUS_SEVERITY_WARNING: d.severity = EStatusSeverity::Warning; break;
    // Any other severity counts as Ok, so this function never yields NoConnection or Waiting.
    default: d.severity = EStatusSeverity::Ok;
    }
    switch (status.GetPrintingState()) {
    case PRINTING_IDLE: d.printing = EPrintingState::Idle; break;
    case PRINTING_ACTIVE: d.printing = EPrintingState::Printing; break;
    case PRINTING_HELD: d.printing = EPrintingState::Held; break;
    default: d.printing = EPrintingState::NoData;
    }
    d.jobHost = status.JobHostName();
    d.consumablesLow = status.GetConsumablesLowBits();
    // Without data the block must not be read; the record then has no supplies and no tray.
    if (!status.HasData()) return d;

    const unsigned char* block = reinterpret_cast<const unsigned char*>(&status.Block());
    const int number = d.statusNumber;
    SDecodedSupply toner;
    toner.kind = ESupplyKind::Toner;
    toner.colorant = "black";
    toner.level = SupplyLevelOf(block[BLOCK_TONER_LEVEL]);
    // The status number outranks the low bit: 4241 gives Empty even with 0x40 set. The drum below
    // follows the same order with 4238 and 0x01, so bits of 0x41 alone make both supplies Low.
    toner.condition = number == 4241 ? ESupplyCondition::Empty
                      : (d.consumablesLow & 0x40) ? ESupplyCondition::Low
                                                  : ESupplyCondition::Fine;
    // A toner of unknown level stays in the list; a drum of unknown level is reset to None below
    // and so is left out.
    if (toner.level.state != ELevelState::None) d.supplies.push_back(toner);
    SDecodedSupply drum;
    drum.kind = ESupplyKind::Drum;
    drum.level = SupplyLevelOf(block[BLOCK_SECOND_LEVEL]);
    if (drum.level.state == ELevelState::Unknown) drum.level = SDecodedLevel();  // no drum bar
    drum.condition = number == 4238 ? ESupplyCondition::Empty
                     : (d.consumablesLow & 0x01) ? ESupplyCondition::Low
                                                 : ESupplyCondition::Fine;
    if (drum.level.state != ELevelState::None) d.supplies.push_back(drum);

    const unsigned char tray = block[BLOCK_TRAY_CODE];
    // Tray code 0 means no tray: present keeps its default and no paper size or level is read.
    if (tray != 0) {
        d.tray.present = true;
        d.tray.code = tray;
        const unsigned id = PaperSizeStringId(block[BLOCK_PAPER_SIZE]);
        char size[256] = "";
        // With an id of 0 or no text module, size stays empty and so does the paper size name.
        if (id && textModule) ::LoadStringA(reinterpret_cast<HINSTANCE>(textModule), id, size, sizeof size);
        d.tray.paperSize = size;
        d.tray.level.state = ELevelState::Known;
        d.tray.level.percent = PaperLevel(block[BLOCK_PAPER_LEVEL]);
    }
    return d;
}
