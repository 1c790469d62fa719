#include "tools/pwtexport/Scrape.h"

#include <process.h>
#include <winspool.h>
// The status environment's SetPrinter names a printer whose settings it reads, not the
// spooler call.
#undef SetPrinter

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "comm/KxApiBinding.h"
#include "comm/KxChannel.h"
#include "comm/StatusThread.h"
#include "foundation/CommandLine.h"
#include "foundation/Handles.h"
#include "foundation/Registry.h"
#include "foundation/Text.h"
#include "status/DecodedStatusOf.h"
#include "status/DecodedSupplies.h"
#include "status/StatusChannels.h"
#include "status/StatusEnvironmentWin32.h"
#include "status/StatusInfo.h"
#include "status/StatusTexts.h"
#include "tools/pwtexport/ProbeTarget.h"
#include "tools/pwtexport/SampleFromStatus.h"

namespace {

HMODULE g_labelTexts = nullptr;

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

// One call fetches a reply that fits the buffer; a larger one (the library keeps it for
// the call that follows) takes a second.
bool ReadStatus(CKxChannel& channel, std::vector<uint8_t>& reply) {
    reply.assign(1024, 0);
    int size = static_cast<int>(reply.size());
    int r = channel.GetStatus(reply.data(), &size);
    if (r == KX_ERR_BUFFER_SMALL && size > 0 && size <= (1 << 20)) {
        reply.assign(static_cast<size_t>(size), 0);
        r = channel.GetStatus(reply.data(), &size);
    }
    if (r <= 0 || size <= 0 || static_cast<size_t>(size) > reply.size()) return false;
    reply.resize(static_cast<size_t>(size));
    return true;
}

// What stays of a printer between scrapes: its status channel, open once its model was
// checked, as the polling thread keeps it; each scrape then costs one status request. A
// failure closes it, and the next scrape opens it again.
struct PrinterSession {
    std::atomic<bool> busy{false};  // a poll is running (maybe one a scrape gave up on)
    std::atomic<bool> open{false};  // the channel is open; readable without being busy
    std::unique_ptr<CKxChannel> channel;  // used only while busy
    std::string model;
    DWORD lastUsed = 0;
};

// Sessions by target; probed endpoints are kept only so many, the least recently used
// going first, so that /probe cannot make the table (or the library's channels) grow.
const size_t kMaxProbeSessions = 64;
CCriticalSection g_sessionsLock;
std::map<std::string, std::shared_ptr<PrinterSession>> g_sessions;  // (g_sessionsLock)

std::string SessionKey(const ScrapeTarget& t) { return std::to_string(t.kind) + "|" + t.name; }

// Sessions of probed endpoints, apart from those of installed printers (by printer or port).
bool IsProbeSession(const std::string& key) {
    static const std::string prefix = std::to_string(KX_KIND_ENDPOINT) + "|";
    return key.compare(0, prefix.size(), prefix) == 0;
}

std::shared_ptr<PrinterSession> SessionOf(const ScrapeTarget& t) {
    const std::string key = SessionKey(t);
    CLock lock(g_sessionsLock);
    auto& slot = g_sessions[key];
    if (!slot) slot = std::make_shared<PrinterSession>();
    slot->lastUsed = ::GetTickCount();
    if (t.kind == KX_KIND_ENDPOINT) {
        size_t probes = 0;
        for (const auto& kv : g_sessions) probes += IsProbeSession(kv.first);
        while (probes > kMaxProbeSessions) {
            auto oldest = g_sessions.end();
            for (auto it = g_sessions.begin(); it != g_sessions.end(); ++it)
                if (IsProbeSession(it->first) && it->first != key &&
                    (oldest == g_sessions.end() || ::GetTickCount() - it->second->lastUsed >
                                                       ::GetTickCount() - oldest->second->lastUsed))
                    oldest = it;
            if (oldest == g_sessions.end()) break;
            g_sessions.erase(oldest);
            --probes;
        }
    }
    return slot;
}

// Opens the session's status channel once the printer names the model it must be.
// option: 0 open, else the status option of the failure.
int OpenSession(const ScrapeTarget& t, PrinterSession& s, int& libraryCode) {
    std::unique_ptr<CKxChannel> channel(new CKxChannel(t.kind, t.name.c_str()));
    std::string model;
    int option = 0;
    if (!channel->IsUsable() || !ReadModel(*channel, model)) option = OPTION_COMM_FAILURE;
    else if (!t.model.empty() && model != t.model) option = OPTION_MODEL_DIFFERS;
    else if (!OpenStatusChannel(*channel)) option = OPTION_COMM_FAILURE;
    if (option == OPTION_COMM_FAILURE) libraryCode = channel->GetLastResult();
    // The channel list was read for this open only: a printer set up anew meanwhile is
    // asked again, and a probed endpoint leaves nothing behind in the binding.
    KxApi().ForgetChannelList(t.kind, t.name.c_str());
    if (option != 0) return option;
    s.model = model;
    s.channel = std::move(channel);
    return 0;
}

// The library's limit on one call (2 s, kxapi/README.md) and a margin.
const DWORD kInlinePollBudgetMs = 2500;

bool SessionIsOpen(const ScrapeTarget& t) {
    CLock lock(g_sessionsLock);
    const auto it = g_sessions.find(SessionKey(t));
    return it != g_sessions.end() && !it->second->busy && it->second->open;
}

void PollOne(const ScrapeTarget& t, PrinterSample& out) {
    const DWORD start = ::GetTickCount();
    out.printer = t.label;
    out.protocol = t.protocol;
    out.model = AnsiToUtf8(t.model);
    std::shared_ptr<PrinterSession> session = SessionOf(t);
    if (session->busy.exchange(true)) {
        // The poll of an earlier scrape still waits on this printer: it has not answered.
        out.timedOut = true;
        return;
    }
    // The library is loaded from the first installed printer's driver path, and the
    // decoding reads that printer's settings.
    CPrinterInfoScope scope(t.info.get());
    int option = 0, libraryCode = 0;
    unsigned channelNumber = 0, capabilities = 0;
    std::vector<uint8_t> reply;
    std::vector<KxSupplyRecord> supplies;
    std::vector<KxAlertRecord> alerts;
    if (!session->channel) option = OpenSession(t, *session, libraryCode);
    if (option == 0) {
        if (ReadStatus(*session->channel, reply)) {
            channelNumber = session->channel->GetChannelNumber();
            capabilities = session->channel->GetChannelInfo();
            // The supplies and alerts of this very poll, as the window reads them.
            session->channel->GetSupplies(supplies);
            session->channel->GetAlerts(alerts);
            // A printer of another protocol names its model with each status: another
            // model at the address is told at this poll, as the polling thread tells it.
            if (!t.model.empty() && !ExtensionModelMatches(ReadReplyExtension(reply.data(), reply.size()), t.model)) {
                option = OPTION_MODEL_DIFFERS;
                session->channel.reset();
            }
        } else {
            option = OPTION_COMM_FAILURE;
            libraryCode = session->channel->GetLastResult();
            session->channel.reset();
        }
    }
    if (t.model.empty() && option != OPTION_COMM_FAILURE) out.model = AnsiToUtf8(session->model);
    session->open = session->channel != nullptr;
    session->busy = false;

    CWin32StatusEnvironment env;
    env.SetCapabilities(capabilities);
    env.SetPrinter(t.info ? t.info->printer : "");
    CStatusInfo info(&env);
    std::unique_ptr<CStatusObject> status;
    if (option == 0) status.reset(info.CreateStatusObject(channelNumber, reply.data(), reply.size(), 0));
    // A reply the decoding cannot read is no answer: the status cannot be read.
    out.up = status != nullptr;
    if (!status) status.reset(info.CreateStatusObject(0, nullptr, 0, option ? option : OPTION_CHECK_FAILURE));
    if (status) {
        status->SetLibraryCode(libraryCode);
        const StringLoader load = ModuleStringLoader(g_labelTexts);
        SDecodedStatus decoded = DecodeStatus(*status, load);
        if (out.up) TakeSupplyList(decoded, supplies, load);
        FillSampleFromStatus(decoded, out);
        if (out.up) FillSampleAlerts(alerts, out);
        if (!out.up) out.failure = LabelWord(ConnectionFailureName(decoded.connection));
        out.jobHost = AnsiToUtf8(out.jobHost);
        for (TraySample& tray : out.trays) {
            tray.tray = AnsiToUtf8(tray.tray);
            tray.media = AnsiToUtf8(tray.media);
        }
        for (SupplySample& supply : out.supplies) supply.colorant = AnsiToUtf8(supply.colorant);
    }
    out.durationSeconds = (::GetTickCount() - start) / 1000.0;
}

// The poll threads of every scrape: a fixed few, started at the first scrape, so that a
// scrape costs no thread and many scrapes at once share one bound.
class CPollPool {
public:
    explicit CPollPool(int threads) : m_threads(threads) { m_ready.Attach(::CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr)); }

    void Run(std::function<void()> task) {
        {
            CLock lock(m_lock);
            m_tasks.push_back(std::move(task));
            while (m_started < m_threads) {
                const uintptr_t h = ::_beginthreadex(nullptr, 0, &CPollPool::Entry, this, 0, nullptr);
                if (!h) break;
                ::CloseHandle(reinterpret_cast<HANDLE>(h));
                ++m_started;
            }
        }
        ::ReleaseSemaphore(m_ready.Get(), 1, nullptr);
    }

private:
    static unsigned __stdcall Entry(void* self) {
        CPollPool& pool = *static_cast<CPollPool*>(self);
        for (;;) {
            ::WaitForSingleObject(pool.m_ready.Get(), INFINITE);
            std::function<void()> task;
            {
                CLock lock(pool.m_lock);
                if (pool.m_tasks.empty()) continue;
                task = std::move(pool.m_tasks.front());
                pool.m_tasks.pop_front();
            }
            try {
                task();
            } catch (...) {
            }
        }
    }

    const int m_threads;
    int m_started = 0;             // (L)
    CCriticalSection m_lock;
    std::deque<std::function<void()>> m_tasks;  // (L)
    CHandle m_ready;
};

const int kPollThreads = 16;

CPollPool& PollPool() {
    static CPollPool* pool = new CPollPool(kPollThreads);  // lives as long as the process
    return *pool;
}

struct ScrapeState {
    std::vector<std::shared_ptr<ScrapeTarget>> targets;
    std::vector<PrinterSample> results;  // (L)
    std::vector<bool> done;              // (L)
    std::atomic<bool> answered{false};   // the scrape returned: nothing more is polled
    LONG finished = 0;                   // (L)
    DWORD start = 0, budget = 0;
    CCriticalSection lock;
    CHandle allDone;
};

void PollTask(const std::shared_ptr<ScrapeState>& s, size_t i) {
    // Once the scrape has answered (or its time is up), what is left is not polled at all.
    if (s->answered || ::GetTickCount() - s->start >= s->budget) return;
    PrinterSample sample;
    PollOne(*s->targets[i], sample);
    CLock lock(s->lock);
    s->results[i] = std::move(sample);
    s->done[i] = true;
    if (++s->finished == static_cast<LONG>(s->targets.size()) && s->allDone.IsValid()) ::SetEvent(s->allDone.Get());
}

// An installed printer as a target: null when it is not one of the driver's or has no
// usable endpoint.
std::shared_ptr<ScrapeTarget> InstalledTarget(const char* printer) {
    CCommandLine cl;
    cl.SetPrinterName(printer);
    cl.FillFromSpooler();
    cl.ModelFromDriverKey();
    std::string text;
    KxEndpoint ep;
    // The library looks an endpoint up under the name it is given: a printer recorded only
    // under its port is reached by the port's name.
    const bool byPrinter = ReadEndpointValue(cl.printer, text);
    if (!byPrinter && !ReadEndpointValue(cl.port, text)) return nullptr;
    if (!ParseEndpoint(text.c_str(), ep)) return nullptr;
    auto t = std::make_shared<ScrapeTarget>();
    t->info.reset(new CPrinterInfo());
    if (!t->info->Setup(::GetModuleHandleA(nullptr), cl.printer, cl.driver, cl.port, cl.model)) return nullptr;
    t->label = AnsiToUtf8(cl.printer);
    t->model = cl.model;
    t->protocol = EndpointProtocol(ep);
    t->kind = byPrinter ? KX_KIND_PRINTER : KX_KIND_PORT;
    t->name = byPrinter ? cl.printer : cl.port;
    return t;
}

// What the spooler and the driver's keys say of each printer, read again after a while:
// reading it costs a trip to the spooler and several to the registry per printer, which
// for a fleet would be most of a scrape.
const DWORD kTargetRefreshMs = 60000;
struct KnownPrinter {
    std::shared_ptr<ScrapeTarget> target;  // null: not a printer the exporter polls
    DWORD readAt = 0;
};
CCriticalSection g_knownLock;
std::map<std::string, KnownPrinter> g_known;  // (g_knownLock) by printer name

}  // namespace

void SetLabelTextModule(HMODULE module) { g_labelTexts = module; }

std::vector<std::shared_ptr<ScrapeTarget>> InstalledTargets() {
    std::vector<std::shared_ptr<ScrapeTarget>> out;
    DWORD need = 0, count = 0;
    ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &need, &count);
    std::vector<BYTE> buffer(need ? need : 1);
    if (need == 0 || !::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), need, &need, &count)) count = 0;
    const PRINTER_INFO_4A* printers = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
    std::set<std::string> listed, keys;
    {
        CLock lock(g_knownLock);
        const DWORD now = ::GetTickCount();
        for (DWORD i = 0; i < count; ++i) {
            if (!printers[i].pPrinterName) continue;
            const std::string name = printers[i].pPrinterName;
            listed.insert(name);
            auto it = g_known.find(name);
            if (it == g_known.end() || now - it->second.readAt >= kTargetRefreshMs) {
                KnownPrinter k;
                k.target = InstalledTarget(name.c_str());
                k.readAt = now;
                it = g_known.insert_or_assign(name, k).first;
            }
            if (it->second.target) {
                out.push_back(it->second.target);
                keys.insert(SessionKey(*it->second.target));
            }
        }
        for (auto it = g_known.begin(); it != g_known.end();) it = listed.count(it->first) ? std::next(it) : g_known.erase(it);
    }
    CLock lock(g_sessionsLock);
    for (auto it = g_sessions.begin(); it != g_sessions.end();) {
        const bool keep = IsProbeSession(it->first) || keys.count(it->first);
        it = keep ? std::next(it) : g_sessions.erase(it);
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
    const bool here = targets.size() == 1 && limits.budgetMs >= kInlinePollBudgetMs && SessionIsOpen(*targets[0]);
    if (!here) s->allDone.Attach(::CreateEventA(nullptr, TRUE, targets.empty() ? TRUE : FALSE, nullptr));
    // One printer whose channel is open costs one library call, which ends within the
    // library's own limit: when the budget holds that, it is polled right here, without
    // the two hand-overs between threads that a poll on the pool costs. (A stop does not
    // wait for it: the server leaves a worker that is still in a call to end by itself.)
    if (here) {
        PollTask(s, 0);
    } else {
        for (size_t i = 0; i < targets.size(); ++i) PollPool().Run([s, i] { PollTask(s, i); });
        const DWORD spent = ::GetTickCount() - s->start;
        HANDLE waits[2] = {s->allDone.Get(), limits.cancel};
        ::WaitForMultipleObjects(limits.cancel ? 2 : 1, waits, FALSE, spent < s->budget ? s->budget - spent : 0);
    }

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
