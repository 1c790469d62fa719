/*
 * Lets an uninstalling process close ordering dialogs in other processes through named events.
 * CreateEvents comes first, then either Signal sets an event or Start launches a thread that waits
 * for one and posts WM_CLOSE to the dialog. Stop wakes that thread through a private event, waits
 * for its end and only then closes the handles; the destructor calls it.
 */
#include "order/UninstallWatcher.h"

#include <cstdio>
#include <cstring>

#include "foundation/Trace.h"

CUninstallWatcher::CUninstallWatcher(const char* prefix) {
    std::snprintf(m_prefix, sizeof m_prefix, "%s", prefix ? prefix : "");
    m_model[0] = '\0';
}

CUninstallWatcher::~CUninstallWatcher() { Stop(); }

void CUninstallWatcher::CloseEvents() {
    m_common.Close();
    m_modelEvent.Close();
    m_stop.Close();
}

bool CUninstallWatcher::CreateEvents(const char* model) {
    CTraceScope trace("CUninstallWatcher::CreateEvents");
    if (!m_model[0] && model) std::snprintf(m_model, sizeof m_model, "%s", model);
    CloseEvents();
    // Unnamed, so it stays private to this process and cannot end the watchers of others.
    m_stop.Attach(::CreateEventA(nullptr, FALSE, FALSE, nullptr));
    char name[MAX_PATH + 64];
    if (m_model[0]) {
        std::snprintf(name, sizeof name, "%s%s", m_prefix, m_model);
        // Manual reset keeps the event set after the first waiter wakes, so every waiting process
        // sees it.
        m_modelEvent.Attach(::CreateEventA(nullptr, TRUE, FALSE, name));
    }
    std::snprintf(name, sizeof name, "%sCommon", m_prefix);
    m_common.Attach(::CreateEventA(nullptr, TRUE, FALSE, name));
    ::InterlockedExchange(&m_created, m_common.IsValid() ? 1 : 0);
    trace.Write("model \"%s\": events %s\n", m_model, m_common.IsValid() ? "made" : "not made");
    return m_common.IsValid();
}

bool CUninstallWatcher::Signal(const char* model) {
    CTraceScope trace("CUninstallWatcher::Signal");
    if (!m_created) CreateEvents(model);
    // With a model name only that model's dialogs are addressed; the common event serves when the
    // name is empty.
    HANDLE target = m_model[0] ? m_modelEvent.Get() : m_common.Get();
    bool ok = target && ::SetEvent(target);
    trace.Write("%s event for \"%s\": %s\n", m_model[0] ? "model" : "common", m_model, ok ? "set" : "not set");
    return ok;
}

bool CUninstallWatcher::Start(HWND window) {
    if (!m_created) return true;
    // A second call keeps the running thread and its window.
    if (m_thread.IsValid()) return true;
    m_window = window;
    DWORD id = 0;
    m_thread.Attach(::CreateThread(nullptr, 0, ThreadMain, this, 0, &id));
    return m_thread.IsValid();
}

DWORD WINAPI CUninstallWatcher::ThreadMain(void* param) {
    auto* self = static_cast<CUninstallWatcher*>(param);
    ::InterlockedExchange(&self->m_running, 1);
    HANDLE events[3];
    DWORD count = 0;
    // A process without a model name has no model event; the others are always there.
    for (const CHandle* h : {&self->m_common, &self->m_modelEvent, &self->m_stop})
        if (h->IsValid()) events[count++] = h->Get();
    DWORD got = ::WaitForMultipleObjects(count, events, FALSE, INFINITE);
    // Compares handles, not positions, because the array varies: without a model event, m_stop is
    // at index 1 instead of 2.
    if (got < WAIT_OBJECT_0 + count && events[got - WAIT_OBJECT_0] != self->m_stop.Get())
        ::PostMessageA(self->m_window, WM_CLOSE, 0, 0);
    ::InterlockedExchange(&self->m_running, 0);
    ::InterlockedExchange(&self->m_created, 0);
    return 0;
}

// The thread must have ended before CloseEvents, since it waits on those very handles.
void CUninstallWatcher::Stop() {
    if (m_thread.IsValid()) {
        if (m_stop.IsValid()) ::SetEvent(m_stop.Get());
        ::WaitForSingleObject(m_thread.Get(), INFINITE);
        m_thread.Close();
    }
    CloseEvents();
    ::InterlockedExchange(&m_created, 0);
}
