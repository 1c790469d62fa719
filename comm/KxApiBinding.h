// The process-wide binding to the communication library KXAPI.DLL (CKxApiBase) and its
// users (CKxApiClient). The library is loaded when the first user finds the binding not
// ready and released when the last user goes. Calls into it run side by side (the
// library locks each channel on its own), under a reader/writer lock that loading,
// initialising and releasing take alone, so the library never goes under a call.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kxapi/KxApiTypes.h"

enum { KX_NOT_INITIALIZED = -13, KX_NO_NAME = -15 };
// They reach the window and the support tool in the same last result as the library's
// codes, so none of the library's may take them.
static_assert(KX_NOT_INITIALIZED != KX_ERR_NOT_FOUND && KX_NOT_INITIALIZED != KX_ERR_RESOLVE &&
                  KX_NOT_INITIALIZED != KX_ERR_REFUSED && KX_NOT_INITIALIZED != KX_ERR_NO_AGENT_ANSWER &&
                  KX_NO_NAME != KX_ERR_NOT_FOUND && KX_NO_NAME != KX_ERR_RESOLVE && KX_NO_NAME != KX_ERR_REFUSED &&
                  KX_NO_NAME != KX_ERR_NO_AGENT_ANSWER,
              "the binding's codes are its own");

class CKxApiBase {
public:
    CKxApiBase();
    ~CKxApiBase();  // releases at exit, whatever the user count
    CKxApiBase(const CKxApiBase&) = delete;
    CKxApiBase& operator=(const CKxApiBase&) = delete;

    // Loads and initialises the library if needed; returns the ready flag.
    int Initialize();
    // The channel count (list kept in the cache of that name) or a negative code.
    int KXGetAvailableChannel(int kind, const char* name);
    // A copy of the list cached for the name: its channel count, 0 when none is cached.
    int CachedChannelList(int kind, const char* name, std::vector<uint8_t>& out) const;
    // The next ask for the name's list goes to the printer: one that starts being watched
    // again in a long-running process may have been set up anew meanwhile.
    void ForgetChannelList(int kind, const char* name);

    // Keeps the library from being loaded while the driver's setup checks the system:
    // 1 when its window is absent, 0 after `passes` waits of `waitMs` while it stays.
    static int WaitForInstall(int passes = 180, DWORD waitMs = 1000);

    int IsReady() const;
    int InitResult() const;
    int UserCount() const;
    bool IsLoaded() const;

    struct Entries {
        PFN_KXInitialize KXInitialize;
        PFN_KXRelease KXRelease;
        PFN_KXGetDeviceID KXGetDeviceID;
        PFN_KXGetAvailableChannel KXGetAvailableChannel;
        PFN_KXOpenChannel KXOpenChannel;
        PFN_KXCloseChannel KXCloseChannel;
        PFN_KXSetOption KXSetOption;
        PFN_KXGetOption KXGetOption;
        PFN_KXReceiveCancel KXReceiveCancel;
        PFN_KXGetStatus KXGetStatus;
        PFN_KXReceive KXReceive;
        PFN_KXSend KXSend;
        PFN_KXGetEnvInfo KXGetEnvInfo;
        PFN_KXSetEnvInfo KXSetEnvInfo;
    };
    // Null entries while the library is not loaded; call only under the lock.
    const Entries& Api() const { return m_api; }

    // Held shared around every call into the library; taken alone to load, initialise or
    // release it.
    static void Lock();
    static void Unlock();

    // Counted by every CKxApiClient; removing a user when none is left keeps the count at
    // 0 and still releases the library.
    void AddUser();
    void RemoveUser();

private:
    struct CachedList {
        int count = 0;
        std::vector<uint8_t> entries;
    };
    // Releases when the count is 0, or always.
    void Release(bool onlyIfIdle);

    // The state lock (a short one, never held across a library call) guards these.
    std::map<std::string, CachedList> m_channelLists;  // by kind and name
    int m_users = 0;
    int m_ready = 0;
    int m_initResult = KX_NOT_INITIALIZED;
    // Changed only with the call lock held alone.
    HMODULE m_library = nullptr;
    Entries m_api = {};
};

// The binding of this process.
CKxApiBase& KxApi();

class CKxApiLock {
public:
    CKxApiLock() { CKxApiBase::Lock(); }
    ~CKxApiLock() { CKxApiBase::Unlock(); }
    CKxApiLock(const CKxApiLock&) = delete;
    CKxApiLock& operator=(const CKxApiLock&) = delete;
};

// One user of the library for as long as it lives. Each wrapper stores its code as the
// last result and returns it; without a usable library it returns the init result.
class CKxApiClient {
public:
    CKxApiClient();
    virtual ~CKxApiClient();
    CKxApiClient(const CKxApiClient&) = delete;
    CKxApiClient& operator=(const CKxApiClient&) = delete;

    int IsUsable() const { return m_base->IsReady(); }
    int GetLastResult() const { return m_lastResult; }

    int GetDeviceID(int kind, const char* name, char* buf, int* size);
    int OpenChannel(int kind, const char* name, unsigned channel);
    int CloseChannel(int handle);
    int SetOption(int handle, int option, void* value);
    int ReceiveCancel(int handle);
    int GetStatus(int handle, void* buf, int* size);
    int Receive(int handle, void* buf, int* size, int flags);
    int Send(int handle, const void* data, int length);
    int GetEnvInfo(int cls, const char* name, void* buf, int* size);
    int SetEnvInfo(int cls, const char* name, void* buf, int* size);

protected:
    CKxApiBase* m_base;
    int m_lastResult = 0;

private:
    template <typename F, typename... A>
    int Call(F CKxApiBase::Entries::*entry, A... args);
};
