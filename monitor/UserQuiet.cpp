#include <windows.h>
#include <shellapi.h>

#include "monitor/UserQuiet.h"

#include <cstdio>
#include <cstdlib>

namespace {

NotificationStateQuery g_query = nullptr;

int AskTheShell() {
    char path[MAX_PATH] = "";
    const DWORD n = ::GetEnvironmentVariableA("PWT_NOTIFICATION_STATE_FILE", path, sizeof path);
    if (n > 0 && n < sizeof path) {
        int state = 0;
        if (FILE* f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%d", &state) != 1) state = 0;
            std::fclose(f);
        }
        return state;
    }
    // Not before Vista; looked up, so the program still starts where it is missing.
    using Query = HRESULT(WINAPI*)(QUERY_USER_NOTIFICATION_STATE*);
    HMODULE shell = ::GetModuleHandleA("shell32.dll");
    if (!shell) return 0;
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(::GetProcAddress(shell, "SHQueryUserNotificationState")));
    QUERY_USER_NOTIFICATION_STATE state = QUNS_ACCEPTS_NOTIFICATIONS;
    if (!query || FAILED(query(&state))) return 0;
    return static_cast<int>(state);
}

}  // namespace

int UserNotificationState() { return g_query ? g_query() : AskTheShell(); }

void SetNotificationStateQuery(NotificationStateQuery query) { g_query = query; }

bool IsUserQuiet(int state) {
    switch (state) {
    case QUNS_NOT_PRESENT:
    case QUNS_BUSY:
    case QUNS_RUNNING_D3D_FULL_SCREEN:
    case QUNS_PRESENTATION_MODE:
    case QUNS_QUIET_TIME: return true;
    default: return false;
    }
}

const char* NotificationStateName(int state) {
    switch (state) {
    case QUNS_NOT_PRESENT: return "not-present";
    case QUNS_BUSY: return "busy";
    case QUNS_RUNNING_D3D_FULL_SCREEN: return "full-screen";
    case QUNS_PRESENTATION_MODE: return "presenting";
    case QUNS_ACCEPTS_NOTIFICATIONS: return "accepts";
    case QUNS_QUIET_TIME: return "quiet-time";
    case 7: return "app";  // QUNS_APP, a full-screen app of Windows 8
    default: return "unknown";
    }
}
