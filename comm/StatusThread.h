// CStatusThread: watches one printer. Its worker reads the device ID, checks the model,
// opens the status and command channels and fetches a status reply at each interval. It
// never builds status objects: it stores the newest reply (or an option code standing
// for a failure) and tells the window, which then asks for the object.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/KxChannel.h"
#include "foundation/Handles.h"
#include "status/StatusInfo.h"

class CPrinterInfo;

#define WM_STT_GET_MODELID (WM_USER + 100)
#define WM_STT_GET_STATUS (WM_USER + 101)

// Stored instead of a reply (the status tables have a status for each).
enum { OPTION_NO_STATUS = 10, OPTION_COMM_FAILURE = 20, OPTION_CHECK_FAILURE = 30, OPTION_MODEL_DIFFERS = 40 };

// Progress bits, set one by one and cleared together when the worker ends.
enum {
    THREAD_INFO_STARTED = 0x01,
    THREAD_INFO_LOOPING = 0x02,
    THREAD_INFO_MODEL_OK = 0x04,
    THREAD_INFO_CHANNELS = 0x08,
    THREAD_INFO_STATUS = 0x10,
};

// Window commands: 1 clears a pending one, 2 polls now, 3 drops the status being fetched
// and restarts the wait.
enum { THREAD_CMD_QUERY = 0, THREAD_CMD_CLEAR = 1, THREAD_CMD_POLL_NOW = 2, THREAD_CMD_RESTART_WAIT = 3 };

// The polling interval in seconds from the printer's driver key ("LocalMonitoringTimer"
// or "NetworkMonitoringTimer"), else from string 1340 of its language module (tripled
// for a network printer); -1 when neither gives one.
int ReadMonitoringInterval(const CPrinterInfo* printer, int network);

class CStatusThread {
public:
    CStatusThread();
    virtual ~CStatusThread();
    CStatusThread(const CStatusThread&) = delete;
    CStatusThread& operator=(const CStatusThread&) = delete;

    // 1 when the worker was started; 0 if already initialised or the library cannot be used.
    int Initialize(CPrinterInfo* printer);
    // 1 when initialised; code is the library's last result when it was not usable.
    int GetInitResult(int* state, int* code) const;
    // Asks the worker to end; with wait, until it has. 1 if there was a worker.
    int StopThread(int wait);
    // 0 accepted, -1 refused.
    int ControlThread(int command);
    unsigned GetThreadInfo(unsigned mask);
    // A new status object from what is stored (the caller owns it, or null) and the
    // library code stored with it; with `supplies`, the supply records stored with it.
    CStatusObject* GetStatusObject(int* error, std::vector<KxSupplyRecord>* supplies = nullptr);
    void ReleaseStatusObject(CStatusObject* status);
    void SetWindow(HWND window);
    HWND GetWindow();
    // While set, a reply equal to the one stored (same channel, option, library code and
    // bytes) is not announced to the window: a printer that does not change then wakes
    // only this thread. The window sets it when a repeat would change nothing it does.
    void SetQuietRepeats(bool quiet);
    CKxChannel* GetCommandChannel();

    // What is stored now (for the diagnostics and tests): the option code (0 for a
    // reply), the library code, the channel number and a copy of the reply.
    int GetStoredStatus(int* option, int* code, unsigned* channel, std::vector<uint8_t>* reply);
    // The supplies the library told of with the stored reply (empty for none, and with
    // a failure); taken in the same poll, so they describe the same printer state.
    std::vector<KxSupplyRecord> GetStoredSupplies();
    // The polling interval in seconds from the driver key, or -1.
    int GetMonitoringInterval(int network);
    // Waits up to `ms` for a stop or a command; returns the stop flag.
    int CheckFinish(DWORD ms);

protected:
    unsigned ThreadMain();
    int GetModelID(CKxChannel* channel, std::string& model);
    int ReadyStatusChannel(CKxChannel* channel);
    // statusChannelBits: the capability bits of the open status channel.
    int ReadyInfoChannel(CKxChannel* channel, unsigned statusChannelBits);
    int GetStatus(CKxChannel* channel);
    int SetStatusBuffer(unsigned channel, const uint8_t* reply, int size, int option, int code,
                        std::vector<KxSupplyRecord> supplies = {});
    // Virtual so a test can watch the progress bits one by one.
    virtual void SetThreadInfo(unsigned bits);

private:
    static unsigned __stdcall ThreadEntry(void* self);
    int Start();
    int FailureOption() const { return m_statusCheckErrors ? OPTION_CHECK_FAILURE : OPTION_COMM_FAILURE; }
    void PostFailure(int option, int code) { SetStatusBuffer(0, nullptr, 0, option, code); }

    int m_initState = 1;
    mutable CCriticalSection m_lock;
    CHandle m_thread;
    std::unique_ptr<CKxChannel> m_statusChannel;
    std::unique_ptr<CKxChannel> m_commandChannel;
    CKxChannel* m_publishedChannel = nullptr;  // (L)
    CPrinterInfo* m_printer = nullptr;
    int m_interval = 10;
    int m_statusCheckErrors = 0;
    CHandle m_wake;
    int m_stop = 0;                // (L)
    unsigned m_threadInfo = 0;     // (L)
    int m_pendingCommand = 0;      // (L)
    HWND m_window = nullptr;       // (L)
    bool m_quietRepeats = false;   // (L)
    unsigned m_storedChannel = 0;  // (L)
    std::vector<uint8_t> m_storedReply;  // (L)
    std::vector<KxSupplyRecord> m_storedSupplies;  // (L)
    bool m_hasReply = false;       // (L)
    int m_storedOption = 0;        // (L)
    unsigned m_statusChannelNumber = 0;  // (L)
    int m_lastError = 0;           // (L)
    CStatusInfo m_statusInfo;
};
