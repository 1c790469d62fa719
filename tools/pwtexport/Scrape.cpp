#include "tools/pwtexport/Scrape.h"

#include <process.h>
#include <winspool.h>
// The status environment's SetPrinter names a printer whose settings it reads, not the
// spooler call.
#undef SetPrinter

#include <atomic>
#include <vector>

#include "comm/KxApiBinding.h"
#include "comm/KxChannel.h"
#include "comm/StatusThread.h"
#include "foundation/CommandLine.h"
#include "foundation/Handles.h"
#include "foundation/Registry.h"
#include "status/StatusChannels.h"
#include "status/StatusEnvironmentWin32.h"
#include "status/StatusInfo.h"
#include "tools/pwtexport/DecodedFromObject.h"
#include "tools/pwtexport/ProbeTarget.h"
#include "tools/pwtexport/SampleFromStatus.h"

namespace {

HMODULE g_labelTexts = nullptr;

// Poll threads of every scrape together; a scrape that finds none free polls with fewer.
const LONG kMaxPollThreads = 64;
HANDLE PollSlots() {
    static HANDLE slots = ::CreateSemaphoreA(nullptr, kMaxPollThreads, kMaxPollThreads, nullptr);
    return slots;
}

bool ReadEndpointValue(const char* name, std::string& out) {
    CRegistryKey key;
    if (!name || !*name || !key.Open(HKEY_LOCAL_MACHINE, KX_ENDPOINTS_KEY, false, KEY_READ)) return false;
    char text[1400] = "";
    if (!key.GetText(name, "", text, sizeof text) || !text[0]) return false;
    out = text;
    return true;
}

// The model the printer names, read as the polling thread reads it.
bool ReadModel(CKxChannel& channel, std::string& model) {
    int size = 0;
    if (channel.GetDeviceID(nullptr, &size) != KX_ERR_BUFFER_SMALL) return false;
    if (size <= 0) {
        model = " ";
        return true;
    }
    if (size > (1 << 20)) return false;
    std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
    int got = size;
    if (channel.GetDeviceID(text.data(), &got) < 0) return false;
    model = ModelFromDeviceID(text.data());
    return true;
}

bool OpenStatusChannel(CKxChannel& channel) {
    for (const KxChannelCandidate* c = kStatusChannels; c->statusKind != 0; ++c) {
        const int found = channel.FindChannel(c->number, KX_CAP_STATUS);
        if (found < 0) return false;
        if (found == 0) continue;
        return channel.Open() > 0;
    }
    return false;
}

bool ReadStatus(CKxChannel& channel, std::vector<uint8_t>& reply) {
    int size = 0;
    if (channel.GetStatus(nullptr, &size) != KX_ERR_BUFFER_SMALL || size <= 0 || size > (1 << 20)) return false;
    reply.assign(static_cast<size_t>(size), 0);
    int got = size;
    if (channel.GetStatus(reply.data(), &got) <= 0 || got <= 0 || got > size) return false;
    reply.resize(static_cast<size_t>(got));
    return true;
}

// The cause's word in the shared vocabulary of the decoded status.
std::string FailureCause(int option, int libraryCode) {
    EConnectionFailure f = EConnectionFailure::NoAnswer;
    if (option == 0) f = EConnectionFailure::Unreadable;  // it answered what cannot be read
    else if (option == OPTION_MODEL_DIFFERS) f = EConnectionFailure::WrongModel;
    else {
        switch (libraryCode) {
        case KX_ERR_RESOLVE: f = EConnectionFailure::Resolve; break;
        case KX_ERR_REFUSED: f = EConnectionFailure::Refused; break;
        case KX_ERR_NOT_FOUND: f = EConnectionFailure::NotFound; break;
        case KX_ERR_NO_AGENT_ANSWER: f = EConnectionFailure::NoAgentAnswer; break;
        case KX_ERR_TLS:
        case KX_ERR_CERT_CHANGED:
        case KX_ERR_TLS_REQUIRED: f = EConnectionFailure::Tls; break;
        case KX_ERR_PROTOCOL: f = EConnectionFailure::Unreadable; break;
        default: break;
        }
    }
    return LabelWord(ConnectionFailureName(f));
}

void PollOne(const ScrapeTarget& t, PrinterSample& out) {
    const DWORD start = ::GetTickCount();
    out.printer = t.label;
    out.protocol = t.protocol;
    out.model = AnsiToUtf8(t.model);
    // The library is loaded from the first installed printer's driver path, and the
    // decoding reads that printer's settings.
    CPrinterInfoScope scope(t.info.get());
    int option = 0, libraryCode = 0;
    unsigned channelNumber = 0, capabilities = 0;
    std::vector<uint8_t> reply;
    {
        CKxChannel channel(t.kind, t.name.c_str());
        std::string model;
        if (!channel.IsUsable() || !ReadModel(channel, model)) option = OPTION_COMM_FAILURE;
        else if (!t.model.empty() && model != t.model) option = OPTION_MODEL_DIFFERS;
        else if (!OpenStatusChannel(channel) || !ReadStatus(channel, reply)) option = OPTION_COMM_FAILURE;
        else {
            channelNumber = channel.GetChannelNumber();
            capabilities = channel.GetChannelInfo();
        }
        if (option == OPTION_COMM_FAILURE) libraryCode = channel.GetLastResult();
        if (t.model.empty() && option != OPTION_COMM_FAILURE) out.model = AnsiToUtf8(model);
    }
    // A printer set up anew meanwhile is asked for its channels again; a probed endpoint
    // leaves nothing behind.
    if (t.kind == KX_KIND_ENDPOINT || option != 0) KxApi().ForgetChannelList(t.kind, t.name.c_str());

    CWin32StatusEnvironment env;
    env.SetCapabilities(capabilities);
    env.SetPrinter(t.info ? t.info->printer : "");
    CStatusInfo info(&env);
    std::unique_ptr<CStatusObject> status;
    if (option == 0) status.reset(info.CreateStatusObject(channelNumber, reply.data(), reply.size(), 0));
    // A reply the decoding cannot read is no answer.
    out.up = status != nullptr;
    if (!out.up) out.failure = FailureCause(option, libraryCode);
    if (!status) status.reset(info.CreateStatusObject(0, nullptr, 0, option ? option : OPTION_COMM_FAILURE));
    if (status) {
        FillSampleFromStatus(DecodedFromObject(*status, g_labelTexts), out);
        out.jobHost = AnsiToUtf8(out.jobHost);
        for (TraySample& tray : out.trays) tray.media = AnsiToUtf8(tray.media);
    }
    out.durationSeconds = (::GetTickCount() - start) / 1000.0;
}

struct ScrapeState {
    std::vector<std::shared_ptr<ScrapeTarget>> targets;
    std::vector<PrinterSample> results;  // (L)
    std::vector<bool> done;              // (L)
    std::atomic<LONG> next{0};
    std::atomic<bool> answered{false};   // the scrape returned: nothing more is polled
    LONG finished = 0;                   // (L)
    DWORD start = 0, budget = 0;
    CCriticalSection lock;
    CHandle allDone;
};

bool PastBudget(const ScrapeState& s) { return s.answered || ::GetTickCount() - s.start >= s.budget; }

unsigned __stdcall PollWorker(void* param) {
    std::unique_ptr<std::shared_ptr<ScrapeState>> holder(static_cast<std::shared_ptr<ScrapeState>*>(param));
    std::shared_ptr<ScrapeState> s = *holder;
    try {
        for (;;) {
            // Once the scrape has answered, what is left is not polled at all.
            if (PastBudget(*s)) break;
            const LONG i = s->next++;
            if (i >= static_cast<LONG>(s->targets.size())) break;
            PrinterSample sample;
            PollOne(*s->targets[i], sample);
            CLock lock(s->lock);
            s->results[i] = std::move(sample);
            s->done[i] = true;
            if (++s->finished == static_cast<LONG>(s->targets.size())) ::SetEvent(s->allDone.Get());
        }
    } catch (...) {
    }
    ::ReleaseSemaphore(PollSlots(), 1, nullptr);
    return 0;
}

}  // namespace

void SetLabelTextModule(HMODULE module) { g_labelTexts = module; }

std::string AnsiToUtf8(const std::string& text) {
    if (text.empty()) return text;
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return std::string();
    std::vector<wchar_t> w(static_cast<size_t>(wide));
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], n, nullptr, nullptr);
    return out;
}

std::vector<std::shared_ptr<ScrapeTarget>> InstalledTargets() {
    std::vector<std::shared_ptr<ScrapeTarget>> out;
    DWORD need = 0, count = 0;
    ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &need, &count);
    if (need == 0) return out;
    std::vector<BYTE> buffer(need);
    if (!::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), need, &need, &count)) return out;
    const PRINTER_INFO_4A* printers = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (!printers[i].pPrinterName) continue;
        CCommandLine cl;
        cl.SetPrinterName(printers[i].pPrinterName);
        cl.FillFromSpooler();
        cl.ModelFromDriverKey();
        std::string text;
        KxEndpoint ep;
        if (!ReadEndpointValue(cl.printer, text) && !ReadEndpointValue(cl.port, text)) continue;
        if (!ParseEndpoint(text.c_str(), ep)) continue;
        auto t = std::make_shared<ScrapeTarget>();
        t->info.reset(new CPrinterInfo());
        if (!t->info->Setup(::GetModuleHandleA(nullptr), cl.printer, cl.driver, cl.port, cl.model)) continue;
        t->label = AnsiToUtf8(cl.printer);
        t->model = cl.model;
        t->protocol = EndpointProtocol(ep);
        t->kind = KX_KIND_PRINTER;
        t->name = cl.printer;
        out.push_back(std::move(t));
    }
    return out;
}

std::shared_ptr<ScrapeTarget> EndpointTarget(const std::string& text, const KxEndpoint& ep) {
    auto t = std::make_shared<ScrapeTarget>();
    t->label = DescribeEndpoint(ep);
    t->protocol = EndpointProtocol(ep);
    t->kind = KX_KIND_ENDPOINT;
    t->name = text;
    return t;
}

std::vector<PrinterSample> ScrapeTargets(const std::vector<std::shared_ptr<ScrapeTarget>>& targets,
                                         const ScrapeLimits& limits) {
    auto s = std::make_shared<ScrapeState>();
    s->targets = targets;
    s->results.resize(targets.size());
    s->done.assign(targets.size(), false);
    s->start = ::GetTickCount();
    s->budget = limits.budgetMs;
    s->allDone.Attach(::CreateEventA(nullptr, TRUE, targets.empty() ? TRUE : FALSE, nullptr));
    const size_t wanted = std::min<size_t>(targets.size(), limits.concurrency > 0 ? limits.concurrency : 1);
    for (size_t i = 0; i < wanted; ++i) {
        if (::WaitForSingleObject(PollSlots(), 0) != WAIT_OBJECT_0) break;
        auto* holder = new std::shared_ptr<ScrapeState>(s);
        const uintptr_t h = ::_beginthreadex(nullptr, 0, &PollWorker, holder, 0, nullptr);
        if (h == 0) {
            delete holder;
            ::ReleaseSemaphore(PollSlots(), 1, nullptr);
            break;
        }
        ::CloseHandle(reinterpret_cast<HANDLE>(h));
    }
    const DWORD spent = ::GetTickCount() - s->start;
    HANDLE waits[2] = {s->allDone.Get(), limits.cancel};
    ::WaitForMultipleObjects(limits.cancel ? 2 : 1, waits, FALSE, spent < s->budget ? s->budget - spent : 0);

    s->answered = true;
    std::vector<PrinterSample> out(targets.size());
    const double waited = (::GetTickCount() - s->start) / 1000.0;
    CLock lock(s->lock);
    for (size_t i = 0; i < targets.size(); ++i) {
        if (s->done[i]) {
            out[i] = s->results[i];
            continue;
        }
        out[i].printer = targets[i]->label;
        out[i].model = AnsiToUtf8(targets[i]->model);
        out[i].protocol = targets[i]->protocol;
        out[i].timedOut = true;
        out[i].durationSeconds = waited;
    }
    return out;
}
