// The contract of the communication library KXAPI.DLL: its file name, its 14 exports
// (undecorated names, __stdcall like the Windows API, so the callee cleans the stack), their
// codes, channels and information classes. The library owns this header; every caller that
// loads it includes it from here, so the two sides cannot drift apart.
#pragma once
#include <cstdint>

#define KXAPI_CALL __stdcall

// The file a caller loads when the driver names none, and the exports it looks up, in the
// order of the pointer tables below.
#define KXAPI_FILE_NAME "KXAPI.DLL"
enum { KX_EXPORT_COUNT = 14 };
inline const char* const kKxExportNames[KX_EXPORT_COUNT] = {
    "KXInitialize",   "KXRelease",   "KXGetDeviceID", "KXGetAvailableChannel", "KXOpenChannel",
    "KXCloseChannel", "KXSetOption", "KXGetOption",   "KXReceiveCancel",       "KXGetStatus",
    "KXReceive",      "KXSend",      "KXGetEnvInfo",  "KXSetEnvInfo",
};

extern "C" {
typedef int(KXAPI_CALL* PFN_KXInitialize)();
typedef int(KXAPI_CALL* PFN_KXRelease)();
typedef int(KXAPI_CALL* PFN_KXGetDeviceID)(int kind, const char* name, char* buf, int* size);
typedef int(KXAPI_CALL* PFN_KXGetAvailableChannel)(int kind, const char* name, void* buf, int* size);
typedef int(KXAPI_CALL* PFN_KXOpenChannel)(int kind, const char* name, unsigned channel);
typedef int(KXAPI_CALL* PFN_KXCloseChannel)(int handle);
typedef int(KXAPI_CALL* PFN_KXSetOption)(int handle, int option, void* value);
typedef int(KXAPI_CALL* PFN_KXGetOption)(int handle, int option, void* value);
typedef int(KXAPI_CALL* PFN_KXReceiveCancel)(int handle);
typedef int(KXAPI_CALL* PFN_KXGetStatus)(int handle, void* buf, int* size);
typedef int(KXAPI_CALL* PFN_KXReceive)(int handle, void* buf, int* size, int flags);
typedef int(KXAPI_CALL* PFN_KXSend)(int handle, const void* data, int length);
typedef int(KXAPI_CALL* PFN_KXGetEnvInfo)(int cls, const char* name, void* buf, int* size);
typedef int(KXAPI_CALL* PFN_KXSetEnvInfo)(int cls, const char* name, void* buf, int* size);
}

// Name kinds. Kind 2 names no installed printer: the name is an endpoint text itself
// (kxapi/KxEndpoint.h), for a caller that reaches a printer it was only told of; a
// community in it travels in the call and is kept nowhere else. An ipps:// endpoint given
// so is never trusted on first use: its certificate must chain to the system's roots or be
// pinned already (by the install of a printer at that address).
enum { KX_KIND_PORT = 0, KX_KIND_PRINTER = 1, KX_KIND_ENDPOINT = 2 };

// Codes; every failure is negative.
enum {
    KX_OK = 0,
    KX_ERR_GENERAL = -1,
    KX_ERR_ARGUMENT = -2,
    KX_ERR_NOT_INITIALIZED = -3,
    KX_ERR_BUFFER_SMALL = -4,
    KX_ERR_NO_ENDPOINT = -5,
    KX_ERR_CONNECT = -6,
    KX_ERR_TIMEOUT = -7,
    KX_ERR_CLOSED = -8,
    KX_ERR_PROTOCOL = -9,
    KX_ERR_HANDLE = -10,
    KX_ERR_NO_CHANNEL = -11,
    KX_ERR_PRINTER = -12,
    // Why a printer could not be read, where the link can tell; a caller that knows only
    // the codes above reads each of these as a failed connection. Callers keep the
    // library's codes and their own in one last-result field: -13 and -15 are the
    // binding's (KxApiBinding.h) and -21 the window's, so no code of the library takes them.
    KX_ERR_NOT_FOUND = -20,     // the printer answers, but has no queue at that path
    KX_ERR_RESOLVE = -14,       // the host name does not resolve
    KX_ERR_REFUSED = -22,       // the printer refused the connection
    KX_ERR_NO_AGENT_ANSWER = -16,  // an SNMP agent sent nothing back (maybe another community)
    KX_ERR_CERT_CHANGED = -23,  // the printer's TLS certificate is not the one pinned for it (not -17: the
                                // polling thread gives that code a meaning of its own)
    KX_ERR_TLS = -18,           // the TLS handshake failed or the certificate is not trusted
    KX_ERR_TLS_REQUIRED = -19,  // the printer asks for TLS (HTTP 426) and the endpoint is plain
};

// Channels and their capability bits (low 16 bits of the attributes KXGetAvailableChannel
// reports).
enum : uint32_t {
    KX_CHANNEL_STATUS = 0x10000006,
    KX_CHANNEL_NETWORK = 4,
    KX_CAP_STATUS = 0x0004,
    KX_CAP_NETWORK = 0x8000,
};

// KXSetOption: option 3, value the window handle (or a pointer to it); the library then
// posts WM_KXAPI_READ (lParam = the channel handle) when data can be read on the channel.
// A null value stops the messages.
enum { KX_OPTION_NOTIFY_WINDOW = 3 };
#define WM_KXAPI_READ (0x0400 + 1)

// Information classes of KXGetEnvInfo / KXSetEnvInfo.
// Class 102 (get only): the cause of the named printer's last failure as a fixed text of the
// library (never a secret), empty when its last call succeeded; for the trace and the
// support tool.
// Class 103 (get only): every supply of the named printer (the name a channel was opened
// with; an endpoint given as the name, while a channel to it is open) from that channel's
// last successful status poll, one KxSupplyRecord each in the printer's order; the result is their count and *size their bytes. No records (0) for a
// printer not yet polled or one whose protocol tells no supplies (the native protocol's
// status reply has its one toner level instead). The usual size rule: a null buffer or
// one too small gets KX_ERR_BUFFER_SMALL and the size needed.
// Class 104 (get only): the printer's active alerts from the same poll, one KxAlertRecord
// each in the printer's order (the Printer MIB's alert table, IPP's printer-alert); the
// same rules as class 103. No records for a printer that lists no alerts.
enum {
    KX_ENV_AGENT = 1,
    KX_ENV_VERSION = 100,
    KX_ENV_VALUE = 101,
    KX_ENV_LAST_FAILURE = 102,
    KX_ENV_SUPPLIES = 103,
    KX_ENV_ALERTS = 104,
};

// KxSupplyRecord::kind
enum {
    KX_SUPPLY_OTHER = 0,
    KX_SUPPLY_TONER,
    KX_SUPPLY_INK,
    KX_SUPPLY_DRUM,
    KX_SUPPLY_DEVELOPER,
    KX_SUPPLY_FUSER,
    KX_SUPPLY_TRANSFER,
    KX_SUPPLY_WASTE,  // a receptacle: its level is how full it is
    KX_SUPPLY_CLEANER,
    KX_SUPPLY_STAPLES,
};
// KxSupplyRecord::state: only what the printer said (reasons, alerts, its own
// thresholds), or a consumed supply's level of 0.
enum {
    KX_SUPPLY_OK = 0,
    KX_SUPPLY_LOW,
    KX_SUPPLY_EMPTY,
    KX_SUPPLY_ALMOST_FULL,
    KX_SUPPLY_FULL,
    KX_SUPPLY_MISSING,
};
// KxSupplyRecord::level when it is no share of the capacity.
enum {
    KX_LEVEL_UNRESTRICTED = -1,  // the printer sets no limit
    KX_LEVEL_UNKNOWN = -2,
    KX_LEVEL_SOME_LEFT = -3,     // some remains (a receptacle: some room remains)
    KX_LEVEL_NO_SHARE = -4,      // a level, but no capacity to take a share of
};
// KxSupplyRecord::flags
enum { KX_SUPPLY_RECEPTACLE = 0x01, KX_SUPPLY_COLOURED = 0x02 };
enum { KX_MAX_SUPPLIES = 32 };
enum { KX_MAX_ALERTS = 32 };

#pragma pack(push, 1)
struct KxEnvValue {  // class 101, 36 bytes
    char name[32];
    int32_t value;
};
struct KxAgentInfo {  // class 1, 24 bytes
    char name[16];
    int32_t workingType;
    int32_t agentData;
};
struct KxSupplyRecord {  // class 103, 80 bytes each
    uint8_t kind;        // KX_SUPPLY_TONER, ...
    uint8_t state;       // KX_SUPPLY_OK, ...
    uint8_t flags;       // KX_SUPPLY_RECEPTACLE, KX_SUPPLY_COLOURED
    uint8_t reserved;
    int16_t level;       // 0..100 percent (left, or how full for a receptacle), or KX_LEVEL_*
    uint16_t index;      // the printer's own number of the supply
    uint32_t rgb;        // 0x00RRGGBB with KX_SUPPLY_COLOURED
    char colorant[20];   // lower case ("cyan", "light-magenta"), "" none; NUL-terminated
    char name[48];       // the printer's description, printable ASCII; NUL-terminated
};
// The alert's numbers are the Printer MIB's (RFC 3805 and the IANA printer MIB), which
// IPP's printer-alert names in words; the names are those of the MIB's textual
// conventions, so that a reader needs no table of its own.
struct KxAlertRecord {     // class 104, 128 bytes each
    uint32_t index;        // the printer's own number of the row (IPP: its place, from 1)
    int32_t code;          // PrtAlertCodeTC; 0 when the printer gave a name without a known number
    int16_t severity;      // PrtAlertSeverityLevelTC: 1 other, 3 critical, 4 warning,
                           // 5 warningBinaryChangeEvent; 0 not told
    int16_t group;         // PrtAlertGroupTC; 0 not told
    int32_t groupIndex;    // the sub-unit's index within its group; -1 not told
    char codeName[48];     // "coverOpen"; a code the library has no name for: the printer's
                           // own word (IPP) or ""; printable ASCII, NUL-terminated
    char groupName[32];    // "markerSupplies"; "" when unknown
    char severityName[32]; // "critical"; "" when unknown
};
#pragma pack(pop)
static_assert(sizeof(KxAlertRecord) == 128, "class 104 record");
static_assert(sizeof(KxEnvValue) == 36, "class 101 record");
static_assert(sizeof(KxAgentInfo) == 24, "class 1 record");
static_assert(sizeof(KxSupplyRecord) == 80, "class 103 record");
