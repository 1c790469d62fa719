/*
 * Checks how an endpoint text becomes a KxEndpoint and how that is written back. The texts choose
 * between three kinds of link: a bare host:port with options, ipp or ipps, and snmp. Tables of
 * accepted and refused texts go through ParseEndpointText, whose result code is compared, while
 * ParseEndpoint gives its verdict as a bool. DescribeEndpoint is checked for what it writes and
 * for what it leaves out. No connection is opened.
 */
#include <gtest/gtest.h>

#include "kxapi/KxEndpoint.h"

namespace {

struct Good {
    const char* text;
    KxEndpointKind kind;
    const char* host;
    unsigned port;
    const char* path;
    const char* community;
    bool network;
    unsigned snmpPort;
};

TEST(KxEndpoint, KnownKinds) {
    const Good cases[] = {
        {"127.0.0.1:9101;network;snmp=9161", KxEndpointKind::Native, "127.0.0.1", 9101, "", "", true, 9161},
        {"localhost:80", KxEndpointKind::Native, "localhost", 80, "", "", false, 0},
        {"printer-2.lan:9100;", KxEndpointKind::Native, "printer-2.lan", 9100, "", "", false, 0},
        {"ipp://192.168.1.20/ipp/print", KxEndpointKind::Ipp, "192.168.1.20", 631, "/ipp/print", "", false, 0},
        {"IPP://printer.local:8631/", KxEndpointKind::Ipp, "printer.local", 8631, "/", "", false, 0},
        {"ipp://[::1]:8000/ipp/print", KxEndpointKind::Ipp, "::1", 8000, "/ipp/print", "", false, 0},
        {"ipp://[fe80::1:2]/p?x=1", KxEndpointKind::Ipp, "fe80::1:2", 631, "/p?x=1", "", false, 0},
        {"snmp://10.0.0.5", KxEndpointKind::Snmp, "10.0.0.5", 161, "", "", false, 0},
        {"snmp://s3cr@t@10.0.0.5:1161/", KxEndpointKind::Snmp, "10.0.0.5", 1161, "", "s3cr@t", false, 0},
        {"snmp://public@[2001:db8::5]", KxEndpointKind::Snmp, "2001:db8::5", 161, "", "public", false, 0},
    };
    for (const Good& g : cases) {
        KxEndpoint e;
        ASSERT_EQ(ParseEndpointText(g.text, e), KX_ENDPOINT_OK) << g.text;
        EXPECT_EQ(e.kind, g.kind) << g.text;
        EXPECT_EQ(e.host, g.host) << g.text;
        EXPECT_EQ(e.port, g.port) << g.text;
        EXPECT_EQ(e.path, g.path) << g.text;
        EXPECT_EQ(e.community, g.community) << g.text;
        EXPECT_EQ(e.network, g.network) << g.text;
        EXPECT_EQ(e.snmpPort, g.snmpPort) << g.text;
    }
}

TEST(KxEndpoint, RefusesWhatNoLinkCanUse) {
    const char* bad[] = {
        "", "127.0.0.1", ":80", "h:0", "h:65536", "127.0.0.1:99999", "127.0.0.1:", "h:80;snmp=", "h:80;bogus",
        "h:8x0", "ftp://x", "ftp://x:80", "http://h/ipp", "h x:80", "-h:80",
        "ipp://", "ipp://host", "ipp:///p", "ipp://h:/p", "ipp://h:0/p", "ipp://h:70000/p", "ipp://[::1/p",
        "ipp://[zz::1]/p", "ipp://h/p q", "ipp://h/p#frag", "ipp://us er@h/p",
        "snmp://", "snmp://@h", "snmp://h/x", "snmp://h:99999", "snmp://c\x01@h",
    };
    for (const char* t : bad) {
        KxEndpoint e;
        EXPECT_EQ(ParseEndpointText(t, e), KX_ENDPOINT_INVALID) << t;
        EXPECT_FALSE(ParseEndpoint(t, e)) << t;
        // A refused text must leave no half-read host behind.
        EXPECT_TRUE(e.host.empty()) << t;
    }
    const std::string longCommunity = "snmp://" + std::string(256, 'c') + "@h";
    KxEndpoint e;
    EXPECT_EQ(ParseEndpointText(longCommunity.c_str(), e), KX_ENDPOINT_INVALID);
    EXPECT_TRUE(e.community.empty());
    // 255 bytes is the longest community accepted; the same object is used again after the
    // failure.
    EXPECT_EQ(ParseEndpointText(("snmp://" + std::string(255, 'c') + "@h").c_str(), e), KX_ENDPOINT_OK);
}

TEST(KxEndpoint, EncryptedPrinters) {
    const struct {
        const char* text;
        const char* host;
        unsigned port;
        const char* described;
    } good[] = {
        {"ipps://printer/ipp/print", "printer", 631, "ipps://printer:631/ipp/print"},
        {"IPPS://[::1]:443/x", "::1", 443, "ipps://[::1]:443/x"},
        {"ipps://10.0.0.7:8631/ipp/print", "10.0.0.7", 8631, "ipps://10.0.0.7:8631/ipp/print"},
    };
    for (const auto& g : good) {
        KxEndpoint e;
        ASSERT_EQ(ParseEndpointText(g.text, e), KX_ENDPOINT_OK) << g.text;
        EXPECT_EQ(e.kind, KxEndpointKind::Ipp) << g.text;
        // ipps shares the Ipp kind, so tls is what sets it apart from ipp.
        EXPECT_TRUE(e.tls) << g.text;
        EXPECT_EQ(e.host, g.host) << g.text;
        EXPECT_EQ(e.port, g.port) << g.text;
        EXPECT_EQ(DescribeEndpoint(e), g.described) << g.text;
    }
    for (const char* t : {"ipps://", "ipps://h", "ipps://h:0/p", "ipps:///p", "ipps://h/p q", "ipps:/h/p"}) {
        KxEndpoint e;
        EXPECT_EQ(ParseEndpointText(t, e), KX_ENDPOINT_INVALID) << t;
        EXPECT_FALSE(e.tls) << t;
    }
    KxEndpoint e;
    ASSERT_TRUE(ParseEndpoint("ipp://printer/ipp/print", e));
    EXPECT_FALSE(e.tls);
}

TEST(KxEndpoint, DescriptionNeverShowsTheCommunity) {
    KxEndpoint e;
    ASSERT_TRUE(ParseEndpoint("snmp://hush@printer:1161", e));
    EXPECT_EQ(DescribeEndpoint(e), "snmp://printer:1161");
    // Parses into the object that still holds the snmp endpoint: a port left over would show as
    // 1161 instead of 631.
    ASSERT_TRUE(ParseEndpoint("ipp://[::1]/ipp/print", e));
    EXPECT_EQ(DescribeEndpoint(e), "ipp://[::1]:631/ipp/print");
}

}  // namespace
