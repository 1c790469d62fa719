/*
 * Wraps the ANSI registry calls so that callers get a plain value or a default instead of error
 * codes. Open must succeed first; on a closed key, reads give their fallback and writes return
 * false. Reopening an object closes its earlier key. DeleteKeyTree stands apart from the class and
 * works on a raw handle, calling itself for each subkey.
 */
#include "foundation/Registry.h"

#include <cstdio>
#include <cstring>

bool CRegistryKey::Open(HKEY root, const char* path, bool create, REGSAM access) {
    Close();
    if (access == 0) access = create ? KEY_ALL_ACCESS : KEY_READ;
    LONG rc;
    if (create) {
        DWORD disp = 0;
        rc = ::RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &m_key, &disp);
    } else {
        rc = ::RegOpenKeyExA(root, path, 0, access, &m_key);
    }
    m_open = rc == ERROR_SUCCESS;
    // On failure the handle is reset, so Get returns null unless a key is open.
    if (!m_open) m_key = nullptr;
    m_access = access;
    return m_open;
}

void CRegistryKey::Close() {
    if (m_open) ::RegCloseKey(m_key);
    m_key = nullptr;
    m_open = false;
}

bool CRegistryKey::ValueNameAt(DWORD index, char* out, DWORD size) const {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!m_open) return false;
    // Has room for names of up to 255 characters; a longer one returns false, just as an index
    // past the end does.
    char name[256];
    DWORD len = sizeof name;
    if (::RegEnumValueA(m_key, index, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    std::snprintf(out, size, "%s", name);
    return true;
}

// 0 is also REG_NONE, so a missing value and one stored without a type look the same.
DWORD CRegistryKey::ValueType(const char* name) const {
    if (!m_open) return 0;
    DWORD type = 0;
    if (::RegQueryValueExA(m_key, name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return 0;
    return type;
}

bool CRegistryKey::IsNumber(const char* name) const {
    DWORD t = ValueType(name);
    return t == REG_DWORD || t == REG_DWORD_BIG_ENDIAN;
}

DWORD CRegistryKey::GetNumber(const char* name, DWORD def) const {
    if (!m_open) return def;
    DWORD value = 0, type = 0, size = sizeof value;
    // A value longer than four bytes makes the call itself fail; the size test catches shorter
    // ones, which would fill only part of the number.
    if (::RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        size != sizeof value)
        return def;
    return value;
}

bool CRegistryKey::SetNumber(const char* name, DWORD value) {
    if (!m_open) return false;
    return ::RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

bool CRegistryKey::GetText(const char* name, const char* def, char* out, DWORD size) const {
    if (!out || size == 0) return false;
    auto fallback = [&]() {
        // Writes the default over whatever a failed or mistyped read left in the buffer.
        std::snprintf(out, size, "%s", def ? def : "");
        return false;
    };
    if (!m_open) return fallback();
    DWORD type = 0, bytes = size;
    LONG rc = ::RegQueryValueExA(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &bytes);
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return fallback();
    // A stored string need not carry its zero.
    if (bytes >= size) bytes = size - 1;
    // For "abc" stored with its zero, bytes is 4 and this adds a second zero; stored without it,
    // bytes is 3 and this supplies the only one.
    out[bytes] = '\0';
    return true;
}

bool CRegistryKey::SetText(const char* name, const char* text) {
    if (!m_open || !text) return false;
    // The length includes the terminating zero, so empty text is stored as one byte.
    return ::RegSetValueExA(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

bool CRegistryKey::DeleteValue(const char* name) {
    return m_open && ::RegDeleteValueA(m_key, name) == ERROR_SUCCESS;
}

int DeleteKeyTree(HKEY root, const char* path) {
    // An empty path would open the root itself, and the walk would then delete everything below
    // it.
    if (!path || !*path) return -1;
    HKEY key;
    // Read access is all the walk needs; the delete opens the key on its own, so a key that
    // may be read but not deleted is told apart from one that is not there.
    if (::RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    // Key names have at most 255 characters, so this fits each of them with its terminator.
    char sub[256];
    // Each deletion shifts the rest down, so the index moves on only past a subkey that
    // stayed: every turn removes a key or passes one, and the walk ends.
    int result = 0;
    // With subkeys A, B and C where B cannot be deleted, A goes at index 0, B stays and moves the
    // index to 1, C goes at 1, and the next call finds nothing.
    for (DWORD index = 0;;) {
        DWORD len = sizeof sub;
        if (::RegEnumKeyExA(key, index, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        char child[1024];
        std::snprintf(child, sizeof child, "%s\\%s", path, sub);
        if (DeleteKeyTree(root, child) != 0) {
            result = -2;
            ++index;
        }
    }
    ::RegCloseKey(key);
    // Fails as well when a subkey stayed, since RegDeleteKeyA refuses a key that still has
    // children.
    if (::RegDeleteKeyA(root, path) != ERROR_SUCCESS) result = -2;
    return result;
}
