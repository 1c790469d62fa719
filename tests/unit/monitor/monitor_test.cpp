/*
 * Drives CMonitor through tables of printer states and checks whether it stays, when its quit
 * timer runs out, how it reads the print queue, and how a second start hands over to the first.
 * Most tests pair a monitor with a fixture that supplies the printer record, a profile file on
 * disk, a scripted spooler and a window for the timer. Timer ticks are plain calls, so no test
 * waits for the timer itself. The start tests use real named mutexes, shared tables and windows,
 * with the process id in the model name to keep runs apart. Scripted answers reach callbacks
 * through globals, which have to be set before the call that reads them.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/PrinterInfo.h"
#include "foundation/Trace.h"
#include "monitor/InstanceTable.h"
#include "monitor/Monitor.h"
#include "monitor/RequestPacket.h"
#include "monitor/UserQuiet.h"

namespace {

// Queue answers the test chooses, per printer name.
enum QueueState { CannotOpen = -1, QueryFails = -2, Empty = 0, OneJob = 1, CheckDocOnly = 2, Unreadable = 3 };

// Stands in for the system spooler. The two maps treat an unknown printer differently: without an
// entry in queues it cannot be opened, without one in paused it is simply not paused.
struct FakeSpooler : CSpoolerQueue {
    std::map<std::string, QueueState> queues;
    std::map<std::string, int> paused;  // 1 paused, 0 not, -1 cannot be read
    bool nt = true;

    bool GetStatusWord(const char* printer, DWORD* status) override {
        auto it = paused.find(printer);
        int p = it == paused.end() ? 0 : it->second;
        // The status is left unwritten on failure, so the caller has to go by the return value;
        // ChkSpoolerPause answers -1 for it.
        if (p < 0) return false;
        *status = p ? PRINTER_STATUS_PAUSED : 0;
        return true;
    }
    FirstJob ReadFirstJob(const char* printer, DWORD* returned, std::string* document) override {
        auto it = queues.find(printer);
        QueueState q = it == queues.end() ? CannotOpen : it->second;
        switch (q) {
        case CannotOpen: return JobCannotOpen;
        case QueryFails: return JobQueryFailed;
        case Empty: return JobQueueEmpty;
        case Unreadable: return JobUnreadable;
        // One job is returned here as for OneJob, and only the document name differs. The monitor
        // has to compare the name to count this queue as empty.
        case CheckDocOnly: *returned = 1; *document = PWT_CHECK_DOCUMENT; return JobFound;
        default: *returned = 1; *document = "Report.pdf"; return JobFound;
        }
    }
    bool IsNtPlatform() override { return nt; }
};

// GetTempPathA ends its answer with a backslash, so the leaf follows directly. The process id
// comes last and callers add the extension: "quns" becomes something like quns_1234.txt.
std::string TempPath(const std::string& leaf) {
    char dir[MAX_PATH];
    ::GetTempPathA(sizeof dir, dir);
    return std::string(dir) + leaf + "_" + std::to_string(::GetCurrentProcessId());
}

// A printer record with the model's profile in a file of its own.
using Profile = std::map<std::string, std::string>;

// The path depends on the process alone, so a second fixture made while the first still lives
// replaces the first one's profile. A monitor holds pointers to info and spooler and has to be
// declared after its fixture, so that it is destroyed first.
struct Fixture {
    CPrinterInfo info;
    FakeSpooler spooler;
    HWND window = nullptr;
    std::string profile;

    explicit Fixture(const Profile& values, const char* printer = "Office") {
        profile = TempPath("monitor_test") + ".ini";
        std::ofstream f(profile, std::ios::trunc);
        // The section carries the same name as info.model below. Tests that change the model
        // afterwards pass an empty profile, so they lose no values by it.
        f << "[MON-1]\n";
        for (const auto& v : values) f << v.first << "=" << v.second << "\n";
        // Closed here so that the values are on disk before a monitor reads them.
        f.close();
        std::snprintf(info.printer, sizeof info.printer, "%s", printer);
        std::snprintf(info.port, sizeof info.port, "IP_10.0.0.5");
        std::snprintf(info.model, sizeof info.model, "MON-1");
        std::snprintf(info.profilePath, sizeof info.profilePath, "%s", profile.c_str());
        std::snprintf(info.userName, sizeof info.userName, "anna");
        // Without this entry the fake would report a queue that cannot be opened instead of an
        // empty one.
        spooler.queues[printer] = Empty;
        // The window is made without WS_VISIBLE and never shown; it is there to own the quit
        // timer.
        window = ::CreateWindowExA(0, "STATIC", "quit timer host", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    ~Fixture() {
        ::DestroyWindow(window);
        ::DeleteFileA(profile.c_str());
    }
    // Uses the printer name as it stands at the time of the call.
    void Queue(QueueState q) { spooler.queues[info.printer] = q; }
};

// One call of ChkKeepMonitor: the first six values go in, the last three are expected afterwards.
// The steps of a scenario run on one monitor, so the answer to a step may depend on the ones
// before it.
struct Step {
    int statusClass, popup, printing, same;
    int paused;
    QueueState queue;
    int keep;        // expected answer
    bool timer;      // quit timer running afterwards
    int complete;    // print complete afterwards
};

struct Scenario {
    const char* name;
    const char* timeout;     // "TIMEOUT", null for none
    const char* getPrnInfo;  // "GetPrnInfo", null for none
    // False skips ResumeMon, which leaves the monitor as a window the user opened.
    bool monitorMode;
    std::vector<Step> steps;
};

const int C0 = MONITOR_STATUS_OTHER, WARN = MONITOR_STATUS_WARNING, ERR = MONITOR_STATUS_ERROR,
          COMM = MONITOR_STATUS_COMM;
const int IDLE = MONITOR_NOT_PRINTING, PRINTING = MONITOR_PRINTING, HELD = MONITOR_SUSPENDED,
          NODATA = MONITOR_NO_DATA;

// The end of a job is a change, not a state: PRINTING followed by IDLE, with HELD allowed between
// them, while NODATA does not count. At that end GetPrnInfo 1 answers 0 whatever the queue holds.
// With GetPrnInfo 0, a due pop-up answers 1 without the timer, an empty queue answers 0, and a job
// left over answers 1 and starts the timer. For example, PRINTING then IDLE with OneJob and no
// pop-up gives keep 1, timer running, complete 1.
TEST(MonitorKeepTest, AnswersAndQuitTimerOverStatusSpoolerAndProfile) {
    const Scenario scenarios[] = {
        {"an idle printer starts the quit timer", "30", nullptr, true,
         {{C0, 0, IDLE, 0, 0, Empty, 1, true, 0}, {C0, 0, IDLE, 1, 0, Empty, 1, true, 0}}},
        {"TIMEOUT 0 never starts it", "0", nullptr, true, {{C0, 0, IDLE, 0, 0, Empty, 1, false, 0}}},
        {"a missing TIMEOUT never starts it", nullptr, nullptr, true, {{C0, 0, NODATA, 0, 0, Empty, 1, false, 0}}},
        {"an error stops it", "30", nullptr, true,
         {{C0, 0, IDLE, 0, 0, Empty, 1, true, 0}, {ERR, 0, IDLE, 0, 0, Empty, 1, false, 0}}},
        {"warnings and communication errors do not", "30", nullptr, true,
         {{WARN, 0, IDLE, 0, 0, Empty, 1, true, 0}, {COMM, 0, IDLE, 0, 0, Empty, 1, true, 0}}},
        {"a paused printer stops it", "30", nullptr, true,
         {{C0, 0, IDLE, 0, 0, Empty, 1, true, 0}, {C0, 0, IDLE, 0, 1, Empty, 1, false, 0}}},
        {"an unreadable pause state does not", "30", nullptr, true, {{C0, 0, IDLE, 0, -1, Empty, 1, true, 0}}},
        {"a queued job stops it", "30", nullptr, true,
         {{C0, 0, IDLE, 0, 0, Empty, 1, true, 0}, {C0, 0, IDLE, 0, 0, OneJob, 1, false, 0}}},
        {"the status check's document alone is no job", "30", nullptr, true,
         {{C0, 0, IDLE, 0, 0, CheckDocOnly, 1, true, 0}}},
        {"a job that cannot be read counts as a job", "30", nullptr, true,
         {{C0, 0, IDLE, 0, 0, Unreadable, 1, false, 0}}},
        {"printing stops it", "30", nullptr, true,
         {{C0, 0, IDLE, 0, 0, Empty, 1, true, 0}, {C0, 0, PRINTING, 0, 0, OneJob, 1, false, 0},
          {C0, 0, HELD, 0, 0, OneJob, 1, false, 0}}},
        {"end of printing with GetPrnInfo 1 quits even with jobs left", "30", "1", true,
         {{C0, 0, PRINTING, 0, 0, OneJob, 1, false, 0}, {C0, 1, IDLE, 0, 0, OneJob, 0, false, 1}}},
        {"end of printing without pop-up and with an empty queue quits", "30", "0", true,
         {{C0, 0, PRINTING, 0, 0, OneJob, 1, false, 0}, {C0, 0, IDLE, 0, 0, Empty, 0, false, 1}}},
        {"a due pop-up keeps the finished monitor", "30", "0", true,
         {{C0, 0, PRINTING, 0, 0, OneJob, 1, false, 0}, {C0, 1, IDLE, 0, 0, Empty, 1, false, 1}}},
        {"jobs left after the end start the quit timer", "30", "0", true,
         {{C0, 0, PRINTING, 0, 0, OneJob, 1, false, 0}, {C0, 0, IDLE, 0, 0, OneJob, 1, true, 1}}},
        {"a suspension between printing and its end is skipped", "30", "0", true,
         {{C0, 0, PRINTING, 0, 0, OneJob, 1, false, 0}, {C0, 0, HELD, 0, 0, OneJob, 1, false, 0},
          {C0, 0, IDLE, 0, 0, Empty, 0, false, 1}}},
        {"no data after printing is no end", "30", "1", true,
         {{C0, 0, PRINTING, 0, 0, OneJob, 1, false, 0}, {C0, 0, NODATA, 0, 0, Empty, 1, true, 0}}},
        {"a status window opened by the user never keeps a monitor", "30", "1", false,
         {{C0, 0, IDLE, 0, 0, Empty, 0, false, 0}, {C0, 0, PRINTING, 0, 0, OneJob, 0, false, 0},
          {C0, 0, IDLE, 0, 0, Empty, 0, false, 0}}},
    };
    for (const Scenario& s : scenarios) {
        std::map<std::string, std::string> values;
        // A null leaves the key out of the file altogether, which is a different case from writing
        // "0".
        if (s.timeout) values["TIMEOUT"] = s.timeout;
        if (s.getPrnInfo) values["GetPrnInfo"] = s.getPrnInfo;
        Fixture f(values);
        CMonitor m(&f.info, &f.spooler);
        // This has to come before the first step: without it ChkKeepMonitor answers 0 in each
        // step, even while printing.
        if (s.monitorMode) m.ResumeMon(f.window);
        int n = 0;
        for (const Step& st : s.steps) {
            f.Queue(st.queue);
            f.spooler.paused[f.info.printer] = st.paused;
            EXPECT_EQ(m.ChkKeepMonitor(st.statusClass, st.popup, st.printing, st.same, f.window), st.keep)
                << s.name << ", step " << n;
            // The flag has to repeat the answer just given, also when that changes from 1 to 0.
            EXPECT_EQ(m.GetKeepFlag(), st.keep) << s.name << ", step " << n;
            EXPECT_EQ(m.IsQuitTimerRunning(), st.timer) << s.name << ", step " << n;
            EXPECT_EQ(m.IsPrintComplete(), st.complete) << s.name << ", step " << n;
            ++n;
        }
        // Some scenarios end with the timer running, such as the idle printer. CleanUp has to stop
        // it while the window still exists.
        m.CleanUp(f.window);
        EXPECT_FALSE(m.IsQuitTimerRunning()) << s.name;
    }
}

// The state shown to the monitor at each tick; it stays the same for a whole run of ticks.
struct Tick {
    int statusClass, printing, paused;
    QueueState queue;
};

// Ticks of the quit timer until ChkTimeout quits; 0 if it did not within `limit`.
int QuitTick(Fixture& f, CMonitor& m, const Tick& t, int limit = 40) {
    // Set once before the loop, so a stop by pause, error or job takes effect at the first tick
    // and the remaining ticks find no timer.
    f.spooler.paused[f.info.printer] = t.paused;
    f.Queue(t.queue);
    for (int tick = 1; tick <= limit; ++tick) {
        // An answer of 1 means quit now. The default limit of 40 lies well past the latest tick
        // expected in the table, 12.
        if (m.ChkTimeout(f.window, t.statusClass, t.printing) == 1) return tick;
    }
    return 0;
}

// Where a row sets the deciding limit, the quit comes two ticks after it: TimeOutCount 3 quits at
// 5, TimeOutCountReadyErr 5 at 7, and TimeOutCount 0 at 2. An idle printer goes by
// TimeOutCountReadyErr and an unreadable queue by TimeOutCount. A warning ends at whichever comes
// first in these rows: at 3 by the defaults, and at 2 once TimeOutCount is 0.
TEST(MonitorTimeoutTest, QuitTickOverStatusQueueAndLimits) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> profile;
        Tick tick;
        int quitAt;
        // Tells the two meanings of quitAt 0 apart: while printing the timer runs on without
        // quitting, whereas an error, a pause or a job has stopped it.
        bool timerAfter;
    } cases[] = {
        {"idle with TIMEOUT 30 and the defaults", {{"TIMEOUT", "30"}}, {C0, IDLE, 0, Empty}, 3, false},
        {"a warning ends at the same tick", {{"TIMEOUT", "30"}}, {WARN, IDLE, 0, Empty}, 3, false},
        {"a communication error too", {{"TIMEOUT", "30"}}, {COMM, NODATA, 0, CheckDocOnly}, 3, false},
        {"an unreadable queue ends at the twelfth", {{"TIMEOUT", "30"}}, {C0, IDLE, 0, CannotOpen}, 12, false},
        {"a failed queue query too", {{"TIMEOUT", "30"}}, {WARN, IDLE, -1, QueryFails}, 12, false},
        {"TimeOutCount bounds the unreadable queue",
         {{"TIMEOUT", "30"}, {"TimeOutCount", "3"}}, {C0, IDLE, 0, CannotOpen}, 5, false},
        {"TimeOutCountReadyErr bounds the idle printer",
         {{"TIMEOUT", "30"}, {"TimeOutCountReadyErr", "5"}}, {C0, IDLE, 0, Empty}, 7, false},
        {"a warning is held to TimeOutCount first",
         {{"TIMEOUT", "30"}, {"TimeOutCount", "0"}, {"TimeOutCountReadyErr", "5"}}, {WARN, IDLE, 0, Empty}, 2, false},
        {"printing never ends it", {{"TIMEOUT", "30"}}, {C0, PRINTING, 0, OneJob}, 0, true},
        {"an error stops the timer", {{"TIMEOUT", "30"}}, {ERR, IDLE, 0, Empty}, 0, false},
        {"a pause stops the timer", {{"TIMEOUT", "30"}}, {C0, IDLE, 1, Empty}, 0, false},
        {"a job stops the timer", {{"TIMEOUT", "30"}}, {C0, IDLE, 0, OneJob}, 0, false},
    };
    for (const Case& c : cases) {
        Fixture f(c.profile);
        CMonitor m(&f.info, &f.spooler);
        m.ResumeMon(f.window);
        // Each row starts from an idle printer, because ticks count only once this call has
        // started the timer.
        ASSERT_EQ(m.ChkKeepMonitor(C0, 0, IDLE, 0, f.window), 1) << c.name;
        ASSERT_TRUE(m.IsQuitTimerRunning()) << c.name;
        EXPECT_EQ(QuitTick(f, m, c.tick), c.quitAt) << c.name;
        EXPECT_EQ(m.IsQuitTimerRunning(), c.timerAfter) << c.name;
    }
}

TEST(MonitorTimeoutTest, OnlyARunningQuitTimerCountsAndResumeStartsAgain) {
    Fixture f(Profile{{"TIMEOUT", "30"}});
    CMonitor m(&f.info, &f.spooler);
    m.ResumeMon(f.window);
    // Ticks of other timers before the quit timer runs count for nothing.
    EXPECT_EQ(QuitTick(f, m, {C0, IDLE, 0, Empty}, 10), 0);
    ASSERT_EQ(m.ChkKeepMonitor(C0, 0, IDLE, 0, f.window), 1);
    EXPECT_EQ(m.ChkTimeout(f.window, C0, IDLE), 0);
    EXPECT_EQ(m.ChkTimeout(f.window, C0, IDLE), 0);
    // Two ticks are counted and the third would quit. The restart below has to be seen against
    // this: without it the next run would quit at its first tick instead of its third.
    EXPECT_EQ(m.TickCount(), 2u);
    // A later monitor request restarts the count; the timer keeps running.
    m.ResumeMon(f.window);
    EXPECT_TRUE(m.IsQuitTimerRunning());
    EXPECT_EQ(m.TickCount(), 0u);
    EXPECT_EQ(QuitTick(f, m, {C0, IDLE, 0, Empty}), 3);
    EXPECT_EQ(QuitTick(f, m, {C0, IDLE, 0, Empty}), 0);  // stopped after quitting

    // A missing profile means no quit timer at all.
    Fixture g(Profile{});
    // With an empty path there is no profile to read, so the monitor stays but gets no timer to
    // end it.
    g.info.profilePath[0] = '\0';
    CMonitor n(&g.info, &g.spooler);
    n.ResumeMon(g.window);
    EXPECT_EQ(n.ChkKeepMonitor(C0, 0, IDLE, 0, g.window), 1);
    EXPECT_FALSE(n.IsQuitTimerRunning());
    EXPECT_EQ(QuitTick(g, n, {C0, IDLE, 0, Empty}), 0);
}

// The answers are 1 for a job, 0 for none, -1 for a queue that cannot be opened and -2 for a
// failed query. The server's queue, named by the port, is asked when the local one is empty, the
// port starts with two backslashes, the printer name holds no backslash and the platform is NT.
// "Office" on \\srv\office with OneJob there gives 1; "O\ffice" on the same port gives 0. A local
// queue that cannot be opened stays -1, whatever the server holds.
TEST(MonitorSpoolerTest, QueueCountsAndServerFallback) {
    struct Case {
        const char* printer;
        const char* port;
        QueueState local, server;
        bool nt;
        int jobs;
    } cases[] = {
        {"Office", "IP_1", Empty, OneJob, true, 0},
        {"Office", "IP_1", OneJob, Empty, true, 1},
        {"Office", "IP_1", CheckDocOnly, Empty, true, 0},
        {"Office", "IP_1", CannotOpen, Empty, true, -1},
        {"Office", "IP_1", QueryFails, Empty, true, -2},
        {"Office", "IP_1", Unreadable, Empty, true, 1},
        // A printer shared by a server: its own queue is empty, the server's is not.
        {"Office", "\\\\srv\\office", Empty, OneJob, true, 1},
        {"Office", "\\\\srv\\office", Empty, CannotOpen, true, -1},
        {"Office", "\\\\srv\\office", Empty, OneJob, false, 0},
        {"\\\\srv\\office", "\\\\srv\\office", Empty, OneJob, true, 0},
        {"O\\ffice", "\\\\srv\\office", Empty, OneJob, true, 0},
        {"Office", "\\\\srv\\office", CannotOpen, OneJob, true, -1},
    };
    for (const Case& c : cases) {
        Fixture f(Profile{}, c.printer);
        std::snprintf(f.info.port, sizeof f.info.port, "%s", c.port);
        f.spooler.nt = c.nt;
        f.spooler.queues[c.printer] = c.local;
        // Where printer and port have the same name, one map entry serves both. Without this check
        // the server's OneJob would overwrite the local Empty, and the row would no longer test an
        // empty queue.
        if (std::string(c.port) != c.printer) f.spooler.queues[c.port] = c.server;
        CMonitor m(&f.info, &f.spooler);
        EXPECT_EQ(m.ChkSpoolerJob(), c.jobs) << c.printer << " / " << c.port << " / " << c.local;
    }
    Fixture f(Profile{});
    CMonitor m(&f.info, &f.spooler);
    for (int p : {1, 0, -1}) {
        f.spooler.paused["Office"] = p;
        EXPECT_EQ(m.ChkSpoolerPause(), p);
    }
    // The fake has no entry for an empty name and would report "not paused", so the -1 comes from
    // the monitor itself.
    f.info.printer[0] = '\0';
    EXPECT_EQ(m.ChkSpoolerPause(), -1);
}

// What a spooler answers to the first-job query of one queue.
struct QueueAnswer {
    BOOL sizeCall;        // result of the size query
    DWORD sizeError;      // its last error when it fails
    DWORD needed;         // the size it reports
    BOOL dataCall;        // result of the read with a buffer
    const char* document; // the first job's document
};
// The query is a plain function without a context argument, so the test hands it the answer here,
// before each call of ChkSpoolerJob.
QueueAnswer g_answer;

// Answers in two calls as EnumJobs does: without a buffer it reports the size needed, with one it
// fills in the first job.
BOOL AnsweringFirstJob(HANDLE, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
    *returned = 0;
    if (!buffer) {
        *needed = g_answer.needed;
        ::SetLastError(g_answer.sizeError);
        return g_answer.sizeCall;
    }
    // The buffer has to hold the record, the name and its terminator. This check is also what
    // keeps the strcpy below within bounds.
    if (!g_answer.dataCall || size < sizeof(JOB_INFO_2A) + std::strlen(g_answer.document) + 1) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* job = reinterpret_cast<JOB_INFO_2A*>(buffer);
    std::memset(job, 0, sizeof *job);
    // The name lies behind the record in the same buffer and pDocument points at it, so a reader
    // has to copy the name before the buffer goes.
    char* text = reinterpret_cast<char*>(buffer + sizeof *job);
    std::strcpy(text, g_answer.document);
    job->pDocument = text;
    *returned = 1;
    return TRUE;
}

// The system spooler's reading of the query, with the query answered by the test.
struct AnsweringSpooler : FakeSpooler {
    FirstJob ReadFirstJob(const char*, DWORD* returned, std::string* document) override {
        // The leading :: picks the free function; without it the name would mean this member. The
        // handle can be null because the answering function ignores it.
        return ::ReadFirstJob(nullptr, AnsweringFirstJob, returned, document);
    }
};

// The size query decides most rows. Success, or a short buffer with 0 bytes needed, is an empty
// queue. A short buffer with a size leads to the second call, and if that fails the queue still
// counts as holding a job. Any other error, or none at all, gives -2 and not 0, so a queue that
// cannot be read is not taken for an empty one.
TEST(MonitorSpoolerTest, EmptyHoldingAndUnreadableQueuesThroughTheQuery) {
    const DWORD job = sizeof(JOB_INFO_2A) + 64;
    struct Case {
        const char* name;
        QueueAnswer answer;
        int jobs;
    } cases[] = {
        {"empty (Windows: the size query succeeds)", {TRUE, 0, 0, FALSE, ""}, 0},
        {"empty, reported as a short buffer", {FALSE, ERROR_INSUFFICIENT_BUFFER, 0, FALSE, ""}, 0},
        {"holding a job", {FALSE, ERROR_INSUFFICIENT_BUFFER, job, TRUE, "Report.pdf"}, 1},
        {"holding only the status check", {FALSE, ERROR_INSUFFICIENT_BUFFER, job, TRUE, PWT_CHECK_DOCUMENT}, 0},
        {"the job went between the calls", {FALSE, ERROR_INSUFFICIENT_BUFFER, job, FALSE, ""}, 1},
        {"no rights to the queue", {FALSE, ERROR_ACCESS_DENIED, 0, FALSE, ""}, -2},
        {"the spooler stopped", {FALSE, RPC_S_SERVER_UNAVAILABLE, 0, FALSE, ""}, -2},
        {"failed without naming an error (Wine, every queue)", {FALSE, ERROR_SUCCESS, 0, FALSE, ""}, -2},
    };
    for (const Case& c : cases) {
        Fixture f(Profile{{"TIMEOUT", "30"}});
        // Takes the place of the fixture's own spooler, which is not asked in this test.
        AnsweringSpooler spooler;
        g_answer = c.answer;
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);  // left over from an earlier call
        CMonitor m(&f.info, &spooler);
        EXPECT_EQ(m.ChkSpoolerJob(), c.jobs) << c.name;
    }
}

// The spooler of the Wine prefix: an idle queue and a printer that is not there. Wine
// can neither pause a printer nor list a job, so those paths are tested above. Its
// EnumJobsA fails without setting an error for every queue, so there the idle queue
// reads as one that cannot be read; on Windows it is empty.
TEST(MonitorSpoolerTest, SystemSpoolerIdleQueueAndMissingPrinter) {
    char exe[MAX_PATH];
    ::GetModuleFileNameA(nullptr, exe, sizeof exe);
    DRIVER_INFO_3A di = {};
    di.cVersion = 3;
    di.pName = const_cast<char*>("Monitor Test Driver");
    // The three driver files are all the test program itself, a path that is sure to exist. The
    // result of adding the driver is not checked, as it may be installed already; AddPrinterA
    // below is the call that has to succeed.
    di.pDriverPath = di.pDataFile = di.pConfigFile = exe;
    ::AddPrinterDriverA(nullptr, 3, reinterpret_cast<BYTE*>(&di));
    const char* name = "Monitor Test Idle";
    HANDLE h = nullptr;
    // The printer is not removed at the end, so a later run opens the one made before.
    if (!::OpenPrinterA(const_cast<char*>(name), &h, nullptr)) {
        PRINTER_INFO_2A pi = {};
        pi.pPrinterName = const_cast<char*>(name);
        pi.pPortName = const_cast<char*>("MONT1:");
        pi.pDriverName = di.pName;
        pi.pPrintProcessor = const_cast<char*>("WinPrint");
        pi.pDatatype = const_cast<char*>("RAW");
        h = ::AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&pi));
        ASSERT_NE(h, nullptr) << ::GetLastError();
    }
    ::ClosePrinter(h);

    CPrinterInfo info;
    std::snprintf(info.printer, sizeof info.printer, "%s", name);
    std::snprintf(info.port, sizeof info.port, "MONT1:");
    // Without a second argument the monitor asks the system's spooler.
    CMonitor m(&info);
    // Wine's ntdll exports this function and that of Windows does not.
    const bool wine = ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
    EXPECT_EQ(m.ChkSpoolerJob(), wine ? -2 : 0);
    EXPECT_EQ(m.ChkSpoolerPause(), 0);

    // The monitor holds a pointer to info, so changing the name here sends the same monitor to
    // another printer.
    std::snprintf(info.printer, sizeof info.printer, "Monitor Test No Such Printer");
    EXPECT_EQ(m.ChkSpoolerJob(), -1);
    EXPECT_EQ(m.ChkSpoolerPause(), -1);
}

// Backslashes become slashes because in a kernel object name a backslash separates the namespace,
// as in Global\, and CreateMutex would not take the name of a shared printer as it is. An empty
// printer name falls back to the port.
TEST(MonitorStartTest, MutexNames) {
    struct Case { const char* printer; const char* port; const char* name; } cases[] = {
        {"Office", "IP_1", "PWTS_MUTEX_Office"},
        {"\\\\server\\Office 2", "\\\\server\\Office 2", "PWTS_MUTEX_//server/Office 2"},
        {"", "NE03:", "PWTS_MUTEX_NE03:"},
    };
    for (const Case& c : cases) {
        char name[260];
        MakeStartMutexName(c.printer, c.port, name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
    char name[260];
    // The name is cut to the buffer: 260 bytes hold 259 characters and the terminator.
    MakeStartMutexName(std::string(400, 'p').c_str(), "", name, sizeof name);
    EXPECT_EQ(std::strlen(name), 259u);
}

// A missing file reads as empty text. The stream is in text mode, so line ends arrive as a single
// newline, which the search for the mutex line relies on.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(MonitorStartTest, StandAloneStartHoldsTheNamedMutexUntilReleased) {
    const std::string log = TempPath("monitor_trace") + ".log";
    ::DeleteFileA(log.c_str());
    SetTraceFilePath(log.c_str());
    SetTraceMask(1);
    Fixture f(Profile{}, "\\\\server\\Standalone Test");
    // The name of the instance table is made from the model, so the process id gives this run a
    // table that nobody else holds.
    std::snprintf(f.info.model, sizeof f.info.model, "MON-STANDALONE-%lu", ::GetCurrentProcessId());
    {
        CMonitor m(&f.info, &f.spooler);
        ASSERT_EQ(m.Init(1), 1);
        // Creating a mutex whose name exists opens it and sets ERROR_ALREADY_EXISTS, which proves
        // that Init still holds the name. The error has to be read before any other call can
        // change it.
        HANDLE other = ::CreateMutexA(nullptr, FALSE, "PWTS_MUTEX_//server/Standalone Test");
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        ::CloseHandle(other);
        EXPECT_EQ(m.ReleaseInitMutex(), 1);
    }
    // The monitor is gone by now, so the trace also holds what it wrote while releasing. Tracing
    // is switched off before the file is read.
    SetTraceMask(0);
    const std::string trace = ReadFile(log);
    EXPECT_NE(trace.find("RET=0 : MultiExecuteCheck"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Mutex Name : PWTS_MUTEX_//server/Standalone Test \n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("GLE=0l : CreateMutex"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Stand Alone"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Mutex is closed."), std::string::npos) << trace;
    ::DeleteFileA(log.c_str());

    // The lookup left nothing behind in the table.
    char tableName[INSTANCE_NAME_SIZE];
    InstanceTableName(f.info.model, tableName, sizeof tableName);
    // A file mapping lives as long as someone has it open. Finding none shows that Init and the
    // monitor closed their handles to it.
    HANDLE table = ::OpenFileMappingA(FILE_MAP_READ, FALSE, tableName);
    EXPECT_EQ(table, nullptr);  // nobody holds it any more, so it is gone
    if (table) ::CloseHandle(table);
}

// A status window of this thread that takes requests as the real one does.
struct Receiver {
    static int lastRequest;
    static ULONG_PTR lastTag;
    static DWORD lastSize;
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
            CRequestPacket p;
            // Tag and size are kept before the packet is examined, so they can be checked even for
            // one that is refused.
            lastTag = cds->dwData;
            lastSize = cds->cbData;
            // The sender's memory is valid only while this message is handled, so the packet is
            // copied out first. FALSE tells the sender that it was not taken.
            if (!p.CopyFrom(cds->lpData, cds->cbData)) return FALSE;
            lastRequest = p.FirstRequest();
            return TRUE;
        }
        return ::DefWindowProcA(w, msg, wp, lp);
    }
};
// -1 stands for "nothing arrived" and is set again before each start.
int Receiver::lastRequest = -1;
ULONG_PTR Receiver::lastTag = 0;
DWORD Receiver::lastSize = 0;

TEST(MonitorStartTest, LaterStartHandsItsRequestToTheRegisteredWindow) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Receiver::Proc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "MonitorTestReceiver";
    ASSERT_NE(::RegisterClassA(&wc), 0);
    // The window belongs to this thread, so a message sent from the same thread calls Proc
    // directly and the test needs no message loop.
    HWND status = ::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(status, nullptr);

    Fixture f(Profile{}, "Handover Test");
    std::snprintf(f.info.model, sizeof f.info.model, "MON-HANDOVER-%lu", ::GetCurrentProcessId());
    CMonitor first(&f.info, &f.spooler);
    ASSERT_EQ(first.Startup(1), 1);
    HWND live = nullptr;
    HANDLE table = nullptr;
    // The entry carries the user "anna" from the fixture. The starts below are handed over while
    // that user is set, and no longer once it is "ben".
    ASSERT_EQ(RegisterInstance(f.info.printer, f.info.port, f.info.userName, f.info.model, INSTANCE_KIND_STATUS,
                               status, &live, &table),
              INSTANCE_ADDED);
    first.ReleaseInitMutex();

    for (int role : {1, 5}) {
        // Without the reset, a request left from the first role could hide that the second start
        // sent none.
        Receiver::lastRequest = -1;
        CMonitor later(&f.info, &f.spooler);
        // 0 means that this start is over because the running one took the request. Role 1 asks it
        // to show its window, role 5 to go on monitoring.
        EXPECT_EQ(later.Startup(role), 0) << role;
        EXPECT_EQ(Receiver::lastTag, 10u);
        EXPECT_EQ(Receiver::lastSize, 42u);
        EXPECT_EQ(Receiver::lastRequest, role == 1 ? REQUEST_SHOW_WINDOW : REQUEST_MONITOR);
    }
    // Another user's start is not handed over.
    std::snprintf(f.info.userName, sizeof f.info.userName, "ben");
    Receiver::lastRequest = -1;
    CMonitor other(&f.info, &f.spooler);
    EXPECT_EQ(other.Init(1), 1);
    EXPECT_EQ(Receiver::lastRequest, -1);
    other.ReleaseInitMutex();

    // The user is spelled out because info.userName is "ben" by now, while the entry was made for
    // "anna". The table handle is closed after this, since the removal works through it.
    RemoveInstance(table, "Handover Test", f.info.port, "anna", INSTANCE_KIND_STATUS);
    ::CloseHandle(table);
    ::DestroyWindow(status);
}

// Closes the delay window the moment it is made, as the uninstall would while it waits.
HHOOK g_hook = nullptr;
// The hook runs inside CreateWindowEx, before that call returns. WM_CLOSE is therefore posted and
// not sent: it waits in the queue until the delay reads its messages. A nonzero result would
// prevent the window from being made, so the answer is left to the next hook.
LRESULT CALLBACK CloseOnCreate(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        char cls[64] = "";
        ::GetClassNameA(reinterpret_cast<HWND>(wp), cls, sizeof cls);
        if (std::strcmp(cls, PWT_BACKMON_CLASS) == 0) ::PostMessageA(reinterpret_cast<HWND>(wp), WM_CLOSE, 0, 0);
    }
    return ::CallNextHookEx(g_hook, code, wp, lp);
}

TEST(MonitorStartTest, MonitorStartPausesBehindAHiddenWindowThatStays) {
    Fixture f(Profile{}, "Delay Test");
    std::snprintf(f.info.model, sizeof f.info.model, "MON-DELAY-%lu", ::GetCurrentProcessId());
    CMonitor m(&f.info, &f.spooler);
    // Startup returns after the pause, and the delay window is still there. Role 5 alone sets the
    // keep flag and monitor mode, with no ResumeMon from the test.
    ASSERT_EQ(m.Startup(5), 1);
    EXPECT_EQ(m.GetKeepFlag(), 1);
    EXPECT_EQ(m.IsMonitorMode(), 1);
    HWND delay = m.DelayWindow();
    ASSERT_NE(delay, nullptr);
    EXPECT_FALSE(::IsWindowVisible(delay));
    char title[64] = "";
    ::GetWindowTextA(delay, title, sizeof title);
    EXPECT_STREQ(title, "PWT3S BackMon");
    HWND found = nullptr;
    // Another process may have a window of this class, so the search goes on from each one found
    // until it meets this window or runs out.
    while ((found = ::FindWindowExA(nullptr, found, PWT_BACKMON_CLASS, nullptr)) && found != delay) {
    }
    EXPECT_EQ(found, delay);
    // After the pause a close destroys the window like any other.
    ::SendMessageA(delay, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(delay));
}

TEST(MonitorStartTest, ClosingTheDelayWindowCancelsTheStart) {
    Fixture f(Profile{}, "Delay Close Test");
    std::snprintf(f.info.model, sizeof f.info.model, "MON-DELAYCLOSE-%lu", ::GetCurrentProcessId());
    // Installed for this thread alone, so windows of other threads are not touched; a procedure in
    // the same process needs no module handle.
    g_hook = ::SetWindowsHookExA(WH_CBT, CloseOnCreate, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    CMonitor m(&f.info, &f.spooler);
    // Closed during the pause, the window cancels the start: the answer is 0 instead of 1 and no
    // window is left behind.
    EXPECT_EQ(m.Startup(5), 0);
    ::UnhookWindowsHookEx(g_hook);
    EXPECT_EQ(m.DelayWindow(), nullptr);
}

}  // namespace

namespace {
int g_state = 0;
int FakeState() { return g_state; }
}  // namespace

// Both monitors share one fixture and are asked at the same moment; they differ only in the
// ResumeMon call. So a quiet state has to hold back the notice of one and never that of the other.
// The accepting rows after the quiet ones show that the state is asked anew each time.
TEST(MonitorNoticeTest, AJobsMonitorHoldsItsNoticeWhileTheUserIsQuietAndAWindowTheUserOpenedNever) {
    Fixture f(Profile{{"TIMEOUT", "30"}});
    CMonitor opened(&f.info, &f.spooler);
    CMonitor watching(&f.info, &f.spooler);
    watching.ResumeMon(f.window);
    SetNotificationStateQuery(FakeState);
    const struct {
        int state;
        bool holds;
    } cases[] = {{0, false},                          // the shell cannot be asked
                 {QUNS_NOT_PRESENT, true},            {QUNS_BUSY, true},
                 {QUNS_RUNNING_D3D_FULL_SCREEN, true}, {QUNS_PRESENTATION_MODE, true},
                 {QUNS_ACCEPTS_NOTIFICATIONS, false}, {QUNS_QUIET_TIME, true},
                 {7 /* QUNS_APP */, false},           {QUNS_ACCEPTS_NOTIFICATIONS, false}};
    for (const auto& c : cases) {
        g_state = c.state;
        EXPECT_EQ(watching.HoldsNotice(), c.holds) << NotificationStateName(c.state);
        EXPECT_FALSE(opened.HoldsNotice()) << NotificationStateName(c.state);
    }
    // The query is shared by the whole process, so the system's own is put back for the tests that
    // follow.
    SetNotificationStateQuery(nullptr);
}

TEST(MonitorNoticeTest, TheStateFileOfTheTestsIsReadAtEveryCallAndWineOtherwiseAccepts) {
    SetNotificationStateQuery(nullptr);
    ::SetEnvironmentVariableA("PWT_NOTIFICATION_STATE_FILE", nullptr);
    EXPECT_EQ(UserNotificationState(), QUNS_ACCEPTS_NOTIFICATIONS);
    const std::string path = TempPath("quns") + ".txt";
    ::SetEnvironmentVariableA("PWT_NOTIFICATION_STATE_FILE", path.c_str());
    for (int state : {QUNS_PRESENTATION_MODE, QUNS_ACCEPTS_NOTIFICATIONS}) {
        // The temporary stream closes at the end of the statement, so the new state is in the file
        // before it is read.
        std::ofstream(path, std::ios::trunc) << state << "\n";
        EXPECT_EQ(UserNotificationState(), state);
    }
    ::DeleteFileA(path.c_str());
    // 0 is also the state "cannot be asked" in the table above, where a monitor does not hold its
    // notice.
    EXPECT_EQ(UserNotificationState(), 0) << "a missing file is no answer";
    ::SetEnvironmentVariableA("PWT_NOTIFICATION_STATE_FILE", nullptr);
}
