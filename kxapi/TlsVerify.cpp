#include "kxapi/TlsVerify.h"

#include <bcrypt.h>

#include <map>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "kxapi/TlsPins.h"
#include "foundation/Trace.h"

namespace {

// Pins taken on first use where the store could not be written (a user who is no
// administrator): they hold for this process, so a change later in the session is still
// caught; the next process decides again from the store.
class CSessionPins {
public:
    CSessionPins() { ::InitializeCriticalSection(&m_lock); }
    ~CSessionPins() { ::DeleteCriticalSection(&m_lock); }
    CSessionPins(const CSessionPins&) = delete;
    CSessionPins& operator=(const CSessionPins&) = delete;

    std::string Find(const std::string& name) {
        ::EnterCriticalSection(&m_lock);
        const auto it = m_pins.find(name);
        const std::string pin = it == m_pins.end() ? std::string() : it->second;
        ::LeaveCriticalSection(&m_lock);
        return pin;
    }
    void Keep(const std::string& name, const std::string& pin) {
        ::EnterCriticalSection(&m_lock);
        m_pins[name] = pin;
        ::LeaveCriticalSection(&m_lock);
    }

private:
    CRITICAL_SECTION m_lock;
    std::map<std::string, std::string> m_pins;
};

CSessionPins& SessionPins() {
    static CSessionPins pins;
    return pins;
}

bool IsSelfIssued(PCCERT_CONTEXT cert) {
    return ::CertCompareCertificateName(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, &cert->pCertInfo->Issuer,
                                        &cert->pCertInfo->Subject) != FALSE;
}

// The SSL policy of the chain engine: 0 (chains to a trusted root, in its dates, names the
// host) or the reason, e.g. CERT_E_CN_NO_MATCH, CERT_E_UNTRUSTEDROOT, CERT_E_EXPIRED.
DWORD ChainPolicyError(PCCERT_CONTEXT cert, const std::string& host) {
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // The chain is built from the system's stores and what the server sent beside it, and
    // nothing is fetched: an issuer or root looked up on the network could hold the call
    // past its limit, and a printer's network often reaches no further than the printer.
    const DWORD flags = CERT_CHAIN_DISABLE_AIA | CERT_CHAIN_DISABLE_AUTH_ROOT_AUTO_UPDATE;
    if (!::CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, flags, nullptr, &chain))
        return static_cast<DWORD>(CERT_E_CHAINING);
    std::vector<wchar_t> wide(host.size() + 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, host.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = wide.data();
    CERT_CHAIN_POLICY_PARA policy = {};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof status;
    DWORD error = static_cast<DWORD>(CERT_E_CHAINING);
    if (::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) error = status.dwError;
    ::CertFreeCertificateChain(chain);
    return error;
}

}  // namespace

std::string CertificateFingerprint(PCCERT_CONTEXT cert) {
    if (!cert || !cert->pbCertEncoded) return std::string();
    BCRYPT_ALG_HANDLE alg = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        return std::string();
    BCRYPT_HASH_HANDLE hash = nullptr;
    UCHAR digest[32];
    bool ok = BCRYPT_SUCCESS(::BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0));
    ok = ok && BCRYPT_SUCCESS(::BCryptHashData(hash, cert->pbCertEncoded, cert->cbCertEncoded, 0));
    ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0));
    if (hash) ::BCryptDestroyHash(hash);
    ::BCryptCloseAlgorithmProvider(alg, 0);
    return ok ? FormatFingerprint(digest, sizeof digest) : std::string();
}

KxCertFacts ReadCertFacts(PCCERT_CONTEXT cert, const std::string& host) {
    KxCertFacts f;
    if (!cert || !cert->pCertInfo) return f;
    f.fingerprint = CertificateFingerprint(cert);
    f.expired = ::CertVerifyTimeValidity(nullptr, cert->pCertInfo) != 0;
    f.selfSigned = IsSelfIssued(cert);
    const DWORD error = ChainPolicyError(cert, host);
    // The policy tells its first complaint only; the chain comes before the name in it.
    f.chainTrusted = error == 0 || error == static_cast<DWORD>(CERT_E_CN_NO_MATCH);
    f.namesHost = error == 0;
    if (error == static_cast<DWORD>(CERT_E_EXPIRED)) f.expired = true;
    return f;
}

int CheckPeer(PCCERT_CONTEXT cert, const std::string& host, unsigned short port, KxTlsMode mode, KxTlsPeer& peer,
              const char*& failure) {
    CTraceScope trace("CheckPeer", TRACE_LEVEL_POLL);
    const std::string name = PinName(host, port);
    CTlsPinStore store;
    peer = KxTlsPeer();
    peer.facts = ReadCertFacts(cert, host);
    peer.pinned = store.Read(name);
    if (peer.pinned.empty()) peer.pinned = SessionPins().Find(name);
    trace.Write("%s presents %s (chain %d, names host %d, self-signed %d, expired %d)\n", name.c_str(),
                peer.facts.fingerprint.c_str(), peer.facts.chainTrusted, peer.facts.namesHost, peer.facts.selfSigned,
                peer.facts.expired);
    if (mode == KxTlsMode::Inspect) {
        failure = "";
        return peer.facts.fingerprint.empty() ? KX_ERR_TLS : 0;
    }
    peer.decision = DecideTrust(peer.facts, peer.pinned);
    failure = peer.decision.reason;
    switch (peer.decision.verdict) {
    case KxTrustVerdict::Changed:
        trace.Write("certificate changed: pinned %s, presented %s; nothing is read through it\n",
                    peer.pinned.c_str(), peer.facts.fingerprint.c_str());
        return KX_ERR_CERT_CHANGED;
    case KxTrustVerdict::Refused:
        trace.Write("refused: %s\n", failure);
        return KX_ERR_TLS;
    case KxTrustVerdict::TrustedFirstUse: {
        if (mode == KxTlsMode::EnforceNoFirstUse) {
            failure = "the certificate is pinned for no printer at this address: install the printer first";
            trace.Write("refused: %s\n", failure);
            return KX_ERR_TLS;
        }
        const LONG w = store.Write(name, peer.facts.fingerprint);
        if (w != ERROR_SUCCESS) SessionPins().Keep(name, peer.facts.fingerprint);
        peer.pinnedNow = true;
        trace.Write("first use: pinned %s %s\n", peer.facts.fingerprint.c_str(),
                    w == ERROR_SUCCESS ? "in the store" : "for this process (the store is for administrators)");
        break;
    }
    default: trace.Write("trusted: %s\n", failure); break;
    }
    failure = "";
    return 0;
}
