#include "comm/StatusThread.h"

#include <process.h>

#include <cstdlib>
#include <cstring>

#include "comm/MonitorInterval.h"
#include "comm/PrinterKey.h"
#include "foundation/ConfigStore.h"
#include "foundation/PrinterInfo.h"
#include "foundation/Registry.h"
#include "foundation/Text.h"
#include "foundation/Trace.h"
#include "resources/pwtres.h"
#include "status/StatusEnvironmentWin32.h"

// A manual-reset event: it stays signalled until CheckFinish or Start resets it, so a signal sent
// while the thread is busy is still there at its next wait.
CStatusThread::CStatusThread() { m_wake.Attach(::CreateEventA(nullptr, TRUE, FALSE, nullptr)); }

CStatusThread::~CStatusThread() {
    // The thread uses plain pointers to both channels, so it has to be over before they are
    // released.
    StopThread(1);
    m_wake.Close();
    m_statusChannel.reset();
    m_commandChannel.reset();
}

int CStatusThread::Initialize(CPrinterInfo* printer) {
    CTraceScope trace("CStatusThread::Initialize", TRACE_LEVEL_POLL);
    // State 0 means an earlier call succeeded in setting up the channels, and a second one is
    // refused. States 2 (no memory) and 3 (library not usable) leave the way open for another
    // attempt.
    if (m_initState == 0 || !printer) return 0;
    m_printer = printer;
    // The decoding asks the library for the channel's capabilities through this.
    CWin32StatusEnvironment::SetChannelProbe(&ProbeChannelCapabilities);
    m_statusCheckErrors = static_cast<int>(
        ::GetPrivateProfileIntA(printer->model, "EnableGetStatusErr", 0, printer->profilePath));
    trace.Write("Status confirmation error support : %d\n", m_statusCheckErrors);
    // Stored before the thread starts, so that a window asking early gets a defined "no status"
    // result.
    SetStatusBuffer(0, nullptr, 0, OPTION_NO_STATUS, 0);

    int code = 0;
    m_statusChannel.reset(new (std::nothrow) CKxChannel(KX_KIND_PRINTER, printer->printer));
    m_initState = 0;
    if (!m_statusChannel) m_initState = 2;
    else if (!m_statusChannel->IsUsable()) {
        m_initState = 3;
        code = m_statusChannel->GetLastResult();
    }
    if (m_initState == 0) {
        m_commandChannel.reset(new (std::nothrow) CKxChannel(KX_KIND_PRINTER, printer->printer));
        if (!m_commandChannel) m_initState = 2;
        else if (!m_commandChannel->IsUsable()) {
            m_initState = 3;
            code = m_commandChannel->GetLastResult();
        }
    }
    if (m_initState != 0) {
        trace.Write("Initialize error : %d,  StatusChannel:%08x, InfoChannel:%08x\n", m_initState,
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_statusChannel.get())),
                    static_cast<unsigned>(reinterpret_cast<UINT_PTR>(m_commandChannel.get())));
        {
            CLock lock(m_lock);
            m_lastError = code;
        }
        m_statusChannel.reset();
        m_commandChannel.reset();
        return 0;
    }
    trace.Write("Initialize successful\n");
    if (Start() != 1) {
        trace.Write("Thread start failure\n");
        return 0;
    }
    return 1;
}

int CStatusThread::GetInitResult(int* state, int* code) const {
    CLock lock(m_lock);
    if (state) *state = m_initState;
    if (code) *code = m_initState == 3 ? m_lastError : 0;
    return m_initState == 0 ? 1 : 0;
}

// Returns -1 before a successful Initialize, 0 when the thread is already running or cannot be
// created, and 1 when a new one was started.
int CStatusThread::Start() {
    if (m_initState != 0) return -1;
    if (m_thread.IsValid()) {
        // A running thread without a stop request is left alone. One that was told to stop, or has
        // ended by itself, is waited for and its handle closed before a new thread takes its
        // place.
        if (CheckFinish(0) == 0 && ::WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT) return 0;
        ::WaitForSingleObject(m_thread.Get(), INFINITE);
        m_thread.Close();
    }
    {
        CLock lock(m_lock);
        // The old stop request and its signal are both cleared before the new thread exists;
        // otherwise it would leave at its first check.
        m_stop = 0;
    }
    ::ResetEvent(m_wake.Get());
    const uintptr_t h = ::_beginthreadex(nullptr, 0, &CStatusThread::ThreadEntry, this, 0, nullptr);
    if (h == 0) return 0;
    m_thread.Attach(reinterpret_cast<HANDLE>(h));
    return 1;
}

unsigned __stdcall CStatusThread::ThreadEntry(void* self) {
    // Nothing may unwind out of the thread's entry.
    try {
        static_cast<CStatusThread*>(self)->ThreadMain();
    } catch (...) {
    }
    ::_endthreadex(0);
    return 0;
}

void CStatusThread::SetThreadInfo(unsigned bits) {
    CTraceScope trace("CStatusThread::SetThreadInfo", TRACE_LEVEL_POLL);
    CLock lock(m_lock);
    // Bits accumulate as the thread advances; 0 clears them all.
    m_threadInfo = bits ? (m_threadInfo | bits) : 0;
}

unsigned CStatusThread::GetThreadInfo(unsigned mask) {
    CTraceScope trace("CStatusThread::GetThreadInfo", TRACE_LEVEL_POLL);
    unsigned v;
    {
        CLock lock(m_lock);
        v = mask ? (m_threadInfo & mask) : m_threadInfo;
    }
    trace.Write("Return value: %08x\n", v);
    return v;
}

unsigned CStatusThread::ThreadMain() {
    CTraceScope trace("CStatusThread::ThreadMain", TRACE_LEVEL_POLL);
    SetThreadInfo(THREAD_INFO_STARTED);
    m_interval = GetMonitoringInterval(0);
    if (m_interval <= 0) m_interval = 10;
    trace.Write("Processing interval : %d[s]\n", m_interval);
    SetThreadInfo(THREAD_INFO_LOOPING);

    CKxChannel* status = m_statusChannel.get();
    CKxChannel* command = m_commandChannel.get();
    while (CheckFinish(0) == 0) {
        std::string model;
        const int read = GetModelID(status, model);
        if (CheckFinish(0)) break;
        if (!read) {
            PostFailure(OPTION_COMM_FAILURE, status->GetLastResult());
        } else {
            if (HWND w = GetWindow()) ::PostMessageA(w, WM_STT_GET_MODELID, 0, 0);
            if (model != m_printer->model) {
                trace.Write("ModelID differs : %s\n", model.c_str());
                PostFailure(OPTION_MODEL_DIFFERS, 0);
            } else {
                SetThreadInfo(THREAD_INFO_MODEL_OK);
                const bool statusReady = ReadyStatusChannel(status) != 0;
                if (CheckFinish(0)) break;
                const bool infoReady = statusReady && ReadyInfoChannel(command, status->GetChannelInfo()) != 0;
                if (CheckFinish(0)) break;
                if (!statusReady) {
                    PostFailure(FailureOption(), status->GetLastResult());
                } else if (!infoReady) {
                    PostFailure(FailureOption(), command->GetLastResult());
                } else {
                    const int interval = GetMonitoringInterval((status->GetChannelInfo() & KX_CAP_NETWORK) ? 1 : 0);
                    if (interval > 0) m_interval = interval;
                    SetThreadInfo(THREAD_INFO_CHANNELS);
                    trace.Write("Status interval : %d[s]\n", m_interval);
                    while (CheckFinish(0) == 0) {
                        const int r = GetStatus(status);
                        if (CheckFinish(0)) break;
                        if (r == 1) SetThreadInfo(THREAD_INFO_STATUS);
                        else SetStatusBuffer(status->GetChannelNumber(), nullptr, 0, FailureOption(), status->GetLastResult());
                        if (CheckFinish(static_cast<DWORD>(m_interval) * 1000)) break;
                    }
                    break;
                }
            }
        }
        if (CheckFinish(static_cast<DWORD>(m_interval) * 1000)) break;
    }
    if (status->IsOpen()) {
        status->ReceiveCancel();
        status->Close();
    }
    if (command->IsOpen()) {
        command->ReceiveCancel();
        command->Close();
    }
    SetThreadInfo(0);
    return 0;
}

int CStatusThread::GetModelID(CKxChannel* channel, std::string& model) {
    CTraceScope trace("CStatusThread::GetModelID", TRACE_LEVEL_POLL);
    int size = 0;
    int r = channel->GetDeviceID(nullptr, &size);
    if (r != KX_ERR_BUFFER_SMALL) {
        trace.Write("KXGetDeviceID(size) error : %d\n", r);
        return 0;
    }
    if (size <= 0) {
        model = " ";
        return 1;
    }
    if (size > (1 << 20)) return 0;
    // Each call may take the library's whole limit against a slow printer: a stop is
    // looked at between them, so it waits for one call, not for the whole setup.
    if (CheckFinish(0)) return 0;
    std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
    int got = size;
    r = channel->GetDeviceID(text.data(), &got);
    if (r < 0) {
        trace.Write("KXGetDeviceID(data) error : %d\n", r);
        return 0;
    }
    text[static_cast<size_t>(size)] = '\0';
    model = ModelFromDeviceID(text.data());
    return 1;
}

int CStatusThread::ReadyStatusChannel(CKxChannel* channel) {
    CTraceScope trace("CStatusThread::ReadyStatusChannel", TRACE_LEVEL_POLL);
    if (channel->IsOpen()) channel->Close();
    for (const KxChannelCandidate* c = kStatusChannels; c->statusKind != 0; ++c) {
        const int found = channel->FindChannel(c->number, KX_CAP_STATUS);
        if (found < 0) break;
        if (found == 0) continue;
        if (CheckFinish(0)) return 0;
        if (channel->Open() < 0) {
            trace.Write("OpenChannel(%08x) error: %d\n", c->number, channel->GetLastResult());
            return 0;
        }
        CLock lock(m_lock);
        m_statusChannelNumber = channel->GetChannelNumber();
        return 1;
    }
    trace.Write("Status channel can't be selected.\n");
    return 0;
}

int CStatusThread::ReadyInfoChannel(CKxChannel* channel, unsigned statusChannelBits) {
    CTraceScope trace("CStatusThread::ReadyInfoChannel", TRACE_LEVEL_POLL);
    const KxChannelCandidate* candidates = CommandChannelCandidates(statusChannelBits);
    if (candidates[0].statusKind == 0 || channel->IsOpen()) return 1;
    for (const KxChannelCandidate* c = candidates; c->statusKind != 0; ++c) {
        const int found = channel->FindChannel(c->number, 0);
        if (found < 0) break;
        if (found == 0) continue;
        if (CheckFinish(0)) return 0;
        if (channel->Open() < 0) {
            trace.Write("OpenChannel(%08x) error: %d\n", c->number, channel->GetLastResult());
            return 0;
        }
        CLock lock(m_lock);
        m_publishedChannel = channel;
        return 1;
    }
    trace.Write("Info channel can't be selected.\n");
    return 0;
}

int CStatusThread::GetStatus(CKxChannel* channel) {
    CTraceScope trace("CStatusThread::GetStatus", TRACE_LEVEL_POLL);
    int size = 0;
    int r = channel->GetStatus(nullptr, &size);
    if (r != KX_ERR_BUFFER_SMALL) {
        trace.Write("KXGetStatus(size) error : %d\n", channel->GetLastResult());
        if (r == 0) return 0;
        return r == -17 ? -2 : -1;
    }
    if (size <= 0 || size > (1 << 20)) return -1;
    std::vector<uint8_t> reply;
    try {
        reply.assign(static_cast<size_t>(size), 0);
    } catch (...) {
        return -2;
    }
    int got = size;
    r = channel->GetStatus(reply.data(), &got);
    if (r <= 0) {
        trace.Write("KXGetStatus(data) error : %d\n", r);
        return r == 0 ? 0 : -1;
    }
    // The library reports the length it wrote; it can only be trusted up to the buffer.
    if (got <= 0 || got > size) return -1;
    // A printer of another protocol names its model with each status: another model at
    // this address is told at this poll, as a window opened now would tell it.
    if (!ExtensionModelMatches(ReadReplyExtension(reply.data(), static_cast<size_t>(got)), m_printer->model)) {
        trace.Write("ModelID differs at this poll\n");
        PostFailure(OPTION_MODEL_DIFFERS, 0);
        return 1;
    }
    std::vector<KxSupplyRecord> supplies;
    channel->GetSupplies(supplies);
    SetStatusBuffer(channel->GetChannelNumber(), reply.data(), got, 0, 0, std::move(supplies));
    return 1;
}

namespace {
bool SameSupplies(const std::vector<KxSupplyRecord>& a, const std::vector<KxSupplyRecord>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}
}  // namespace

int CStatusThread::SetStatusBuffer(unsigned channel, const uint8_t* reply, int size, int option, int code,
                                   std::vector<KxSupplyRecord> supplies) {
    CTraceScope trace("CStatusThread::SetStatusBuffer", TRACE_LEVEL_POLL);
    trace.Write("Channel: %08x, pStatusBuff: %08x, iBuffSize: %d, dwOptin: %d\n", channel,
                static_cast<unsigned>(reinterpret_cast<UINT_PTR>(reply)), size, option);
    std::vector<uint8_t> copy;
    const bool hasReply = option == 0 && reply && size > 0;
    if (hasReply) copy.assign(reply, reply + size);
    CLock lock(m_lock);
    if (m_pendingCommand == THREAD_CMD_RESTART_WAIT) return 1;
    if (m_quietRepeats && m_window && m_storedOption == option && m_lastError == code && m_storedChannel == channel &&
        m_hasReply == hasReply && m_storedReply == copy && SameSupplies(m_storedSupplies, supplies))
        return 1;
    m_storedChannel = channel;
    m_storedReply.swap(copy);
    m_storedSupplies.swap(supplies);
    m_hasReply = hasReply;
    m_storedOption = option;
    m_lastError = code;
    if (m_window) ::PostMessageA(m_window, WM_STT_GET_STATUS, 0, 0);
    return 1;
}

int CStatusThread::GetStoredStatus(int* option, int* code, unsigned* channel, std::vector<uint8_t>* reply) {
    CLock lock(m_lock);
    if (option) *option = m_storedOption;
    if (code) *code = m_lastError;
    if (channel) *channel = m_storedChannel;
    if (reply) *reply = m_storedReply;
    return m_hasReply ? 1 : 0;
}

std::vector<KxSupplyRecord> CStatusThread::GetStoredSupplies() {
    CLock lock(m_lock);
    return m_storedSupplies;
}

CStatusObject* CStatusThread::GetStatusObject(int* error, std::vector<KxSupplyRecord>* supplies) {
    CTraceScope trace("CStatusThread::GetStatusObject", TRACE_LEVEL_POLL);
    CLock lock(m_lock);
    if (error) *error = m_lastError;
    if (supplies) *supplies = m_hasReply ? m_storedSupplies : std::vector<KxSupplyRecord>();
    const uint8_t* reply = m_hasReply ? m_storedReply.data() : nullptr;
    const size_t size = m_hasReply ? m_storedReply.size() : 0;
    CStatusObject* status = m_statusInfo.CreateStatusObject(m_storedChannel, reply, size, m_storedOption);
    if (!status) {
        const int fallback = (m_statusCheckErrors && (m_threadInfo & THREAD_INFO_MODEL_OK)) ? OPTION_CHECK_FAILURE
                                                                                          : OPTION_COMM_FAILURE;
        status = m_statusInfo.CreateStatusObject(m_storedChannel, nullptr, 0, fallback);
        if (!status) status = m_statusInfo.CreateStatusObject(0, nullptr, 0, fallback);
    }
    // The failure's cause goes with the status, so that every face tells the same one.
    if (status && !m_hasReply) status->SetLibraryCode(m_lastError);
    return status;
}

void CStatusThread::ReleaseStatusObject(CStatusObject* status) { delete status; }

void CStatusThread::SetWindow(HWND window) {
    CLock lock(m_lock);
    m_window = window;
}

void CStatusThread::SetQuietRepeats(bool quiet) {
    CLock lock(m_lock);
    m_quietRepeats = quiet;
}

HWND CStatusThread::GetWindow() {
    CLock lock(m_lock);
    return m_window;
}

CKxChannel* CStatusThread::GetCommandChannel() {
    CLock lock(m_lock);
    return m_publishedChannel;
}

// Returns the stop flag. With 0 ms it just looks and leaves a pending command in place; with a
// longer time it waits and takes the command.
int CStatusThread::CheckFinish(DWORD ms) {
    CTraceScope trace("CStatusThread::CheckFinish", TRACE_LEVEL_POLL);
    trace.Write("param : %d\n", static_cast<int>(ms));
    int result = 0;
    for (;;) {
        trace.Write("Wait in\n");
        // A look without waiting needs only the flag: asking the event would cost a trip to
        // the system twice a poll for an answer the flag already holds.
        DWORD woke = WAIT_TIMEOUT;
        if (ms != 0) {
            if (m_wake.IsValid()) woke = ::WaitForSingleObject(m_wake.Get(), ms);
            else ::Sleep(ms);
        }
        // The stop flag is read, and the wake event reset, under one holding of the lock: a
        // stop that comes between the two would have its signal wiped and be lost for good.
        // A stop set while the wait timed out counts as well: it only comes sooner.
        int command = 0;
        {
            CLock lock(m_lock);
            result = m_stop;
            // On a stop the event stays signalled, so a further wait by the thread would return at
            // once.
            if (result != 1 && ms != 0) {
                command = m_pendingCommand;
                m_pendingCommand = 0;
                // A command is set and signalled under this lock, so after a time-out with
                // no command there is no signal to take back.
                if (woke != WAIT_TIMEOUT || command != 0) ::ResetEvent(m_wake.Get());
            }
        }
        trace.Write("Wait out\n");
        if (result == 1 || ms == 0) break;
        trace.Write("ctr cmd : %d\n", command);
        // A restart command begins the full wait anew: with 15 seconds, one that arrives after 10
        // moves the next poll to second 25. Other commands end the wait, and the poll comes early.
        if (command != THREAD_CMD_RESTART_WAIT) break;
    }
    trace.Write("ret: %d\n", result);
    return result;
}

// There is one slot for a command. A query gives 0 when it is free and -1 when it is taken, and a
// new command is refused with -1 until the thread has taken the last one or it was cleared.
int CStatusThread::ControlThread(int command) {
    CTraceScope trace("CStatusThread::ControlThread", TRACE_LEVEL_POLL);
    trace.Write("cmd : %d\n", command);
    if (command < 0 || command > 3) return -1;
    CLock lock(m_lock);
    switch (command) {
    case THREAD_CMD_QUERY: return m_pendingCommand ? -1 : 0;
    case THREAD_CMD_CLEAR: m_pendingCommand = 0; return 0;
    default:
        if (m_pendingCommand) return -1;
        m_pendingCommand = command;
        ::SetEvent(m_wake.Get());
        return 0;
    }
}

// Returns 0 when there is no thread, else 1. With wait 0 the handle is kept, and a later Start or
// waiting stop collects the thread. The polling thread must not call this with wait set, as it
// would wait for itself.
int CStatusThread::StopThread(int wait) {
    CTraceScope trace("CStatusThread::StopThread", TRACE_LEVEL_POLL);
    if (!m_thread.IsValid()) return 0;
    {
        CLock lock(m_lock);
        // The window is removed before the buffer is emptied, so clearing the stored status posts
        // no message to it.
        m_publishedChannel = nullptr;
        m_window = nullptr;
    }
    SetStatusBuffer(0, nullptr, 0, 0, 0);
    {
        CLock lock(m_lock);
        // The flag is set before the event, so a thread woken by the signal finds the reason for
        // it.
        m_stop = 1;
    }
    ::SetEvent(m_wake.Get());
    if (wait) {
        ::WaitForSingleObject(m_thread.Get(), INFINITE);
        m_thread.Close();
        trace.Write("Thread completion\n");
    }
    return 1;
}

int CStatusThread::GetMonitoringInterval(int network) { return ReadMonitoringInterval(m_printer, network); }

// The registry text of the driver key comes first, and the default from the language module is
// used when that text is empty. A null printer goes straight to the default.
int ReadMonitoringInterval(const CPrinterInfo* printer, int network) {
    CTraceScope trace("GetMonitoringInterval", TRACE_LEVEL_POLL);
    char text[PWT_PATH] = "";
    char keyPath[PWT_PATH] = "";
    if (GetPrinterDriverKey(printer, keyPath, sizeof keyPath)) {
        CRegistryKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, keyPath, false, KEY_READ))
            key.GetText(network ? "NetworkMonitoringTimer" : "LocalMonitoringTimer", "", text, sizeof text);
    }
    if (!text[0]) {
        CText loaded;
        HMODULE module = printer ? printer->resourceModule : nullptr;
        if (!loaded.LoadFromResource(IDS_DEFAULT_INTERVAL, module)) return -1;
        return DefaultIntervalSeconds(loaded.c_str(), network != 0);
    }
    // A text that is present but gives no valid number yields -1, not the default; the polling
    // thread then keeps its current interval or falls back to 10 seconds.
    return IntervalSeconds(text);
}
