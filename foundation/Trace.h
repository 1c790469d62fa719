// Diagnostic trace log. Off unless the HKLM value "log" switches levels on; when off a
// scope costs one test. Every entry opens, appends to and closes the file, so nothing
// holds the file between entries and it can be read or deleted while the program runs.
#pragma once
#include <cstddef>

// Level 1 is the status polling thread's; everything else writes at level 0.
enum { TRACE_LEVEL_MAIN = 0, TRACE_LEVEL_POLL = 1, TRACE_LEVEL_COUNT = 5 };

void SetTraceMask(unsigned mask);
unsigned GetTraceMask();
// Reads "log" from HKLM "Software\Karvo\PWT3"; returns 0 (and sets nothing) if missing.
unsigned ReadTraceMaskSetting();
// The status window applies the setting whatever it is; the preferences dialog only when
// it is present and not 0.
void ApplyTraceMaskSetting(bool onlyIfSet);

// The log file; "C:\PWT3.LOG" unless a test points it elsewhere.
void SetTraceFilePath(const char* path);
const char* GetTraceFilePath();

// The mask itself, for the inline test below; change it only through SetTraceMask.
extern volatile long g_traceMask;

class CTraceScope {
public:
    // Inline, so that with tracing off a scope costs the test of the mask and no call.
    explicit CTraceScope(const char* name, int level = TRACE_LEVEL_MAIN) : m_level(level), m_active(false) {
        if (g_traceMask != 0) Open(name, level);
    }
    ~CTraceScope() {
        if (m_active) Close();
    }
    CTraceScope(const CTraceScope&) = delete;
    CTraceScope& operator=(const CTraceScope&) = delete;

    bool IsActive() const { return m_active; }
    // printf-style; the caller ends its format with "\n".
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Dump(const void* bytes, size_t length);

private:
    void Open(const char* name, int level);
    void Close();

    int m_level;
    bool m_active;
};

#include <string>
// The dump block as CTraceScope::Dump writes it after the first line's prefix: the column
// header, the rule and one row per 16 bytes, each indented two blanks per `depth`.
std::string FormatTraceDump(const void* bytes, size_t length, int depth);
