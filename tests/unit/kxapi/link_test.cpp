// The links against a scripted peer: what they send, how often, on which connection,
// and what they make of answers that are late, doubled, foreign or missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxapi/IppCodec.h"
#include "kxapi/KxWire.h"
#include "tests/unit/kxapi/IppMessageWriter.h"
#include "tests/unit/kxapi/ScriptedPeer.h"
#include "wire/Snmp.h"

namespace {

typedef CScriptedPeer::Bytes Bytes;
typedef CScriptedPeer::Connection Connection;

// --- IPP ---------------------------------------------------------------------------

// An IPP response with the given status: an idle printer's state, and a processing job
// (ID 7) for Get-Jobs.
Bytes IppResponse(uint32_t requestId, uint16_t status = 0, bool withJob = false) {
    Msg m(requestId, status);
    m.Group(IPP_TAG_OPERATION).Value(IPP_TAG_CHARSET, "attributes-charset", "utf-8");
    m.Value(IPP_TAG_LANGUAGE, "attributes-natural-language", "en");
    m.Group(IPP_TAG_PRINTER).Int(IPP_TAG_ENUM, "printer-state", 3);
    if (withJob) m.Group(IPP_TAG_JOB).Int(IPP_TAG_INTEGER, "job-id", 7).Int(IPP_TAG_ENUM, "job-state", 5);
    return m.End();
}

Bytes Http(const Bytes& body, int status = 200) {
    const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Other") +
                             "\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n";
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The IPP request inside a POST.
IppMessage IppRequestOf(const Bytes& sent) {
    const std::string text(sent.begin(), sent.end());
    const size_t end = text.find("\r\n\r\n");
    IppMessage m;
    if (end != std::string::npos) DecodeIppMessage(sent.data() + end + 4, sent.size() - end - 4, m);
    return m;
}

int Operations(const CScriptedPeer& peer, uint16_t op) {
    int n = 0;
    for (const Bytes& s : peer.AllSent()) n += IppRequestOf(s).code == op;
    return n;
}

// A printer that answers each request once, right; `first` may spoil its first answer.
enum class FirstAnswer { Right, ThenACopy, StaleBefore, UndecodableBefore };

TEST(IppLink, AnAnswerThatIsNotTheRequestsEndsTheConnection) {
    struct Case {
        const char* what;
        FirstAnswer first;
        bool firstPollSucceeds;
    } cases[] = {
        {"one extra copy of the answer", FirstAnswer::ThenACopy, true},
        {"the answer to an earlier request first", FirstAnswer::StaleBefore, false},
        {"an undecodable answer first", FirstAnswer::UndecodableBefore, false},
    };
    for (const Case& c : cases) {
        CScriptedPeer peer;
        int answered = 0;
        peer.onSend = [&](Connection& conn, const Bytes& sent) {
            const uint32_t id = IppRequestOf(sent).requestId;
            if (answered++ == 0) {
                if (c.first == FirstAnswer::StaleBefore) conn.Answer(Http(IppResponse(id - 1)));
                if (c.first == FirstAnswer::UndecodableBefore) conn.Answer(Http({1, 1, 0}));
                conn.Answer(Http(IppResponse(id)));
                if (c.first == FirstAnswer::ThenACopy) conn.Answer(Http(IppResponse(id)));
                return;
            }
            conn.Answer(Http(IppResponse(id)));
        };
        std::unique_ptr<CPrinterLink> link = MakeLink("ipp://printer.test/ipp/print", peer);
        std::vector<uint8_t> reply;
        EXPECT_EQ(link->Status(reply) == 0, c.firstPollSucceeds) << c.what;
        for (int poll = 2; poll <= 4; ++poll) EXPECT_EQ(link->Status(reply), 0) << c.what << ", poll " << poll;
        // Each answer came on the connection it was asked on.
        EXPECT_EQ(peer.connections.size(), 2u) << c.what;
        EXPECT_TRUE(peer.connections[0]->closedByLink) << c.what;
    }
}

// A printer that takes a command and closes the connection without answering may or may
// not have carried it out: the command is not sent again. A poll is.
TEST(IppLink, ACommandIsNeverSentTwiceAPollMayBe) {
    CScriptedPeer peer;
    bool closeOnCancel = true, closeNextPoll = false;
    peer.onSend = [&](Connection& conn, const Bytes& sent) {
        const IppMessage q = IppRequestOf(sent);
        if (q.code == IPP_OP_CANCEL_JOB && closeOnCancel) return conn.CloseByPeer();
        if (q.code == IPP_OP_GET_PRINTER_ATTRIBUTES && closeNextPoll) {
            closeNextPoll = false;
            return conn.CloseByPeer();
        }
        conn.Answer(Http(IppResponse(q.requestId, 0, q.code == IPP_OP_GET_JOBS)));
    };
    std::unique_ptr<CPrinterLink> link = MakeLink("ipp://printer.test/ipp/print", peer);
    const uint8_t cancel[] = {0xFF, 0x77, 0xC3, 0x01};
    std::vector<uint8_t> answer;
    EXPECT_LT(link->Send(cancel, sizeof cancel, answer), 0);
    EXPECT_EQ(Operations(peer, IPP_OP_CANCEL_JOB), 1);

    // A kept connection that the printer closed while idle is seen before the next
    // request; the command itself goes once, on a connection of its own.
    closeOnCancel = false;
    std::vector<uint8_t> reply;
    ASSERT_EQ(link->Status(reply), 0);
    peer.connections.back()->CloseByPeer();
    EXPECT_EQ(link->Send(cancel, sizeof cancel, answer), 0);
    EXPECT_EQ(Operations(peer, IPP_OP_CANCEL_JOB), 2);
    for (const auto& c : peer.connections)
        for (size_t i = 1; i < c->sent.size(); ++i)
            EXPECT_NE(IppRequestOf(c->sent[i]).code, IPP_OP_CANCEL_JOB) << "a command on a kept connection";

    closeNextPoll = true;
    EXPECT_EQ(link->Status(reply), 0) << "a poll on a connection closed under it is asked again";
}

// --- the printer's own protocol ------------------------------------------------------

// A printer on the TCP frames: every request answered with code 0; a command closes the
// connection unanswered while `closeOnCommand` holds.
struct FramePrinter {
    bool closeOnCommand = false;
    int commands = 0;
    void operator()(Connection& conn, const Bytes& sent) {
        KxFrame f;
        size_t used = 0;
        if (KxParseRequest(sent.data(), sent.size(), f, &used) != 1) return;
        if (f.op == KXOP_SEND) {
            ++commands;
            if (closeOnCommand) return conn.CloseByPeer();
        }
        const Bytes payload(20, 0x11);
        conn.Answer(KxResponse(f.op, 0, payload.data(), f.op == KXOP_OPEN ? 0 : payload.size()));
    }
};

void FramePrinterAnswer(CScriptedPeer& peer) {
    auto printer = std::make_shared<FramePrinter>();
    peer.onSend = [printer](Connection& c, const Bytes& b) { (*printer)(c, b); };
}

TEST(NativeLink, ACommandIsNeverSentTwiceAPollMayBe) {
    CScriptedPeer peer;
    FramePrinter printer;
    peer.onSend = [&](Connection& c, const Bytes& b) { printer(c, b); };
    std::unique_ptr<CPrinterLink> link = MakeLink("printer.test:9100", peer);
    ASSERT_EQ(link->Open(KX_CHANNEL_STATUS), 0);
    const uint8_t command[] = {0xFF, 0x77, 0xC3, 0x01};
    std::vector<uint8_t> answer;
    printer.closeOnCommand = true;
    EXPECT_LT(link->Send(command, sizeof command, answer), 0);
    EXPECT_EQ(printer.commands, 1);

    printer.closeOnCommand = false;
    std::vector<uint8_t> reply;
    ASSERT_EQ(link->Status(reply), 0);
    peer.connections.back()->CloseByPeer();
    EXPECT_EQ(link->Send(command, sizeof command, answer), 0) << "an idle close is seen before the command goes";
    EXPECT_EQ(printer.commands, 2);

    peer.connections.back()->CloseByPeer();
    EXPECT_EQ(link->Status(reply), 0) << "a poll is asked again on a new connection";
}

// The window's network commands: SNMP GetRequests the monitor built, sent as datagrams.
Bytes SnmpCommand(int32_t requestId, uint8_t pdu = kPduGet) {
    SnmpRawBinding b;
    b.oid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x9B, 0x3D, 0x01, 0x01, 0x03, 0x01, 0x08, 0x01, 0x01, 0x02,
             0x05, 0x07, 0x00, 0x02, 0x71, 0x77};
    if (pdu == kPduResponse) {
        b.tag = kTagOctetString;
        b.value.assign(24, static_cast<uint8_t>(requestId));
    }
    return SnmpEncodeMessage(kSnmpV1, "harbor", pdu, requestId, 0, 0, {b});
}

TEST(NativeLink, ANetworkCommandTakesOnlyTheAnswerToItsOwnRequest) {
    CScriptedPeer peer;
    FramePrinter printer;
    std::function<void(Connection&, int32_t)> answer;
    peer.onSend = [&](Connection& c, const Bytes& sent) {
        SnmpMessage m;
        if (SnmpDecodeMessage(sent.data(), sent.size(), m) == 0) answer(c, m.requestId);
        else printer(c, sent);
    };
    std::unique_ptr<CPrinterLink> link = MakeLink("printer.test:9100;network;snmp=161", peer);
    ASSERT_EQ(link->Open(KX_CHANNEL_NETWORK), 0);
    std::vector<uint8_t> got;

    // The first command's answer comes too late for it...
    answer = [](Connection&, int32_t) {};
    const Bytes first = SnmpCommand(41);
    EXPECT_EQ(link->Send(first.data(), first.size(), got), 0) << "sent, no answer";
    EXPECT_TRUE(got.empty());
    ASSERT_FALSE(peer.connections.empty());
    peer.connections.back()->Answer(SnmpCommand(41, kPduResponse));
    // ... and is not taken for the next one, nor is a foreign answer that comes first.
    answer = [](Connection& c, int32_t id) {
        c.Answer(SnmpCommand(id + 100, kPduResponse));
        c.Answer(SnmpCommand(id, kPduResponse));
    };
    const Bytes second = SnmpCommand(42);
    EXPECT_EQ(link->Send(second.data(), second.size(), got), 0);
    EXPECT_EQ(got, SnmpCommand(42, kPduResponse));

    // A definite error is a failure, not an unanswered command.
    answer = [](Connection& c, int32_t) { c.Error(KX_ERR_REFUSED); };
    const Bytes third = SnmpCommand(43);
    got.clear();
    EXPECT_LT(link->Send(third.data(), third.size(), got), 0);
    EXPECT_TRUE(got.empty());
}

// --- every link ------------------------------------------------------------------

// What a link can tell apart it returns as its own code, and it keeps a fixed text of the
// cause until a call succeeds; the SNMP community never shows in it.
TEST(Links, TellWhyTheyFailedUntilACallSucceeds) {
    struct Case {
        const char* what;
        const char* endpoint;
        std::function<void(Connection&, const Bytes&)> answer;
        int expected;
    } cases[] = {
        {"HTTP 404", "ipp://printer.test/ipp/none",
         [](Connection& c, const Bytes&) { c.Answer(Http({}, 404)); }, KX_ERR_NOT_FOUND},
        {"IPP client-error-not-found", "ipp://printer.test/ipp/none",
         [](Connection& c, const Bytes& b) { c.Answer(Http(IppResponse(IppRequestOf(b).requestId, 0x0406))); },
         KX_ERR_NOT_FOUND},
        {"a silent SNMP agent", "snmp://s3cret@printer.test", [](Connection&, const Bytes&) {},
         KX_ERR_NO_AGENT_ANSWER},
    };
    for (const Case& c : cases) {
        CScriptedPeer peer;
        peer.onSend = c.answer;
        std::unique_ptr<CPrinterLink> link = MakeLink(c.endpoint, peer);
        std::vector<uint8_t> reply;
        EXPECT_EQ(link->Status(reply), c.expected) << c.what;
        const std::string why = link->LastFailure();
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
    }
    // A refused connection passes the stream's code and cause through; the next call
    // that succeeds clears them.
    CScriptedPeer peer;
    FramePrinterAnswer(peer);
    std::unique_ptr<CPrinterLink> link = MakeLink("printer.test:9100", peer);
    peer.connectResult = KX_ERR_REFUSED;
    std::string id;
    EXPECT_EQ(link->DeviceId(id), KX_ERR_REFUSED);
    EXPECT_STREQ(link->LastFailure(), "scripted failure");
    peer.connectResult = 0;
    EXPECT_EQ(link->DeviceId(id), 0);
    EXPECT_STREQ(link->LastFailure(), "");
}

}  // namespace
