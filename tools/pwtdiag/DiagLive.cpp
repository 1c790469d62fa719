// pwtdiag status: the printer's status now, read through the same communication library,
// channels, polling thread and decoding as the status window. It never sends a control
// command, so it can run beside a status window watching the same printer.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "comm/StatusThread.h"
#include "foundation/CommandLine.h"
#include "foundation/PrinterInfo.h"
#include "status/StatusObject.h"
#include "tools/pwtdiag/DiagCommands.h"
#include "window/SectionRules.h"

namespace {

// This is 2147483 seconds; multiplied by 1000 it still fits a 32-bit int.
const long kMaxTimeoutSeconds = 0x7FFFFFFF / 1000;

// The time-out applies to a single query only; with watch no timer is started.
struct LiveOptions {
    std::string printer;
    bool watch = false;
    bool json = false;
    int timeoutMs = 60000;
};

// What one record shows; two statuses that print the same are the same to a script.
struct LiveRecord {
    // The -1 values stay when the status came without reply data, which sets "not known" apart
    // from an empty supply at 0.
    int number = 0, severity = 0, printing = 0, toner = -1, second = -1, paperLevel = -1, tray = -1;
    unsigned lowBits = 0;
    std::string message, detail, paperSize, jobHost;

    // Covers each field that Print writes. A field added there must be added here too, or --watch
    // would miss a change in it.
    bool operator==(const LiveRecord& o) const {
        return number == o.number && severity == o.severity && printing == o.printing && toner == o.toner &&
               second == o.second && paperLevel == o.paperLevel && tray == o.tray && lowBits == o.lowBits &&
               message == o.message && detail == o.detail && paperSize == o.paperSize && jobHost == o.jobHost;
    }
};

// Carriage returns vanish, line feeds become blanks and trailing blanks are cut: "Jam\r\nOpen
// cover\r\n" gives "Jam Open cover". The text output depends on this, since it has one line per
// field.
std::string OneLine(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') continue;
        out += *p == '\n' ? ' ' : *p;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Returns the text with its surrounding quotes, so the format string must not add any. The loop
// variable is unsigned because bytes from 0x80 up would otherwise be negative where char is signed
// and be taken for control characters.
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else if (c >= 0x80) {
                // The texts are in the ANSI code page; JSON wants UTF-8.
                wchar_t wide;
                char narrow = static_cast<char>(c);
                char utf8[8];
                if (::MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1) == 1) {
                    // One UTF-16 unit becomes at most three UTF-8 bytes, so the buffer suffices. A
                    // failed conversion returns 0 and appends nothing.
                    int n = ::WideCharToMultiByte(CP_UTF8, 0, &wide, 1, utf8, sizeof utf8, nullptr, nullptr);
                    out.append(utf8, n > 0 ? static_cast<size_t>(n) : 0);
                }
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The lower severity number is the graver one, the reverse of the exit codes, which ExitCodeOf
// therefore swaps.
const char* SeverityName(int s) { return s == 1 ? "error" : s == 2 ? "warning" : "ok"; }
const char* PrintingName(int p) {
    static const char* const names[] = {"nodata", "idle", "printing", "held"};
    return p >= 0 && p <= 3 ? names[p] : "unknown";
}

// Copies everything out of the status object into plain values and strings, so that the caller can
// release the object before it compares or prints.
LiveRecord MakeRecord(CStatusObject& status, HMODULE module) {
    LiveRecord r;
    r.number = status.StatusNumber();
    r.severity = status.GetSeverity();
    r.printing = status.GetPrintingState();
    r.lowBits = status.GetConsumablesLowBits();
    char text[4096] = "";
    status.GetMessage(module, text, sizeof text);
    r.message = OneLine(text);
    // Clearing the buffer keeps the message from showing up as the detail if the next call writes
    // nothing.
    text[0] = '\0';
    status.GetDetailText(module, text, sizeof text);
    r.detail = OneLine(text);
    r.jobHost = status.JobHostName();
    // Without reply data the block is not read and the defaults remain.
    if (status.HasData()) {
        const unsigned char* block = reinterpret_cast<const unsigned char*>(&status.Block());
        r.toner = SupplyLevel(block[BLOCK_TONER_LEVEL]);
        r.second = SupplyLevel(block[BLOCK_SECOND_LEVEL]);
        r.paperLevel = PaperLevel(block[BLOCK_PAPER_LEVEL]);
        r.tray = block[BLOCK_TRAY_CODE];
        unsigned id = PaperSizeStringId(block[BLOCK_PAPER_SIZE]);
        char size[256] = "";
        // An unknown paper code has string number 0 and leaves the name empty.
        if (id && module) ::LoadStringA(module, id, size, sizeof size);
        r.paperSize = size;
    }
    return r;
}

// In JSON each record is one line; in text form a blank line ends it. The severity and printing
// names come from fixed lists and need no escaping, unlike the other strings.
void Print(const LiveRecord& r, bool json) {
    if (json) {
        std::printf("{\"status\":%d,\"severity\":\"%s\",\"printing\":\"%s\",\"message\":%s,\"detail\":%s,"
                    "\"toner\":%d,\"second\":%d,\"paper_size\":%s,\"paper_level\":%d,\"tray\":%d,"
                    "\"job_host\":%s,\"consumables_low\":%u}\n",
                    r.number, SeverityName(r.severity), PrintingName(r.printing), JsonString(r.message).c_str(),
                    JsonString(r.detail).c_str(), r.toner, r.second, JsonString(r.paperSize).c_str(), r.paperLevel,
                    r.tray, JsonString(r.jobHost).c_str(), r.lowBits);
    } else {
        std::printf("status=%d\nseverity=%s\nprinting=%s\nmessage=%s\ndetail=%s\ntoner=%d\nsecond=%d\n"
                    "paper_size=%s\npaper_level=%d\ntray=%d\njob_host=%s\nconsumables_low=0x%04X\n\n",
                    r.number, SeverityName(r.severity), PrintingName(r.printing), r.message.c_str(),
                    r.detail.c_str(), r.toner, r.second, r.paperSize.c_str(), r.paperLevel, r.tray,
                    r.jobHost.c_str(), r.lowBits);
    }
    // Output to a pipe is buffered, so without the flush a script following --watch would get
    // records late.
    std::fflush(stdout);
}

// 0 ready or printing, 1 warning, 2 error, 3 no communication.
int ExitCodeOf(const LiveRecord& r) {
    // These codes are tested before the severity, so a lost connection yields 3 whatever severity
    // it carries.
    if (r.number == OPTION_COMM_FAILURE || r.number == OPTION_CHECK_FAILURE || r.number == OPTION_MODEL_DIFFERS)
        return 3;
    return r.severity == 1 ? 2 : r.severity == 2 ? 1 : 0;
}

// An unknown option, a missing value or no printer name makes this false, and the caller then
// prints the usage text.
bool ParseLive(int argc, char** argv, LiveOptions& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--printer" && i + 1 < argc) o.printer = argv[++i];
        else if (a == "--watch") o.watch = true;
        else if (a == "--json") o.json = true;
        else if (a == "--timeout" && i + 1 < argc) {
            // Whole seconds that fit the timer's milliseconds; anything else is a mistake
            // to point out, not a time-out of 0 or of weeks.
            const char* v = argv[++i];
            char* end = nullptr;
            // strtol reports overflow only through errno and never clears it, so an old value
            // would look like a failure.
            errno = 0;
            const long seconds = std::strtol(v, &end, 10);
            if (!*v || *end || errno || seconds < 1 || seconds > kMaxTimeoutSeconds) {
                std::fprintf(stderr, "pwtdiag: --timeout takes whole seconds from 1 to %ld, not %s\n",
                             kMaxTimeoutSeconds, v);
                return false;
            }
            o.timeoutMs = static_cast<int>(seconds * 1000);
        } else return false;
    }
    return !o.printer.empty();
}

// Set before the handler is installed, since the handler needs it to reach the message loop.
DWORD g_mainThread = 0;
// Windows runs this on a thread of its own. Posting WM_QUIT makes GetMessageA return 0 in the main
// thread, so Ctrl+C leaves the loop and passes through the normal shutdown. Returning TRUE keeps
// the default handler from ending the process first.
BOOL WINAPI OnBreak(DWORD) {
    ::PostThreadMessageA(g_mainThread, WM_QUIT, 130, 0);
    return TRUE;
}

}  // namespace

// Sets up the printer, lets the polling thread notify a hidden window, and turns each notice into
// a record in the message loop. Setup mistakes return 4, an unusable communication library 3, and
// otherwise the last status seen decides.
int DiagLiveStatus(int argc, char** argv) {
    LiveOptions o;
    if (!ParseLive(argc, argv, o)) {
        std::fprintf(stderr, "usage: pwtdiag status --printer NAME [--watch] [--json] [--timeout SECONDS]\n");
        return 4;
    }
    CCommandLine cl;
    // The user gives just the name, while Setup also takes driver, port and model, so the two
    // calls after this one have to come before it.
    cl.SetPrinterName(o.printer.c_str());
    cl.FillFromSpooler();
    cl.ModelFromDriverKey();
    CPrinterInfo info;
    if (!info.Setup(::GetModuleHandleA(nullptr), cl.printer, cl.driver, cl.port, cl.model)) {
        std::fprintf(stderr, "pwtdiag: the printer \"%s\" is not installed for this driver\n", o.printer.c_str());
        return 4;
    }
    if (!info.LoadResourceModule()) {
        std::fprintf(stderr, "pwtdiag: the language module of the printer cannot be loaded\n");
        return 4;
    }
    // The published pointer refers to a local variable, so each way out from here on has to
    // publish null again.
    PublishPrinterInfo(&info);

    // A message-only window is never shown. It belongs to this thread, so what is posted to it
    // arrives in the loop below.
    HWND sink = ::CreateWindowExA(0, "STATIC", "pwtdiag", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    CStatusThread thread;
    thread.SetWindow(sink);
    if (!sink || !thread.Initialize(&info)) {
        std::fprintf(stderr, "pwtdiag: the communication library cannot be used\n");
        PublishPrinterInfo(nullptr);
        return 3;
    }
    g_mainThread = ::GetCurrentThreadId();
    ::SetConsoleCtrlHandler(OnBreak, TRUE);
    // A timer without a window delivers WM_TIMER with a null window handle, which is how the loop
    // recognises it.
    const UINT_PTR deadline = o.watch ? 0 : ::SetTimer(nullptr, 0, static_cast<UINT>(o.timeoutMs), nullptr);

    // Stands if no status arrives before the deadline or a break.
    int rc = 3;
    bool printed = false;
    LiveRecord last;
    MSG msg;
    // The loop ends on WM_QUIT, which returns 0, and on an error, which returns -1.
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;  // one-shot: no status in time
        if (msg.hwnd != sink || msg.message != WM_STT_GET_STATUS) {
            ::DispatchMessageA(&msg);
            continue;
        }
        int error = 0;
        CStatusObject* status = thread.GetStatusObject(&error);
        // A notice may find no object to fetch; waiting goes on.
        if (!status) continue;
        LiveRecord r = MakeRecord(*status, info.resourceModule);
        thread.ReleaseStatusObject(status);
        // "No status yet" is the thread's start, not an answer of the printer.
        if (r.number == OPTION_NO_STATUS) continue;
        // With --watch this is overwritten by each status, so the exit code reflects the last one.
        rc = ExitCodeOf(r);
        // The first record is printed in any case, later ones only when something visible changed.
        if (!printed || !(r == last)) Print(r, o.json);
        printed = true;
        last = r;
        if (!o.watch) break;
    }
    if (deadline) ::KillTimer(nullptr, deadline);
    // The order matters: the thread first loses its window, then it stops, and only then are the
    // window and the published printer data taken away, so that it cannot use either after they
    // are gone.
    thread.SetWindow(nullptr);
    thread.StopThread(1);
    ::DestroyWindow(sink);
    PublishPrinterInfo(nullptr);
    if (!printed) std::fprintf(stderr, "pwtdiag: no status from the printer\n");
    return rc;
}
