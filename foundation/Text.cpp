#include "foundation/Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// The shared empty value: never counted, never freed.
struct EmptyBlock {
    // The first three fields must match CText::Header in order and size, because Data() steps back
    // one Header from chars to find them.
    LONG refs;
    int length;
    int capacity;
    char chars[1];
};
// Length 0 and capacity 0 let Length() and the capacity tests work on an empty value without a
// special case.
EmptyBlock g_empty = {-1, 0, 0, {0}};

// Shared by the whole process. While it is null, LoadStringA searches the program's own
// executable.
HMODULE g_defaultModule = nullptr;

// Real addresses start at 0x10000 on Windows, so a smaller non-null value is taken as a resource
// number and must not be dereferenced.
bool IsResourceNumber(const char* p) { return reinterpret_cast<ULONG_PTR>(p) < 0x10000 && p != nullptr; }

}  // namespace

char* CText::EmptyChars() { return g_empty.chars; }

void CText::SetDefaultModule(HMODULE module) { g_defaultModule = module; }
HMODULE CText::DefaultModule() { return g_defaultModule; }

// Returns a block with count 1 and length 0; the caller fills in the text and sets the length.
// Failure, like a capacity of 0, gives EmptyChars(), so callers compare against that and not
// against null.
char* CText::Allocate(int capacity) {
    if (capacity <= 0) return EmptyChars();
    // The extra byte holds the terminator, so capacity counts characters only: capacity 5 stores
    // five characters plus the zero.
    void* block = std::malloc(sizeof(Header) + static_cast<size_t>(capacity) + 1);
    if (!block) return EmptyChars();
    Header* h = static_cast<Header*>(block);
    h->refs = 1;
    h->length = 0;
    h->capacity = capacity;
    char* chars = reinterpret_cast<char*>(h + 1);
    chars[0] = '\0';
    return chars;
}

// Leaves the value empty and valid, so a second call does nothing. The decrement is atomic, so
// just one of several threads dropping copies sees 0 and frees the block.
void CText::Release() {
    if (m_chars == EmptyChars()) return;
    Header* h = Data();
    if (::InterlockedDecrement(&h->refs) == 0) std::free(h);
    m_chars = EmptyChars();
}

CText::CText() : m_chars(EmptyChars()) {}

CText::CText(const CText& other) : m_chars(other.m_chars) {
    if (m_chars != EmptyChars()) ::InterlockedIncrement(&Data()->refs);
}

CText::CText(const char* text) : m_chars(EmptyChars()) {
    if (IsResourceNumber(text)) {
        unsigned id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(text));
        // A failed load leaves the text empty and is reported to the debugger output only.
        if (!LoadFromResource(id)) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "Warning: implicit LoadString(%u) failed\n", id);
            ::OutputDebugStringA(msg);
        }
        return;
    }
    if (text) AssignChars(text, static_cast<int>(std::strlen(text)));
}

CText::CText(const char* text, int length) : m_chars(EmptyChars()) {
    if (text && length > 0) AssignChars(text, length);
}

// Goes through the pointer constructor by way of a small pointer value. Only the low 16 bits
// count: 0x1000A loads resource 10, and an id whose low bits are 0 becomes null and gives an empty
// text.
CText::CText(unsigned resourceId) : CText(reinterpret_cast<const char*>(static_cast<ULONG_PTR>(resourceId & 0xFFFF))) {}

CText::~CText() { Release(); }

CText& CText::operator=(const CText& other) {
    // Covers self-assignment as well as two values already sharing a block; without it, Release
    // could free the very block about to be taken over.
    if (m_chars == other.m_chars) return *this;
    Release();
    m_chars = other.m_chars;
    if (m_chars != EmptyChars()) ::InterlockedIncrement(&Data()->refs);
    return *this;
}

CText& CText::operator=(const char* text) {
    if (IsResourceNumber(text)) {
        *this = CText(text);
        return *this;
    }
    if (!text) {
        Release();
        return *this;
    }
    AssignChars(text, static_cast<int>(std::strlen(text)));
    return *this;
}

// Replaces the text. When memory runs out the value ends up empty instead of keeping its old text.
void CText::AssignChars(const char* text, int length) {
    if (length <= 0) {
        Release();
        return;
    }
    // The range test catches a source inside this value's own buffer, where memcpy would overlap.
    // Assigning c_str() + 2 of "abcdef" therefore takes the other branch, which copies "cdef" out
    // before letting the old block go.
    if (m_chars != EmptyChars() && Data()->refs == 1 && Data()->capacity >= length &&
        !(text >= m_chars && text <= m_chars + Data()->capacity)) {
        std::memcpy(m_chars, text, static_cast<size_t>(length));
    } else {
        char* fresh = Allocate(length);
        if (fresh == EmptyChars()) {
            Release();
            return;
        }
        std::memcpy(fresh, text, static_cast<size_t>(length));
        Release();
        m_chars = fresh;
    }
    Data()->length = length;
    m_chars[length] = '\0';
}

// Moves the text to a block of its own unless it already has one that is large enough. The new
// capacity is never below the current length, so asking for less than the text needs does not cut
// it.
void CText::MakePrivate(int minCapacity) {
    int length = Length();
    if (m_chars != EmptyChars() && Data()->refs == 1 && Data()->capacity >= minCapacity) return;
    int capacity = minCapacity > length ? minCapacity : length;
    char* fresh = Allocate(capacity);
    if (fresh == EmptyChars()) return;
    std::memcpy(fresh, m_chars, static_cast<size_t>(length) + 1);
    // Allocate left the length at 0, so it has to be carried over along with the characters.
    reinterpret_cast<Header*>(fresh)[-1].length = length;
    Release();
    m_chars = fresh;
}

// Adds to the end. Unlike AssignChars, a failed allocation leaves the old text as it was.
CText& CText::Append(const char* text, int length) {
    if (!text || length <= 0) return *this;
    int old = Length();
    if (m_chars != EmptyChars() && Data()->refs == 1 && Data()->capacity >= old + length &&
        !(text >= m_chars && text <= m_chars + Data()->capacity)) {
        std::memcpy(m_chars + old, text, static_cast<size_t>(length));
    } else {
        // The new block is sized exactly, with no room to spare: "ab" plus "cde" gets capacity 5,
        // and the next append allocates again. Both parts are copied before Release, since text
        // may point into the old block.
        char* fresh = Allocate(old + length);
        if (fresh == EmptyChars()) return *this;
        std::memcpy(fresh, m_chars, static_cast<size_t>(old));
        std::memcpy(fresh + old, text, static_cast<size_t>(length));
        Release();
        m_chars = fresh;
    }
    Data()->length = old + length;
    m_chars[old + length] = '\0';
    return *this;
}

CText& CText::Append(const char* text) {
    if (IsResourceNumber(text)) return Append(CText(text));
    return text ? Append(text, static_cast<int>(std::strlen(text))) : *this;
}
CText& CText::Append(char c) { return Append(&c, 1); }
CText& CText::Append(const CText& other) {
    // The extra reference raises the count to 2 for a self-append, which rules out writing in
    // place and keeps the source alive until the copy is done.
    CText keep(other);  // other may be *this
    return Append(keep.m_chars, keep.Length());
}

CText operator+(const CText& a, const CText& b) {
    CText r;
    char* p = r.WriteBuffer(a.Length() + b.Length());
    // r starts empty, so a capacity that is too small means the allocation failed; the sum is then
    // an empty text.
    if (r.Data()->capacity < a.Length() + b.Length()) return r;
    std::memcpy(p, a.c_str(), static_cast<size_t>(a.Length()));
    std::memcpy(p + a.Length(), b.c_str(), static_cast<size_t>(b.Length()));
    r.CommitBuffer(a.Length() + b.Length());
    return r;
}
CText operator+(const CText& a, const char* b) { return a + CText(b); }
CText operator+(const char* a, const CText& b) { return CText(a) + b; }

char* CText::WriteBuffer(int minLength) {
    // At least 1, because a capacity of 0 would yield the shared empty block, which must never be
    // written.
    MakePrivate(minLength < 1 ? 1 : minLength);
    return m_chars;
}

void CText::CommitBuffer(int length) {
    if (m_chars == EmptyChars()) return;
    int cap = Data()->capacity;
    if (length < 0) {
        length = 0;
        while (length < cap && m_chars[length]) ++length;
    }
    // A length beyond the capacity is cut, which keeps the terminator inside the block.
    if (length > cap) length = cap;
    Data()->length = length;
    m_chars[length] = '\0';
}

CText CText::Sub(int first, int count) const {
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    int len = Length();
    if (first >= len) return CText();
    // Compared by subtraction so that a huge count cannot overflow first + count. For "ABCDE",
    // Sub(3, 10) has 2 characters left and gives "DE".
    if (count > len - first) count = len - first;
    // The whole text is returned as a shared copy, without a new block.
    if (first == 0 && count == len) return *this;
    return CText(m_chars + first, count);
}
CText CText::Head(int count) const { return Sub(0, count); }
CText CText::Tail(int count) const {
    if (count < 0) count = 0;
    int len = Length();
    if (count >= len) return *this;
    return Sub(len - count, count);
}
CText CText::HeadBefore(const char* set) const {
    if (!set) return *this;
    // strcspn gives the full length when no character of the set occurs, so the text then comes
    // back whole.
    return Head(static_cast<int>(std::strcspn(m_chars, set)));
}
int CText::IndexOf(char c) const {
    // Searches exactly Length() characters, so the terminator is not found; the overload for
    // strings stops at the first zero instead.
    const char* p = static_cast<const char*>(std::memchr(m_chars, c, static_cast<size_t>(Length())));
    return p ? static_cast<int>(p - m_chars) : -1;
}
int CText::IndexOf(const char* text) const {
    if (!text) return -1;
    const char* p = std::strstr(m_chars, text);
    return p ? static_cast<int>(p - m_chars) : -1;
}
int CText::Compare(const char* other) const {
    int r = std::strcmp(m_chars, other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Walks the format as printf would and takes each argument in turn, because skipping one would
// misread the next %s pointer. It uses up args, so callers pass a copy. Example: "%-5s|%d" with
// "ab" gives 5 for the padded text, 1 for the bar and 32 for the number, 38 in all.
int CText::EstimateFormatLength(const char* format, va_list args) {
    int total = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            ++total;
            continue;
        }
        ++p;
        if (*p == '%') {
            ++total;
            continue;
        }
        while (*p && std::strchr("-+ #0", *p)) ++p;
        int width = 0;
        if (*p == '*') {
            width = va_arg(args, int);
            if (width < 0) width = -width;
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
            }
        }
        bool wide64 = false;
        bool isLong = false;
        for (;;) {
            if (*p == 'h') ++p;
            else if (*p == 'l') { isLong = true; if (p[1] == 'l') { wide64 = true; ++p; } ++p; }
            else if (*p == 'L') { isLong = true; ++p; }
            else if (*p == 'I' && p[1] == '6' && p[2] == '4') { wide64 = true; p += 3; }
            else if (*p == 'z' || *p == 'j' || *p == 't') { ++p; }
            else break;
        }
        int item = 0;
        switch (*p) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
            if (*p == 'c') {
                (void)va_arg(args, int);
                item = 2;
            } else {
                if (wide64) (void)va_arg(args, long long);
                else (void)va_arg(args, int);
                item = 32;
            }
            break;
        case 'p':
            (void)va_arg(args, void*);
            item = 32;
            break;
        case 'e': case 'E': case 'f': case 'g': case 'G': case 'a': case 'A':
            if (isLong) (void)va_arg(args, long double);
            else (void)va_arg(args, double);
            item = 128;
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            item = s ? static_cast<int>(std::strlen(s)) : 6;
            // For a string the precision is an upper limit; for other conversions it can only
            // raise the figure, as below.
            if (precision >= 0 && item > precision) item = precision;
            break;
        }
        case 'n':
            (void)va_arg(args, int*);
            break;
        case '\0':
            // Steps back so that the loop's own increment lands on the terminator again and does
            // not run past a format ending in "%".
            --p;
            break;
        default:
            break;
        }
        if (item < width) item = width;
        if (precision > item && *p != 's') item = precision;
        total += item;
    }
    return total;
}

CText& CText::FormatText(const char* format, ...) {
    if (!format) {
        Release();
        return *this;
    }
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int estimate = EstimateFormatLength(format, copy);
    va_end(copy);
    // The estimate is generous, but vsnprintf is bounded anyway and its answer corrects it.
    char* buf = WriteBuffer(estimate);
    va_copy(copy, args);
    int n = std::vsnprintf(buf, static_cast<size_t>(Data()->capacity) + 1, format, copy);
    va_end(copy);
    // vsnprintf returns the full length needed even when it cut the text, so one retry at that
    // size is enough. Each pass needs its own va_copy, as a used list cannot be read again.
    if (n > Data()->capacity) {
        buf = WriteBuffer(n);
        va_copy(copy, args);
        n = std::vsnprintf(buf, static_cast<size_t>(Data()->capacity) + 1, format, copy);
        va_end(copy);
    }
    va_end(args);
    CommitBuffer(n < 0 ? 0 : -1);
    return *this;
}

bool CText::LoadFromResource(unsigned id, HMODULE module) {
    if (!module) module = g_defaultModule;
    int size = 1024;
    char* buf = WriteBuffer(size);
    if (Data()->capacity < size) return false;
    int got = ::LoadStringA(module, id, buf, size);
    // A result this close to the limit may have been cut off, so the load is repeated with more
    // room: 1022 characters in 1024 lead to a try with 1279, then 1535, and so on.
    while (got > size - 3) {
        size = size == 1024 ? 1024 + 255 : size + 256;
        buf = WriteBuffer(size);
        if (Data()->capacity < size) return false;
        got = ::LoadStringA(module, id, buf, size);
    }
    CommitBuffer(got > 0 ? -1 : 0);
    if (got <= 0) Release();
    return !IsEmpty();
}

std::string AnsiToUtf8(const std::string& text) {
    if (text.empty()) return text;
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wide <= 0) return std::string();
    std::vector<wchar_t> w(static_cast<size_t>(wide));
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, &out[0], n, nullptr, nullptr);
    return out;
}
