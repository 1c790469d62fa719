/*
 * Maps a printer's address to a registry value name and reads, writes or deletes the fingerprint
 * under it, opening the key in each store call with just the right that call needs.
 */
#include "kxapi/TlsPins.h"

namespace {

// What Read hands out for a value it cannot take as a pin.
const char kUnreadablePin[] = "(unreadable)";

}  // namespace

std::string PinName(const std::string& host, unsigned short port) {
    const bool v6 = host.find(':') != std::string::npos;
    // The brackets keep the port's colon apart from the host's own: "fe80::1" and 443 give
    // "[fe80::1]:443".
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string CTlsPinStore::Read(const std::string& name) const {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(m_root, m_key.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return std::string();
    char text[256] = "";
    // One byte is held back for the NUL set below, since registry text may be stored without one;
    // data over 255 bytes fails with ERROR_MORE_DATA and so reads as unreadable.
    DWORD size = sizeof text - 1, type = 0;
    const LONG r = ::RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(key);
    if (r == ERROR_FILE_NOT_FOUND) return std::string();
    if (r != ERROR_SUCCESS || type != REG_SZ) return kUnreadablePin;
    text[size < sizeof text ? size : sizeof text - 1] = '\0';
    // An empty value is a damaged pin too, not an absent one.
    return text[0] ? std::string(text) : std::string(kUnreadablePin);
}

LONG CTlsPinStore::Write(const std::string& name, const std::string& fingerprint) {
    HKEY key = nullptr;
    // Opens the key or creates it, so the first pin needs no key beforehand.
    LONG r = ::RegCreateKeyExA(m_root, m_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                               &key, nullptr);
    if (r != ERROR_SUCCESS) return r;
    // REG_SZ data counts its terminating NUL, hence the + 1.
    r = ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(fingerprint.c_str()),
                         static_cast<DWORD>(fingerprint.size() + 1));
    ::RegCloseKey(key);
    return r;
}

LONG CTlsPinStore::Remove(const std::string& name) {
    HKEY key = nullptr;
    LONG r = ::RegOpenKeyExA(m_root, m_key.c_str(), 0, KEY_SET_VALUE, &key);
    if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (r != ERROR_SUCCESS) return r;
    r = ::RegDeleteValueA(key, name.c_str());
    ::RegCloseKey(key);
    // A missing value, like a missing key above, counts as removed, so Remove can be repeated.
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}
