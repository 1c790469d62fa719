// CRegistryKey: one open registry key. Reads fall back to the caller's default, so a
// missing or mistyped value never stops the program; nothing is created by reading.
#pragma once
#include <windows.h>

class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey() { Close(); }
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // access 0: KEY_ALL_ACCESS when creating, KEY_READ otherwise.
    bool Open(HKEY root, const char* path, bool create, REGSAM access);
    void Close();
    bool IsOpen() const { return m_open; }
    HKEY Get() const { return m_key; }

    // Name of the value at `index` into `out` (empty if none).
    bool ValueNameAt(DWORD index, char* out, DWORD size) const;
    DWORD ValueType(const char* name) const;
    bool IsNumber(const char* name) const;
    DWORD GetNumber(const char* name, DWORD def) const;
    bool SetNumber(const char* name, DWORD value);
    // Reads a REG_SZ / REG_EXPAND_SZ value into out (always terminated); the default is
    // copied when the key is closed or the value is missing, not a string or too long.
    // Returns true if the stored value was read.
    bool GetText(const char* name, const char* def, char* out, DWORD size) const;
    bool SetText(const char* name, const char* text);
    bool DeleteValue(const char* name);

private:
    HKEY m_key = nullptr;
    bool m_open = false;
    REGSAM m_access = 0;
};

// Deletes a key and every key below it, depth first (RegDeleteKeyA removes only keys
// without subkeys). 0 on success, -1 if the key cannot be opened, -2 if it or a key below
// it stayed (what could be deleted is gone).
int DeleteKeyTree(HKEY root, const char* path);
