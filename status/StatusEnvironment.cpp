/*
 * Keeps the process-wide pointer to the installed status environment, and implements the
 * environment that answers as if the system calls had failed. StatusEnvironment reads the pointer
 * at each call and falls back to the platform's object while it is null.
 */
#include "status/StatusEnvironment.h"

#include <atomic>

bool CNoStatusEnvironment::ComputerName(char* out, size_t size) {
    if (out && size) out[0] = '\0';
    return false;
}
int CNoStatusEnvironment::HostAddresses(const char*, char*, int*) { return -2; }
int CNoStatusEnvironment::NotifySetting(int, int* sound, int* mode) {
    if (sound) *sound = 0;
    if (mode) *mode = 0;
    return 1;
}
bool CNoStatusEnvironment::DailyLimit(uint32_t*, uint32_t*) { return false; }
uint32_t CNoStatusEnvironment::Today() { return 0; }
int CNoStatusEnvironment::ChannelKind(uint32_t) { return 0; }
uint32_t CNoStatusEnvironment::ChannelOfKind(int) { return 0; }
uint32_t CNoStatusEnvironment::ChannelCapabilities(uint32_t) { return 0; }

namespace {
std::atomic<IStatusEnvironment*> g_env{nullptr};
}  // namespace

IStatusEnvironment& StatusEnvironment() {
    IStatusEnvironment* env = g_env.load();
    return env ? *env : DefaultStatusEnvironment();
}

// The swap is one atomic step; the caller can keep the returned pointer, possibly null, and pass
// it back to restore the earlier state.
IStatusEnvironment* SetStatusEnvironment(IStatusEnvironment* env) { return g_env.exchange(env); }
