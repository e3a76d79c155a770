#include "DAVev/Net/CorvathNativeAuthV3Wire.h"
#include "DAVev/Net/StrictV3Container.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// The error `strictV3Container` raises for `text` against the key list {"userId", "email"}.
std::optional<JsonReader::Error> strictError(const char *text)
{
    const nlohmann::json json = nlohmann::json::parse(text);
    try {
        strictV3Container(JsonReader(json), {"userId", "email"});
    } catch (const JsonReader::Error &error) {
        return error;
    }
    return std::nullopt;
}

const char *identity(const char *user)
{
    static std::string text;
    text = std::string(R"({"token":{"clientId":"tavrix","audience":"tavrix","issuedAt":1,"expiresAt":2},"user":)") + user + "}";
    return text.c_str();
}

} // namespace

TEST(StrictV3Container, PassesObjectsOfListedMembersOnly)
{
    EXPECT_FALSE(strictError("{}"));
    EXPECT_FALSE(strictError(R"({"email":"a"})"));
    struct Case {
        const char *text;
        JsonReader::Error::Kind kind;
        QString description;
    };
    const Case cases[] = {
        {R"({"UserId":"u"})", JsonReader::Error::Kind::dataCorrupted, R"(Unexpected V3 response fields: ["UserId"])"},
        {R"({"userId":"u","extra":null})", JsonReader::Error::Kind::dataCorrupted, R"(Unexpected V3 response fields: ["extra"])"},
        {R"({"zeta":1,"Alpha":2})", JsonReader::Error::Kind::dataCorrupted, R"(Unexpected V3 response fields: ["Alpha", "zeta"])"},
        {R"({"Alpha":2,"zeta":1})", JsonReader::Error::Kind::dataCorrupted, R"(Unexpected V3 response fields: ["Alpha", "zeta"])"},
        {R"({"a\"b":1})", JsonReader::Error::Kind::dataCorrupted, R"(Unexpected V3 response fields: ["a\"b"])"},
        {R"([{"userId":"u"}])", JsonReader::Error::Kind::typeMismatch, {}},
        {R"("text")", JsonReader::Error::Kind::typeMismatch, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto error = strictError(c.text);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), c.kind);
        if (!c.description.isEmpty()) {
            EXPECT_EQ(error->description(), c.description);
        }
    }
}

TEST(StrictV3Container, AnUnknownMemberDeepInsideFailsTheWholeAnswerAtItsPath)
{
    const char *user = R"({"userId":"u","email":"e","displayName":"","emailVerified":true,"status":"active",
                          "providers":["github"],"hasPassword":false,"createdAt":1,"lastLoginAt":"x","role":"admin"})";
    try {
        NativeIdentityV3Data::fromJson(JsonReader(nlohmann::json::parse(identity(user))));
        FAIL() << "decoded";
    } catch (const JsonReader::Error &error) {
        EXPECT_EQ(error.kind(), JsonReader::Error::Kind::dataCorrupted);
        EXPECT_TRUE(error.path().endsWith("user")) << error.path().toStdString();
    }
}

TEST(StrictV3Container, AnUnknownMemberWinsOverAMissingOne)
{
    const auto error = strictError(R"({"nickname":"n"})");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), JsonReader::Error::Kind::dataCorrupted);
}
