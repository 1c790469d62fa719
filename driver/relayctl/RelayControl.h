// The exports of the status-sharing agent's control library. Every call names the
// printer driver's key (the subkey of HKLM "software\KARVO\PWT3\Driver") whose agent it
// controls; the answer is 0 on success and negative on failure.
#pragma once

// CheckRelay's state.
enum { RELAY_STATE_STOPPED = 0, RELAY_STATE_RUNNING = 2 };
// Failures.
enum {
    RELAY_ERR_ARGUMENT = -1,       // null, empty or unusable driver key name, null state pointer
    RELAY_ERR_NOT_INSTALLED = -2,  // the agent is not installed for this driver
    RELAY_ERR_REGISTRY = -3,       // the agent's state could not be read or written
};

// Where the agent keeps its state: one subkey per driver key name.
#define RELAY_STATE_KEY "software\\KARVO\\PWT3\\Relay"

extern "C" {
typedef int(__cdecl* PFN_InstallRelay)(const char* driverKey);
typedef int(__cdecl* PFN_StartRelay)(const char* driverKey, int start);
typedef int(__cdecl* PFN_CheckRelay)(const char* driverKey, int* state);
typedef int(__cdecl* PFN_UninstallRelay)(const char* driverKey);
}
