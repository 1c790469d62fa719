// CText: an ANSI text that is cheap to copy. Copies share one buffer until one of them is
// written (copy before write); counts change atomically, so values may be copied and
// dropped on different threads, but one CText object belongs to one thread at a time.
#pragma once
#include <windows.h>
#include <cstddef>
#include <string>

class CText {
public:
    CText();
    CText(const CText& other);
    // A pointer value below 0x10000 is a string resource number of the language module.
    CText(const char* text);  // NOLINT(google-explicit-constructor): texts convert freely
    CText(const char* text, int length);
    explicit CText(unsigned resourceId);
    ~CText();

    CText& operator=(const CText& other);
    CText& operator=(const char* text);

    int Length() const { return Data()->length; }
    bool IsEmpty() const { return Length() == 0; }
    const char* c_str() const { return m_chars; }
    operator const char*() const { return m_chars; }  // NOLINT: Win32 calls take const char*
    char At(int index) const { return (index >= 0 && index < Length()) ? m_chars[index] : '\0'; }

    CText& Append(const char* text);
    CText& Append(const char* text, int length);
    CText& Append(char c);
    CText& Append(const CText& other);
    CText& operator+=(const char* text) { return Append(text); }
    CText& operator+=(const CText& other) { return Append(other); }
    CText& operator+=(char c) { return Append(c); }
    friend CText operator+(const CText& a, const CText& b);
    friend CText operator+(const CText& a, const char* b);
    friend CText operator+(const char* a, const CText& b);

    // Makes the buffer private and at least minLength characters large (the text is
    // kept); the caller writes and then ends with CommitBuffer.
    char* WriteBuffer(int minLength);
    // length -1: measured up to the first zero.
    void CommitBuffer(int length = -1);

    CText Sub(int first, int count) const;
    CText Head(int count) const;
    CText Tail(int count) const;
    CText HeadBefore(const char* set) const;
    int IndexOf(char c) const;
    int IndexOf(const char* text) const;
    int Compare(const char* other) const;
    bool operator==(const char* other) const { return Compare(other) == 0; }
    bool operator!=(const char* other) const { return Compare(other) != 0; }

    CText& FormatText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Loads a string resource; module 0 means the process's language module. True if the
    // text loaded is not empty.
    bool LoadFromResource(unsigned id, HMODULE module = nullptr);

    // True if this value shares its buffer with another (for tests of the sharing rule).
    bool IsShared() const { return Data()->refs > 1; }

    // The module that LoadFromResource uses by default; set by the start sequence.
    static void SetDefaultModule(HMODULE module);
    static HMODULE DefaultModule();
    // Estimate of the formatted length used to size the buffer (see FormatText).
    static int EstimateFormatLength(const char* format, va_list args);

private:
    struct Header {
        volatile LONG refs;
        int length;
        int capacity;
    };
    Header* Data() const { return reinterpret_cast<Header*>(m_chars) - 1; }
    static char* Allocate(int capacity);
    static char* EmptyChars();
    void Release();
    void AssignChars(const char* text, int length);
    void MakePrivate(int minCapacity);

    char* m_chars;
};

// Text of the ANSI code page as UTF-8 (for JSON and the exporter's labels); empty when
// the code page cannot read it.
std::string AnsiToUtf8(const std::string& text);
