/*
 * Runs a simulator process for a test and makes it findable by name. Start launches the program,
 * polls a ready file for the ports it chose and then writes the registry values that lead from
 * printer and port name to those ports. Control opens a fresh connection for each line, while Log
 * and WaitForLogLine read the log file. The destructor ends the process first and then removes the
 * registry values and the log.
 */
#include "tests/e2e/comm/SimHarness.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

std::string BinFolder() {
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path);
    // Two cuts, first the file name and then its folder: "C:\out\tests\a.exe" becomes
    // "C:\out\tests", then "C:\out", and the result is "C:\out\bin".
    s = s.substr(0, s.find_last_of("\\/"));
    return s.substr(0, s.find_last_of("\\/")) + "\\bin";
}

std::string UniquePrinterName(const char* what) {
    static LONG counter = 0;
    char name[128];
    // The process id separates test programs running side by side, the counter separates names
    // within one of them.
    std::snprintf(name, sizeof name, "Sim %s %lu-%ld", what, ::GetCurrentProcessId(), ::InterlockedIncrement(&counter));
    return name;
}

bool SetEndpoint(const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\KARVO\\KXAPIInfo\\Endpoints", 0, nullptr, 0, KEY_WRITE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    // The size counts the terminating zero, as REG_SZ data should include it.
    const LONG r = ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

void DeleteEndpoint(const std::string& name) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\KARVO\\KXAPIInfo\\Endpoints", 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueA(key, name.c_str());
    ::RegCloseKey(key);
}

void StartWinsock() {
    static bool started = false;
    // A failed start leaves the flag false, so the next call tries again.
    if (started) return;
    WSADATA data;
    started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

namespace {

std::string TempPath(const char* prefix) {
    char folder[MAX_PATH] = "", file[MAX_PATH] = "";
    ::GetTempPathA(sizeof folder, folder);
    ::GetTempFileNameA(folder, prefix, 0, file);
    return file;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The control port ends each answer with an "ok" or an "error: ..." line.
bool AnswerComplete(const std::string& a) {
    if (a.empty() || a.back() != '\n') return false;
    if (a == "ok\n" || (a.size() >= 4 && a.compare(a.size() - 4, 4, "\nok\n") == 0)) return true;
    // The word counts only at the start of a line; inside other text it would end the reading too
    // early.
    const size_t p = a.rfind("error:");
    return p != std::string::npos && (p == 0 || a[p - 1] == '\n');
}

}  // namespace

bool CSim::Start(const std::string& printerName, const std::string& model, bool network, int tcpPort,
                 const std::string& extra) {
    StartWinsock();
    printer = printerName;
    portName = printerName + " port";
    // A path set before Start is kept, but the destructor deletes that file too.
    if (logPath.empty()) logPath = TempPath("sim");
    // TempPath creates the file it names. It is deleted again so that the file's content can come
    // only from the simulator.
    const std::string ready = TempPath("rdy");
    ::DeleteFileA(ready.c_str());
    char command[2048];
    std::snprintf(command, sizeof command,
                  "\"%s\\printersim.exe\" --port %d --model \"%s\" %s --control 0 --ready \"%s\" --log \"%s\" %s",
                  BinFolder().c_str(), tcpPort, model.c_str(), network ? "--network --snmp-port 0" : "",
                  ready.c_str(), logPath.c_str(), extra.c_str());
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (!::CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &m_pi))
        return false;
    // Up to 300 waits of 50 ms, about 15 seconds. The wait is on the process itself, so a
    // simulator that exits early ends the loop at once.
    for (int i = 0; i < 300; ++i) {
        const std::string text = ReadFile(ready);
        // A file that is absent or has fewer than three numbers counts as not ready and is read
        // again.
        if (std::sscanf(text.c_str(), "port=%d snmp=%d control=%d", &port, &snmp, &control) == 3) {
            ::DeleteFileA(ready.c_str());
            char endpoint[128];
            // For a network printer on port 5000 with SNMP port 5001, the host is followed by
            // ":5000;network;snmp=5001"; a local one has just the port.
            std::snprintf(endpoint, sizeof endpoint, "127.0.0.1:%d%s", port, network ? ";network" : "");
            std::string value = endpoint;
            if (network) value += ";snmp=" + std::to_string(snmp);
            return SetEndpoint(printer, value) && SetEndpoint(portName, value);
        }
        if (::WaitForSingleObject(m_pi.hProcess, 50) == WAIT_OBJECT_0) return false;
    }
    return false;
}

CSim::~CSim() {
    // The process has to be gone before the log is deleted, as Windows may refuse to delete a file
    // that is still open.
    Kill();
    if (!printer.empty()) {
        DeleteEndpoint(printer);
        DeleteEndpoint(portName);
    }
    if (!logPath.empty()) ::DeleteFileA(logPath.c_str());
}

void CSim::Kill() {
    if (!m_pi.hProcess) return;
    ::TerminateProcess(m_pi.hProcess, 1);
    ::WaitForSingleObject(m_pi.hProcess, 5000);
    ::CloseHandle(m_pi.hProcess);
    ::CloseHandle(m_pi.hThread);
    // Clearing the handles makes a second Kill do nothing, which the destructor relies on after a
    // test has called Kill itself.
    m_pi = PROCESS_INFORMATION();
}

std::string CSim::Control(const std::string& line) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<u_short>(control));
    DWORD timeout = 5000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    std::string answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string text = line + "\n";
        ::send(s, text.c_str(), static_cast<int>(text.size()), 0);
        char chunk[4096];
        for (;;) {
            const int n = ::recv(s, chunk, sizeof chunk, 0);
            // A closed connection, an error or 5 seconds of silence ends the reading, and what has
            // arrived so far is returned. A failed connect gives an empty answer.
            if (n <= 0) break;
            answer.append(chunk, static_cast<size_t>(n));
            if (AnswerComplete(answer))
                break;
        }
    }
    ::closesocket(s);
    return answer;
}

std::string CSim::Log() const { return ReadFile(logPath); }

// Compares line ends, so whatever the log puts before the text does not matter. The whole log is
// read anew in each round, so a line written before the call matches as well, and at least one
// round runs even with ms 0.
bool CSim::WaitForLogLine(const std::string& tail, DWORD ms) const {
    const DWORD start = ::GetTickCount();
    do {
        std::istringstream lines(Log());
        std::string l;
        while (std::getline(lines, l))
            if (l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0) return true;
        ::Sleep(20);
    } while (::GetTickCount() - start < ms);
    return false;
}
