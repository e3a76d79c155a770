#include "DAVev/Weather/CitySearch.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tavrix;
using platform::HttpRequest;
using test::FakeHttpTransport;

namespace {

QCoro::Task<void> collect(QCoro::Task<CitySearchAnswer> task, std::vector<GeoResult> *out)
{
    *out = (co_await std::move(task)).places;
}

std::vector<GeoResult> search(FakeHttpTransport &http, const QString &query, const QString &language = "en")
{
    std::vector<GeoResult> out;
    collect(CitySearch::geocode(http, WeatherEndpoints(), query, language), &out);
    return out;
}

QString nameAsked(const HttpRequest &request)
{
    return QUrlQuery(request.url).queryItemValue("name", QUrl::FullyDecoded);
}

QByteArray answer(const std::vector<QByteArray> &places)
{
    QByteArray out = R"({"generationtime_ms":1.2,"results":[)";
    for (std::size_t i = 0; i < places.size(); ++i)
        out += (i ? "," : "") + places[i];
    return out + "]}";
}

QByteArray place(const char *name, std::optional<int> population, const char *extra = "")
{
    QByteArray out = QByteArray(R"({"name":")") + name + R"(","latitude":1.5,"longitude":2.5)" + extra;
    if (population)
        out += ",\"population\":" + QByteArray::number(*population);
    return out + "}";
}

QStringList labels(const std::vector<GeoResult> &results)
{
    QStringList out;
    for (const GeoResult &result : results)
        out << result.displayName;
    return out;
}

OMPlace omPlace(const QString &name, std::optional<QString> admin1, std::optional<QString> admin2,
                std::optional<QString> country)
{
    return {name, std::move(admin1), std::move(admin2), std::move(country), 0, 0, std::nullopt};
}

} // namespace

TEST(CitySearch, BlanksAskNothing)
{
    FakeHttpTransport http([](const HttpRequest &) { return FakeHttpTransport::ok(answer({place("X", 1)})); });
    for (const QString &query : {QString(""), QString("  \t "), QString("\u3000")})
        EXPECT_TRUE(search(http, query).empty());
    EXPECT_TRUE(http.requests().empty());
}

TEST(CitySearch, HanNamesWithoutASuffixAreAskedTwice)
{
    struct Case {
        QString query;
        QStringList asked;
    } const cases[] = {
        {"Paris", {"Paris"}},
        {"  Paris\t", {"Paris"}},
        {"上海", {"上海", "上海市"}},
        {"New 上海", {"New 上海", "New 上海市"}},
        {"上海市", {"上海市"}},
        {"浦东区", {"浦东区"}},
        {"彰化縣", {"彰化縣"}},
        {"昌平县", {"昌平县"}},
        {"杭州", {"杭州"}},
        {"锡林郭勒盟", {"锡林郭勒盟"}},
        {"正蓝旗", {"正蓝旗"}},
        {"浙江省", {"浙江省"}},
    };
    for (const Case &c : cases) {
        FakeHttpTransport http([](const HttpRequest &) { return FakeHttpTransport::ok(R"({})"); });
        search(http, c.query);
        QStringList asked;
        for (const HttpRequest &request : http.requests())
            asked << nameAsked(request);
        EXPECT_EQ(asked, c.asked) << c.query.toStdString();
    }
}

TEST(CitySearch, RequestsCarryTheNameEncodedTheLanguageAndATimeOut)
{
    FakeHttpTransport http([](const HttpRequest &) { return FakeHttpTransport::ok("{}"); });
    search(http, "A&B+C #1=2", "zh");
    ASSERT_EQ(http.requests().size(), 1u);
    const HttpRequest &request = http.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(request.headers.isEmpty());
    EXPECT_EQ(request.timeoutSeconds, 10);
    EXPECT_EQ(request.url.toEncoded(),
              "https://geocoding-api.open-meteo.com/v1/search?name=A%26B%2BC%20%231%3D2&count=10&language=zh");
}

TEST(CitySearch, TheLanguageFollowsTheMessagesLocale)
{
    struct Case {
        const char *all;
        const char *messages;
        const char *lang;
        const char *expected;
    } const cases[] = {
        {"", "zh_CN.UTF-8", "en_US.UTF-8", "zh"},
        {"", "", "zh_TW.UTF-8", "zh"},
        {"de_DE.UTF-8", "zh_CN.UTF-8", "", "en"},
        {"", "en_US.UTF-8", "zh_CN.UTF-8", "en"},
        {"", "", "", "en"},
    };
    for (const Case &c : cases) {
        qputenv("LC_ALL", c.all);
        qputenv("LC_MESSAGES", c.messages);
        qputenv("LANG", c.lang);
        EXPECT_EQ(CitySearch::language(), c.expected) << c.all << "|" << c.messages << "|" << c.lang;
    }
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
}

TEST(CitySearch, AnswersAreMergedRankedAndCut)
{
    FakeHttpTransport http([](const HttpRequest &request) {
        if (nameAsked(request) == "上海")
            return FakeHttpTransport::ok(answer({place("上海", 100, R"(,"country":"中国")"), place("Shanghai Lu", std::nullopt),
                                                 place("松江", 50), place("金山", 50)}));
        return FakeHttpTransport::ok(answer({place("上海", 24000000, R"(,"country":"中国")"), place("上海市", 100),
                                             place("闵行区", 0)}));
    });
    const std::vector<GeoResult> results = search(http, "上海");
    EXPECT_EQ(labels(results), (QStringList{"上海 · 中国", "上海市", "松江", "金山", "闵行区", "Shanghai Lu"}));
    EXPECT_EQ(results.front().place, (SavedPlace{"上海", 1.5, 2.5}));
    EXPECT_NE(results[0].id, results[1].id);
    EXPECT_NE(search(http, "上海").front().id, results.front().id) << "new ids for every search";
}

TEST(CitySearch, OnlyTheTwelveMostPopulousAreKept)
{
    FakeHttpTransport http([](const HttpRequest &) {
        std::vector<QByteArray> places;
        for (int i = 1; i <= 15; ++i)
            places.push_back(place(QByteArray("P" + QByteArray::number(i)).constData(), i * 10));
        return FakeHttpTransport::ok(answer(places));
    });
    const std::vector<GeoResult> results = search(http, "P");
    ASSERT_EQ(results.size(), 12u);
    EXPECT_EQ(results.front().displayName, "P15");
    EXPECT_EQ(results.back().displayName, "P4");
}

TEST(CitySearch, AFailingVariantAddsNothingAndTheNextIsStillAsked)
{
    test::ManualScheduler scheduler;
    FakeHttpTransport http([](const HttpRequest &request) {
        return nameAsked(request) == "北京" ? FakeHttpTransport::ok(answer({place("Lost", 9)}))
                                            : FakeHttpTransport::ok(answer({place("北京市", 7)}));
    });
    http.setLatency(scheduler, [](const HttpRequest &request) { return nameAsked(request) == "北京" ? FakeHttpTransport::never : 1.0; });
    std::vector<GeoResult> out;
    collect(CitySearch::geocode(http, WeatherEndpoints(), "北京", "zh"), &out);
    scheduler.advance(10);
    EXPECT_EQ(http.requests().size(), 2u) << "the second is asked once the first timed out";
    EXPECT_TRUE(out.empty());
    scheduler.advance(1);
    EXPECT_EQ(labels(out), QStringList{"北京市"});

    for (const QByteArray &body : {QByteArray("<html>"), QByteArray(R"({"results":[{"name":"x"}]})")}) {
        FakeHttpTransport broken([&](const HttpRequest &request) {
            return nameAsked(request) == "北京" ? FakeHttpTransport::ok(body, 500) : FakeHttpTransport::ok(answer({place("北京市", 7)}));
        });
        EXPECT_EQ(labels(search(broken, "北京")), QStringList{"北京市"}) << body.constData();
    }
}

// Offline nothing answers: the search says why, so that the panel can; one answered request is
// enough for a plain empty list.
TEST(CitySearch, ASearchThatNoRequestAnsweredSaysWhy)
{
    const platform::HttpError offline{platform::HttpError::Kind::notConnected, QStringLiteral("Network unreachable"), 99};
    FakeHttpTransport failing([&offline](const HttpRequest &) { return platform::HttpResult(offline); });
    CitySearchAnswer found;
    [](FakeHttpTransport &http, CitySearchAnswer &out) -> QCoro::Task<void> {
        out = co_await CitySearch::geocode(http, WeatherEndpoints(), "北京", "zh");
    }(failing, found);
    EXPECT_TRUE(found.places.empty());
    ASSERT_TRUE(found.failure);
    EXPECT_EQ(found.failure->kind, platform::HttpError::Kind::notConnected);

    FakeHttpTransport half([&offline](const HttpRequest &request) {
        return nameAsked(request) == "北京" ? platform::HttpResult(offline) : FakeHttpTransport::ok(answer({}));
    });
    [](FakeHttpTransport &http, CitySearchAnswer &out) -> QCoro::Task<void> {
        out = co_await CitySearch::geocode(http, WeatherEndpoints(), "北京", "zh");
    }(half, found);
    EXPECT_TRUE(found.places.empty());
    EXPECT_FALSE(found.failure) << "one request answered: the city is simply not known";
}

TEST(CitySearch, LabelsNameEachPartOnce)
{
    struct Case {
        OMPlace place;
        QString label;
    } const cases[] = {
        {omPlace("Portland", "Oregon", "Multnomah", "United States"), "Portland · Multnomah · Oregon · United States"},
        {omPlace("N", "R1 or R2", std::nullopt, "C"), "N · R1 · C"},
        {omPlace("N", "R1 or R2 or R3", std::nullopt, std::nullopt), "N · R1"},
        {omPlace("Berlin", "Berlin", "Berlin", "Germany"), "Berlin · Germany"},
        {omPlace("X", "", "", ""), "X"},
        {omPlace("Monaco", std::nullopt, std::nullopt, "Monaco"), "Monaco"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CitySearch::label(c.place), c.label);
}

TEST(CitySearch, RankingPrefersPopulationThenShorterNames)
{
    auto with = [](const char *name, std::optional<std::int64_t> population, std::optional<QString> country = std::nullopt) {
        OMPlace out = omPlace(name, std::nullopt, std::nullopt, std::move(country));
        out.population = population;
        return out;
    };
    const std::vector<OMPlace> ranked = CitySearch::rank({
        with("Longer", 10), with("Short", 10), with("None", std::nullopt), with("Zero", 0), with("Big", 500),
        with("Twin", 5, "A"), with("Twin", 7, "A"), with("Twin", 5, "B"), with("Zero", 0, QString("")),
        with("👨‍👩‍👧‍👦x", 10),
    });
    QStringList order;
    for (const OMPlace &p : ranked)
        order << p.name + QString::number(p.population.value_or(-1));
    EXPECT_EQ(order, (QStringList{"Big500", "👨‍👩‍👧‍👦x10", "Short10", "Longer10", "Twin7", "Twin5", "None-1", "Zero0", "Zero0"}));
}
