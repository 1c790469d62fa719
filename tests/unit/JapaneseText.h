// Japanese texts for the tests of the double-byte paths: Shift-JIS (code page 932) bytes
// made from UTF-8 literals, whatever the code page of the system that runs the test.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

inline std::wstring WideFromUtf8(const char* utf8) {
    wchar_t buf[1024];
    int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buf, 1024);
    return std::wstring(buf, n > 0 ? n - 1 : 0);
}

inline std::string Sjis(const char* utf8) {
    std::wstring w = WideFromUtf8(utf8);
    char buf[2048];
    int n = ::WideCharToMultiByte(932, 0, w.data(), static_cast<int>(w.size()), buf, sizeof buf, nullptr, nullptr);
    return std::string(buf, n > 0 ? n : 0);
}

// The text of Shift-JIS bytes; false in `valid` when they are not Shift-JIS (a lead byte
// without its trail byte, for example).
inline std::wstring FromSjis(const std::string& s, bool* valid) {
    wchar_t buf[1024];
    int n = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), buf, 1024);
    *valid = n > 0 || s.empty();
    return std::wstring(buf, n > 0 ? n : 0);
}

// Byte offsets at which the characters of a Shift-JIS text end, in order.
inline std::vector<size_t> CharEnds(const std::string& s) {
    std::vector<size_t> ends;
    for (size_t i = 0; i < s.size();) {
        i += ::IsDBCSLeadByteEx(932, static_cast<BYTE>(s[i])) && i + 1 < s.size() ? 2 : 1;
        ends.push_back(i);
    }
    return ends;
}
