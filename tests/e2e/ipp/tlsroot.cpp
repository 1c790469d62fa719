// tlsroot CERT.PEM: puts a test's own certificate authority among the machine's trusted
// roots of the prefix, as an administrator would on a network with its own authority.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tlsroot CERT.PEM\n");
        return 2;
    }
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) return std::fprintf(stderr, "tlsroot: cannot open %s\n", argv[1]), 1;
    std::string pem;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) pem.append(chunk, n);
    std::fclose(f);
    DWORD size = 0;
    if (!::CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
        return std::fprintf(stderr, "tlsroot: no certificate in %s\n", argv[1]), 1;
    std::vector<BYTE> der(size);
    ::CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr);
    HCERTSTORE store = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    if (!store) return std::fprintf(stderr, "tlsroot: no Root store (%lu)\n", ::GetLastError()), 1;
    const BOOL ok = ::CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size,
                                                       CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    const DWORD error = ::GetLastError();
    ::CertCloseStore(store, 0);
    if (!ok) return std::fprintf(stderr, "tlsroot: not added (%lu)\n", error), 1;
    std::printf("added\n");
    return 0;
}
