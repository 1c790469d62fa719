// The pin store and the certificate facts on the platform: the store in a key of the test's
// own, the facts of certificates made for the test (their fingerprints as
// `openssl x509 -fingerprint -sha256` prints them).
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "kxapi/TlsPins.h"
#include "kxapi/TlsTrust.h"
#include "kxapi/TlsVerify.h"

namespace {

// Self-signed, EC P-256, for printer.test; 2025 to 2045.
const char kValid[] =
    "MIIBSjCB8aADAgECAhQl5/R/ZdQYifWMNL3J7kUeK1n8PzAKBggqhkjOPQQDAjAX"
    "MRUwEwYDVQQDDAxwcmludGVyLnRlc3QwHhcNMjUwMTAxMDAwMDAwWhcNNDUwMTAx"
    "MDAwMDAwWjAXMRUwEwYDVQQDDAxwcmludGVyLnRlc3QwWTATBgcqhkjOPQIBBggq"
    "hkjOPQMBBwNCAAS73gUSFyrq8TuVq6L9YoIdePT0/k76INHoxDQY8hLRvSLkAg+U"
    "XjjZDpHWHSBxmtwcNle4HXPFP3S3rn+o56ijoxswGTAXBgNVHREEEDAOggxwcmlu"
    "dGVyLnRlc3QwCgYIKoZIzj0EAwIDSAAwRQIhALjIhrr+DmsegVYAxDMP9qK6k1sX"
    "TGKapAicsN0R5d+MAiAGsiFdgrORlpNr7a4CMT9XwJOjsfdrGAaSeIJMA4dh3Q==";
// The form is 32 upper-case hex pairs joined by colons, 95 characters in all. The checks below
// compare whole strings, so letter case and colons count.
const char kValidSha256[] =
    "27:C0:75:2C:3B:63:7B:26:64:14:63:56:F7:08:05:DA:A1:C5:61:D6:00:F0:78:C9:F0:3F:8F:B8:08:D7:0C:90";
// The same kind, 2019 to 2020.
const char kExpired[] =
    "MIIBSjCB8aADAgECAhQsD4utwnVYPlouiYGkh/1Zh9q+kDAKBggqhkjOPQQDAjAX"
    "MRUwEwYDVQQDDAxwcmludGVyLnRlc3QwHhcNMTkwMTAxMDAwMDAwWhcNMjAwMTAx"
    "MDAwMDAwWjAXMRUwEwYDVQQDDAxwcmludGVyLnRlc3QwWTATBgcqhkjOPQIBBggq"
    "hkjOPQMBBwNCAAQ370umIiGPdc6riFD1LJMvyiQ5Y072TCTATVsW94HV0i8qqGpc"
    "UEj0ZkjcdhKehJyK1y0LBQADn7Fd8av27E4aoxswGTAXBgNVHREEEDAOggxwcmlu"
    "dGVyLnRlc3QwCgYIKoZIzj0EAwIDSAAwRQIhAOUAjxWONbtEX73lnG3x9I2IZRpA"
    "LdUH+wQ8XGfyL0FXAiBd76R8OqeytlLFxosRhCE4LiPTXAwkk5+RSdk10w9+UQ==";
const char kExpiredSha256[] =
    "53:9D:C5:51:F7:1F:90:A4:38:54:2D:03:E1:8A:59:DA:93:70:80:5B:51:9E:43:30:B3:73:FD:65:13:26:F1:00";

// Owns one certificate context decoded from base64 and frees it at the end. If decoding or parsing
// fails the pointer stays null, so a test asserts Get() before it reads any facts.
class CCert {
public:
    explicit CCert(const char* base64) {
        // Without a buffer the first call reports the decoded size; the second fills a buffer of
        // that size. A size of 0 skips the second call and leaves the certificate null.
        DWORD size = 0;
        ::CryptStringToBinaryA(base64, 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr);
        std::vector<BYTE> der(size);
        if (size && ::CryptStringToBinaryA(base64, 0, CRYPT_STRING_BASE64, der.data(), &size, nullptr, nullptr))
            m_cert = ::CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
    }
    ~CCert() {
        if (m_cert) ::CertFreeCertificateContext(m_cert);
    }
    // A copy would share the context and free it a second time.
    CCert(const CCert&) = delete;
    CCert& operator=(const CCert&) = delete;
    // The pointer is borrowed and must not be used after this object is gone.
    PCCERT_CONTEXT Get() const { return m_cert; }

private:
    PCCERT_CONTEXT m_cert = nullptr;
};

TEST(TlsVerify, FactsOfCertificates) {
    const struct {
        const char* base64;
        const char* sha256;
        // No time is passed in, so the computer's clock decides: kValid counts as unexpired from
        // 2025 to 2045, kExpired as expired at any time after 2020.
        bool expired;
    } cases[] = {{kValid, kValidSha256, false}, {kExpired, kExpiredSha256, true}};
    for (const auto& c : cases) {
        CCert cert(c.base64);
        ASSERT_TRUE(cert.Get()) << c.sha256;
        const KxCertFacts f = ReadCertFacts(cert.Get(), "printer.test");
        EXPECT_EQ(f.fingerprint, c.sha256);
        EXPECT_TRUE(f.selfSigned) << c.sha256;
        EXPECT_FALSE(f.chainTrusted) << c.sha256;
        EXPECT_FALSE(f.namesHost) << c.sha256;
        EXPECT_EQ(f.expired, c.expired) << c.sha256;
    }
    // No certificate gives an empty fingerprint. For a self-signed certificate DecideTrust refuses
    // that when there is no pin and answers Changed when there is one, so it never becomes a pin.
    EXPECT_EQ(CertificateFingerprint(nullptr), "");
}

// Each test starts and ends without the key, so no test sees another's pins. The process id in the
// name keeps test runs going on side by side apart.
class TlsPins : public ::testing::Test {
protected:
    void SetUp() override {
        // Process ids come round again, so a run that was killed may have left a key of this very
        // name; hence the delete before the test as well as after it.
        m_key = "Software\\PWTTest\\Pins" + std::to_string(::GetCurrentProcessId());
        ::RegDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str());
    }
    void TearDown() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, m_key.c_str()); }
    // Writes a value past CTlsPinStore, to get types and lengths that its Write would not be asked
    // for. For REG_SZ the size has to include the terminator. A failed ASSERT leaves this helper,
    // not the test that called it.
    void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY k = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, m_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k,
                                    nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
        ::RegCloseKey(k);
    }
    std::string m_key;
};

TEST_F(TlsPins, WrittenReadReplacedRemoved) {
    CTlsPinStore store(HKEY_CURRENT_USER, m_key.c_str());
    EXPECT_EQ(store.Read("127.0.0.1:631"), "") << "no key yet";
    EXPECT_EQ(store.Remove("127.0.0.1:631"), ERROR_SUCCESS) << "nothing to remove is no failure";
    ASSERT_EQ(store.Write("127.0.0.1:631", kValidSha256), ERROR_SUCCESS);
    // PinName makes "[::1]:8631" of this pair, the name that is spelled out when the pin is read
    // back.
    ASSERT_EQ(store.Write(PinName("::1", 8631), kExpiredSha256), ERROR_SUCCESS);
    EXPECT_EQ(store.Read("127.0.0.1:631"), kValidSha256);
    EXPECT_EQ(store.Read("[::1]:8631"), kExpiredSha256);
    EXPECT_EQ(store.Read("127.0.0.1:632"), "") << "another port is another printer";
    ASSERT_EQ(store.Write("127.0.0.1:631", kExpiredSha256), ERROR_SUCCESS);
    EXPECT_EQ(store.Read("127.0.0.1:631"), kExpiredSha256);
    EXPECT_EQ(store.Remove("127.0.0.1:631"), ERROR_SUCCESS);
    EXPECT_EQ(store.Read("127.0.0.1:631"), "");
    // Removing one pin leaves the others under the key.
    EXPECT_EQ(store.Read("[::1]:8631"), kExpiredSha256);
}

// A value that is there but no pin must never read as "no pin": that would trust the next
// certificate as a first use.
TEST_F(TlsPins, DamagedValuesMatchNothing) {
    const DWORD number = 7;
    const std::string tooLong(300, 'A');
    SetRaw("number", REG_DWORD, &number, sizeof number);
    // Size 1 is the terminator alone: the value exists, but its text is empty. Read has to tell
    // this from a missing value, which reads as "".
    SetRaw("empty", REG_SZ, "", 1);
    SetRaw("long", REG_SZ, tooLong.c_str(), static_cast<DWORD>(tooLong.size() + 1));
    // The right text under the wrong type; the content alone does not make it a pin.
    SetRaw("binary", REG_BINARY, kValidSha256, sizeof kValidSha256);
    CTlsPinStore store(HKEY_CURRENT_USER, m_key.c_str());
    KxCertFacts f;
    // With an empty pin these facts would give TrustedFirstUse, with a matching one TrustedByPin.
    // Changed therefore shows that Read returned something that is neither.
    f.selfSigned = true;
    f.fingerprint = kValidSha256;
    for (const char* name : {"number", "empty", "long", "binary"}) {
        const std::string pin = store.Read(name);
        EXPECT_FALSE(pin.empty()) << name;
        EXPECT_EQ(static_cast<int>(DecideTrust(f, pin).verdict), static_cast<int>(KxTrustVerdict::Changed)) << name;
    }
}

TEST(TlsPinNames, Addresses) {
    EXPECT_EQ(PinName("127.0.0.1", 631), "127.0.0.1:631");
    EXPECT_EQ(PinName("printer.lan", 8631), "printer.lan:8631");
    // Without brackets the port would run into the address: fe80::1:443 is itself a valid IPv6
    // address.
    EXPECT_EQ(PinName("fe80::1", 443), "[fe80::1]:443");
}

}  // namespace
