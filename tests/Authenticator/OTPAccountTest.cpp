#include "DAVev/Authenticator/Engine/OTPAccount.h"

#include "tests/Authenticator/OTPTestSupport.h"

using namespace tavrix;
using tavrix::test::thrownBy;

namespace {

const char *recordText = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","issuer":"Example","accountName":"alice",
    "type":"hotp","secret":"SGVsbG8hIQ==","algorithm":"sha512","digits":8,"period":60,"counter":7})";

nlohmann::json record()
{
    return nlohmann::json::parse(recordText);
}

OTPAccount sample()
{
    return OTPAccount{QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")), QStringLiteral("Example"),
                      QStringLiteral("alice"), OTPType::hotp, QByteArray("Hello!!"), OTPAlgorithm::sha512,
                      OTPDigits::eight(), 60, 7};
}

} // namespace

TEST(OTPAccount, TypeAndAlgorithmSpellings)
{
    EXPECT_EQ(otpTypeFromRaw(u"totp"), OTPType::totp);
    EXPECT_EQ(otpTypeFromRaw(u"hotp"), OTPType::hotp);
    EXPECT_EQ(otpTypeFromRaw(u"TOTP"), std::nullopt);
    EXPECT_EQ(otpTypeFromRaw(u" totp"), std::nullopt);

    EXPECT_EQ(otpAlgorithmFromRaw(u"sha256"), OTPAlgorithm::sha256);
    EXPECT_EQ(otpAlgorithmFromRaw(u"SHA256"), std::nullopt);
    EXPECT_EQ(uriValue(OTPAlgorithm::sha512), "SHA512");
    EXPECT_EQ(parseOTPAlgorithm("sha1"), OTPAlgorithm::sha1);
    EXPECT_EQ(parseOTPAlgorithm("Sha256"), OTPAlgorithm::sha256);
    EXPECT_EQ(parseOTPAlgorithm("SHA512"), OTPAlgorithm::sha512);
    for (const QString text : {"SHA-1", " SHA1", ""})
        EXPECT_EQ(thrownBy([&] { parseOTPAlgorithm(text); }), OTPError::unknownAlgorithm(text));
}

TEST(OTPAccount, DigitsStayWithinOneToTen)
{
    EXPECT_EQ(OTPDigits::fromRaw(0), std::nullopt);
    EXPECT_EQ(OTPDigits::fromRaw(11), std::nullopt);
    EXPECT_EQ(OTPDigits::fromRaw(-1), std::nullopt);
    EXPECT_EQ(OTPDigits::fromRaw(10)->rawValue(), 10);
    EXPECT_EQ(OTPDigits::clamping(0).rawValue(), 1);
    EXPECT_EQ(OTPDigits::clamping(99).rawValue(), 10);
    EXPECT_EQ(OTPDigits::clamping(7), OTPDigits::seven());
}

TEST(OTPAccount, ValidatingConstructorChecksSecretThenPeriod)
{
    const auto make = [](QByteArray secret, qint64 period) {
        return OTPAccount::validated(QUuid::createUuid(), std::nullopt, QString(), OTPType::totp, secret,
                                     OTPAlgorithm::sha1, OTPDigits::six(), period, 3);
    };
    EXPECT_EQ(thrownBy([&] { make(QByteArray(), 0); }), OTPError::missingSecret());
    EXPECT_EQ(thrownBy([&] { make("k", 0); }), OTPError::invalidPeriod(0));
    EXPECT_EQ(thrownBy([&] { make("k", -5); }), OTPError::invalidPeriod(-5));
    EXPECT_EQ(make("k", 1).counter, 3u);
}

TEST(OTPAccount, ShortSecretIsOnlyReported)
{
    OTPAccount account = sample();
    account.secret = QByteArray(9, 'x');
    EXPECT_TRUE(account.isSecretTooShort());
    account.secret = QByteArray(10, 'x');
    EXPECT_FALSE(account.isSecretTooShort());
}

TEST(OTPAccount, EqualityAndHashCoverEveryField)
{
    OTPAccount other = sample();
    EXPECT_EQ(other, sample());
    EXPECT_EQ(qHash(other), qHash(sample()));
    other.id = QUuid::createUuid();
    EXPECT_NE(other, sample());
    other = sample();
    other.issuer = QString();
    EXPECT_NE(other, sample());
    other.issuer = std::nullopt;
    EXPECT_NE(other, sample());
}

TEST(OTPAccount, WritesTheStoredJsonForm)
{
    EXPECT_EQ(sample().toJson().dump(),
              R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","issuer":"Example","accountName":"alice","type":"hotp",)"
              R"("secret":"SGVsbG8hIQ==","algorithm":"sha512","digits":8,"period":60,"counter":7})");
    OTPAccount withoutIssuer = sample();
    withoutIssuer.issuer = std::nullopt;
    EXPECT_FALSE(withoutIssuer.toJson().contains("issuer"));
}

TEST(OTPAccount, ReadsTheStoredJsonFormInAnyOrder)
{
    EXPECT_EQ(OTPAccount::fromJson(record()), sample());
    nlohmann::json lowerCaseId = record();
    lowerCaseId["id"] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    lowerCaseId["somethingNew"] = {1, 2};
    EXPECT_EQ(OTPAccount::fromJson(lowerCaseId), sample());
    EXPECT_EQ(OTPAccount::fromJson(nlohmann::ordered_json::parse(recordText)), sample());

    for (const OTPAccount &account : {sample(), OTPAccount{QUuid::createUuid(), std::nullopt, QString(), OTPType::totp, QByteArray(),
                                                           OTPAlgorithm::sha1, OTPDigits::six(), 0, 0}})
        EXPECT_EQ(OTPAccount::fromJson(account.toJson()), account);
}

// A name that begins with U+FEFF keeps it through a save and a load.
TEST(OTPAccount, StoredTextsKeepAByteOrderMark)
{
    const QString mark(QChar(0xFEFF));
    OTPAccount account = sample();
    account.issuer = mark + "Example";
    account.accountName = mark + "alice" + mark;
    EXPECT_EQ(OTPAccount::fromJson(nlohmann::json::parse(account.toJson().dump())), account);
}

TEST(OTPAccount, ReadsIssuerPresence)
{
    nlohmann::json json = record();
    json["issuer"] = nullptr;
    EXPECT_EQ(OTPAccount::fromJson(json)->issuer, std::nullopt);
    json.erase("issuer");
    EXPECT_EQ(OTPAccount::fromJson(json)->issuer, std::nullopt);
    json["issuer"] = "";
    EXPECT_EQ(OTPAccount::fromJson(json)->issuer, QString());
}

// A length the generator does not make is no account: it does not decode, like any damaged record.
TEST(OTPAccount, StoredDigitsOutsideOneToTenDoNotDecode)
{
    const struct {
        nlohmann::json value;
        std::optional<int> digits;
    } cases[] = {{0, std::nullopt},  {-5, std::nullopt}, {11, std::nullopt}, {18446744073709551615ull, std::nullopt},
                 {-9223372036854775807ll - 1, std::nullopt}, {1, 1}, {7, 7}, {10, 10}};
    for (const auto &c : cases) {
        nlohmann::json json = record();
        json["digits"] = c.value;
        const std::optional<OTPAccount> account = OTPAccount::fromJson(json);
        EXPECT_EQ(account ? std::optional(account->digits.rawValue()) : std::nullopt, c.digits) << c.value;
    }
}

TEST(OTPAccount, RefusesDamagedRecordsAsAWhole)
{
    const struct {
        const char *member;
        nlohmann::json value;
    } cases[] = {
        {"algorithm", "SHA256"},
        {"algorithm", "sha-1"},
        {"type", "TOTP"},
        {"secret", "SGVsbG8hIQ"},   // padding missing
        {"secret", "SGVs bG8hIQ=="},
        {"secret", "SGVsbG8_IQ=="}, // URL-safe alphabet
        {"id", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"id", "not-a-uuid"},
        {"counter", -1},
        {"counter", 1.5},
        {"counter", nlohmann::json::parse("18446744073709551616")},
        {"period", 30.5},
        {"period", 9223372036854775808ull},
        {"digits", "6"},
        {"accountName", nullptr},
        {"issuer", 5},
    };
    for (const auto &c : cases) {
        nlohmann::json json = record();
        json[c.member] = c.value;
        EXPECT_EQ(OTPAccount::fromJson(json), std::nullopt) << c.member << " = " << c.value;
    }
    for (const char *required : {"id", "accountName", "type", "secret", "algorithm", "digits", "period", "counter"}) {
        nlohmann::json json = record();
        json.erase(required);
        EXPECT_EQ(OTPAccount::fromJson(json), std::nullopt) << required;
    }
    EXPECT_EQ(OTPAccount::fromJson(nlohmann::json::array()), std::nullopt);
}

TEST(OTPAccount, KeepsTheFullCounterAndPeriodRanges)
{
    nlohmann::json json = record();
    json["counter"] = 18446744073709551615ull;
    json["period"] = -9223372036854775807ll - 1;
    const auto account = OTPAccount::fromJson(json);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->counter, 18446744073709551615ull);
    EXPECT_EQ(account->period, std::numeric_limits<qint64>::min());
    EXPECT_EQ(OTPAccount::fromJson(account->toJson()), account);
}
