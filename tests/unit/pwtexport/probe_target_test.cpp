/*
 * Checks the gate in front of a probe: ParseAllowPattern turns texts into patterns, and
 * CheckProbeTarget parses a target and compares its host with them. An accepted target leaves a
 * filled endpoint; a refused one leaves a reason, which must not repeat the community from the
 * target. Patterns is the shared step that builds the allow list for the checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pwtexport/ProbeTarget.h"

namespace {

// A text that does not parse is reported with EXPECT and still added, because the fatal ASSERT
// macros need a function that returns void.
std::vector<AllowPattern> Patterns(const std::vector<std::string>& texts) {
    std::vector<AllowPattern> out;
    for (const std::string& t : texts) {
        AllowPattern p;
        std::string why;
        EXPECT_TRUE(ParseAllowPattern(t, p, why)) << t << ": " << why;
        out.push_back(p);
    }
    return out;
}

TEST(ProbeTarget, AllowedHostsOnly) {
    const auto allowed = Patterns({"10.20.0.0/16", "printer1.corp", "*.print.corp", "::1", "127.0.0.1"});
    struct Case {
        const char* target;
        bool allowed;
    } cases[] = {
        {"ipp://10.20.3.4/ipp/print", true},
        {"snmp://public@10.20.255.1:161", true},
        {"10.21.0.1:9100", false},
        {"ipp://PRINTER1.corp/ipp/print", true},
        {"ipp://printer1.corp.evil/ipp/print", false},
        {"ipp://a.print.corp/ipp/print", true},
        {"ipp://print.corp/ipp/print", false},         // the suffix needs a name before it
        {"ipp://xprint.corp/ipp/print", false},
        {"ipp://[::1]:8631/ipp/print", true},
        {"127.0.0.1:9101", true},
        {"127.0.0.2:9101", false},
        {"ipp://10.020.3.4/ipp/print", false},         // never read as an address
        {"ipp://169.254.169.254/latest", false},
    };
    for (const Case& c : cases) {
        KxEndpoint ep;
        std::string why;
        EXPECT_EQ(CheckProbeTarget(c.target, allowed, ep, why), c.allowed) << c.target << ": " << why;
        if (!c.allowed) EXPECT_FALSE(why.empty());
    }
    KxEndpoint ep;
    std::string why;
    EXPECT_TRUE(CheckProbeTarget("ipp://anything.example/x", Patterns({"*"}), ep, why));
    // An accepted target also fills the endpoint, here with the kind taken from its scheme.
    EXPECT_EQ(ep.kind, KxEndpointKind::Ipp);
}

TEST(ProbeTarget, RefusalsSayWhyWithoutTheCommunity) {
    const auto allowed = Patterns({"10.0.0.0/8"});
    const char* cases[] = {"", "snmp://s3cretCommunity@192.168.1.1", "ipps://192.168.1.1/ipp/print",
                           "ftp://10.0.0.1/", "snmp://s3cretCommunity@10.0.0.1:99999", "10.0.0.1"};
    for (const char* target : cases) {
        KxEndpoint ep;
        std::string why;
        EXPECT_FALSE(CheckProbeTarget(target, allowed, ep, why)) << target;
        EXPECT_FALSE(why.empty()) << target;
        EXPECT_EQ(why.find('\n'), std::string::npos) << target;
        // Looks for the start of the community, so a shortened copy of it in the reason would be
        // caught as well.
        EXPECT_EQ(why.find("s3cret"), std::string::npos) << target;
    }
    // Without a pattern /probe reaches nothing.
    KxEndpoint ep;
    std::string why;
    EXPECT_FALSE(CheckProbeTarget("ipp://10.0.0.1/ipp/print", {}, ep, why));
    EXPECT_NE(why.find("--allow-target"), std::string::npos);
}

TEST(ProbeTarget, BadPatterns) {
    for (const char* text : {"", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "a b", "host:80", "*.", "**", "x/8",
                             "user@host", "-lead"}) {
        AllowPattern p;
        std::string why;
        EXPECT_FALSE(ParseAllowPattern(text, p, why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
    AllowPattern p;
    std::string why;
    ASSERT_TRUE(ParseAllowPattern("10.1.2.3/8", p, why));
    EXPECT_EQ(p.address, 0x0A000000u);
    ASSERT_TRUE(ParseAllowPattern("0.0.0.0/0", p, why));
    // The prefix 0 needs care, since shifting a 32-bit value by 32 is undefined in C++. Because p
    // still holds the mask of the /8, the zero also shows that the parse wrote it.
    EXPECT_EQ(p.mask, 0u);
}

}  // namespace
