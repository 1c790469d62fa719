// A printer for the links to talk to without a network: every Connect of a stream opens a
// connection of the peer, everything the link sends is recorded and handed to the peer's
// answer function, which queues what the link will read on that connection. A read with
// nothing queued waits out its deadline, as against a silent printer.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "kxapi/KxApiTypes.h"
#include "kxapi/KxStream.h"
#include "kxapi/PrinterLink.h"

class CScriptedPeer {
public:
    typedef std::vector<uint8_t> Bytes;
    struct Connection {
        int index = 0;
        std::vector<Bytes> sent;
        // What the link reads, in order: bytes, or a code (0: the peer's close).
        struct Item {
            int code;
            Bytes bytes;
        };
        std::deque<Item> inbox;
        bool closedByLink = false;
        void Answer(const Bytes& b) { inbox.push_back({1, b}); }
        void CloseByPeer() { inbox.push_back({0, {}}); }
        void Error(int code) { inbox.push_back({code, {}}); }
    };

    // Called with each send; answers by queueing on the connection.
    std::function<void(Connection&, const Bytes&)> onSend = [](Connection&, const Bytes&) {};
    // The code of the next connects; 0 lets them through.
    int connectResult = 0;
    std::vector<std::shared_ptr<Connection>> connections;

    KxStreams Streams() {
        KxStreams s;
        s.tcp = s.udp = [this] { return std::unique_ptr<CKxStream>(new CStream(*this)); };
        return s;
    }
    // Every send of every connection, in order.
    std::vector<Bytes> AllSent() const {
        std::vector<Bytes> all;
        for (const auto& c : connections) all.insert(all.end(), c->sent.begin(), c->sent.end());
        return all;
    }

private:
    class CStream : public CKxStream {
    public:
        explicit CStream(CScriptedPeer& peer) : m_peer(peer) {}
        ~CStream() override { Close(); }
        int Connect(const std::string&, unsigned short, const CDeadline&) override {
            Close();
            if (m_peer.connectResult < 0) return Fail(m_peer.connectResult);
            m_conn = std::make_shared<Connection>();
            m_conn->index = static_cast<int>(m_peer.connections.size());
            m_peer.connections.push_back(m_conn);
            m_failure = "";
            return 0;
        }
        int Send(const uint8_t* data, size_t size, const CDeadline&) override {
            if (!m_conn) return Fail(KX_ERR_CLOSED);
            const Bytes b(data, data + size);
            m_conn->sent.push_back(b);
            m_peer.onSend(*m_conn, b);
            return 0;
        }
        int Receive(std::vector<uint8_t>& into, const CDeadline& d) override {
            if (!m_conn) return Fail(KX_ERR_CLOSED);
            if (m_conn->inbox.empty()) {
                ::Sleep(d.Left());
                return Fail(KX_ERR_TIMEOUT);
            }
            const Connection::Item item = m_conn->inbox.front();
            m_conn->inbox.pop_front();
            if (item.code < 0) return Fail(item.code);
            into.insert(into.end(), item.bytes.begin(), item.bytes.end());
            return static_cast<int>(item.bytes.size());
        }
        bool Pending() override { return m_conn && !m_conn->inbox.empty(); }
        bool IsOpen() const override { return m_conn != nullptr; }
        void Close() override {
            if (m_conn) m_conn->closedByLink = true;
            m_conn.reset();
        }
        const char* LastFailure() const override { return m_failure; }

    private:
        int Fail(int code) {
            m_failure = "scripted failure";
            return code;
        }
        CScriptedPeer& m_peer;
        std::shared_ptr<Connection> m_conn;
        const char* m_failure = "";
    };
};

// The link for an endpoint, talking to the peer instead of the network.
inline std::unique_ptr<CPrinterLink> MakeLink(const char* endpoint, CScriptedPeer& peer) {
    KxEndpoint ep;
    EXPECT_TRUE(ParseEndpoint(endpoint, ep)) << endpoint;
    std::unique_ptr<CPrinterLink> link;
    EXPECT_EQ(CreatePrinterLink(ep, link, peer.Streams()), 0);
    return link;
}
