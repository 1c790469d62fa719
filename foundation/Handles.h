// Owners of Win32 handles and locks. Each is small and non-copyable, so a handle is
// closed exactly once; Detach hands ownership away.
#pragma once
#include <windows.h>

// Each class holds one Win32 resource in a single member and gives it back in its destructor, so
// every way out of a scope releases it. Attach, Load and Map first release what is already held,
// which lets one object serve several resources in turn. Null marks the empty state, and releasing
// an empty object does nothing. CLock only refers to its CCriticalSection, so the section must
// outlive the lock.
class CHandle {
public:
    CHandle() = default;
    explicit CHandle(HANDLE h) : m_h(h) {}
    ~CHandle() { Close(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    CHandle(CHandle&& o) noexcept : m_h(o.Detach()) {}
    // Without the self test, moving an object onto itself would close its own handle.
    CHandle& operator=(CHandle&& o) noexcept { if (this != &o) { Close(); m_h = o.Detach(); } return *this; }

    // Null and INVALID_HANDLE_VALUE both count as "no handle".
    bool IsValid() const { return m_h != nullptr && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    void Attach(HANDLE h) { Close(); m_h = h; }
    HANDLE Detach() { HANDLE h = m_h; m_h = nullptr; return h; }
    // INVALID_HANDLE_VALUE is never passed to CloseHandle but is still reset to null, so a second
    // Close does nothing.
    void Close() { if (IsValid()) ::CloseHandle(m_h); m_h = nullptr; }

private:
    HANDLE m_h = nullptr;
};

class CLibrary {
public:
    CLibrary() = default;
    ~CLibrary() { Free(); }
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    bool Load(const char* path) { Free(); m_h = ::LoadLibraryA(path); return m_h != nullptr; }
    // Maps the file for reading its resources without running its code; Proc is of no use on a
    // module loaded this way.
    bool LoadAsData(const char* path) {
        Free();
        m_h = ::LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        return m_h != nullptr;
    }
    HMODULE Get() const { return m_h; }
    FARPROC Proc(const char* name) const { return m_h ? ::GetProcAddress(m_h, name) : nullptr; }
    HMODULE Detach() { HMODULE h = m_h; m_h = nullptr; return h; }
    void Free() { if (m_h) ::FreeLibrary(m_h); m_h = nullptr; }

private:
    HMODULE m_h = nullptr;
};

class CCriticalSection {
public:
    CCriticalSection() { ::InitializeCriticalSection(&m_cs); }
    ~CCriticalSection() { ::DeleteCriticalSection(&m_cs); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    // The same thread may enter again without blocking, but each Enter needs its own Leave.
    void Enter() { ::EnterCriticalSection(&m_cs); }
    void Leave() { ::LeaveCriticalSection(&m_cs); }

private:
    CRITICAL_SECTION m_cs;
};

class CLock {
public:
    explicit CLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Enter(); }
    ~CLock() { m_cs.Leave(); }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

private:
    CCriticalSection& m_cs;
};

// A view of a file mapping; unmapped on destruction.
class CMappedView {
public:
    CMappedView() = default;
    ~CMappedView() { Unmap(); }
    CMappedView(const CMappedView&) = delete;
    CMappedView& operator=(const CMappedView&) = delete;
    // The view starts at offset 0, and 0 bytes means the whole mapping. The view stays valid after
    // the mapping handle is closed.
    bool Map(HANDLE mapping, DWORD access, SIZE_T bytes) {
        Unmap();
        m_p = ::MapViewOfFile(mapping, access, 0, 0, bytes);
        return m_p != nullptr;
    }
    void* Get() const { return m_p; }
    void Unmap() { if (m_p) ::UnmapViewOfFile(m_p); m_p = nullptr; }

private:
    void* m_p = nullptr;
};
