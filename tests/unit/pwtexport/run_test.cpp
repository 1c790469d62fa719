// RunExporter driven in-process, as the service and `serve` drive it: it answers over
// real sockets, refuses a port in use, and ends promptly once told to stop, even while a
// scrape waits on a printer that never answers.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tools/pwtexport/ExportRun.h"

namespace {

class CCapture : public IExportReport {
public:
    CCapture() : m_ready(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~CCapture() override { ::CloseHandle(m_ready); }
    void Listening(const std::string&, unsigned short port) override {
        m_port = port;
        ::SetEvent(m_ready);
    }
    void Failed(const std::string& why) override {
        m_failure = why;
        ::SetEvent(m_ready);
    }
    bool Wait() { return ::WaitForSingleObject(m_ready, 10000) == WAIT_OBJECT_0; }
    unsigned short m_port = 0;
    std::string m_failure;

private:
    HANDLE m_ready;
};

// The whole answer to one request, to the close of the connection.
std::string Ask(unsigned short port, const std::string& request) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    DWORD ms = 15000;
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
    std::string answer;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
        char buf[4096];
        int n;
        while ((n = ::recv(s, buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<size_t>(n));
    }
    ::closesocket(s);
    return answer;
}

std::string Get(unsigned short port, const std::string& target) {
    return Ask(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

class RunExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA d;
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &d), 0);
        // The library beside the programs, as the exporter finds it beside itself.
        char path[MAX_PATH];
        const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
        std::string dir(path, n);
        dir = dir.substr(0, dir.find_last_of('\\')) + "\\..\\bin";
        ::SetDllDirectoryA(dir.c_str());
        m_stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override {
        ::CloseHandle(m_stop);
        ::WSACleanup();
    }
    HANDLE m_stop = nullptr;
};

TEST_F(RunExporterTest, ServesAndStops) {
    // A "printer" that takes connections and never says a word.
    SOCKET silent = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    int len = sizeof a;
    ::getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
    const std::string silentTarget = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    ExportOptions o;
    o.port = 0;
    std::string why;
    char* args[] = {const_cast<char*>("--allow-target"), const_cast<char*>("127.0.0.1")};
    ASSERT_TRUE(ParseExportOptions(2, args, 0, o, why)) << why;
    o.port = 0;
    CCapture report;
    int rc = -1;
    std::thread run([&] { rc = RunExporter(o, m_stop, &report); });
    ASSERT_TRUE(report.Wait());
    ASSERT_NE(report.m_port, 0) << report.m_failure;

    EXPECT_EQ(Get(report.m_port, "/").compare(0, 15, "HTTP/1.1 200 OK"), 0);
    EXPECT_EQ(Get(report.m_port, "/nothing").compare(0, 13, "HTTP/1.1 404 "), 0);
    const std::string refused = Get(report.m_port, "/probe?target=10.0.0.1:9100");
    EXPECT_EQ(refused.compare(0, 13, "HTTP/1.1 400 "), 0) << refused;
    EXPECT_NE(refused.find("\r\n\r\nthe target's host is not allowed by --allow-target\n"), std::string::npos) << refused;
    const std::string metrics = Get(report.m_port, "/metrics");
    EXPECT_NE(metrics.find("Content-Type: text/plain; version=0.0.4"), std::string::npos) << metrics;
    EXPECT_NE(metrics.find("\nprintwatch_exporter_scrape_duration_seconds "), std::string::npos) << metrics;

    // A second exporter on the same port says why it cannot start.
    ExportOptions same = o;
    same.port = report.m_port;
    CCapture second;
    HANDLE never = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(RunExporter(same, never, &second), 1);
    ::CloseHandle(never);
    EXPECT_NE(second.m_failure.find("cannot listen"), std::string::npos) << second.m_failure;

    // A scrape that waits on the silent printer, then the stop.
    std::string probed;
    std::atomic<bool> answered{false};
    std::thread scrape([&] {
        probed = Get(report.m_port, "/probe?target=" + silentTarget);
        answered = true;
    });
    ::Sleep(300);
    ASSERT_FALSE(answered) << "the poll did not wait on the printer: " << probed;
    const DWORD start = ::GetTickCount();
    ::SetEvent(m_stop);
    run.join();
    const DWORD took = ::GetTickCount() - start;
    scrape.join();
    EXPECT_EQ(rc, 0);
    // Well before the library's own limit (2 s a call) would have ended the poll.
    EXPECT_LT(took, 1000u);
    // The port is closed with the exporter.
    EXPECT_EQ(Get(report.m_port, "/"), "");
    ::closesocket(silent);
}

}  // namespace
