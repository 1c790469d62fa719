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
#include "foundation/Text.h"
#include "status/DecodedStatusOf.h"
#include "status/DecodedSupplies.h"
#include "status/StatusObject.h"
#include "tools/pwtdiag/DiagCommands.h"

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

// Texts of the language module are in the ANSI code page; JSON wants UTF-8, converted as
// a whole so that a double-byte character stays one.
std::string JsonString(const std::string& ansi) {
    std::string out = "\"";
    for (unsigned char c : AnsiToUtf8(ansi)) {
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
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// A level as JSON: its number, or null when it has none (its state says why).
std::string JsonLevel(const SDecodedLevel& l) { return l.IsKnown() ? std::to_string(l.percent) : "null"; }
// A level as a text value: its number, or the word of its state.
std::string TextLevel(const SDecodedLevel& l) { return l.IsKnown() ? std::to_string(l.percent) : LevelStateName(l.state); }

// The text form keeps one record per line: a line break in a text is written "\n".
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

SDecodedLevel LevelOf(const SDecodedSupply* s) { return s ? s->level : SDecodedLevel(); }

void Print(const SDecodedStatus& r, bool json) {
    const SDecodedSupply* toner = r.Toner();
    const SDecodedSupply* drum = r.Drum();
    const SDecodedLevel paper = r.tray.present ? r.tray.level : SDecodedLevel();
    if (json) {
        std::string supplies;
        for (const SDecodedSupply& s : r.supplies) {
            if (!supplies.empty()) supplies += ",";
            supplies += std::string("{\"kind\":\"") + SupplyKindName(s.kind) + "\",\"colorant\":" +
                        JsonString(s.colorant) + ",\"label\":" + JsonString(s.label) +
                        ",\"level\":" + JsonLevel(s.level) + ",\"state\":\"" + LevelStateName(s.level.state) +
                        "\",\"condition\":\"" + SupplyConditionName(s.condition) + "\",\"name\":" +
                        JsonString(s.name) + ",\"receptacle\":" + (s.receptacle ? "true" : "false") +
                        ",\"low\":" + (s.condition == ESupplyCondition::Low ? "true" : "false") +
                        ",\"empty\":" + (s.condition == ESupplyCondition::Empty ? "true" : "false") + "}";
        }
        std::printf("{\"status\":%d,\"severity\":\"%s\",\"printing\":\"%s\",\"message\":%s,\"detail\":%s,"
                    "\"toner\":%s,\"toner_state\":\"%s\",\"second\":%s,\"second_state\":\"%s\","
                    "\"tray\":%s,\"paper_size\":%s,\"paper_level\":%s,\"paper_state\":\"%s\","
                    "\"job_host\":%s,\"consumables_low\":%u,\"connection\":\"%s\",\"supplies\":[%s]}\n",
                    r.statusNumber, SeverityName(r.severity), PrintingStateName(r.printing),
                    JsonString(r.message).c_str(), JsonString(r.detail).c_str(), JsonLevel(LevelOf(toner)).c_str(),
                    LevelStateName(LevelOf(toner).state), JsonLevel(LevelOf(drum)).c_str(),
                    LevelStateName(LevelOf(drum).state),
                    r.tray.present ? JsonString(r.tray.name).c_str() : "null",
                    r.tray.present ? JsonString(r.tray.paperSize).c_str() : "null", JsonLevel(paper).c_str(),
                    LevelStateName(paper.state), JsonString(r.jobHost).c_str(), r.consumablesLow,
                    ConnectionFailureName(r.connection), supplies.c_str());
    } else {
        std::printf("status=%d\nseverity=%s\nprinting=%s\nmessage=%s\ndetail=%s\ntoner=%s\nsecond=%s\n"
                    "tray=%s\npaper_size=%s\npaper_level=%s\njob_host=%s\nconsumables_low=0x%04X\nconnection=%s\n",
                    r.statusNumber, SeverityName(r.severity), PrintingStateName(r.printing),
                    OneLine(r.message).c_str(), OneLine(r.detail).c_str(), TextLevel(LevelOf(toner)).c_str(),
                    TextLevel(LevelOf(drum)).c_str(), r.tray.name.c_str(), r.tray.paperSize.c_str(),
                    TextLevel(paper).c_str(), r.jobHost.c_str(), r.consumablesLow, ConnectionFailureName(r.connection));
        // A line per supply after the record's own lines: label, kind, colorant, level (a
        // number or its state's word) and condition; a blank line ends the record.
        for (const SDecodedSupply& s : r.supplies)
            std::printf("supply=%s;%s;%s;%s;%s\n", s.label.c_str(), SupplyKindName(s.kind), s.colorant.c_str(),
                        TextLevel(s.level).c_str(), SupplyConditionName(s.condition));
        std::printf("\n");
    }
    std::fflush(stdout);
}

// 0 ready or printing, 1 warning, 2 error, 3 no communication.
int ExitCodeOf(const SDecodedStatus& r) {
    switch (r.severity) {
    case EStatusSeverity::NoConnection:
    case EStatusSeverity::Waiting: return 3;
    case EStatusSeverity::Error: return 2;
    case EStatusSeverity::Warning: return 1;
    default: return 0;
    }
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

int DiagLiveStatus(int argc, char** argv) {
    LiveOptions o;
    if (!ParseLive(argc, argv, o)) {
        std::fprintf(stderr, "usage: pwtdiag status --printer NAME [--watch] [--json] [--timeout SECONDS]\n");
        return 4;
    }
    CCommandLine cl;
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
    PublishPrinterInfo(&info);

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
    const UINT_PTR deadline = o.watch ? 0 : ::SetTimer(nullptr, 0, static_cast<UINT>(o.timeoutMs), nullptr);

    int rc = 3;
    bool printed = false;
    SDecodedStatus last;
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) break;  // one-shot: no status in time
        if (msg.hwnd != sink || msg.message != WM_STT_GET_STATUS) {
            ::DispatchMessageA(&msg);
            continue;
        }
        int error = 0;
        std::vector<KxSupplyRecord> records;
        CStatusObject* status = thread.GetStatusObject(&error, &records);
        if (!status) continue;
        SDecodedStatus r = DecodeStatus(*status, ModuleStringLoader(info.resourceModule));
        TakeSupplyList(r, records, ModuleStringLoader(info.resourceModule));
        thread.ReleaseStatusObject(status);
        // "No status yet" is the thread's start, not an answer of the printer.
        if (r.statusNumber == OPTION_NO_STATUS) continue;
        rc = ExitCodeOf(r);
        if (!printed || !(r == last)) Print(r, o.json);
        printed = true;
        last = r;
        if (!o.watch) break;
    }
    if (deadline) ::KillTimer(nullptr, deadline);
    thread.SetWindow(nullptr);
    thread.StopThread(1);
    ::DestroyWindow(sink);
    PublishPrinterInfo(nullptr);
    if (!printed) std::fprintf(stderr, "pwtdiag: no status from the printer\n");
    return rc;
}
