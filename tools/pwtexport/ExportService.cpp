#include <windows.h>

#include "tools/pwtexport/ExportService.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Handles.h"
#include "foundation/Registry.h"
#include "tools/pwtexport/ExportRun.h"

namespace {

const char kServiceName[] = "pwtexport";
const char kDisplayName[] = "Printwatch printer exporter";
const char kEventSourceKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\pwtexport";

// Event IDs of the reports (the event source has no message file: the text is the one
// string of each event).
enum { EVENT_STARTED = 1, EVENT_STOPPED = 2, EVENT_FAILED = 3 };

class CServiceHandle {
public:
    explicit CServiceHandle(SC_HANDLE h = nullptr) : m_h(h) {}
    ~CServiceHandle() {
        if (m_h) ::CloseServiceHandle(m_h);
    }
    CServiceHandle(const CServiceHandle&) = delete;
    CServiceHandle& operator=(const CServiceHandle&) = delete;
    SC_HANDLE Get() const { return m_h; }
    explicit operator bool() const { return m_h != nullptr; }

private:
    SC_HANDLE m_h;
};

void LogEvent(WORD type, DWORD id, const std::string& text) {
    HANDLE source = ::RegisterEventSourceA(nullptr, kServiceName);
    if (!source) return;
    const char* strings[1] = {text.c_str()};
    ::ReportEventA(source, type, 0, id, nullptr, 1, 0, strings, nullptr);
    ::DeregisterEventSource(source);
}

int Fail(const char* what, DWORD error) {
    std::fprintf(stderr, "pwtexport: %s (error %lu)\n", what, static_cast<unsigned long>(error));
    return 1;
}

// A command-line argument quoted the way CommandLineToArgvW and the C runtime read it.
std::string Quote(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

int Install(int argc, char** argv) {
    ExportOptions o;
    std::string why;
    if (!ParseExportOptions(argc, argv, 2, o, why)) {
        std::fprintf(stderr, "pwtexport: %s\n", why.c_str());
        return 2;
    }
    char exe[MAX_PATH];
    const DWORD n = ::GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return Fail("the exporter's own path cannot be had", ::GetLastError());
    std::string command = Quote(exe) + " service run --listen " + Quote(o.host + ":" + std::to_string(o.port));
    for (const std::string& p : o.allowTargets) command += " --allow-target " + Quote(p);

    CServiceHandle scm(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (!scm) return Fail("the service control manager cannot be opened", ::GetLastError());
    CServiceHandle service(::CreateServiceA(scm.Get(), kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                                            SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                            command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) return Fail("the service cannot be created", ::GetLastError());
    SERVICE_DESCRIPTIONA description = {const_cast<char*>("Serves printer status to Prometheus (/metrics, /probe).")};
    ::ChangeServiceConfig2A(service.Get(), SERVICE_CONFIG_DESCRIPTION, &description);
    CRegistryKey source;
    if (source.Open(HKEY_LOCAL_MACHINE, kEventSourceKey, true, 0)) source.SetNumber("TypesSupported", 7);
    std::printf("installed the service %s: %s\n", kServiceName, command.c_str());
    return 0;
}

int Uninstall() {
    CServiceHandle scm(::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!scm) return Fail("the service control manager cannot be opened", ::GetLastError());
    CServiceHandle service(::OpenServiceA(scm.Get(), kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!service) return Fail("the service is not installed", ::GetLastError());
    SERVICE_STATUS status = {};
    if (::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) {
        for (int i = 0; i < 40 && ::QueryServiceStatus(service.Get(), &status) && status.dwCurrentState != SERVICE_STOPPED; ++i)
            ::Sleep(100);
    }
    if (!::DeleteService(service.Get())) return Fail("the service cannot be removed", ::GetLastError());
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kEventSourceKey);
    std::printf("removed the service %s\n", kServiceName);
    return 0;
}

// The running service: its options, its stop event and what it reports to the manager.
struct ServiceState {
    ExportOptions options;
    SERVICE_STATUS_HANDLE handle = nullptr;
    SERVICE_STATUS status = {};
    CHandle stop;
};
ServiceState* g_service = nullptr;

void SetState(DWORD state, DWORD exitCode = NO_ERROR, DWORD waitHint = 0) {
    g_service->status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_service->status.dwCurrentState = state;
    g_service->status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    g_service->status.dwWin32ExitCode = exitCode;
    g_service->status.dwWaitHint = waitHint;
    if (state == SERVICE_RUNNING || state == SERVICE_STOPPED) g_service->status.dwCheckPoint = 0;
    else ++g_service->status.dwCheckPoint;
    ::SetServiceStatus(g_service->handle, &g_service->status);
}

DWORD WINAPI OnControl(DWORD control, DWORD, void*, void*) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // The server notices within its poll of the event and ends its workers: the scrape
        // in progress answers at once with what it has.
        SetState(SERVICE_STOP_PENDING, NO_ERROR, kServiceStopWaitMs);
        ::SetEvent(g_service->stop.Get());
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE: return NO_ERROR;
    default: return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

class CEventLogReport : public IExportReport {
public:
    void Listening(const std::string& host, unsigned short port) override {
        SetState(SERVICE_RUNNING);
        LogEvent(EVENTLOG_INFORMATION_TYPE, EVENT_STARTED,
                    "pwtexport started, serving http://" + host + ":" + std::to_string(port) + "/metrics");
    }
    void Failed(const std::string& why) override {
        LogEvent(EVENTLOG_ERROR_TYPE, EVENT_FAILED, "pwtexport could not start: " + why);
    }
};

void WINAPI ServiceMain(DWORD, char**) {
    g_service->handle = ::RegisterServiceCtrlHandlerExA(kServiceName, &OnControl, nullptr);
    if (!g_service->handle) return;
    SetState(SERVICE_START_PENDING, NO_ERROR, 3000);
    CEventLogReport report;
    int rc = 1;
    try {
        rc = RunExporter(g_service->options, g_service->stop.Get(), &report);
    } catch (...) {
        report.Failed("an unexpected failure");
    }
    if (rc == 0) LogEvent(EVENTLOG_INFORMATION_TYPE, EVENT_STOPPED, "pwtexport stopped");
    SetState(SERVICE_STOPPED, rc == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR);
}

int Run(int argc, char** argv) {
    static ServiceState state;
    std::string why;
    if (!ParseExportOptions(argc, argv, 2, state.options, why)) {
        LogEvent(EVENTLOG_ERROR_TYPE, EVENT_FAILED, "pwtexport: " + why);
        std::fprintf(stderr, "pwtexport: %s\n", why.c_str());
        return 2;
    }
    state.stop.Attach(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    g_service = &state;
    SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(kServiceName), &ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherA(table))
        return Fail("service run is for the service control manager; use serve on a console", ::GetLastError());
    return 0;
}

}  // namespace

int ServiceCommand(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "install") == 0) return Install(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "uninstall") == 0) return Uninstall();
    if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
    std::fprintf(stderr, "usage: pwtexport service install [--listen HOST:PORT] [--allow-target PATTERN]...\n"
                         "       pwtexport service uninstall\n");
    return 2;
}
