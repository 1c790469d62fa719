/*
 * Checks the decision on a presented certificate as plain data: facts and a stored pin go in, a
 * verdict with a reason comes out. Neither a connection nor the registry is needed. Fingerprint
 * texts are held to one normal form, which is what lets a pin typed in lower case and without
 * colons match the presented one.
 */
#include <gtest/gtest.h>

#include "kxapi/TlsTrust.h"

namespace {

const std::string kA = "27:C0:75:2C:3B:63:7B:26:64:14:63:56:F7:08:05:DA:A1:C5:61:D6:00:F0:78:C9:F0:3F:8F:B8:08:D7:0C:90";
const std::string kB = "53:9D:C5:51:F7:1F:90:A4:38:54:2D:03:E1:8A:59:DA:93:70:80:5B:51:9E:43:30:B3:73:FD:65:13:26:F1:00";

struct Case {
    const char* what;
    bool chain, names, self, expired;
    // An empty pin means that none is stored, an empty fingerprint that none could be made. Two
    // empty texts are no match: that row is Refused.
    std::string presented, pinned;
    KxTrustVerdict verdict;
};

// The rows fix an order. A stored pin is compared first and settles the matter: the same
// fingerprint passes even when expired, another is Changed even with a good chain and host name.
// Without a pin, an authority needs chain and name together, and first use needs a self-signed,
// unexpired certificate with a fingerprint. The rest is Refused.
TEST(TlsTrust, DecisionTable) {
    using V = KxTrustVerdict;
    const Case cases[] = {
        {"CA-valid for the host", true, true, false, false, kA, "", V::TrustedByAuthority},
        {"CA-valid, another host", true, false, false, false, kA, "", V::Refused},
        {"self-signed, first use", false, false, true, false, kA, "", V::TrustedFirstUse},
        {"self-signed naming the host, first use", false, true, true, false, kA, "", V::TrustedFirstUse},
        {"pinned, the same", false, false, true, false, kA, kA, V::TrustedByPin},
        {"pinned as typed by hand", false, false, true, false, kA, "27c0752c3b637b2664146356f70805daa1c561d600f078c9f03f8fb808d70c90", V::TrustedByPin},
        {"pinned, since expired: the pin is the identity", false, false, true, true, kA, kA, V::TrustedByPin},
        {"pinned, another self-signed", false, false, true, false, kB, kA, V::Changed},
        {"pinned, now a CA-valid one: still not silently", true, true, false, false, kB, kA, V::Changed},
        {"pin damaged in the store", false, false, true, false, kA, "(unreadable)", V::Changed},
        {"pinned, no fingerprint could be made", false, false, true, false, "", kA, V::Changed},
        {"expired self-signed, first use", false, false, true, true, kA, "", V::Refused},
        {"expired from an authority", false, true, false, true, kA, "", V::Refused},
        {"an authority this computer does not trust", false, true, false, false, kA, "", V::Refused},
        {"self-signed without a fingerprint: nothing to pin", false, false, true, false, "", "", V::Refused},
    };
    for (const Case& c : cases) {
        KxCertFacts f;
        f.chainTrusted = c.chain;
        f.namesHost = c.names;
        f.selfSigned = c.self;
        f.expired = c.expired;
        f.fingerprint = c.presented;
        const KxTrustDecision d = DecideTrust(f, c.pinned);
        EXPECT_EQ(static_cast<int>(d.verdict), static_cast<int>(c.verdict)) << c.what;
        // Whatever is neither Changed nor Refused is expected to be trusted, so a new verdict that
        // must not be trusted has to be added here.
        EXPECT_EQ(IsTrusted(d.verdict), c.verdict != V::Changed && c.verdict != V::Refused) << c.what;
        EXPECT_TRUE(d.reason && *d.reason) << c.what;
    }
}

TEST(TlsTrust, FingerprintTexts) {
    uint8_t digest[32];
    // The bytes run 7, 15, 23, 31 up to 31 * 8 + 7 = 255, which covers a leading zero and the top
    // of the range.
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i * 8 + 7);
    const std::string text = FormatFingerprint(digest, sizeof digest);
    EXPECT_EQ(text.substr(0, 12), "07:0F:17:1F:");
    // 32 pairs and 31 colons: 64 + 31 = 95.
    EXPECT_EQ(text.size(), 95u);

    // Counting digits is not enough: "2:7C0" and "27::C0" keep all 64 and are refused for where
    // the colons stand.
    const struct {
        std::string in;
        bool ok;
    } cases[] = {
        {kA, true},
        {"27C0752C3B637B2664146356F70805DAA1C561D600F078C9F03F8FB808D70C90", true},
        {"27:c0:75:2c:3b:63:7b:26:64:14:63:56:f7:08:05:da:a1:c5:61:d6:00:f0:78:c9:f0:3f:8f:b8:08:d7:0c:90", true},
        {"", false},
        {kA.substr(0, 92), false},                // a byte short
        {kA + ":00", false},                      // a byte too many
        {kA.substr(0, 94), false},                // half a byte
        {":" + kA, false},
        {kA + ":", false},
        {"2:7C0" + kA.substr(5), false},          // a colon inside a byte
        {"27::C0" + kA.substr(5), false},
        {"SHA256:" + kA, false},
        {kA.substr(0, 94) + "G", false},
        {"(unreadable)", false},
    };
    for (const auto& c : cases) {
        // The marker differs from kA, so a success that writes nothing fails the check below.
        std::string out = "untouched";
        EXPECT_EQ(NormalizeFingerprint(c.in, out), c.ok) << c.in;
        if (c.ok) EXPECT_EQ(out, kA) << c.in;
    }
}

}  // namespace
