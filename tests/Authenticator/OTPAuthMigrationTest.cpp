#include "DAVev/Authenticator/Engine/OTPAuthMigration.h"

#include "DAVev/Authenticator/Engine/ProtobufReader.h"

#include "tests/Authenticator/OTPTestSupport.h"

#include <QUrl>

#include <limits>

using namespace tavrix;
using tavrix::test::ProtobufWriter;
using tavrix::test::thrownBy;

namespace {

QByteArray entry(const QByteArray &secret, const QByteArray &name)
{
    return ProtobufWriter().bytesField(1, secret).bytesField(2, name).bytes();
}

QByteArray payloadOf(const QList<QByteArray> &entries)
{
    ProtobufWriter writer;
    for (const QByteArray &e : entries)
        writer.bytesField(1, e);
    return writer.varintField(2, 1).varintField(3, 1).varintField(4, 0).bytes();
}

QString linkOf(const QByteArray &payload)
{
    return "otpauth-migration://offline?data=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(payload.toBase64())));
}

const OTPError truncatedVarint = OTPError::malformedURI("protobuf: truncated varint");
const OTPError badLength = OTPError::malformedURI("protobuf: bad length");

} // namespace

TEST(OTPAuthMigration, ReadsEntriesInOrder)
{
    const QByteArray full = ProtobufWriter()
                                .bytesField(1, "0123456789")
                                .bytesField(2, "alice@example.com")
                                .bytesField(3, "Example")
                                .varintField(4, 2)
                                .varintField(5, 2)
                                .varintField(6, 1)
                                .varintField(7, 42)
                                .bytes();
    const QList<OTPAccount> accounts = OTPAuthMigration::parse(linkOf(payloadOf({full, entry("abc", "Example:bob"), entry("x", "carol")})));
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[0].secret, "0123456789");
    EXPECT_EQ(accounts[0].issuer, QStringLiteral("Example"));
    EXPECT_EQ(accounts[0].accountName, "alice@example.com");
    EXPECT_EQ(accounts[0].algorithm, OTPAlgorithm::sha256);
    EXPECT_EQ(accounts[0].digits, OTPDigits::eight());
    EXPECT_EQ(accounts[0].type, OTPType::hotp);
    EXPECT_EQ(accounts[0].counter, 42u);
    EXPECT_EQ(accounts[0].period, 30);
    EXPECT_EQ(accounts[1].issuer, QStringLiteral("Example"));
    EXPECT_EQ(accounts[1].accountName, "bob");
    EXPECT_EQ(accounts[1].type, OTPType::totp);
    EXPECT_EQ(accounts[1].counter, 0u);
    EXPECT_EQ(accounts[2].issuer, std::nullopt);
    EXPECT_EQ(accounts[2].accountName, "carol");
    EXPECT_NE(accounts[1].id, accounts[2].id);
}

TEST(OTPAuthMigration, MapsEnumValues)
{
    const auto read = [](quint64 field, quint64 value) {
        return OTPAuthMigration::decodePayload(payloadOf({ProtobufWriter().bytesField(1, "k").varintField(field, value).bytes()})).at(0);
    };
    const std::pair<quint64, OTPAlgorithm> algorithms[] = {{0, OTPAlgorithm::sha1}, {1, OTPAlgorithm::sha1}, {2, OTPAlgorithm::sha256},
                                                           {3, OTPAlgorithm::sha512}, {4, OTPAlgorithm::sha1}};
    for (const auto &[value, algorithm] : algorithms)
        EXPECT_EQ(read(4, value).algorithm, algorithm) << value;
    for (const auto &[value, digits] : {std::pair{0, 6}, {1, 6}, {2, 8}, {3, 6}})
        EXPECT_EQ(read(5, value).digits.rawValue(), digits) << value;
    for (const auto &[value, type] : {std::pair{0, OTPType::totp}, {1, OTPType::hotp}, {2, OTPType::totp}})
        EXPECT_EQ(read(6, value).type, type) << value;
    EXPECT_EQ(read(6, 1).period, 30);
    EXPECT_EQ(read(7, std::numeric_limits<quint64>::max()).counter, std::numeric_limits<quint64>::max());
}

TEST(OTPAuthMigration, IssuerFieldAgainstTheName)
{
    const auto read = [](const ProtobufWriter &writer) { return OTPAuthMigration::decodePayload(payloadOf({writer.bytes()})).at(0); };
    const OTPAccount fromName = read(ProtobufWriter().bytesField(1, "k").bytesField(2, " Example\t: alice "));
    EXPECT_EQ(fromName.issuer, QStringLiteral("Example"));
    EXPECT_EQ(fromName.accountName, "alice");
    const OTPAccount blankIssuer = read(ProtobufWriter().bytesField(1, "k").bytesField(2, "  :alice"));
    EXPECT_EQ(blankIssuer.issuer, std::nullopt);
    const OTPAccount withIssuer = read(ProtobufWriter().bytesField(1, "k").bytesField(2, "Example:alice").bytesField(3, "Other"));
    EXPECT_EQ(withIssuer.issuer, QStringLiteral("Other"));
    EXPECT_EQ(withIssuer.accountName, "Example:alice");
    const OTPAccount emptyIssuer = read(ProtobufWriter().bytesField(1, "k").bytesField(2, "Example:alice").bytesField(3, ""));
    EXPECT_EQ(emptyIssuer.issuer, std::nullopt);
    EXPECT_EQ(emptyIssuer.accountName, "Example:alice");
    const OTPAccount untrimmed = read(ProtobufWriter().bytesField(1, "k").bytesField(2, " alice "));
    EXPECT_EQ(untrimmed.accountName, " alice ");
    const OTPAccount marked = read(ProtobufWriter().bytesField(1, "k").bytesField(2, "\xEF\xBB\xBF" "alice").bytesField(3, "\xEF\xBB\xBF" "Ex"));
    EXPECT_EQ(marked.accountName, QChar(0xFEFF) + QStringLiteral("alice"));
    EXPECT_EQ(marked.issuer, QChar(0xFEFF) + QStringLiteral("Ex"));
    const OTPAccount invalidUtf8 = read(ProtobufWriter().bytesField(1, "k").bytesField(2, "al\xffice"));
    EXPECT_EQ(invalidUtf8.accountName, QString::fromUtf8("al\uFFFDice"));
    const OTPAccount lastWins = read(ProtobufWriter().bytesField(1, "first").bytesField(1, "second").varintField(4, 2).varintField(4, 3));
    EXPECT_EQ(lastWins.secret, "second");
    EXPECT_EQ(lastWins.algorithm, OTPAlgorithm::sha512);
}

TEST(OTPAuthMigration, AcceptsAnyPaddingAndEscaping)
{
    const QByteArray payload = payloadOf({entry("secret?", "a>b")}); // Base64 with "+", "/" and "="
    const QString base64 = QString::fromLatin1(payload.toBase64());
    ASSERT_TRUE(base64.contains(u'=') || base64.contains(u'+') || base64.contains(u'/'));
    const QString unpadded = QString(base64).remove(u'=');
    const QString escaped = QString(base64).replace(QStringLiteral("+"), QStringLiteral("%2B")).replace(QStringLiteral("/"), QStringLiteral("%2F")).replace(QStringLiteral("="), QStringLiteral("%3D"));
    for (const QString &link : {"otpauth-migration://offline?data=" + base64, "otpauth-migration://offline?data=" + unpadded,
                                "otpauth-migration://offline?data=" + escaped, "OTPAUTH-MIGRATION://x?DATA=" + unpadded,
                                "otpauth-migration:?data=" + unpadded + "&data=bad!", "otpauth-migration:/?x&data=" + unpadded}) {
        const QList<OTPAccount> accounts = OTPAuthMigration::parse(link);
        ASSERT_EQ(accounts.size(), 1) << link.toStdString();
        EXPECT_EQ(accounts[0].secret, "secret?");
        EXPECT_EQ(accounts[0].accountName, "a>b");
    }
}

TEST(OTPAuthMigration, RefusesLinksItCannotRead)
{
    const QByteArray payload = payloadOf({entry("secret?", "a>b")});
    const QString urlSafe = QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    ASSERT_TRUE(urlSafe.contains(u'-') || urlSafe.contains(u'_'));
    const QString good = QString::fromLatin1(payload.toBase64());
    const struct {
        QString text;
        OTPError error;
    } cases[] = {
        {"otpauth-migration://offline?data=" + urlSafe, OTPError::malformedURI("otpauth-migration://offline?data=" + urlSafe)},
        {"otpauth-migration://offline", OTPError::malformedURI("otpauth-migration://offline")},
        {"otpauth-migration://offline?data", OTPError::malformedURI("otpauth-migration://offline?data")},
        {"otpauth-migration://offline?data&data=" + good, OTPError::malformedURI("otpauth-migration://offline?data&data=" + good)},
        {"otpauth-migration://offline?data=QUJDR", OTPError::malformedURI("otpauth-migration://offline?data=QUJDR")},
        {"otpauth-migration://offline?data=QU%20JD", OTPError::malformedURI("otpauth-migration://offline?data=QU%20JD")},
        {"otpauth-migration://offline?data=QQ==QQ==", OTPError::malformedURI("otpauth-migration://offline?data=QQ==QQ==")},
        {"otpauth-migration://a b?data=QQ", OTPError::malformedURI("otpauth-migration://a b?data=QQ")},
        {"otpauth://offline?data=" + good, OTPError::invalidScheme("otpauth")},
        {"//offline?data=" + good, OTPError::invalidScheme("")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thrownBy([&] { OTPAuthMigration::parse(c.text); }), c.error) << c.text.toStdString();
}

TEST(OTPAuthMigration, EmptyPayloadsAreNoError)
{
    EXPECT_TRUE(OTPAuthMigration::parse("otpauth-migration://offline?data=").isEmpty());
    EXPECT_TRUE(OTPAuthMigration::decodePayload(payloadOf({})).isEmpty());
    EXPECT_TRUE(OTPAuthMigration::decodePayload(payloadOf({entry("", "nobody")})).isEmpty());
}

TEST(OTPAuthMigration, DropsDamagedEntriesOnly)
{
    const QByteArray noSecret = ProtobufWriter().bytesField(2, "nobody").bytes();
    const QByteArray secretCut = ProtobufWriter().bytesField(2, "cut").tag(1, 2).raw("\x80").bytes();
    const QByteArray brokenTag = ProtobufWriter().bytesField(1, "k").raw("\xff").bytes();
    const QByteArray oddFields = ProtobufWriter()
                                     .bytesField(1, "odd")
                                     .tag(9, 3) // unknown wire type: reading goes on after the tag
                                     .tag(8, 1).raw("12345678")
                                     .tag(8, 5).raw("1234")
                                     .bytesField(8, "skipped")
                                     .tag(2, 0).varint(5)  // a listed field with another wire type is skipped
                                     .bytes();
    const QByteArray badSecretLength = ProtobufWriter().tag(1, 2).varint(1000).raw("x").bytes();
    const QList<OTPAccount> accounts = OTPAuthMigration::decodePayload(
        payloadOf({entry("a", "first"), noSecret, secretCut, brokenTag, oddFields, badSecretLength, entry("b", "last")}));
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts[0].accountName, "first");
    EXPECT_EQ(accounts[1].secret, "odd");
    EXPECT_EQ(accounts[1].accountName, QString());
    EXPECT_EQ(accounts[2].accountName, "last");
}

TEST(OTPAuthMigration, FramingDamageFailsTheWholeImport)
{
    const QByteArray good = payloadOf({entry("a", "first")});
    const struct {
        QByteArray payload;
        OTPError error;
    } cases[] = {
        {good + "\x8a", truncatedVarint},
        {good + ProtobufWriter().tag(1, 2).bytes(), truncatedVarint},
        {good + ProtobufWriter().tag(1, 2).varint(100).raw("short").bytes(), badLength},
        {good + ProtobufWriter().tag(5, 2).varint(std::numeric_limits<quint64>::max()).bytes(), badLength},
        {good + ProtobufWriter().tag(5, 2).varint(quint64(1) << 63).bytes(), badLength},
        {good + ProtobufWriter().tag(5, 0).raw("\xff\xff").bytes(), truncatedVarint},
        {good + QByteArray(10, '\xff') + "\x01", truncatedVarint},
        {good + ProtobufWriter().tag(4, 3).bytes(), OTPError::malformedURI("protobuf: unknown wire type 3")},
        {good + ProtobufWriter().tag(4, 7).bytes(), OTPError::malformedURI("protobuf: unknown wire type 7")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thrownBy([&] { OTPAuthMigration::decodePayload(c.payload); }), c.error) << c.payload.toHex().toStdString();
}

TEST(OTPAuthMigration, CutFixedFieldsEndTheLoopQuietly)
{
    const QByteArray good = payloadOf({entry("a", "first")});
    EXPECT_EQ(OTPAuthMigration::decodePayload(good + ProtobufWriter().tag(9, 1).raw("123").bytes()).size(), 1);
    EXPECT_EQ(OTPAuthMigration::decodePayload(good + ProtobufWriter().tag(9, 5).raw("1").bytes()).size(), 1);
}

TEST(ProtobufReader, CursorAfterFailures)
{
    ProtobufReader truncated(QByteArray("\x80\x80", 2));
    EXPECT_EQ(thrownBy([&] { truncated.readVarint(); }), truncatedVarint);
    EXPECT_TRUE(truncated.atEnd());

    ProtobufReader tooLong(QByteArray(10, '\x80') + "\x01");
    EXPECT_EQ(thrownBy([&] { tooLong.readVarint(); }), truncatedVarint);
    EXPECT_EQ(tooLong.position(), 10);

    ProtobufReader longLength(ProtobufWriter().varint(5).raw("abc").bytes());
    EXPECT_EQ(thrownBy([&] { longLength.readLengthDelimited(); }), badLength);
    EXPECT_EQ(longLength.position(), 1);

    ProtobufReader tenBytes(QByteArray(9, '\xff') + "\x7f");
    EXPECT_EQ(tenBytes.readVarint(), std::numeric_limits<quint64>::max());

    ProtobufReader skipping("abc");
    skipping.skip(std::numeric_limits<quint64>::max());
    EXPECT_TRUE(skipping.atEnd());
    EXPECT_EQ(skipping.position(), 3);
}
