// A trace scope over any sink. The pure cores trace through the sink their environment
// gives them (the programs' sink writes the trace log of Trace.h; tests and fuzzers give
// none); the scope opens on construction, writes printf-style lines and closes when it
// goes. Pure, no windows.h.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

class ITraceSink {
public:
    virtual ~ITraceSink() = default;
    // Open returns a token passed to the others (null: not traced).
    virtual void* TraceOpen(const char* name) { return nullptr; }
    virtual void TraceLine(void* scope, const char* text) {}
    virtual void TraceDump(void* scope, const void* bytes, size_t length) {}
    virtual void TraceClose(void* scope) {}
};

// One trace line, printf-style; a line longer than the log takes is cut at its end.
inline std::string FormatTraceText(const char* format, va_list args) {
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, format, args);
    return buf;
}

class CSinkTraceScope {
public:
    CSinkTraceScope(ITraceSink& sink, const char* name) : m_sink(sink), m_scope(sink.TraceOpen(name)) {}
    ~CSinkTraceScope() {
        if (m_scope) m_sink.TraceClose(m_scope);
    }
    CSinkTraceScope(const CSinkTraceScope&) = delete;
    CSinkTraceScope& operator=(const CSinkTraceScope&) = delete;

    bool IsActive() const { return m_scope != nullptr; }
    // The caller ends its format with "\n".
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!m_scope || !format) return;
        va_list args;
        va_start(args, format);
        m_sink.TraceLine(m_scope, FormatTraceText(format, args).c_str());
        va_end(args);
    }
    void Dump(const void* bytes, size_t length) {
        if (m_scope) m_sink.TraceDump(m_scope, bytes, length);
    }

private:
    ITraceSink& m_sink;
    void* m_scope;
};
