// The one decoded record every face reads: which levels are numbers, which severity and
// printing state, which texts, from a native reply and from one the library built with
// its extension.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "kxapi/KxStatusReply.h"
#include "resources/pwtres.h"
#include "status/DecodedStatusOf.h"
#include "status/StatusInfo.h"
#include "tests/unit/status/StatusFixtures.h"

namespace {

// Reply offsets of the bytes the block copies to 21 (toner), 22 (second), 24 (paper
// size), 28 (paper level) and 32 (tray).
enum { kToner = 122, kSecond = 125, kPaperSize = 129, kPaperLevel = 135, kTray = 161 };

struct Reply {
    ReplyBuilder b;
    Reply& Byte(size_t at, uint8_t v) {
        b.bytes[at] = v;
        return *this;
    }
    // The library's extension: its mark, the three level states and the printer's words.
    Reply& Ext(uint8_t toner, uint8_t second, uint8_t paper, const std::string& reason = "") {
        b.bytes.resize(kKxReplySize, 0);  // the extension ends at the reply's last byte
        for (int i = 0; i < kKxExtMarkSize; ++i) b.bytes[kKxExtOffset + i] = kKxExtMark[i];
        b.bytes[kKxExtTonerState] = toner;
        b.bytes[kKxExtSecondState] = second;
        b.bytes[kKxExtPaperState] = paper;
        for (size_t i = 0; i < reason.size(); ++i) b.bytes[kKxExtReasonOffset + i] = static_cast<uint8_t>(reason[i]);
        return *this;
    }
};

std::string Load(unsigned id) {
    static const std::map<unsigned, std::string> texts = {
        {3020, "Ready"}, {3060, "The printer is ready to print."}, {3035, "Paper jam"},
        {3075, "Remove the paper.\r\nPush the tray back in."}, {3052, "No connection to the printer"},
        {3092, "The printer does not answer."}, {3105, "No print queue at this address"},
        {3115, "No queue at the path."}, {3109, "The printer's certificate has changed"},
        {3119, "Compare the fingerprint, then trust it."}, {3102, "Printer reports a problem"}, {3112, "Look at the panel."},
        {IDS_REASON_LINE, "The printer reports: %s"}, {IDS_TRAY_NAME, "Cassette 1"}, {1502, "A4"},
        {IDS_LOW_TONER, "Toner"}, {IDS_LOW_SECOND, "Drum unit"},
    };
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : it->second;
}

SDecodedStatus Decoded(const Reply& r, int option = 0, int libraryCode = 0) {
    CStatusInfo info;
    std::unique_ptr<CStatusObject> o(
        option ? info.CreateStatusObject(0, nullptr, 0, option)
               : info.CreateStatusObject(KX_CHANNEL_STATUS, r.b.bytes.data(), r.b.bytes.size(), 0));
    EXPECT_TRUE(o);
    if (!o) return SDecodedStatus();
    o->SetLibraryCode(libraryCode);
    return DecodeStatus(*o, Load);
}

TEST(DecodedStatus, LevelsAreNumbersOnlyWhenThePrinterGaveOne) {
    const uint8_t U = kKxStateUnknown, S = kKxStateSomeRemaining, R = kKxStateUnrestricted, N = kKxStateNone,
                  K = kKxStateKnown;
    struct Case {
        const char* what;
        Reply reply;
        bool toner;
        ELevelState tonerState;
        int tonerPercent;
        bool drum;
        ELevelState drumState;
        bool tray;
        ELevelState paperState;
        int paperPercent;
    };
    CFakeEnvironment env;
    const Case cases[] = {
        {"native numbers", Reply().Byte(kToner, 80).Byte(kSecond, 60).Byte(kTray, 1).Byte(kPaperLevel, 40), true,
         ELevelState::Known, 80, true, ELevelState::Known, true, ELevelState::Known, 40},
        {"native: unknown toner, no drum, no tray", Reply().Byte(kToner, 0xFE).Byte(kSecond, 0xFF), true,
         ELevelState::Unknown, -1, false, ELevelState::None, false, ELevelState::None, -1},
        {"no toner supply is none, not 100", Reply().Byte(kToner, 0xFF).Byte(kSecond, 0xFF), false,
         ELevelState::None, -1, false, ELevelState::None, false, ELevelState::None, -1},
        {"some remaining and a drum without a number",
         Reply().Byte(kToner, 0xFE).Byte(kSecond, 0xFF).Ext(S, R, N), true, ELevelState::SomeRemaining, -1, true,
         ELevelState::Unrestricted, false, ELevelState::None, -1},
        {"a tray of unknown level is neither empty nor 0",
         Reply().Byte(kToner, 50).Byte(kSecond, 0xFF).Byte(kTray, 1).Byte(kPaperLevel, 0xFF).Ext(K, N, U), true,
         ELevelState::Known, 50, false, ELevelState::None, true, ELevelState::Unknown, -1},
        {"a native 0xFF paper level counts as 0", Reply().Byte(kSecond, 0xFF).Byte(kTray, 1).Byte(kPaperLevel, 0xFF),
         true, ELevelState::Known, 0, false, ELevelState::None, true, ELevelState::Known, 0},
        {"above 100 counts as 100", Reply().Byte(kToner, 0xC8).Byte(kSecond, 0xFF), true, ELevelState::Known, 100,
         false, ELevelState::None, false, ELevelState::None, -1},
    };
    for (const Case& c : cases) {
        const SDecodedStatus d = Decoded(c.reply);
        const SDecodedSupply* toner = d.Toner();
        ASSERT_EQ(toner != nullptr, c.toner) << c.what;
        if (toner) {
            EXPECT_EQ(toner->level.state, c.tonerState) << c.what;
            EXPECT_EQ(toner->level.percent, c.tonerPercent) << c.what;
            EXPECT_EQ(toner->label, "Toner") << c.what;
        }
        const SDecodedSupply* drum = d.Drum();
        ASSERT_EQ(drum != nullptr, c.drum) << c.what;
        if (drum) EXPECT_EQ(drum->level.state, c.drumState) << c.what;
        EXPECT_EQ(d.tray.present, c.tray) << c.what;
        if (c.tray) {
            EXPECT_EQ(d.tray.name, "Cassette 1") << c.what;  // as the window names it, not its code
            EXPECT_EQ(d.tray.level.state, c.paperState) << c.what;
            EXPECT_EQ(d.tray.level.percent, c.paperPercent) << c.what;
        }
    }
}

TEST(DecodedStatus, SeverityPrintingAndTextsAreTheWindows) {
    CFakeEnvironment env;
    // Ready with the toner low: the window blinks the toner icon, so every face warns.
    SDecodedStatus d = Decoded([] {
        Reply r;
        r.b.Code(1000).Condition(0x0040);
        return r.Byte(kToner, 5).Byte(kSecond, 0xFF);
    }());
    EXPECT_EQ(d.statusNumber, 1000);
    EXPECT_EQ(d.message, "Ready");
    EXPECT_EQ(d.severity, EStatusSeverity::Warning);
    EXPECT_TRUE(d.supplyWarning);
    ASSERT_TRUE(d.Toner());
    EXPECT_EQ(d.Toner()->condition, ESupplyCondition::Low);

    // A jam while a job is under way is printing, not idle; the detail keeps its lines
    // and gets the printer's own words on one more.
    Reply jam;
    jam.b.Code(4002).Activity(1);
    d = Decoded(jam.Byte(kToner, 50).Byte(kSecond, 0xFF).Ext(kKxStateKnown, kKxStateNone, kKxStateNone, "com.x-y"));
    EXPECT_EQ(d.severity, EStatusSeverity::Error);
    EXPECT_EQ(d.printing, EPrintingState::Printing);
    EXPECT_FALSE(d.supplyWarning);
    EXPECT_EQ(d.detail, "Remove the paper.\nPush the tray back in.\nThe printer reports: com.x-y");

    // A warning without words of its own stays a warning while another computer's job
    // prints, when the decoder reads the status anew for that job.
    CFakeEnvironment other;
    other.computer = "PC1";
    Reply warning;
    warning.b.Code(2581).Host("OTHERPC");
    d = Decoded(warning.Byte(kSecond, 0xFF));
    EXPECT_EQ(d.statusNumber, 2581);
    EXPECT_EQ(d.severity, EStatusSeverity::Warning);

    // A condition without words of its own is an error in every face.
    Reply attention;
    attention.b.Code(3010);
    d = Decoded(attention.Byte(kSecond, 0xFF));
    EXPECT_EQ(d.severity, EStatusSeverity::Error);
    EXPECT_EQ(d.message, "Printer reports a problem");
}

TEST(DecodedStatus, ConnectionFailureTellsItsCause) {
    CFakeEnvironment env;
    struct Case {
        int code;
        EConnectionFailure cause;
        const char* message;
        const char* detail;
    } cases[] = {
        {0, EConnectionFailure::NoAnswer, "No connection to the printer", "The printer does not answer."},
        {KX_ERR_TIMEOUT, EConnectionFailure::NoAnswer, "No connection to the printer", "The printer does not answer."},
        {KX_ERR_NOT_FOUND, EConnectionFailure::NotFound, "No print queue at this address", "No queue at the path."},
        {KX_ERR_REFUSED, EConnectionFailure::Refused, "No connection to the printer", "The printer does not answer."},
        {KX_ERR_CERT_CHANGED, EConnectionFailure::CertificateChanged, "The printer's certificate has changed",
         "Compare the fingerprint, then trust it."},
        {KX_ERR_TLS, EConnectionFailure::Tls, "No connection to the printer", "The printer does not answer."},
    };
    for (const Case& c : cases) {
        const SDecodedStatus d = Decoded(Reply(), 20, c.code);
        EXPECT_EQ(d.severity, EStatusSeverity::NoConnection) << c.code;
        EXPECT_EQ(d.connection, c.cause) << c.code;
        EXPECT_EQ(d.libraryCode, c.code) << c.code;
        // A cause whose text the module lacks keeps the failure's own texts.
        EXPECT_EQ(d.message, c.message) << c.code;
        EXPECT_EQ(d.detail, c.detail) << c.code;
        EXPECT_TRUE(d.supplies.empty());
        EXPECT_FALSE(d.tray.present);
    }
    EXPECT_EQ(ConnectionFailureOf(KX_ERR_RESOLVE), EConnectionFailure::Resolve);
    EXPECT_EQ(ConnectionFailureOf(KX_ERR_NO_AGENT_ANSWER), EConnectionFailure::NoAgentAnswer);
    EXPECT_EQ(ConnectionFailureMessageId(EConnectionFailure::NoAgentAnswer), unsigned(IDS_MSG_NO_AGENT_ANSWER));
    EXPECT_EQ(ConnectionFailureMessageId(EConnectionFailure::NoAnswer), 0u);
    EXPECT_EQ(Decoded(Reply(), 40).connection, EConnectionFailure::WrongModel);
    EXPECT_EQ(Decoded(Reply(), 10).severity, EStatusSeverity::Waiting);
}

// The model a printer of another protocol names with each status is compared byte for
// byte; a native reply names none and passes (its device ID is checked instead).
TEST(DecodedStatus, ModelOfTheReplyIsComparedWhole) {
    auto ext = [](const std::string& model, size_t length) {
        Reply r;
        r.Ext(kKxStateKnown, kKxStateNone, kKxStateNone);
        r.b.bytes[kKxExtModelLength] = static_cast<uint8_t>(length);
        for (size_t i = 0; i < model.size() && i < kKxExtModelSize; ++i)
            r.b.bytes[kKxExtModelOffset + i] = static_cast<uint8_t>(model[i]);
        return ReadReplyExtension(r.b.bytes.data(), r.b.bytes.size());
    };
    EXPECT_TRUE(ExtensionModelMatches(ext("FS-C2026", 8), "FS-C2026"));
    EXPECT_FALSE(ExtensionModelMatches(ext("FS-C2026\xA0", 9), "FS-C2026"));
    EXPECT_FALSE(ExtensionModelMatches(ext("FS-C2026", 8), "FS-C2026\xA0"));
    EXPECT_FALSE(ExtensionModelMatches(ext("FS-C2027", 8), "FS-C2026"));
    const std::string longModel(40, 'M');
    EXPECT_TRUE(ExtensionModelMatches(ext(longModel, 40), longModel));
    EXPECT_FALSE(ExtensionModelMatches(ext(longModel, 40), std::string(39, 'M')));
    EXPECT_TRUE(ExtensionModelMatches(ext("", 0), "FS-C2026"));  // no model told
    Reply native;
    EXPECT_TRUE(ExtensionModelMatches(ReadReplyExtension(native.b.bytes.data(), native.b.bytes.size()), "X"));
    // What the library writes is what the monitor reads.
    KxPrinterState s;
    s.extended = true;
    s.model = "LX-10";
    const std::vector<uint8_t> built = BuildStatusReply(s);
    EXPECT_TRUE(ExtensionModelMatches(ReadReplyExtension(built.data(), built.size()), "LX-10"));
    EXPECT_FALSE(ExtensionModelMatches(ReadReplyExtension(built.data(), built.size()), "LX-100"));
}

}  // namespace
