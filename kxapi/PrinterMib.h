// What a printer that answers only the standard Host Resources and Printer MIBs says
// about itself, turned into the printer state of the status reply: the printer's row of
// hrDeviceTable, its status objects, its active alerts, its marker supplies and its
// inputs. Pure code: answers in, state out, built natively for fuzzing.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "kxapi/KxStatusReply.h"
#include "wire/Snmp.h"

// Every answer of one poll, by identifier. An exception value (noSuchObject, ...) or a
// value of the wrong type is "no value" for that object and nothing more.
using CMibAnswers = std::map<COid, SnmpValue>;

namespace mib {
// hrDeviceType (a column of hrDeviceTable) and the type of a printer.
const COid& DeviceType();
const COid& DevicePrinter();
// Columns of hrDeviceTable and hrPrinterTable, indexed by hrDeviceIndex.
const COid& DeviceDescr();
const COid& DeviceStatus();
const COid& PrinterStatus();
const COid& PrinterErrorState();
// Tables of the Printer MIB, indexed by hrDeviceIndex and the row's own index.
const COid& SuppliesEntry();  // prtMarkerSuppliesEntry
const COid& InputEntry();     // prtInputEntry
const COid& AlertEntry();     // prtAlertEntry

enum SupplyColumn { kSupplyClass = 4, kSupplyType = 5, kSupplyDescription = 6, kSupplyMax = 8, kSupplyLevel = 9 };
enum InputColumn {
    kInputType = 2,
    kInputDimUnit = 3,
    kInputFeedDim = 4,
    kInputXFeedDim = 5,
    kInputMax = 9,
    kInputLevel = 10,
    kInputMediaName = 12,
};
enum AlertColumn { kAlertSeverity = 2, kAlertGroup = 4, kAlertCode = 7 };

// entry.column.device: the prefix under which one device's rows of a column lie.
COid Column(const COid& entry, uint32_t column, uint32_t device);
// base.device: the instance of a per-device object.
COid Instance(const COid& base, uint32_t device);
}  // namespace mib

// hrPrinterDetectedErrorState, bit 0 first: the most significant bit of the first octet.
enum MibErrorBit {
    kErrLowPaper = 0,
    kErrNoPaper,
    kErrLowToner,
    kErrNoToner,
    kErrDoorOpen,
    kErrJammed,
    kErrOffline,
    kErrServiceRequested,
    kErrInputTrayMissing,
    kErrOutputTrayMissing,
    kErrMarkerSupplyMissing,
    kErrOutputNearFull,
    kErrOutputFull,
    kErrInputTrayEmpty,
    kErrOverduePreventMaint,
    kErrBitCount
};
// The bits of the value as a mask with bit n = 1 << n; a one-octet value is the high
// octet, octets after the second are not read.
uint32_t MibErrorBits(const uint8_t* bytes, size_t size);

// The printer's conditions in the order of precedence: the first one present decides
// the status code. The same table is in docs/printer-mib.md.
enum MibCondition {
    kCondJam,
    kCondOutputJam,
    kCondDoorOpen,
    kCondPaperEmpty,
    kCondManualFeed,
    kCondTonerEmpty,
    kCondTonerMissing,
    kCondDrumMissing,
    kCondWasteFull,
    kCondDrumOver,
    kCondService,
    kCondOutputFull,
    kCondMemoryFull,
    kCondDuplex,
    kCondSizeMismatch,
    kCondOffline,
    kCondAttention,  // a fault the table has no code for, or a critical alert it does not know
    kCondOutputNearFull,  // the first condition that is a warning, not a fault
    kCondAttentionWarning,  // a warning the table has no code for
    kCondTonerLow,
    kCondDrumLow,
    kCondWasteAlmostFull,
    kCondPaperLow,
    kCondCount
};
// The status code of a condition; every one is a code of the status tables.
uint16_t MibConditionStatus(MibCondition c);
// What a condition sets among the consumables-low bits (0 for most).
uint16_t MibConditionBits(MibCondition c);

// The printer's hrDeviceIndex: the first row of the walked hrDeviceType column whose
// value is hrDevicePrinter; 0 when there is none.
uint32_t MibPrinterDevice(const CMibAnswers& answers);

// "MFG:maker;MDL:model;" from the row's hrDeviceDescr: the maker is its first word, the
// model the rest. The text is cut at its first NUL and at 64 bytes, and anything but
// printable ASCII (and the separators ; and :) becomes a blank; empty without a value.
std::string MibDeviceId(const CMibAnswers& answers, uint32_t device);

// Percent of a supply's or input's level; -1 when there is none to show: no level, a level
// of -1, -2 or -3 (other, unknown, some remaining) or a capacity that is not a positive
// number. A printer that counts what it used may report more than its capacity: never
// above 100. Any 64-bit level and capacity.
int MibLevelPercent(bool haveLevel, int64_t level, bool haveMax, int64_t max);

struct MibPoll {
    KxPrinterState state;
    uint32_t conditions = 0;  // 1 << MibCondition, for the trace and the tests
};
// The printer state from one poll's answers for the given device.
MibPoll MibPrinterState(const CMibAnswers& answers, uint32_t device);

// A paper size code of the status reply from a media name ("A4", "na_letter_8.5x11in",
// "Letter", ...) or, failing that, from the declared dimensions in the input's unit
// (3 = 1/10000 inch, 4 = micrometres; either orientation); 0 when neither tells.
uint8_t MibPaperSize(const std::string& mediaName, int64_t dimUnit, int64_t feed, int64_t xfeed);
