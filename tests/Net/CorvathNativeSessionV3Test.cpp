#include "DAVev/Core/JsonReader.h"
#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "DAVev/Net/CorvathNativeAuthV3Wire.h"
#include "DAVev/Net/CorvathNativeSessionV3.h"
#include "DAVev/Net/CorvathOAuthProviderV3.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Net/HttpTypes.h"
#include "tests/Support/QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

const QString tokenA(43, 'A');
const QString tokenB = QString(42, 'b') + "-";

CorvathNativeSessionV3 usableSession(const QString &environment = "production")
{
    return {3, "user", tokenA, 1'700'000'600, tokenB, 1'702'000'000, "tavrix", "tavrix", environment,
            {"u-1", "a@b.c", "Ann"}};
}

template <typename Record>
Record decode(const std::string &text)
{
    return Record::fromJson(JsonReader(nlohmann::json::parse(text)));
}

} // namespace

TEST(CorvathNativeSessionV3, WritesTenMembersAndReadsBackEqual)
{
    CorvathNativeSessionV3 session = usableSession();
    session.user.displayName.reset();
    const nlohmann::json json = session.toJson();
    EXPECT_EQ(json.size(), 10u);
    EXPECT_EQ(json["user"].size(), 2u);
    EXPECT_FALSE(json["user"].contains("displayName"));
    const nlohmann::json reparsed = nlohmann::json::parse(platform::JsonWriter::compact(json).toStdString());
    EXPECT_EQ(CorvathNativeSessionV3::fromJson(JsonReader(reparsed)), session);

    CorvathNativeSessionV3 named = session;
    named.user.displayName = "Ann";
    EXPECT_NE(named, session);
}

TEST(CorvathNativeSessionV3, ReadsOlderRecordsTolerantlyWithDefaults)
{
    nlohmann::json json = usableSession().toJson();
    json.erase("protocolVersion");
    json["identityType"] = nullptr;
    json.erase("environment");
    json["futureMember"] = {{"x", 1}};
    json["user"]["futureMember"] = 1;
    const CorvathNativeSessionV3 session = CorvathNativeSessionV3::fromJson(JsonReader(json));
    EXPECT_EQ(session.protocolVersion, 0);
    EXPECT_EQ(session.identityType, "");
    EXPECT_EQ(session.environment, "production");
    EXPECT_THROW(decode<CorvathNativeSessionV3>(R"({"accessToken":"x"})"), JsonReader::Error);
}

TEST(CorvathNativeSessionV3, SevenRulesDecideWhetherASessionIsUsable)
{
    struct Case {
        const char *what;
        std::function<void(CorvathNativeSessionV3 &)> change;
    };
    const Case refused[] = {
        {"protocol 2", [](auto &s) { s.protocolVersion = 2; }},
        {"identity service", [](auto &s) { s.identityType = "service"; }},
        {"client", [](auto &s) { s.clientId = "other"; }},
        {"audience", [](auto &s) { s.audience = "Tavrix"; }},
        {"environment", [](auto &s) { s.environment = "6f17ce23c63551905c93"; }},
        {"short access token", [](auto &s) { s.accessToken.chop(1); }},
        {"refresh token with +", [](auto &s) { s.refreshToken[0] = '+'; }},
        {"token with line break", [](auto &s) { s.accessToken = QString(42, 'a') + "\n"; }},
        {"access expiry 0", [](auto &s) { s.accessExpiresAt = 0; }},
        {"refresh expiry -1", [](auto &s) { s.refreshExpiresAt = -1; }},
        {"no user id", [](auto &s) { s.user.userId.clear(); }},
        {"no e-mail", [](auto &s) { s.user.email.clear(); }},
    };
    EXPECT_TRUE(usableSession().isUsable("production"));
    for (const Case &c : refused) {
        CorvathNativeSessionV3 session = usableSession();
        c.change(session);
        EXPECT_FALSE(session.isUsable("production")) << c.what;
    }
    // A record written before environments existed reads as production and serves nowhere else.
    nlohmann::json json = usableSession().toJson();
    json.erase("environment");
    const auto legacy = CorvathNativeSessionV3::fromJson(JsonReader(json));
    EXPECT_TRUE(legacy.isUsable("production"));
    EXPECT_FALSE(legacy.isUsable("6f17ce23c63551905c93"));
    EXPECT_TRUE(usableSession("6f17ce23c63551905c93").isUsable("6f17ce23c63551905c93"));
}

TEST(CorvathNativeAuthV3Wire, RequestsLeaveOutWhatTheyDoNotCarry)
{
    const TokenRequest refresh{"refresh_token", "tavrix", {}, {}, {}, tokenB};
    EXPECT_EQ(platform::JsonWriter::compact(refresh.toJson()),
              R"({"clientId":"tavrix","grantType":"refresh_token","refreshToken":")" + tokenB.toUtf8() + "\"}");
    const TokenRequest exchange{"authorization_code", "tavrix", "me.melnor.tavrix:/oauth2redirect/corvath", "c", "v", {}};
    EXPECT_EQ(exchange.toJson().size(), 5u);
    EXPECT_EQ(PasswordLoginRequest({"a@b.c", "p w"}).toJson().size(), 2u);
    EXPECT_EQ(RevokeRequest({"tavrix", tokenB}).toJson().size(), 2u);
    EXPECT_EQ(NativeAuthorizationRequest({"tavrix", "r", "c", "S256", "s"}).toJson().size(), 5u);
}

TEST(CorvathNativeAuthV3Wire, StrictAnswersNameAnExtraMemberAndTolerantOnesIgnoreIt)
{
    const std::string token = R"({"tokenType":"Bearer","accessToken":"a","expiresIn":3600,"refreshToken":"r",
        "refreshExpiresIn":86400,"clientId":"tavrix","audience":"tavrix","identityType":"user")";
    EXPECT_EQ(decode<TokenData>(token + "}").expiresIn, 3600);
    try {
        decode<TokenData>(token + R"(,"scope":"all"})");
        FAIL() << "decoded";
    } catch (const JsonReader::Error &error) {
        EXPECT_EQ(error.description(), R"(Unexpected V3 response fields: ["scope"])");
    }
    EXPECT_THROW(decode<TokenData>(R"({"tokenType":"Bearer","accessToken":"a","expiresIn":1.5,"refreshToken":"r",
        "refreshExpiresIn":1,"clientId":"tavrix","audience":"tavrix","identityType":"user"})"), JsonReader::Error);
    EXPECT_EQ(decode<BrowserLoginData>(R"({"user":{"userId":"u","email":"e","x":1},"scope":"all"})").user.userId, "u");
    EXPECT_EQ(decode<NativeAuthorizationData>(R"({"redirectUri":"me.melnor.tavrix:/x","expiresIn":60,"scope":"all"})").expiresIn, 60);
}

TEST(CorvathNativeAuthV3Wire, UserTimestampsAreNumbersOrStrings)
{
    const auto user = [](const std::string &createdAt, bool hasPassword = true) {
        return R"({"token":{"clientId":"tavrix","audience":"tavrix","issuedAt":1,"expiresAt":2},"user":{"userId":"u",
            "email":"e","displayName":"","emailVerified":true,"status":"active","providers":[])"
            + std::string(hasPassword ? R"(,"hasPassword":false)" : "") + createdAt + "}}";
    };
    for (const std::string accepted : {R"(,"createdAt":1700000000.5)", R"(,"createdAt":"2024-01-01T00:00:00Z")",
                                       R"(,"createdAt":null)", ""})
        EXPECT_NO_THROW(decode<NativeIdentityV3Data>(user(accepted))) << accepted;
    for (const std::string refused : {R"(,"createdAt":true)", R"(,"createdAt":{})", R"(,"lastLoginAt":[1])"})
        EXPECT_THROW(decode<NativeIdentityV3Data>(user(refused)), JsonReader::Error) << refused;
    EXPECT_THROW(decode<NativeIdentityV3Data>(user("", false)), JsonReader::Error);
}

TEST(CorvathOAuthProviderV3, MatchesRawValuesExactly)
{
    EXPECT_EQ(CorvathOAuthProviderV3Names::fromRawValue("github"), CorvathOAuthProviderV3::github);
    EXPECT_EQ(CorvathOAuthProviderV3Names::fromRawValue("Apple"), std::nullopt);
    EXPECT_EQ(CorvathOAuthProviderV3Names::rawValue(CorvathOAuthProviderV3::google), "google");
}

TEST(CorvathNativeAuthV3Client, OnlyA200JSONAnswerIsASuccess)
{
    const auto response = [](int status, QByteArray type) {
        return platform::HttpResponse{status, {{"Content-Type", type}}, {}, {}};
    };
    EXPECT_NO_THROW(CorvathNativeAuthV3Client::requireJSONSuccess("{}", response(200, "Application/JSON; charset=utf-8")));
    const std::pair<int, QByteArray> refused[] = {{200, "text/json"}, {200, ""}, {201, "application/json"}, {204, ""}};
    for (const auto &[status, type] : refused) {
        try {
            CorvathNativeAuthV3Client::requireJSONSuccess("{}", response(status, type));
            ADD_FAILURE() << status;
        } catch (const CorvathNativeAuthV3Error &error) {
            EXPECT_EQ(error, CorvathNativeAuthV3Error::invalidServerResponse()) << status;
        }
    }
    const QByteArray problem = R"({"type":"about:blank","title":"Gone","status":410,"code":"GONE","detail":" old ","requestId":"r"})";
    EXPECT_EQ(CorvathNativeAuthV3Client::problem(problem, response(410, "application/problem+json")),
              CorvathNativeAuthV3Error::server(410, "GONE", " old "));
}

TEST(CorvathNativeAuthV3Client, SecureBase64URLIsFortyThreeURLSafeCharacters)
{
    const QRegularExpression pattern("\\A[A-Za-z0-9_-]{43}\\z");
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(pattern.match(CorvathNativeAuthV3Client::secureBase64URL(32)).hasMatch());
    EXPECT_NE(CorvathNativeAuthV3Client::secureBase64URL(32), CorvathNativeAuthV3Client::secureBase64URL(32));
}

TEST(MediaType, OneRuleForEveryReader)
{
    const std::pair<QByteArray, std::optional<QByteArray>> cases[] = {
        {"Application/JSON; charset=utf-8", "application/json"},
        {"  application/problem+json  ", "application/problem+json"},
        {"; application/json; charset=utf-8", "application/json"},
        {" ; ;text/html", "text/html"},
        {"", std::nullopt},
        {" ; ", std::nullopt},
    };
    for (const auto &[header, expected] : cases)
        EXPECT_EQ(platform::mediaType(header), expected) << header.toStdString();
}
