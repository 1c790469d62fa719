// Where the pins of printers' certificates are kept: one REG_SZ value per printer address
// ("HOST:PORT", an IPv6 host in brackets) under HKLM "software\KARVO\KXAPIInfo\Certificates",
// beside the endpoints and with the same rights: every user reads them, only
// administrators write them. The value is the certificate's SHA-256 fingerprint
// (TlsTrust.h). Keyed by address, not by printer name, because the certificate belongs to
// the device: a printer recorded under its printer and its port name has one pin.
#pragma once
#include <windows.h>

#include <string>

#define KX_CERTIFICATES_KEY "software\\KARVO\\KXAPIInfo\\Certificates"

// The value name for an address.
std::string PinName(const std::string& host, unsigned short port);

class CTlsPinStore {
public:
    // A store elsewhere is for tests; the library and the setup use the default.
    explicit CTlsPinStore(HKEY root = HKEY_LOCAL_MACHINE, const char* key = KX_CERTIFICATES_KEY)
        : m_root(root), m_key(key) {}

    // The recorded pin, "" when there is none. A value that cannot be read as text (another
    // type, too long) comes back as a text that matches no certificate: a damaged pin
    // must not read as "no pin", which would trust the next certificate on first use.
    std::string Read(const std::string& name) const;
    // ERROR_SUCCESS or the Win32 error (ERROR_ACCESS_DENIED for a user who is no
    // administrator).
    LONG Write(const std::string& name, const std::string& fingerprint);
    LONG Remove(const std::string& name);

private:
    HKEY m_root;
    std::string m_key;
};
