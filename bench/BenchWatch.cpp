// Stopwatch of the benchmarks, on the far side of the window: waits until a visible
// top-level window of a program shows a text in one of its controls and prints the moment
// as Unix time, so that the caller can set it against the moment it started a program or
// the printer sent a reply. It reads the text the system keeps for the control, which
// sends nothing to the watched program and so does not slow it down.
// Usage: bench_watch --exe NAME --id N (--equals TEXT | --differs TEXT | --any)
//                    [--timeout-ms MS]
// Prints "ready" once the window exists (or at once when none is there yet), then the
// time "SECONDS.MICROSECONDS"; exit 0, or 1 on timeout, 2 on bad use.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct CSearch {
    const char* exe;
    std::map<DWORD, bool> matches;  // pid -> image name matches
    HWND found = nullptr;
};

bool ImageMatches(DWORD pid, const char* exe) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    const BOOL ok = ::QueryFullProcessImageNameA(process, 0, path, &size);
    ::CloseHandle(process);
    if (!ok) return false;
    const char* base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    return ::lstrcmpiA(base, exe) == 0;
}

BOOL CALLBACK EnumProc(HWND window, LPARAM param) {
    CSearch* search = reinterpret_cast<CSearch*>(param);
    if (!::IsWindowVisible(window)) return TRUE;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    auto it = search->matches.find(pid);
    if (it == search->matches.end()) it = search->matches.emplace(pid, ImageMatches(pid, search->exe)).first;
    if (!it->second) return TRUE;
    search->found = window;
    return FALSE;
}

double UnixNow() {
    typedef VOID(WINAPI * PreciseTime)(LPFILETIME);
    static PreciseTime precise = reinterpret_cast<PreciseTime>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
    FILETIME ft;
    if (precise) precise(&ft);
    else ::GetSystemTimeAsFileTime(&ft);
    const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<double>(ticks - 116444736000000000ULL) / 1e7;
}

}  // namespace

int main(int argc, char** argv) {
    const char* exe = nullptr;
    const char* equals = nullptr;
    const char* differs = nullptr;
    bool any = false;
    int id = -1;
    DWORD timeout = 60000;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--exe") && more) exe = argv[++i];
        else if (!std::strcmp(argv[i], "--id") && more) id = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--equals") && more) equals = argv[++i];
        else if (!std::strcmp(argv[i], "--differs") && more) differs = argv[++i];
        else if (!std::strcmp(argv[i], "--any")) any = true;
        else if (!std::strcmp(argv[i], "--timeout-ms") && more) timeout = static_cast<DWORD>(std::atol(argv[++i]));
        else {
            std::fprintf(stderr, "bench_watch: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (!exe || id < 0 || (!equals && !differs && !any)) {
        std::fprintf(stderr, "usage: bench_watch --exe NAME --id N (--equals T | --differs T | --any)\n");
        return 2;
    }
    CSearch search;
    search.exe = exe;
    ::EnumWindows(EnumProc, reinterpret_cast<LPARAM>(&search));
    std::printf("ready\n");
    std::fflush(stdout);

    const DWORD start = ::GetTickCount();
    HWND control = nullptr;
    char text[1024];
    for (;;) {
        if (!control || !::IsWindow(control)) {
            search.found = nullptr;
            ::EnumWindows(EnumProc, reinterpret_cast<LPARAM>(&search));
            control = search.found ? ::GetDlgItem(search.found, id) : nullptr;
        }
        if (control) {
            text[0] = '\0';
            ::GetWindowTextA(control, text, sizeof text);
            const bool hit = any ? text[0] != '\0' : equals ? std::strcmp(text, equals) == 0
                                                            : std::strcmp(text, differs) != 0;
            if (hit && ::IsWindowVisible(search.found)) {
                std::printf("%.6f\n%s\n", UnixNow(), text);
                std::fflush(stdout);
                return 0;
            }
        }
        if (::GetTickCount() - start > timeout) return 1;
        ::Sleep(1);
    }
}
