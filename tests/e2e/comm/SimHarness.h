// Runs printersim.exe for a test: its own free ports, log and ready file, an Endpoints
// value naming a printer of its own, and the control port.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

// The folder of the build's programs (beside the tests' folder).
std::string BinFolder();
// A printer name no other test uses.
std::string UniquePrinterName(const char* what);
bool SetEndpoint(const std::string& name, const std::string& value);
void DeleteEndpoint(const std::string& name);

class CSim {
public:
    CSim() = default;
    // Ends the simulator and removes its Endpoints values and log.
    ~CSim();
    CSim(const CSim&) = delete;
    CSim& operator=(const CSim&) = delete;

    // port 0: a free one. Writes the Endpoints values for printer and port names.
    bool Start(const std::string& printer, const std::string& model, bool network, int port = 0,
               const std::string& extra = std::string());
    void Kill();
    // One line on the control port; the answer up to its final "ok" or "error:" line.
    std::string Control(const std::string& line);
    std::string Log() const;
    bool WaitForLogLine(const std::string& tail, DWORD ms) const;

    int port = 0, snmp = 0, control = 0;
    std::string printer, portName, logPath;

private:
    PROCESS_INFORMATION m_pi = {};
};

// Winsock for the test program itself.
void StartWinsock();
