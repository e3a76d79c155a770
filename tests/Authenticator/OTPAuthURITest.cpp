#include "DAVev/Authenticator/Engine/OTPAuthURI.h"

#include "DAVev/Authenticator/Engine/Base32.h"

#include "tests/Authenticator/OTPTestSupport.h"

#include <limits>

using namespace tavrix;
using tavrix::test::thrownBy;

namespace {

const QString secret = QStringLiteral("JBSWY3DPEHPK3PXP");

OTPAccount parsed(const QString &text)
{
    return OTPAuthURI::parse(text);
}

// A link and the issuer and account name read from it.
struct LabelCase {
    QString text;
    std::optional<QString> issuer;
    QString accountName;
};

QString totpLink(const QString &query)
{
    return QStringLiteral("otpauth://totp/Example:alice?") + query;
}

} // namespace

TEST(OTPAuthURI, ReadsAFullLink)
{
    const OTPAccount account = parsed(
        "otpauth://hotp/ACME%20Co:john%40example.com?secret=" + secret + "&issuer=ACME%20Co&algorithm=SHA256&digits=8&period=60&counter=42");
    EXPECT_FALSE(account.id.isNull());
    EXPECT_EQ(account.issuer, QStringLiteral("ACME Co"));
    EXPECT_EQ(account.accountName, "john@example.com");
    EXPECT_EQ(account.type, OTPType::hotp);
    EXPECT_EQ(account.secret, Base32::decode(secret));
    EXPECT_EQ(account.algorithm, OTPAlgorithm::sha256);
    EXPECT_EQ(account.digits, OTPDigits::eight());
    EXPECT_EQ(account.period, 60);
    EXPECT_EQ(account.counter, 42u);
    EXPECT_NE(parsed(totpLink("secret=" + secret)).id, parsed(totpLink("secret=" + secret)).id);
}

TEST(OTPAuthURI, DefaultsOfAMinimalLink)
{
    const OTPAccount account = parsed("otpauth://totp/alice?secret=" + secret);
    EXPECT_EQ(account.issuer, std::nullopt);
    EXPECT_EQ(account.accountName, "alice");
    EXPECT_EQ(account.algorithm, OTPAlgorithm::sha1);
    EXPECT_EQ(account.digits, OTPDigits::six());
    EXPECT_EQ(account.period, 30);
    EXPECT_EQ(account.counter, 0u);
    EXPECT_EQ(parsed("OTPAUTH://TOTP/alice?SECRET=" + secret).secret, account.secret);
    EXPECT_EQ(parsed("otpauth://totp?secret=" + secret).accountName, QString());
}

// Each row is checked in the order the reader checks; the first failure wins.
TEST(OTPAuthURI, ErrorsInCheckingOrder)
{
    const struct {
        QString text;
        OTPError error;
    } cases[] = {
        {"otpauth://totp/a<b?secret=" + secret, OTPError::malformedURI("otpauth://totp/a<b?secret=" + secret)},
        {"otpauth://totp/a?secret=%zz", OTPError::malformedURI("otpauth://totp/a?secret=%zz")},
        {QString::fromUtf8("otpauth://totp/caf\u00e9?secret=A"), OTPError::malformedURI(QString::fromUtf8("otpauth://totp/caf\u00e9?secret=A"))},
        {"otpauth://totp/%FF?secret=" + secret, OTPError::malformedURI("otpauth://totp/%FF?secret=" + secret)},
        {"alice?secret=" + secret, OTPError::invalidScheme("")},
        {"https://example.com/", OTPError::invalidScheme("https")},
        {"HTTPS://example.com/", OTPError::invalidScheme("HTTPS")},
        {"otpauth:totp/alice?secret=" + secret, OTPError::malformedURI("otpauth:totp/alice?secret=" + secret)},
        {"otpauth://Steam/alice?secret=" + secret, OTPError::unknownType("steam")},
        {"otpauth://steam/alice", OTPError::unknownType("steam")},
        {"otpauth://totp/alice", OTPError::missingSecret()},
        {"otpauth://totp/alice?secret=", OTPError::missingSecret()},
        {"otpauth://totp/alice?secret", OTPError::missingSecret()},
        {"otpauth://totp/alice?secret&secret=" + secret, OTPError::missingSecret()},
        {"otpauth://totp/alice?secret=&secret=" + secret, OTPError::missingSecret()},
        {"otpauth://totp/alice?secret=====", OTPError::missingSecret()},
        {"otpauth://totp/alice?secret=%20%20", OTPError::missingSecret()},
        {"otpauth://totp/alice?secret=1", OTPError::invalidBase32("1")},
        {"otpauth://totp/alice?secret=AB1&period=0", OTPError::invalidBase32("1")},
        {totpLink("secret=" + secret + "&algorithm=SHA-256"), OTPError::unknownAlgorithm("SHA-256")},
        {totpLink("secret=" + secret + "&algorithm="), OTPError::unknownAlgorithm("")},
        {totpLink("secret=" + secret + "&algorithm=MD5&digits=x"), OTPError::unknownAlgorithm("MD5")},
        {totpLink("secret=" + secret + "&digits=six"), OTPError::invalidDigits("six")},
        {totpLink("secret=" + secret + "&digits="), OTPError::invalidDigits("")},
        {totpLink("secret=" + secret + "&digits=%206"), OTPError::invalidDigits(" 6")},
        {totpLink("secret=" + secret + "&digits=99999999999999999999"), OTPError::invalidDigits("99999999999999999999")},
        {totpLink("secret=" + secret + "&digits=6&period=0"), OTPError::invalidPeriod(0)},
        {totpLink("secret=" + secret + "&period=abc"), OTPError::invalidPeriod(0)},
        {totpLink("secret=" + secret + "&period=-5"), OTPError::invalidPeriod(-5)},
        {totpLink("secret=" + secret + "&period="), OTPError::invalidPeriod(0)},
        {"otpauth://hotp/alice?secret=" + secret, OTPError::missingCounter()},
        {"otpauth://hotp/alice?secret=" + secret + "&counter", OTPError::missingCounter()},
        {"otpauth://hotp/alice?secret=" + secret + "&counter=-1", OTPError::missingCounter()},
        {"otpauth://hotp/alice?secret=" + secret + "&counter=18446744073709551616", OTPError::missingCounter()},
        {"otpauth://hotp/alice?secret=" + secret + "&counter=1.5&period=0", OTPError::invalidPeriod(0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thrownBy([&] { parsed(c.text); }), c.error) << c.text.toStdString();
}

TEST(OTPAuthURI, SplitsTheLabel)
{
    const LabelCase cases[] = {
        {"otpauth://totp/Example:alice?issuer=Other&secret=" + secret, "Other", "alice"},
        {"otpauth://totp/Example:%20alice%20?secret=" + secret, "Example", "alice"},
        {"otpauth://totp/%20alice%20?secret=" + secret, std::nullopt, " alice "},
        {"otpauth://totp/a:b:c?secret=" + secret, "a", "b:c"},
        {"otpauth://totp/:alice?secret=" + secret, "", "alice"},
        {"otpauth://totp/:alice?issuer=&secret=" + secret, "", "alice"},
        {"otpauth://totp/alice?issuer=&secret=" + secret, std::nullopt, "alice"},
        {"otpauth://totp/Example%3Aalice?secret=" + secret, "Example", "alice"},
        {"otpauth://totp/%09Ex%09:%0Aalice%0A?secret=" + secret, "Ex", "\nalice\n"},
        {"otpauth://totp/Ex:alice?issuer=%20Spaced%20&secret=" + secret, " Spaced ", "alice"},
        {"otpauth://totp/Ex:alice?issuer=A+B&secret=" + secret, "A+B", "alice"},
        {"otpauth://totp//alice?secret=" + secret, std::nullopt, "/alice"},
        // A colon carrying a combining mark is not the separator.
        {"otpauth://totp/Ex%3A%CC%81alice?secret=" + secret, std::nullopt, QString::fromUtf8("Ex:\u0301alice")},
    };
    for (const auto &c : cases) {
        const OTPAccount account = parsed(c.text);
        EXPECT_EQ(account.issuer, c.issuer) << c.text.toStdString();
        EXPECT_EQ(account.accountName, c.accountName) << c.text.toStdString();
    }
}

// Links copied from web pages and documents carry raw spaces in the label and the query: each
// reads as %20 would there, and nothing else the grammar refuses is let through.
TEST(OTPAuthURI, ReadsARawSpaceAsAnEscapedOne)
{
    const LabelCase cases[] = {
        {"otpauth://totp/ACME Co:john doe?secret=" + secret + "&issuer=ACME Co", "ACME Co", "john doe"},
        {"otpauth://totp/Example: alice ?secret=" + secret, "Example", "alice"},
        {"otpauth://totp/ alice ?secret=" + secret, std::nullopt, " alice "},
        {"otpauth://totp/alice?secret=JBSW Y3DP EHPK 3PXP&issuer= Spaced ", " Spaced ", "alice"},
    };
    for (const auto &c : cases) {
        const OTPAccount raw = parsed(c.text);
        const OTPAccount escaped = parsed(QString(c.text).replace(u' ', QStringLiteral("%20")));
        EXPECT_EQ(raw.issuer, c.issuer) << c.text.toStdString();
        EXPECT_EQ(raw.accountName, c.accountName) << c.text.toStdString();
        EXPECT_EQ(raw.secret, Base32::decode(secret)) << c.text.toStdString();
        EXPECT_EQ(raw.issuer, escaped.issuer);
        EXPECT_EQ(raw.accountName, escaped.accountName);
    }
    const struct {
        QString text;
        OTPError error;
    } refused[] = {
        {"otpauth://totp/a\tb?secret=" + secret, OTPError::malformedURI("otpauth://totp/a\tb?secret=" + secret)},
        {"otpauth://totp/a\"b?secret=" + secret, OTPError::malformedURI("otpauth://totp/a\"b?secret=" + secret)},
        {"otp auth://totp/a?secret=" + secret, OTPError::malformedURI("otp auth://totp/a?secret=" + secret)},
        {"otpauth://totp:8 0/a?secret=" + secret, OTPError::malformedURI("otpauth://totp:8 0/a?secret=" + secret)},
        {"otpauth://to tp/a?secret=" + secret, OTPError::malformedURI("otpauth://to tp/a?secret=" + secret)},
        {"otpauth://totp/a?secret=" + secret + "#a b", OTPError::malformedURI("otpauth://totp/a?secret=" + secret + "#a b")},
        {totpLink("secret=" + secret + "&digits= 6"), OTPError::invalidDigits(" 6")},
        {totpLink("secret=" + secret + "&period=30 "), OTPError::invalidPeriod(0)},
    };
    for (const auto &c : refused)
        EXPECT_EQ(thrownBy([&] { parsed(c.text); }), c.error) << c.text.toStdString();
}

// U+FEFF is an ordinary character of a label or issuer, and a stray one in a secret.
TEST(OTPAuthURI, KeepsAByteOrderMarkWhereverItStands)
{
    const QString mark(QChar(0xFEFF));
    const LabelCase cases[] = {
        {"otpauth://totp/%EF%BB%BFalice?secret=" + secret, std::nullopt, mark + "alice"},
        {"otpauth://totp/%EF%BB%BFEx:%EF%BB%BFalice%EF%BB%BF?secret=" + secret, mark + "Ex", mark + "alice" + mark},
        {"otpauth://totp/alice?issuer=%EF%BB%BFACME&secret=" + secret, mark + "ACME", "alice"},
    };
    for (const auto &c : cases) {
        const OTPAccount account = parsed(c.text);
        EXPECT_EQ(account.issuer, c.issuer) << c.text.toStdString();
        EXPECT_EQ(account.accountName, c.accountName) << c.text.toStdString();
        const OTPAccount back = parsed(OTPAuthURI::serialize(account, false));
        EXPECT_EQ(back.issuer, account.issuer);
        EXPECT_EQ(back.accountName, account.accountName);
    }
    for (const QString &value : {"%EF%BB%BF" + secret, QStringLiteral("JBSW%EF%BB%BFY3DP")})
        EXPECT_EQ(thrownBy([&] { parsed(totpLink("secret=" + value)); }), OTPError::invalidBase32(mark)) << value.toStdString();
}

TEST(OTPAuthURI, ReadsParameterValues)
{
    const auto withQuery = [](const QString &query) { return parsed(totpLink("secret=" + secret + "&" + query)); };
    EXPECT_EQ(withQuery("digits=8").digits.rawValue(), 8);
    EXPECT_EQ(withQuery("digits=0").digits.rawValue(), 1);
    EXPECT_EQ(withQuery("digits=12").digits.rawValue(), 10);
    EXPECT_EQ(withQuery("digits=-3").digits.rawValue(), 1);
    EXPECT_EQ(withQuery("digits=+7").digits.rawValue(), 7);
    EXPECT_EQ(withQuery("digits").digits.rawValue(), 6);
    EXPECT_EQ(withQuery("digits&digits=8").digits.rawValue(), 6);
    EXPECT_EQ(withQuery("DIGITS=7&digits=8").digits.rawValue(), 7);
    EXPECT_EQ(withQuery("period=60").period, 60);
    EXPECT_EQ(withQuery("period=9223372036854775807").period, std::numeric_limits<qint64>::max());
    EXPECT_EQ(withQuery("algorithm=sha256").algorithm, OTPAlgorithm::sha256);
    EXPECT_EQ(withQuery("Algorithm=sha512").algorithm, OTPAlgorithm::sha512);
    EXPECT_EQ(withQuery("counter=5").counter, 0u);
    EXPECT_EQ(withQuery("unknown=1&x").secret, Base32::decode(secret));
    EXPECT_EQ(parsed(totpLink("secret=jbsw%20y3dp-ehpk%203pxp")).secret, Base32::decode(secret));
    EXPECT_EQ(parsed(totpLink("secret=MZXW6===")).secret, QByteArray("foo"));
    EXPECT_EQ(parsed(totpLink("secret=MY")).secret.size(), 1);

    const auto counter = [](const QString &value) { return parsed("otpauth://hotp/a?secret=" + secret + "&counter=" + value).counter; };
    EXPECT_EQ(counter("0"), 0u);
    EXPECT_EQ(counter("-0"), 0u);
    EXPECT_EQ(counter("+12"), 12u);
    EXPECT_EQ(counter("18446744073709551615"), std::numeric_limits<quint64>::max());
    EXPECT_EQ(parsed("otpauth://hotp/a?secret=" + secret + "&counter=3&period=45").period, 45);
}

TEST(OTPAuthURI, WritesDefaultsOnlyWhenAsked)
{
    OTPAccount account{QUuid::createUuid(), QStringLiteral("Example"), QStringLiteral("alice"), OTPType::totp, Base32::decode(secret),
                       OTPAlgorithm::sha1, OTPDigits::six(), 30, 0};
    EXPECT_EQ(OTPAuthURI::serialize(account, false), "otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP&issuer=Example");
    EXPECT_EQ(OTPAuthURI::serialize(account, true),
              "otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP&issuer=Example&algorithm=SHA1&digits=6&period=30");

    account.issuer = std::nullopt;
    account.type = OTPType::hotp;
    account.algorithm = OTPAlgorithm::sha512;
    account.digits = OTPDigits::eight();
    EXPECT_EQ(OTPAuthURI::serialize(account, false), "otpauth://hotp/alice?secret=JBSWY3DPEHPK3PXP&algorithm=SHA512&digits=8&counter=0");
    EXPECT_EQ(OTPAuthURI::serialize(account, true), "otpauth://hotp/alice?secret=JBSWY3DPEHPK3PXP&algorithm=SHA512&digits=8&counter=0");
}

TEST(OTPAuthURI, EncodesLabelAndValues)
{
    const OTPAccount account{QUuid::createUuid(), QString::fromUtf8("Caf\u00e9 & Co #1"), QStringLiteral("a b%c?d/e@f"), OTPType::totp,
                             QByteArray("\x01\x02\x03"), OTPAlgorithm::sha1, OTPDigits::six(), 45, 0};
    EXPECT_EQ(OTPAuthURI::serialize(account, false),
              "otpauth://totp/Caf%C3%A9%20&%20Co%20%231:a%20b%25c%3Fd/e@f?secret=AEBAG&issuer=Caf%C3%A9%20%26%20Co%20%231&period=45");
}

TEST(OTPAuthURI, RoundTripsWrittenLinks)
{
    const OTPAccount accounts[] = {
        {QUuid::createUuid(), QStringLiteral("Example"), QStringLiteral("alice@example.com"), OTPType::totp, QByteArray(20, '\x5a'),
         OTPAlgorithm::sha256, OTPDigits::seven(), 60, 0},
        {QUuid::createUuid(), QString(), QStringLiteral("bob"), OTPType::totp, QByteArray("k"), OTPAlgorithm::sha1, OTPDigits::six(), 30, 0},
        {QUuid::createUuid(), std::nullopt, QString::fromUtf8("\u0436 100%+&=#?"), OTPType::hotp, QByteArray(64, '\xff'),
         OTPAlgorithm::sha512, *OTPDigits::fromRaw(10), 30, std::numeric_limits<quint64>::max()},
        {QUuid::createUuid(), QStringLiteral("A+B & C"), QString(), OTPType::totp, QByteArray("secret"), OTPAlgorithm::sha1,
         *OTPDigits::fromRaw(1), 1, 0},
    };
    for (const OTPAccount &account : accounts) {
        for (bool includeDefaults : {false, true}) {
            OTPAccount read = parsed(OTPAuthURI::serialize(account, includeDefaults));
            read.id = account.id;
            EXPECT_EQ(read, account) << OTPAuthURI::serialize(account, includeDefaults).toStdString();
        }
    }
}
