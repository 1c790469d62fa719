// A key whose name has no letter of the ANSI code page, as a Unicode program may leave one.
// The ANSI registry calls list it with '?' in place of each letter and cannot open it by
// that name, so a walk through them cannot delete it, nor the key that holds it. (The
// other way to keep a key, a security descriptor that denies DELETE, is not enforced by
// Wine's registry.) The destructor deletes it through the wide calls.
#pragma once
#include <windows.h>

#include <string>

class CUnicodeNamedKey {
public:
    explicit CUnicodeNamedKey(const std::string& parent) {
        m_parent.assign(parent.begin(), parent.end());
        HKEY key = nullptr;
        const std::wstring path = m_parent + L"\\" + kName;
        m_made = ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
        if (m_made) ::RegCloseKey(key);
    }
    ~CUnicodeNamedKey() { Remove(); }
    CUnicodeNamedKey(const CUnicodeNamedKey&) = delete;
    CUnicodeNamedKey& operator=(const CUnicodeNamedKey&) = delete;

    bool Made() const { return m_made; }
    bool Exists() const {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, (m_parent + L"\\" + kName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(key);
        return true;
    }
    void Remove() { ::RegDeleteKeyW(HKEY_CURRENT_USER, (m_parent + L"\\" + kName).c_str()); }

private:
    static constexpr const wchar_t* kName = L"\u0e01\u0e02";  // two Thai letters
    std::wstring m_parent;
    bool m_made = false;
};
