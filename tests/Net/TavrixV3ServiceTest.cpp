#include "DAVev/Core/ReferenceDate.h"
#include "DAVev/Favorites/FavoriteWire.h"
#include "DAVev/Net/CorvathV3APIClient.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/TavrixV3Service.h"
#include "DAVev/Net/TavrixV3Wire.h"
#include "Platform/Net/HttpClient.h"
#include "tests/Support/FakeAuthorizationSource.h"
#include "tests/Support/FakeCorvathService.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"

#include <gtest/gtest.h>

using namespace tavrix;
using nlohmann::json;

namespace {

const char *const uuidLower = "0f8fad5b-d9cb-469f-a165-70867728950e";
const char *const uuidUpper = "0F8FAD5B-D9CB-469F-A165-70867728950E";

json favorite(const std::string &id, const std::string &url = "https://example.com/a", const std::string &group = "")
{
    return {{"id", id}, {"url", url}, {"title", "A"}, {"group", group}, {"pinned", false}, {"createdAt", 12.5}};
}

json list(json favorites, json groups = json::array())
{
    return {{"favorites", favorites}, {"groups", groups}, {"updatedAt", 800000000.25}, {"total", favorites.size()}};
}

json list(std::initializer_list<json> favorites, json groups = json::array())
{
    json array = json::array();
    for (const json &item : favorites)
        array.push_back(item);
    return list(array, std::move(groups));
}

std::optional<QList<Favorite>> validated(const json &document)
{
    return FavoriteWire::validatedFavorites(FavoriteListV3Wire::fromJson(JsonReader(document)));
}

json meDocument(const std::string &status, const std::string &displayName = "Ann")
{
    return {{"user",
             {{"userId", "u-1"}, {"email", "ann@example.com"}, {"displayName", displayName}, {"emailVerified", true},
              {"status", status}, {"providers", {"password"}}, {"hasPassword", true}, {"createdAt", nullptr}}}};
}

struct WithFakeTransport {
    test::FakeAuthorizationSource sessions;
    test::FakeHttpTransport http;
    CorvathV3APIClient api{QUrl("https://api.melnor.me"), sessions, http};
    TavrixV3Service service{api};

    void answer(const json &document)
    {
        const QByteArray body = QByteArray::fromStdString(document.dump());
        http.setHandler([body](const auto &) {
            return platform::HttpResponse{200, {{"Content-Type", "application/json"}}, body, {}};
        });
    }
};

} // namespace

TEST(FavoriteV3Wire, StableLocalIDIsANameBasedVersion5UUIDOfTheSHA256)
{
    const QUuid id = FavoriteV3Wire::stableLocalID("abc");
    EXPECT_EQ(id, QUuid::fromString(QStringLiteral("BA7816BF-8F01-5FEA-8141-40DE5DAE2223")));
    EXPECT_EQ(id.version(), QUuid::Sha1); // the version nibble 5
    EXPECT_EQ(id.variant(), QUuid::DCE); // the variant bits 10
    EXPECT_EQ(FavoriteV3Wire::stableLocalID("abc"), id);
    EXPECT_NE(FavoriteV3Wire::stableLocalID("abd"), id);
}

TEST(FavoriteListV3Wire, ValidatedFavoritesRefusesAWholeListThatBreaksAnyRule)
{
    const json one = json::array({favorite("f-1")});
    json negative = list(json::array());
    negative["total"] = -1;
    json wrongTotal = list(one);
    wrongTotal["total"] = 2;
    json noUpdate = list(one);
    noUpdate["updatedAt"] = nullptr;
    const std::pair<const char *, json> refused[] = {
        {"total not the count", wrongTotal},
        {"negative total", negative},
        {"an empty group name", list(one, {"work", ""})},
        {"a group named twice", list(one, {"work", "work"})},
        {"a group of 257 characters", list(one, {std::string(257, 'g')})},
        {"ids equal after trimming", list({favorite("f-1"), favorite("  f-1 ")})},
        {"a blank id", list({favorite("   ")})},
        {"an id of 129 characters", list({favorite(std::string(129, 'i'))})},
        {"one UUID in two cases", list({favorite(uuidLower), favorite(uuidUpper)})},
        {"scheme ftp", list({favorite("f-1", "ftp://example.com/a")})},
        {"no host", list({favorite("f-1", "https:///a")})},
        {"a user name", list({favorite("f-1", "https://ann@example.com/a")})},
        {"an empty user name", list({favorite("f-1", "https://@example.com/a")})},
        {"not an address", list({favorite("f-1", "example.com/a")})},
        {"a url of 4097 characters", list({favorite("f-1", "https://example.com/" + std::string(4077, 'p'))})},
    };
    for (const auto &[what, document] : refused)
        EXPECT_FALSE(validated(document)) << what;

    const std::pair<const char *, json> accepted[] = {
        {"updatedAt null", noUpdate},
        {"an upper-case scheme", list({favorite("f-1", "HTTPS://example.com/a")})},
        {"a group not in groups", list({favorite("f-1", "https://example.com/a", "elsewhere")}, {"work"})},
        {"a blank group name", list(one, {" "})},
        {"128 characters of a multi-code-point id",
         list({favorite([] {
             std::string id;
             for (int i = 0; i < 128; ++i)
                 id += "e\xCC\x81"; // e and a combining acute: one character
             return id;
         }())})},
    };
    for (const auto &[what, document] : accepted)
        EXPECT_TRUE(validated(document)) << what;

    const auto empty = validated(list(json::array()));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

TEST(FavoriteListV3Wire, AFavouriteKeepsItsAddressAndTakesItsIdentityFromTheId)
{
    const auto favorites = validated(list({favorite(std::string(" ") + uuidUpper + " ", "HTTPS://Example.com/A?b#c"), favorite("srv-7")}));
    ASSERT_TRUE(favorites);
    ASSERT_EQ(favorites->size(), 2);
    EXPECT_EQ(favorites->at(0).id, QUuid::fromString(QString::fromLatin1(uuidLower)));
    EXPECT_EQ(favorites->at(0).cloudId, QString::fromLatin1(uuidUpper));
    EXPECT_EQ(favorites->at(0).url, "HTTPS://Example.com/A?b#c");
    EXPECT_EQ(favorites->at(1).id, FavoriteV3Wire::stableLocalID("srv-7"));
    EXPECT_EQ(favorites->at(1).createdAt, 12.5);
}

TEST(FavoriteListV3Wire, DecodingIsStrictAndNeedsTheUpdatedAtKey)
{
    json missing = list(json::array());
    missing.erase("updatedAt");
    try {
        FavoriteListV3Wire::fromJson(JsonReader(missing));
        FAIL() << "decoded without updatedAt";
    } catch (const JsonReader::Error &error) {
        EXPECT_EQ(error.kind(), JsonReader::Error::Kind::keyNotFound);
        EXPECT_EQ(error.description(), "updatedAt is required and may be null");
    }
    json extra = list(json::array({favorite("f-1")}));
    extra["favorites"][0]["note"] = "x";
    EXPECT_THROW(FavoriteListV3Wire::fromJson(JsonReader(extra)), JsonReader::Error);
    json fraction = list(json::array());
    fraction["total"] = 0.5;
    EXPECT_THROW(FavoriteListV3Wire::fromJson(JsonReader(fraction)), JsonReader::Error);
}

TEST(FavoriteV3Wire, CreatedAtCountsFromTheReferenceDate)
{
    EXPECT_EQ(ReferenceDate::toDateTime(0), QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    const Favorite local{QUuid::createUuid(), std::nullopt, "https://example.com", "E", "", true, 0};
    EXPECT_EQ(FavoriteWire::from(local).toJson()["createdAt"], 0.0);
}

TEST(TavrixV3Service, MeRefusesABlankStatusAndKeepsAnEmptyDisplayName)
{
    WithFakeTransport f;
    f.answer(meDocument("active", ""));
    const TavrixV3Service::Me me = test::waitFor(f.service.me());
    EXPECT_EQ(me.user, (AuthUser{"u-1", "ann@example.com", QString("")}));
    EXPECT_EQ(f.http.requests().at(0).url.path(), "/api/v3/tavrix/me");

    f.answer(meDocument("   "));
    EXPECT_EQ(test::failureOf<CorvathV3APIError>(f.service.me()), CorvathV3APIError::invalidResponse());
    json extra = meDocument("active");
    extra["user"]["role"] = "admin";
    f.answer(extra);
    EXPECT_EQ(test::failureOf<CorvathV3APIError>(f.service.me()), CorvathV3APIError::invalidResponse());
    json outer = meDocument("active");
    outer["plan"] = "pro";
    f.answer(outer);
    EXPECT_EQ(test::failureOf<CorvathV3APIError>(f.service.me()), CorvathV3APIError::invalidResponse());
}

TEST(TavrixV3Service, AnUploadedFavouriteComesBackAsItselfAtTheSameInstant)
{
    test::ManualScheduler scheduler;
    test::LoopbackHttpsServer server;
    test::FakeCorvathService corvath(server);
    platform::HttpClient http(scheduler, {server.authority()});
    test::FakeAuthorizationSource sessions(CorvathV3Configuration::storageNamespace(server.url("")));
    sessions.current.accessToken = corvath.accessToken;
    CorvathV3APIClient api(server.url(""), sessions, http);
    TavrixV3Service service(api);

    const Favorite mine{QUuid::createUuid(), std::nullopt, "https://example.com/x", "X", "work", true, 787'000'000.123456};
    const Favorite theirs{FavoriteV3Wire::stableLocalID("srv-1"), QString("srv-1"), "http://example.org", "", "", false, -3.5};
    test::waitFor(service.putFavorites({FavoriteWire::from(mine), FavoriteWire::from(theirs)}, {"work"}, sessions.current));
    EXPECT_EQ(corvath.favorites.at(0).toObject().value("id").toString(), mine.id.toString(QUuid::WithoutBraces).toLower());
    EXPECT_EQ(server.requests().last().method, "PUT");

    const json answer = test::waitFor(api.send(CorvathV3APIClient::Call{"GET", "/api/v3/tavrix/favorites", {}, {}, {}, {}}));
    const auto back = FavoriteWire::validatedFavorites(FavoriteListV3Wire::fromJson(JsonReader(answer)));
    ASSERT_TRUE(back);
    Favorite expected = mine;
    expected.cloudId = mine.id.toString(QUuid::WithoutBraces).toLower();
    EXPECT_EQ(back->at(0), expected);
    EXPECT_EQ(back->at(1), theirs);
}

TEST(TavrixV3Service, AnUploadAnsweredWithABrokenListFails)
{
    WithFakeTransport f;
    f.answer(list({favorite("f-1", "ftp://example.com")}));
    EXPECT_EQ(test::failureOf<CorvathV3APIError>(f.service.putFavorites({}, {}, f.sessions.current)),
              CorvathV3APIError::invalidResponse());
    ASSERT_EQ(f.http.requests().size(), 1u);
    EXPECT_EQ(f.http.requests().at(0).method, "PUT");
    EXPECT_EQ(f.http.requests().at(0).body, R"({"favorites":[],"groups":[]})");
    EXPECT_EQ(f.sessions.calls, (QStringList{"confirm " + f.sessions.current.accessToken}));
}
