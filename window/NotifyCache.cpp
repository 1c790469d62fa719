#include "window/NotifyCache.h"

#include "window/SoundPlayer.h"

CNotifyCache::CNotifyCache(IStatusEnvironment& source) : m_source(source) {}

CNotifyCache::~CNotifyCache() {
    // Waits for a callback under way: it must not meet a closed event or a freed object.
    if (m_wait) ::UnregisterWaitEx(m_wait, INVALID_HANDLE_VALUE);
    if (m_key) ::RegCloseKey(m_key);
}

bool CNotifyCache::NotifyWindow(HWND window, UINT message) {
    CLock lock(m_lock);
    if (m_wait || !m_changed.IsValid()) return m_wait != nullptr;
    m_notifyWindow = window;
    m_notifyMessage = message;
    // The event resets itself when this wait takes it, so the wait never fires twice for
    // one change. The callback only posts: it may run in the waiting thread itself.
    if (!::RegisterWaitForSingleObject(&m_wait, m_changed.Get(), &CNotifyCache::OnChanged, this, INFINITE,
                                       WT_EXECUTEINWAITTHREAD))
        m_wait = nullptr;
    return m_wait != nullptr;
}

VOID CALLBACK CNotifyCache::OnChanged(PVOID self, BOOLEAN) {
    CNotifyCache* cache = static_cast<CNotifyCache*>(self);
    ::InterlockedExchange(&cache->m_signalled, 1);
    if (cache->m_notifyWindow) ::PostMessageA(cache->m_notifyWindow, cache->m_notifyMessage, 0, 0);
}

bool CNotifyCache::Watch(const char* watchedKey) {
    CLock lock(m_lock);
    Clear();
    if (m_key) {
        ::RegCloseKey(m_key);
        m_key = nullptr;
    }
    if (!watchedKey || !*watchedKey) return false;
    if (!m_changed.IsValid()) m_changed.Attach(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (!m_changed.IsValid()) return false;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, watchedKey, 0, KEY_NOTIFY, &m_key) != ERROR_SUCCESS) {
        m_key = nullptr;
        return false;
    }
    if (!Arm()) {
        ::RegCloseKey(m_key);
        m_key = nullptr;
        return false;
    }
    return true;
}

bool CNotifyCache::Arm() {
    // Asynchronous: the event is set at the first change and the watch then ends, so it
    // is armed again each time the change has been seen.
    return ::RegNotifyChangeKeyValue(m_key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                     m_changed.Get(), TRUE) == ERROR_SUCCESS;
}

void CNotifyCache::Clear() {
    m_choices.clear();
    m_haveDaily = false;
    m_onceADay = -1;
}

bool CNotifyCache::Refresh() {
    CLock lock(m_lock);
    bool changed = m_forget;
    m_forget = false;
    const bool signalled = m_key && (m_wait ? ::InterlockedExchange(&m_signalled, 0) != 0
                                            : ::WaitForSingleObject(m_changed.Get(), 0) == WAIT_OBJECT_0);
    if (signalled) {
        changed = true;
        if (!Arm()) {
            // Without a watch nothing may be kept.
            ::RegCloseKey(m_key);
            m_key = nullptr;
        }
    }
    if (changed) Clear();
    return changed;
}

void CNotifyCache::Forget() {
    CLock lock(m_lock);
    m_forget = true;
    Clear();
}

int CNotifyCache::NotifySetting(int code, int* sound, int* mode) {
    CLock lock(m_lock);
    auto it = m_choices.find(code);
    if (it == m_choices.end() || !Keeping()) {
        SChoice c{0, 0, 0};
        c.result = m_source.NotifySetting(code, &c.sound, &c.mode);
        if (!Keeping()) {
            if (sound) *sound = c.sound;
            if (mode) *mode = c.mode;
            return c.result;
        }
        it = m_choices.emplace(code, c).first;
    }
    if (sound) *sound = it->second.sound;
    if (mode) *mode = it->second.mode;
    return it->second.result;
}

bool CNotifyCache::DailyLimit(uint32_t* date, uint32_t* bits) {
    CLock lock(m_lock);
    if (!m_haveDaily || !Keeping()) {
        m_dailyOk = m_source.DailyLimit(&m_date, &m_bits);
        m_haveDaily = Keeping();
    }
    if (date) *date = m_dailyOk ? m_date : 0;
    if (bits) *bits = m_dailyOk ? m_bits : 0;
    return m_dailyOk;
}

bool CNotifyCache::HasOnceADayItem(const char* settingsKey) {
    CLock lock(m_lock);
    if (m_onceADay < 0 || !Keeping()) {
        const bool has = ::HasOnceADayItem(settingsKey);
        if (!Keeping()) return has;
        m_onceADay = has ? 1 : 0;
    }
    return m_onceADay == 1;
}
