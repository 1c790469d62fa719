/*
 * Writes indented trace entries to a log file for the levels whose bits are set in a process-wide
 * mask. A scope passes the mask test in Open, writes its heading and deepens its level's indent;
 * Write and Dump use that indent, and Close takes it back. The depths and the file path are shared
 * by all threads, so entries are built and appended under one lock. Scopes must nest within a
 * level for the indentation to match.
 */
#include "foundation/Trace.h"

#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/Handles.h"
#include "foundation/Registry.h"
#include "foundation/TraceScope.h"

volatile long g_traceMask = 0;

namespace {

// Open scopes per level, so the polling thread's nesting does not shift the indentation of level
// 0.
LONG g_depth[TRACE_LEVEL_COUNT];
char g_path[MAX_PATH] = "C:\\PWT3.LOG";

// Constructed on first use so scopes opened by static objects still find it.
CCriticalSection& TraceLock() {
    static CCriticalSection cs;
    return cs;
}

// The result indexes g_depth and is a shift count, so an out-of-range level falls back to 0.
int ClampLevel(int level) { return (level < 0 || level >= TRACE_LEVEL_COUNT) ? 0 : level; }

// Writes one entry; the caller holds the lock. A file that cannot be opened is skipped.
void AppendEntry(const std::string& text) {
    FILE* f = std::fopen(g_path, "a");
    if (!f) return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Gives 14 characters for a one-digit level, such as "0000123456.1: " for tick count 123456 on
// level 1.
std::string Prefix(int level) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010lu.%d: ", static_cast<unsigned long>(::GetTickCount()), level);
    return buf;
}

std::string Indent(int depth) { return std::string(depth > 0 ? static_cast<size_t>(depth) * 2 : 0, ' '); }

}  // namespace

void SetTraceMask(unsigned mask) { ::InterlockedExchange(&g_traceMask, static_cast<LONG>(mask)); }
unsigned GetTraceMask() { return static_cast<unsigned>(g_traceMask); }

unsigned ReadTraceMaskSetting() {
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, "Software\\Karvo\\PWT3", false, 0)) return 0;
    return key.GetNumber("log", 0);
}

void ApplyTraceMaskSetting(bool onlyIfSet) {
    unsigned mask = ReadTraceMaskSetting();
    // A missing value also reads as 0, so either case leaves the current mask alone.
    if (onlyIfSet && mask == 0) return;
    SetTraceMask(mask);
}

void SetTraceFilePath(const char* path) {
    CLock lock(TraceLock());
    std::snprintf(g_path, sizeof g_path, "%s", path ? path : "C:\\PWT3.LOG");
}

const char* GetTraceFilePath() { return g_path; }

std::string FormatTraceDump(const void* bytes, size_t length, int depth) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    const std::string pad = Indent(depth);
    // As wide as Prefix's output: the first line follows the prefix directly, and the later lines
    // need these blanks to line up with it.
    const std::string blank14(14, ' ');
    std::string out;
    out += pad;
    out += "      00 01 02 03 04 05 06 07 - 08 09 0A 0B 0C 0D 0E 0F   0123456789ABCDEF\n";
    out += blank14 + pad;
    out += "-----+--+--+--+--+--+--+--+--+-+--+--+--+--+--+--+--+--+-+----------------+\n";
    // 20 bytes give rows 0000 and 0010, the second with 4 bytes and 12 blank cells that keep the
    // character column in place. Offsets start again at 0000 after 64 KB.
    for (size_t row = 0; row < length; row += 16) {
        char cell[8];
        out += blank14 + pad;
        std::snprintf(cell, sizeof cell, "%04X:", static_cast<unsigned>(row & 0xFFFF));
        out += cell;
        char chars[17];
        for (size_t i = 0; i < 16; ++i) {
            bool present = row + i < length;
            if (i == 8) out += present ? " -" : "  ";
            if (present) {
                unsigned char b = p[row + i];
                std::snprintf(cell, sizeof cell, " %02x", b);
                out += cell;
                chars[i] = (b >= 0x20 && b <= 0x7E) ? static_cast<char>(b) : '.';
            } else {
                out += "   ";
                chars[i] = ' ';
            }
        }
        chars[16] = '\0';
        out += "   ";
        out += chars;
        out += "\n";
    }
    return out;
}

void CTraceScope::Open(const char* name, int level) {
    m_level = ClampLevel(level);
    unsigned mask = GetTraceMask();
    // Bit n stands for level n: mask 2 traces level 1 alone.
    m_active = mask != 0 && (mask & (1u << m_level)) != 0;
    if (!m_active) return;
    CLock lock(TraceLock());
    std::string pre = Prefix(m_level) + Indent(g_depth[m_level]);
    std::string text = pre + "\n" + pre + "---\n";
    if (name) text += pre + name + "\n";
    AppendEntry(text);
    ++g_depth[m_level];
}

// Does not look at the mask again, so a scope opened before tracing was switched off still
// restores its depth.
void CTraceScope::Close() {
    CLock lock(TraceLock());
    // Lowered before writing, so the closing rule lines up with the opening one.
    if (g_depth[m_level] > 0) --g_depth[m_level];
    AppendEntry(Prefix(m_level) + Indent(g_depth[m_level]) + "---\n");
}

void CTraceScope::Write(const char* format, ...) {
    if (!m_active || !format) return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatTraceText(format, args);
    va_end(args);
    CLock lock(TraceLock());
    AppendEntry(Prefix(m_level) + Indent(g_depth[m_level]) + text);
}

void CTraceScope::Dump(const void* bytes, size_t length) {
    if (!m_active || !bytes || length == 0) return;
    CLock lock(TraceLock());
    AppendEntry(Prefix(m_level) + FormatTraceDump(bytes, length, g_depth[m_level]));
}
