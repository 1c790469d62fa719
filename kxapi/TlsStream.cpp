#include "kxapi/TlsStream.h"

#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <cstring>

#include "kxapi/KxApiTypes.h"
#include "foundation/Trace.h"

namespace {

const DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                            ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                            ISC_REQ_MANUAL_CRED_VALIDATION;
// No more than a record and a half is held undecrypted: a server that sends more without
// completing a record is no TLS server.
const size_t kMaxHeld = 64 * 1024;

// A TLS record's first bytes: its content type (change cipher spec, alert, handshake,
// application data) and major version 3. Fewer bytes than that cannot be judged yet.
bool StartsTlsRecord(const std::vector<uint8_t>& b) {
    if (b.size() >= 1 && (b[0] < 0x14 || b[0] > 0x17)) return false;
    return b.size() < 2 || b[1] == 0x03;
}

// The name the handshake announces (SNI): a host name, never an address, which TLS does not
// allow there and which some servers answer by closing the connection.
bool IsAddressLiteral(const std::string& host) {
    return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

// An output token SChannel allocated; freed whatever happens to the send.
class COutToken {
public:
    COutToken() {
        m_buffer.BufferType = SECBUFFER_TOKEN;
        m_desc.ulVersion = SECBUFFER_VERSION;
        m_desc.cBuffers = 1;
        m_desc.pBuffers = &m_buffer;
    }
    ~COutToken() {
        if (m_buffer.pvBuffer) ::FreeContextBuffer(m_buffer.pvBuffer);
    }
    COutToken(const COutToken&) = delete;
    COutToken& operator=(const COutToken&) = delete;

    SecBufferDesc* Desc() { return &m_desc; }
    const uint8_t* Data() const { return static_cast<const uint8_t*>(m_buffer.pvBuffer); }
    size_t Size() const { return m_buffer.pvBuffer ? m_buffer.cbBuffer : 0; }

private:
    SecBuffer m_buffer = {0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc m_desc;
};

class CTlsStream : public CKxTlsStream {
public:
    CTlsStream(std::unique_ptr<CKxStream> below, KxTlsMode mode) : m_below(std::move(below)), m_mode(mode) {
        SecInvalidateHandle(&m_cred);
        SecInvalidateHandle(&m_context);
    }
    ~CTlsStream() override {
        Close();
        if (SecIsValidHandle(&m_cred)) ::FreeCredentialsHandle(&m_cred);
    }

    int Connect(const std::string& host, unsigned short port, const CDeadline& d) override {
        // The library's own copy of the trace switch: its calls come from the programs'
        // polling threads, and a changed certificate must be in the log whichever program
        // met it.
        ApplyTraceMaskSetting(false);
        Close();
        m_peer = KxTlsPeer();
        int r = m_below->Connect(host, port, d);
        if (r < 0) return Fail(r, m_below->LastFailure());
        r = Credentials();
        if (r == 0) r = Handshake(host, d);
        if (r == 0) r = CheckProtocol();
        if (r == 0) r = Verify(host, port);
        if (r < 0) {
            // Nothing is said on a connection that is not trusted: no close alert either.
            Drop();
            return r;
        }
        m_open = true;
        m_failure = "";
        return 0;
    }

    int Send(const uint8_t* data, size_t size, const CDeadline& d) override {
        if (!m_open) return Fail(KX_ERR_CLOSED, "the TLS connection is closed");
        size_t done = 0;
        while (done < size) {
            const size_t n = size - done < m_sizes.cbMaximumMessage ? size - done : m_sizes.cbMaximumMessage;
            std::vector<uint8_t> record(m_sizes.cbHeader + n + m_sizes.cbTrailer);
            std::memcpy(record.data() + m_sizes.cbHeader, data + done, n);
            SecBuffer b[4] = {
                {m_sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                {static_cast<unsigned long>(n), SECBUFFER_DATA, record.data() + m_sizes.cbHeader},
                {m_sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + m_sizes.cbHeader + n},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc desc = {SECBUFFER_VERSION, 4, b};
            if (::EncryptMessage(&m_context, 0, &desc, 0) != SEC_E_OK) {
                Drop();
                return Fail(KX_ERR_TLS, "a record could not be encrypted");
            }
            const int r = m_below->Send(record.data(), b[0].cbBuffer + b[1].cbBuffer + b[2].cbBuffer, d);
            if (r < 0) {
                Drop();
                return Fail(r, m_below->LastFailure());
            }
            done += n;
        }
        return 0;
    }

    int Receive(std::vector<uint8_t>& into, const CDeadline& d) override {
        for (;;) {
            if (!m_plain.empty()) {
                const int n = static_cast<int>(m_plain.size());
                into.insert(into.end(), m_plain.begin(), m_plain.end());
                m_plain.clear();
                return n;
            }
            if (m_peerClosed) return 0;
            if (!m_open) return Fail(KX_ERR_CLOSED, "the TLS connection is closed");
            const int r = ReadRecords(d);
            if (r < 0) return r;
        }
    }

    bool Pending() override {
        // Whatever the server sent since may be a record without data (a session ticket):
        // only data, a close or a failure count.
        while (m_open && m_plain.empty() && !m_peerClosed && m_below->Pending())
            if (ReadRecords(CDeadline(0)) < 0) return true;
        return !m_plain.empty() || m_peerClosed || !m_open;
    }

    bool IsOpen() const override { return m_open && !m_peerClosed; }

    void Close() override {
        if (m_open && !m_peerClosed) SayGoodbye();
        Drop();
    }

    const char* LastFailure() const override { return m_failure; }
    const KxTlsPeer& Peer() const override { return m_peer; }

private:
    int Fail(int code, const char* why) {
        m_failure = why && *why ? why : "the TLS connection failed";
        return code;
    }

    void Drop() {
        m_open = false;
        m_peerClosed = false;
        if (SecIsValidHandle(&m_context)) ::DeleteSecurityContext(&m_context);
        SecInvalidateHandle(&m_context);
        m_held.clear();
        m_plain.clear();
        m_below->Close();
    }

    int Credentials() {
        if (SecIsValidHandle(&m_cred)) return 0;
        SCHANNEL_CRED cred = {};
        cred.dwVersion = SCHANNEL_CRED_VERSION;
        cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT;
        // The certificate is checked by TlsVerify, which knows the pins; no client
        // certificate is offered.
        cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
        TimeStamp expiry;
        const SECURITY_STATUS s = ::AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A),
                                                              SECPKG_CRED_OUTBOUND, nullptr, &cred, nullptr, nullptr,
                                                              &m_cred, &expiry);
        if (s != SEC_E_OK) {
            SecInvalidateHandle(&m_cred);
            return Fail(KX_ERR_TLS, "the system's TLS gave no credentials");
        }
        return 0;
    }

    int SendToken(const COutToken& token, const CDeadline& d) {
        if (token.Size() == 0) return 0;
        const int r = m_below->Send(token.Data(), token.Size(), d);
        return r < 0 ? Fail(r, m_below->LastFailure()) : 0;
    }

    int ReadMore(const CDeadline& d, const char* during) {
        if (m_held.size() >= kMaxHeld) return Fail(KX_ERR_PROTOCOL, "the server sends no TLS records");
        const int n = m_below->Receive(m_held, d);
        if (n < 0) {
            CTraceScope trace("CTlsStream", TRACE_LEVEL_POLL);
            trace.Write("%s: %s (%d)\n", during, m_below->LastFailure(), n);
            return Fail(n, n == KX_ERR_TIMEOUT ? "the server did not finish the TLS handshake in time"
                                               : m_below->LastFailure());
        }
        if (n == 0) return Fail(KX_ERR_CLOSED, "the server closed the connection during the TLS handshake");
        return 0;
    }

    // The client's side of the handshake: every token SChannel makes goes out, every
    // answer is read within the deadline; bytes after the last handshake message are the
    // first records and are kept.
    int Handshake(const std::string& host, const CDeadline& d) {
        char* target = IsAddressLiteral(host) ? nullptr : const_cast<char*>(host.c_str());
        DWORD flags = 0;
        TimeStamp expiry;
        {
            COutToken out;
            const SECURITY_STATUS s =
                ::InitializeSecurityContextA(&m_cred, nullptr, target, kContextFlags, 0, 0, nullptr, 0, &m_context,
                                             out.Desc(), &flags, &expiry);
            if (s != SEC_I_CONTINUE_NEEDED) return Fail(KX_ERR_TLS, "the TLS handshake could not start");
            const int r = SendToken(out, d);
            if (r < 0) return r;
        }
        m_held.clear();
        bool askedForCertificate = false;
        for (;;) {
            if (m_held.empty()) {
                const int r = ReadMore(d, "handshake");
                if (r < 0) return r;
            }
            // The held bytes start at a record: one that is no TLS record is a server that
            // does not speak TLS (plain HTTP on the port), told at once, not after the
            // time runs out waiting for the rest of a record that cannot come.
            if (!StartsTlsRecord(m_held)) return Fail(KX_ERR_TLS, "the server does not answer in TLS");
            SecBuffer in[2] = {
                {static_cast<unsigned long>(m_held.size()), SECBUFFER_TOKEN, m_held.data()},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc inDesc = {SECBUFFER_VERSION, 2, in};
            COutToken out;
            const SECURITY_STATUS s =
                ::InitializeSecurityContextA(&m_cred, &m_context, target, kContextFlags, 0, 0, &inDesc, 0, nullptr,
                                             out.Desc(), &flags, &expiry);
            if (s == SEC_E_INCOMPLETE_MESSAGE) {
                const int r = ReadMore(d, "handshake");
                if (r < 0) return r;
                continue;
            }
            // The server asks for a client certificate: the same bytes again, now going
            // on without one (the credentials have none to offer).
            if (s == SEC_I_INCOMPLETE_CREDENTIALS && !askedForCertificate) {
                askedForCertificate = true;
                continue;
            }
            if (s != SEC_E_OK && s != SEC_I_CONTINUE_NEEDED) {
                // An alert the server wants to send is sent before giving up.
                SendToken(out, d);
                CTraceScope trace("CTlsStream", TRACE_LEVEL_POLL);
                trace.Write("handshake refused: 0x%08lx\n", static_cast<unsigned long>(s));
                return Fail(KX_ERR_TLS, "the TLS handshake failed");
            }
            const int r = SendToken(out, d);
            if (r < 0) return r;
            KeepExtra(in[1]);
            if (s == SEC_E_OK) break;
        }
        if (::QueryContextAttributesA(&m_context, SECPKG_ATTR_STREAM_SIZES, &m_sizes) != SEC_E_OK)
            return Fail(KX_ERR_TLS, "the TLS connection has no record sizes");
        return 0;
    }

    // What SChannel did not take of the held bytes stays for the next call.
    void KeepExtra(const SecBuffer& extra) {
        if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= m_held.size())
            m_held.erase(m_held.begin(), m_held.end() - extra.cbBuffer);
        else
            m_held.clear();
    }

    int CheckProtocol() {
        SecPkgContext_ConnectionInfo info = {};
        if (::QueryContextAttributesA(&m_context, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK)
            return Fail(KX_ERR_TLS, "the TLS connection tells no protocol");
        // The credentials offer nothing older; a system that ignores that is not trusted.
        CTraceScope trace("CTlsStream", TRACE_LEVEL_POLL);
        trace.Write("protocol 0x%lx, cipher 0x%x of %lu bits\n", static_cast<unsigned long>(info.dwProtocol),
                    static_cast<unsigned>(info.aiCipher), static_cast<unsigned long>(info.dwCipherStrength));
        if ((info.dwProtocol & (SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT)) == 0)
            return Fail(KX_ERR_TLS, "the server offers TLS older than 1.2 only");
        return 0;
    }

    int Verify(const std::string& host, unsigned short port) {
        PCCERT_CONTEXT cert = nullptr;
        if (::QueryContextAttributesA(&m_context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) != SEC_E_OK || !cert)
            return Fail(KX_ERR_TLS, "the server showed no certificate");
        const char* failure = "";
        const int r = CheckPeer(cert, host, port, m_mode, m_peer, failure);
        ::CertFreeCertificateContext(cert);
        return r < 0 ? Fail(r, failure) : 0;
    }

    // Decrypts what is held, reading more when no record is complete: appends data to
    // m_plain, or notes the server's close. One pass that makes progress is enough.
    int ReadRecords(const CDeadline& d) {
        for (;;) {
            if (m_held.empty()) {
                const int n = m_below->Receive(m_held, d);
                if (n < 0) {
                    Drop();
                    return Fail(n, m_below->LastFailure());
                }
                if (n == 0) {
                    // A close without TLS's close alert: what was read is all there is.
                    m_peerClosed = true;
                    return 0;
                }
            }
            SecBuffer b[4] = {
                {static_cast<unsigned long>(m_held.size()), SECBUFFER_DATA, m_held.data()},
                {0, SECBUFFER_EMPTY, nullptr},
                {0, SECBUFFER_EMPTY, nullptr},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc desc = {SECBUFFER_VERSION, 4, b};
            const SECURITY_STATUS s = ::DecryptMessage(&m_context, &desc, 0, nullptr);
            if (s == SEC_E_INCOMPLETE_MESSAGE) {
                if (m_held.size() >= kMaxHeld) {
                    Drop();
                    return Fail(KX_ERR_PROTOCOL, "the server sends no TLS records");
                }
                const size_t before = m_held.size();
                const int n = m_below->Receive(m_held, d);
                if (n < 0) {
                    Drop();
                    return Fail(n, m_below->LastFailure());
                }
                if (n == 0 || m_held.size() == before) {
                    Drop();
                    return Fail(KX_ERR_CLOSED, "the server closed the connection inside a TLS record");
                }
                continue;
            }
            if (s == SEC_I_CONTEXT_EXPIRED) {
                m_peerClosed = true;
                m_held.clear();
                return 0;
            }
            if (s != SEC_E_OK && s != SEC_I_RENEGOTIATE) {
                Drop();
                return Fail(KX_ERR_TLS, "a TLS record could not be decrypted");
            }
            const SecBuffer* data = nullptr;
            const SecBuffer* extra = nullptr;
            for (const SecBuffer& x : b) {
                if (x.BufferType == SECBUFFER_DATA) data = &x;
                if (x.BufferType == SECBUFFER_EXTRA) extra = &x;
            }
            if (data && data->cbBuffer > 0) {
                const uint8_t* p = static_cast<const uint8_t*>(data->pvBuffer);
                m_plain.insert(m_plain.end(), p, p + data->cbBuffer);
            }
            std::vector<uint8_t> rest;
            if (extra && extra->cbBuffer > 0 && extra->cbBuffer <= m_held.size())
                rest.assign(m_held.end() - extra->cbBuffer, m_held.end());
            m_held.swap(rest);
            if (s == SEC_I_RENEGOTIATE) {
                // Post-handshake messages (TLS 1.3 tickets, key updates) go back to the
                // handshake call, which takes them from the held bytes.
                const int r = Continue(d);
                if (r < 0) return r;
            }
            if (!m_plain.empty() || m_held.empty()) return 0;
        }
    }

    int Continue(const CDeadline& d) {
        SecBuffer in[2] = {
            {static_cast<unsigned long>(m_held.size()), SECBUFFER_TOKEN, m_held.empty() ? nullptr : m_held.data()},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc inDesc = {SECBUFFER_VERSION, 2, in};
        COutToken out;
        DWORD flags = 0;
        TimeStamp expiry;
        const SECURITY_STATUS s = ::InitializeSecurityContextA(&m_cred, &m_context, nullptr, kContextFlags, 0, 0,
                                                               &inDesc, 0, nullptr, out.Desc(), &flags, &expiry);
        if (s != SEC_E_OK && s != SEC_I_CONTINUE_NEEDED) {
            Drop();
            return Fail(KX_ERR_TLS, "the server's renegotiation failed");
        }
        const int r = SendToken(out, d);
        if (r < 0) {
            Drop();
            return r;
        }
        KeepExtra(in[1]);
        return 0;
    }

    // TLS's close alert, so that the server knows the end was meant; briefly, because
    // nothing waits for an answer.
    void SayGoodbye() {
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer b = {sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc desc = {SECBUFFER_VERSION, 1, &b};
        if (::ApplyControlToken(&m_context, &desc) != SEC_E_OK) return;
        COutToken out;
        DWORD flags = 0;
        TimeStamp expiry;
        const SECURITY_STATUS s = ::InitializeSecurityContextA(&m_cred, &m_context, nullptr, kContextFlags, 0, 0,
                                                               nullptr, 0, nullptr, out.Desc(), &flags, &expiry);
        if ((s == SEC_E_OK || s == SEC_I_CONTEXT_EXPIRED) && out.Size() > 0)
            m_below->Send(out.Data(), out.Size(), CDeadline(100));
    }

    std::unique_ptr<CKxStream> m_below;
    KxTlsMode m_mode;
    CredHandle m_cred;
    CtxtHandle m_context;
    SecPkgContext_StreamSizes m_sizes = {};
    std::vector<uint8_t> m_held;   // received, not yet decrypted
    std::vector<uint8_t> m_plain;  // decrypted, not yet handed out
    bool m_open = false;
    bool m_peerClosed = false;
    KxTlsPeer m_peer;
    const char* m_failure = "";
};

}  // namespace

std::unique_ptr<CKxTlsStream> CreateTlsStream(std::unique_ptr<CKxStream> below, KxTlsMode mode) {
    return std::unique_ptr<CKxTlsStream>(new CTlsStream(std::move(below), mode));
}
