// Starting helper programs of the tests and waiting for what they journal.
#pragma once
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

// The result keeps its trailing backslash, so callers append a file name directly.
inline std::string TestFolder() {
    char exe[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string p(exe, n);
    return p.substr(0, p.find_last_of('\\') + 1);
}

// Only builds a name and creates nothing; the process id keeps test programs running side by side
// apart.
inline std::string TempFile(const std::string& leaf) {
    char dir[MAX_PATH];
    ::GetTempPathA(sizeof dir, dir);
    return std::string(dir) + leaf + "-" + std::to_string(::GetCurrentProcessId());
}

// A file that is missing or cannot be opened reads as an empty string, so a journal can be polled
// before its writer has created it.
inline std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Polls until `path` holds `needle` `count` times; false after `ms`.
inline bool WaitForText(const std::string& path, const std::string& needle, int count = 1, DWORD ms = 30000) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        const std::string text = ReadText(path);
        int found = 0;
        // The search resumes one character after each hit, so overlapping matches count too.
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++found;
        if (found >= count) return true;
        // The text is checked before the clock, so `ms` = 0 still takes one look. The unsigned
        // subtraction stays right when the tick count wraps.
        if (::GetTickCount() - start > ms) return false;
        ::Sleep(25);
    }
}

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess() {
        if (m_process) {
            // A child that is still running is ended here, so a test that fails early leaves no
            // process behind.
            if (::WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT) ::TerminateProcess(m_process, 1);
            ::CloseHandle(m_process);
        }
    }
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const std::string& commandLine) {
        // CreateProcessA wants a writable command line, hence the copy.
        std::string line = commandLine;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!::CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                              &pi))
            return false;
        ::CloseHandle(pi.hThread);
        m_process = pi.hProcess;
        return true;
    }
    // The exit code, or -1 if it did not end within `ms`.
    long Wait(DWORD ms = 30000) {
        // Also -1 when Start failed or was never called.
        if (!m_process || ::WaitForSingleObject(m_process, ms) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        return static_cast<long>(code);
    }
    DWORD Pid() const { return m_process ? ::GetProcessId(m_process) : 0; }
    void Kill() {
        ::TerminateProcess(m_process, 9);
        ::WaitForSingleObject(m_process, 10000);
    }

private:
    HANDLE m_process = nullptr;
};
