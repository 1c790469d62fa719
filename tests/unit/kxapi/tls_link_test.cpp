// The IPP link over TLS against a scripted peer, with the system's TLS between: what goes
// out before the handshake is through (a hello, never the request), what becomes of
// servers that close, stall or answer something that is no TLS, and of a plain printer
// that answers "upgrade required".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxapi/TlsStream.h"
#include "tests/unit/kxapi/ScriptedPeer.h"

namespace {

typedef CScriptedPeer::Bytes Bytes;
typedef CScriptedPeer::Connection Connection;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool IsTlsHandshakeRecord(const Bytes& b) {
    return b.size() > 5 && b[0] == 0x16 && b[1] == 0x03 && b[5] == 0x01;  // a handshake record holding a hello
}

TEST(TlsLink, ServersThatNeverCompleteTheHandshake) {
    const struct {
        const char* what;
        std::function<void(Connection&)> answer;
        int code;
    } cases[] = {
        {"closes after the hello", [](Connection& c) { c.CloseByPeer(); }, KX_ERR_CLOSED},
        {"answers nothing", [](Connection&) {}, KX_ERR_TIMEOUT},
        {"answers in plain HTTP",
         [](Connection& c) { c.Answer(Text("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")); }, KX_ERR_TLS},
        {"sends half a record, then nothing", [](Connection& c) { c.Answer({0x16, 0x03, 0x03, 0x00, 0x40, 0x02}); },
         KX_ERR_TIMEOUT},
        {"breaks the connection", [](Connection& c) { c.Error(KX_ERR_CLOSED); }, KX_ERR_CLOSED},
    };
    for (const auto& c : cases) {
        CScriptedPeer peer;
        peer.onSend = [&](Connection& conn, const Bytes&) { c.answer(conn); };
        std::unique_ptr<CPrinterLink> link = MakeLink("ipps://printer.test:8631/ipp/print", peer);
        std::vector<uint8_t> reply;
        EXPECT_EQ(link->Status(reply), c.code) << c.what;
        EXPECT_TRUE(reply.empty()) << c.what;
        EXPECT_TRUE(*link->LastFailure()) << c.what;
        // Only hellos went out: the request never leaves in the clear, whatever the server did.
        ASSERT_FALSE(peer.AllSent().empty()) << c.what;
        for (const Bytes& sent : peer.AllSent()) EXPECT_TRUE(IsTlsHandshakeRecord(sent)) << c.what;
    }
}

TEST(TlsLink, StreamWithoutAConnectionSaysSo) {
    CScriptedPeer peer;
    peer.connectResult = KX_ERR_REFUSED;
    std::unique_ptr<CKxTlsStream> tls = CreateTlsStream(peer.Streams().tcp());
    EXPECT_EQ(tls->Connect("printer.test", 631, CDeadline(kKxTimeoutMs)), KX_ERR_REFUSED);
    EXPECT_FALSE(tls->IsOpen());
    const uint8_t byte = 0;
    EXPECT_EQ(tls->Send(&byte, 1, CDeadline(kKxTimeoutMs)), KX_ERR_CLOSED);
    std::vector<uint8_t> got;
    EXPECT_LT(tls->Receive(got, CDeadline(kKxTimeoutMs)), 0);
    EXPECT_TRUE(*tls->LastFailure());
    EXPECT_TRUE(peer.connections.empty());
}

TEST(TlsLink, UpgradeRequiredIsToldOnce) {
    CScriptedPeer peer;
    peer.onSend = [](Connection& c, const Bytes&) {
        c.Answer(Text("HTTP/1.1 426 Upgrade Required\r\nUpgrade: TLS/1.2, HTTP/1.1\r\nConnection: Upgrade\r\n"
                      "Content-Length: 0\r\n\r\n"));
    };
    std::unique_ptr<CPrinterLink> link = MakeLink("ipp://printer.test/ipp/print", peer);
    std::vector<uint8_t> reply;
    EXPECT_EQ(link->Status(reply), KX_ERR_TLS_REQUIRED);
    EXPECT_NE(std::string(link->LastFailure()).find("ipps://"), std::string::npos) << link->LastFailure();
    std::string id;
    EXPECT_EQ(link->DeviceId(id), KX_ERR_TLS_REQUIRED);
    EXPECT_EQ(peer.AllSent().size(), 2u) << "one request per call, none sent again";
}

}  // namespace
