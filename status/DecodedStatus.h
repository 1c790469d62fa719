// SDecodedStatus: one printer status as every face shows it. The status window, the
// diagnostics tool's text and JSON, the status icon's tooltip and balloon and the exporter
// all read message, severity, printing state, tray and levels from this one record, so
// that no face decides on its own what a byte of the reply means. Pure data: no windows.h;
// texts are in the language module's ANSI code page, line breaks kept as "\n".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How bad the status is. NoConnection covers every failure to read the printer (the
// cause is in SDecodedStatus::connection); Waiting is "no status yet".
enum class EStatusSeverity : uint8_t {
    Ok,
    Warning,
    Error,
    NoConnection,
    Waiting,
};

enum class EPrintingState : uint8_t {
    NoData,    // the status carries no reply (a failure, or no status yet)
    Idle,
    Printing,
    Held,
};

// A level that may not be a number. Known: percent holds 0..100. The other states have
// no percent (-1) and are shown as such, never as a number made up for them:
//   Unknown        the printer cannot tell the level
//   SomeRemaining  the printer says only that some is left
//   Unrestricted   the supply has no limit the printer measures
//   None           the printer has no such supply or tray to report
enum class ELevelState : uint8_t {
    Known,
    Unknown,
    SomeRemaining,
    Unrestricted,
    None,
};

struct SDecodedLevel {
    ELevelState state = ELevelState::None;
    int percent = -1;  // 0..100 when state is Known, else -1

    bool IsKnown() const { return state == ELevelState::Known; }
    bool operator==(const SDecodedLevel& o) const { return state == o.state && percent == o.percent; }
    bool operator!=(const SDecodedLevel& o) const { return !(*this == o); }
};

// What a supply is; a printer may report several of one kind (a toner per colour).
enum class ESupplyKind : uint8_t {
    Toner,
    Drum,        // OPC, photoconductor
    WasteToner,  // waste toner box or receptacle
    Developer,
    Fuser,
    Other,
    // Named only by printers that list every supply (the library's class 103).
    Ink,
    Transfer,    // transfer unit or belt
    Cleaner,
    Staples,
};

// The supply's own condition, as far as the status tells it; a level alone may not
// (a printer may say "low" without a number).
enum class ESupplyCondition : uint8_t {
    Fine,
    Low,      // toner low, drum near end of life, waste box almost full
    Empty,    // toner empty, drum life over, waste box full
    Missing,  // the printer says the supply is not there
};

struct SDecodedSupply {
    ESupplyKind kind = ESupplyKind::Other;
    // "black", "cyan", "magenta", "yellow", ...; empty when the printer names none.
    std::string colorant;
    // The face's label for it ("Toner", "Drum unit"), from the language module; may be empty.
    std::string label;
    SDecodedLevel level;
    ESupplyCondition condition = ESupplyCondition::Fine;
    // From a printer's own supply list: its colour (0xRRGGBB, -1 none), its own
    // description, and whether it fills (a waste box: the level is how full it is, Low
    // nearly full, Empty full).
    int32_t rgb = -1;
    std::string name;
    bool receptacle = false;

    bool operator==(const SDecodedSupply& o) const {
        return kind == o.kind && colorant == o.colorant && label == o.label && level == o.level &&
               condition == o.condition && rgb == o.rgb && name == o.name && receptacle == o.receptacle;
    }
    bool operator!=(const SDecodedSupply& o) const { return !(*this == o); }
};

struct SDecodedTray {
    bool present = false;   // the printer reports a tray the window shows
    int code = 0;           // the reply's tray code, for the trace and the tools only
    std::string name;       // as the window names it ("Cassette 1")
    std::string paperSize;  // as the window names it; empty with no tray
    SDecodedLevel level;

    bool operator==(const SDecodedTray& o) const {
        return present == o.present && code == o.code && name == o.name && paperSize == o.paperSize &&
               level == o.level;
    }
    bool operator!=(const SDecodedTray& o) const { return !(*this == o); }
};

// Why the printer could not be read; None while it answers.
enum class EConnectionFailure : uint8_t {
    None,
    NoAnswer,       // no answer at all (switched off, cable, network)
    NotFound,       // the printer answers, but has no queue at that path
    NoAgentAnswer,  // the SNMP agent sends nothing back with the configured community
    Resolve,        // the host name does not resolve
    Refused,        // the printer refuses the connection
    Tls,            // the secure connection failed, or the printer wants one
    CertificateChanged,  // the printer shows another certificate than the one pinned for it
    WrongModel,     // another model answers at that address
    Unreadable,     // it answers, but what it says cannot be read
};

struct SDecodedStatus {
    int statusNumber = 0;  // the status table's number (1000 ready, 1002 printing, ...)
    EStatusSeverity severity = EStatusSeverity::Waiting;
    EPrintingState printing = EPrintingState::NoData;
    std::string message;   // the window's message, lines separated by "\n"
    std::string detail;    // the window's detail text, lines separated by "\n"
    std::string jobHost;   // empty when the printer names no computer
    SDecodedTray tray;
    // The window's toner first, then its second consumable (the drum) when the printer
    // reports one, then any further supplies in the printer's order. A face that shows
    // one bar per supply walks the list; one that shows the classic two reads Toner()
    // and Drum().
    std::vector<SDecodedSupply> supplies;
    EConnectionFailure connection = EConnectionFailure::None;
    int libraryCode = 0;        // the library's failure code behind `connection`, 0 none
    uint32_t consumablesLow = 0;  // the reply's consumables-low bits, for the tools
    // The severity is a warning only because a supply runs low or is used up (the window's
    // blinking toner icon, its red drum bar) while the status itself is fine.
    bool supplyWarning = false;

    // The first supply of that kind (and colorant, when given), or null.
    const SDecodedSupply* Find(ESupplyKind kind, const char* colorant = nullptr) const {
        for (const SDecodedSupply& s : supplies)
            if (s.kind == kind && (!colorant || s.colorant == colorant)) return &s;
        return nullptr;
    }
    const SDecodedSupply* Toner() const { return Find(ESupplyKind::Toner); }
    const SDecodedSupply* Drum() const { return Find(ESupplyKind::Drum); }

    bool operator==(const SDecodedStatus& o) const {
        return statusNumber == o.statusNumber && severity == o.severity && printing == o.printing &&
               message == o.message && detail == o.detail && jobHost == o.jobHost && tray == o.tray &&
               supplies == o.supplies && connection == o.connection && libraryCode == o.libraryCode &&
               consumablesLow == o.consumablesLow && supplyWarning == o.supplyWarning;
    }
    bool operator!=(const SDecodedStatus& o) const { return !(*this == o); }
};

// Names of the faces' shared vocabulary: the JSON and the exporter use these words.
inline const char* SeverityName(EStatusSeverity s) {
    switch (s) {
    case EStatusSeverity::Ok: return "ok";
    case EStatusSeverity::Warning: return "warning";
    case EStatusSeverity::Error: return "error";
    case EStatusSeverity::NoConnection: return "no-connection";
    case EStatusSeverity::Waiting: return "waiting";
    }
    return "unknown";
}
inline const char* PrintingStateName(EPrintingState p) {
    switch (p) {
    case EPrintingState::NoData: return "nodata";
    case EPrintingState::Idle: return "idle";
    case EPrintingState::Printing: return "printing";
    case EPrintingState::Held: return "held";
    }
    return "unknown";
}
inline const char* LevelStateName(ELevelState s) {
    switch (s) {
    case ELevelState::Known: return "known";
    case ELevelState::Unknown: return "unknown";
    case ELevelState::SomeRemaining: return "some-remaining";
    case ELevelState::Unrestricted: return "unrestricted";
    case ELevelState::None: return "none";
    }
    return "unknown";
}
inline const char* SupplyKindName(ESupplyKind k) {
    switch (k) {
    case ESupplyKind::Toner: return "toner";
    case ESupplyKind::Drum: return "drum";
    case ESupplyKind::WasteToner: return "waste-toner";
    case ESupplyKind::Developer: return "developer";
    case ESupplyKind::Fuser: return "fuser";
    case ESupplyKind::Other: return "other";
    case ESupplyKind::Ink: return "ink";
    case ESupplyKind::Transfer: return "transfer-unit";
    case ESupplyKind::Cleaner: return "cleaner";
    case ESupplyKind::Staples: return "staples";
    }
    return "other";
}
inline const char* SupplyConditionName(ESupplyCondition c) {
    switch (c) {
    case ESupplyCondition::Fine: return "ok";
    case ESupplyCondition::Low: return "low";
    case ESupplyCondition::Empty: return "empty";
    case ESupplyCondition::Missing: return "missing";
    }
    return "ok";
}
inline const char* ConnectionFailureName(EConnectionFailure f) {
    switch (f) {
    case EConnectionFailure::None: return "none";
    case EConnectionFailure::NoAnswer: return "no-answer";
    case EConnectionFailure::NotFound: return "not-found";
    case EConnectionFailure::NoAgentAnswer: return "no-agent-answer";
    case EConnectionFailure::Resolve: return "resolve";
    case EConnectionFailure::Refused: return "refused";
    case EConnectionFailure::Tls: return "tls";
    case EConnectionFailure::CertificateChanged: return "certificate-changed";
    case EConnectionFailure::WrongModel: return "wrong-model";
    case EConnectionFailure::Unreadable: return "unreadable";
    }
    return "none";
}
