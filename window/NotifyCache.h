// CNotifyCache: the notification settings of the watched printer, read once and kept
// until they may have changed. The status window asks for them several times for every
// status; read from the registry each time they were most of what an unchanged status
// cost. A change notification on the user's list of watched printers tells when any
// program (the preferences dialog, a setup, an administrator's script) wrote there.
#pragma once
#include <windows.h>

#include <map>

#include "foundation/Handles.h"
#include "status/StatusEnvironment.h"

class CNotifyCache : public IStatusEnvironment {
public:
    explicit CNotifyCache(IStatusEnvironment& source);
    ~CNotifyCache() override;
    CNotifyCache(const CNotifyCache&) = delete;
    CNotifyCache& operator=(const CNotifyCache&) = delete;

    // Watches HKCU\watchedKey and everything below it. Without a watch (the key cannot
    // be opened or watched) nothing is kept, and every question goes to the source.
    bool Watch(const char* watchedKey);
    // Drops what is kept if the watched key changed since the last call, or if Forget
    // was called; true then. One wait on an event: no registry access.
    bool Refresh();
    void Forget();
    // From then on `message` is posted to `window` as soon as the watched key changes,
    // from a wait of the system's thread pool: a window that no unchanged status wakes
    // still hears of a change at once. Refresh then needs no wait of its own.
    bool NotifyWindow(HWND window, UINT message);

    // Whether the printer's "Notify" subkey has an item set to once a day; kept as above.
    bool HasOnceADayItem(const char* settingsKey);

    int NotifySetting(int code, int* sound, int* mode) override;
    bool DailyLimit(uint32_t* date, uint32_t* bits) override;

    bool ComputerName(char* out, size_t size) override { return m_source.ComputerName(out, size); }
    int HostAddresses(const char* host, char* buffer, int* size) override {
        return m_source.HostAddresses(host, buffer, size);
    }
    uint32_t Today() override { return m_source.Today(); }
    int ChannelKind(uint32_t channel) override { return m_source.ChannelKind(channel); }
    uint32_t ChannelOfKind(int kind) override { return m_source.ChannelOfKind(kind); }
    uint32_t ChannelCapabilities(uint32_t channel) override { return m_source.ChannelCapabilities(channel); }
    void* TraceOpen(const char* name) override { return m_source.TraceOpen(name); }
    void TraceLine(void* scope, const char* text) override { m_source.TraceLine(scope, text); }
    void TraceDump(void* scope, const void* bytes, size_t length) override { m_source.TraceDump(scope, bytes, length); }
    void TraceClose(void* scope) override { m_source.TraceClose(scope); }

private:
    struct SChoice {
        int result;
        int sound;
        int mode;
    };
    static VOID CALLBACK OnChanged(PVOID self, BOOLEAN timedOut);
    bool Arm();
    void Clear();
    bool Keeping() const { return m_key != nullptr; }

    IStatusEnvironment& m_source;
    CCriticalSection m_lock;
    HKEY m_key = nullptr;
    CHandle m_changed;
    HANDLE m_wait = nullptr;  // the pool's wait on m_changed, once NotifyWindow was called
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    volatile LONG m_signalled = 0;  // set by the pool's wait, taken by Refresh
    bool m_forget = false;
    std::map<int, SChoice> m_choices;
    bool m_haveDaily = false;
    bool m_dailyOk = false;
    uint32_t m_date = 0;
    uint32_t m_bits = 0;
    int m_onceADay = -1;  // -1 not read yet
};
