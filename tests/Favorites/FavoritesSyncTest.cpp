#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Favorites/FavoritesAccount.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/FavoritesSync.h"
#include "DAVev/Favorites/FavoritesSyncAccount.h"
#include "DAVev/Net/CorvathV3APIError.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace tavrix;
using Outcome = FavoritesSync::Outcome;
using Mode = FavoritesSync::Mode;

namespace {

const QByteArray favoritesPath = "/api/v3/tavrix/favorites";

QJsonObject wireFavorite(const QString &id, const QString &url, const QString &title, const QString &group = {})
{
    return {{"id", id}, {"url", url}, {"title", title}, {"group", group}, {"pinned", false}, {"createdAt", 1.5}};
}

QStringList urlsOf(const QList<Favorite> &favorites)
{
    QStringList out;
    for (const Favorite &favorite : favorites)
        out << favorite.url;
    return out;
}

QStringList urlsOf(const QJsonArray &favorites)
{
    QStringList out;
    for (const QJsonValue &favorite : favorites)
        out << favorite.toObject().value("url").toString();
    return out;
}

class FavoritesSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.storeSession();
        f.launch();
        ASSERT_TRUE(f.settle([&] { return f.account().isLoggedIn() && !f.account().isRefreshing(); }));
    }
    Outcome run(Mode mode) { return test::waitFor(sync.sync(mode)); }
    int favouriteRequests(const QByteArray &method) const
    {
        int count = 0;
        for (const auto &request : f.server.requests())
            count += request.path() == favoritesPath && request.method == method;
        return count;
    }
    static QByteArray storedFile()
    {
        QFile file(AppPaths::favoritesStoreFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    }

    test::AccountFixture f;
    FavoritesStore store;
    FavoritesAccount account{f.account()};
    FavoritesSync sync{store, account};
};

TEST_F(FavoritesSyncTest, SignedOutAsksNothing)
{
    test::waitFor(f.account().logout(SignOutReason::userInitiated));
    const int before = f.server.requests().size();
    const Outcome outcome = run(Mode::merge);
    EXPECT_EQ(outcome, Outcome::notLoggedIn());
    EXPECT_EQ(outcome.message(), L10n::string("bookmark.sync.notLoggedIn"));
    EXPECT_FALSE(outcome.isSuccess());
    EXPECT_EQ(f.server.requests().size(), before);
}

TEST_F(FavoritesSyncTest, LocalWinsUploadsAndNeverChangesTheStore)
{
    store.add("https://a.example", "A", "Work");
    store.add("https://b.example", "B", "");
    const QList<Favorite> before = store.favorites();
    f.service.favorites = {wireFavorite("srv-9", "https://server.example", "S")};
    const Outcome outcome = run(Mode::localWins);
    EXPECT_EQ(outcome, Outcome::ok(2));
    EXPECT_EQ(urlsOf(f.service.favorites), (QStringList{"https://b.example", "https://a.example"}));
    EXPECT_EQ(f.service.groups, QJsonArray{"Work"});
    EXPECT_EQ(store.favorites(), before);
    EXPECT_EQ(favouriteRequests("GET"), 0);
}

TEST_F(FavoritesSyncTest, AnEmptyUploadReportsZeroInTheDoneText)
{
    const Outcome outcome = run(Mode::localWins);
    EXPECT_EQ(outcome, Outcome::ok(0));
    EXPECT_TRUE(outcome.isSuccess());
    EXPECT_EQ(outcome.message(), Lp("bookmark.sync.done", 0));
    EXPECT_TRUE(outcome.message().contains('0')) << outcome.message().toStdString();
}

TEST_F(FavoritesSyncTest, RemoteWinsReplacesTheStoreAndSavesAnEmptyList)
{
    store.add("https://a.example", "A", "Work");
    EXPECT_EQ(run(Mode::remoteWins), Outcome::ok(0));
    EXPECT_TRUE(store.favorites().isEmpty());
    EXPECT_TRUE(store.groups().isEmpty());
    EXPECT_EQ(storedFile(), R"({"favorites":[],"groups":[]})");

    f.service.favorites = {wireFavorite("srv-1", "https://s.example", "S", "Shared")};
    f.service.groups = {"Shared"};
    EXPECT_EQ(run(Mode::remoteWins), Outcome::ok(1));
    ASSERT_EQ(store.favorites().size(), 1);
    EXPECT_EQ(store.favorites().at(0).cloudId, QString("srv-1"));
    EXPECT_EQ(store.groups(), QStringList{"Shared"});
    EXPECT_EQ(favouriteRequests("PUT"), 0);
}

TEST_F(FavoritesSyncTest, MergeKeepsLocalRecordsAddsNewRemoteOnesAndUploadsTheUnion)
{
    store.add("https://a.example", "A", "Work");
    store.add("https://b.example/x", "B", "");
    f.service.favorites = {wireFavorite("srv-1", "https://B.example/x/", "B from server"), wireFavorite("srv-2", "https://c.example", "C", "Read")};
    f.service.groups = {"Read", "Work"};
    EXPECT_EQ(run(Mode::merge), Outcome::ok(3));
    EXPECT_EQ(urlsOf(store.favorites()), (QStringList{"https://b.example/x", "https://a.example", "https://c.example"}));
    EXPECT_EQ(store.favorites().at(0).title, "B");
    EXPECT_EQ(store.groups(), (QStringList{"Work", "Read"}));
    EXPECT_EQ(urlsOf(f.service.favorites), urlsOf(store.favorites()));
}

// A local favourite comes back from the service under its own id; once its address is edited,
// the service's old copy must not come in beside it with the same id.
TEST_F(FavoritesSyncTest, MergeAfterAnAddressEditKeepsIdsUnique)
{
    store.add("https://old.example", "Mine", "");
    EXPECT_EQ(run(Mode::merge), Outcome::ok(1));
    store.update(store.favorites().at(0).id, "https://new.example", "Mine");
    EXPECT_EQ(run(Mode::merge), Outcome::ok(1));
    EXPECT_EQ(urlsOf(store.favorites()), QStringList{"https://new.example"});
    EXPECT_EQ(run(Mode::merge), Outcome::ok(1));
    QSet<QString> ids;
    for (const QJsonValue &favorite : std::as_const(f.service.favorites))
        ids.insert(favorite.toObject().value("id").toString());
    EXPECT_EQ(ids.size(), f.service.favorites.size());
}

TEST_F(FavoritesSyncTest, ASecondSyncWhileOneRunsFailsAndLeavesTheFirstAlone)
{
    store.add("https://a.example", "A", "");
    QCoro::Task<Outcome> first = sync.sync(Mode::localWins);
    const Outcome second = test::waitFor(sync.sync(Mode::remoteWins));
    EXPECT_EQ(second, Outcome::failed(L10n::string("bookmark.sync.failed")));
    EXPECT_EQ(test::waitFor(std::move(first)), Outcome::ok(1));
    EXPECT_EQ(run(Mode::localWins), Outcome::ok(1));
}

TEST_F(FavoritesSyncTest, RejectedSessionSignsOutAndLeavesTheStore)
{
    store.add("https://a.example", "A", "");
    const QList<Favorite> before = store.favorites();
    const QByteArray rejected = test::FakeCorvathService::problem(401, "UNAUTHORIZED", "Session ended.");
    f.server.script(favoritesPath, {rejected, rejected});
    EXPECT_EQ(run(Mode::remoteWins), Outcome::notLoggedIn());
    EXPECT_FALSE(f.account().isLoggedIn());
    EXPECT_EQ(store.favorites(), before);
}

TEST_F(FavoritesSyncTest, ServiceAndTransportErrorsCarryTheirMessage)
{
    store.add("https://a.example", "A", "");
    for (int status : {409, 500}) {
        f.server.script(favoritesPath, {test::FakeCorvathService::problem(status, "CONFLICT", "The list changed meanwhile.")});
        const Outcome outcome = run(Mode::localWins);
        EXPECT_EQ(outcome.kind(), Outcome::Kind::failed) << status;
        EXPECT_EQ(outcome.message(), "The list changed meanwhile.") << status;
    }
    f.server.script(favoritesPath, {test::LoopbackHttpsServer::Answer::drop()});
    const Outcome dropped = run(Mode::localWins);
    EXPECT_EQ(dropped.kind(), Outcome::Kind::failed);
    EXPECT_FALSE(dropped.message().isEmpty());
    EXPECT_TRUE(f.account().isLoggedIn());
}

TEST_F(FavoritesSyncTest, ADownloadThatEndsAfterSignOutChangesNothing)
{
    store.add("https://a.example", "A", "");
    const QList<Favorite> before = store.favorites();
    f.service.favorites = {wireFavorite("srv-1", "https://s.example", "S")};
    QCoro::Task<Outcome> running = sync.sync(Mode::remoteWins);
    QCoro::Task<void> signOut = f.account().logout(SignOutReason::userInitiated);
    EXPECT_EQ(test::waitFor(std::move(running)), Outcome::failed(L10n::string("error.net.requestFail")));
    test::waitFor(std::move(signOut));
    EXPECT_EQ(store.favorites(), before);
}

// Holds each upload until the test lets it go.
class HeldAccount final : public FavoritesSyncAccount {
public:
    bool isLoggedIn() const override { return true; }
    QCoro::Task<AuthorizationContext> favoritesAuthorizationContext() override { co_return AuthorizationContext{"t", "u", {}}; }
    QCoro::Task<void> requireCurrentFavoritesAuthorization(AuthorizationContext) override { co_return; }
    QCoro::Task<Favorites> fetchV3Favorites(AuthorizationContext) override { co_return remote; }
    QCoro::Task<void> putV3Favorites(QList<Favorite> favorites, QStringList, AuthorizationContext) override
    {
        uploaded = urlsOf(favorites);
        co_await scheduler.sleep(1);
    }
    QCoro::Task<void> logout(SignOutReason) override { co_return; }

    test::ManualScheduler scheduler;
    Favorites remote;
    QStringList uploaded;
};

TEST(FavoritesSyncMerge, AFavouriteAddedDuringTheUploadSurvives)
{
    FavoritesStore store(FavoritesStore::Storage::inMemory);
    store.add("https://a.example", "A", "");
    HeldAccount account;
    account.remote.favorites = {Favorite{QUuid::createUuid(), QString("srv-1"), "https://r.example", "R", "", false, 0}};
    FavoritesSync sync(store, account);
    QCoro::Task<Outcome> running = sync.sync(Mode::merge);
    EXPECT_EQ(account.uploaded, (QStringList{"https://a.example", "https://r.example"}));
    store.add("https://x.example", "X", "Later");
    account.scheduler.advance(1);
    EXPECT_EQ(test::waitFor(std::move(running)), Outcome::ok(2));
    EXPECT_EQ(urlsOf(store.favorites()), (QStringList{"https://x.example", "https://a.example", "https://r.example"}));
    EXPECT_EQ(store.groups(), QStringList{"Later"});
}

TEST(FavoritesSyncMerge, UnionDropsKnownAddressesAndIdsAndAppendsNewGroups)
{
    const QUuid shared = QUuid::createUuid();
    const QList<Favorite> local = {{shared, std::nullopt, "https://A.example/", "A", "", false, 0},
                                   {QUuid::createUuid(), std::nullopt, "https://a.example", "A twin", "", false, 0}};
    const QList<Favorite> remote = {{QUuid::createUuid(), QString("1"), "HTTPS://a.example//", "dup address", "", false, 0},
                                    {shared, QString("2"), "https://moved.example", "dup id", "", false, 0},
                                    {QUuid::createUuid(), QString("3"), "https://n.example", "new", "G2", true, 7},
                                    {QUuid::createUuid(), QString("4"), "https://N.example/", "dup of new", "", false, 0}};
    const FavoritesSync::Lists merged = FavoritesSync::unionOf(local, {"G1", "G2"}, remote, {"G3", "G1", "G3", "g1"});
    ASSERT_EQ(merged.favorites.size(), 3);
    EXPECT_EQ(merged.favorites.mid(0, 2), local);
    EXPECT_EQ(merged.favorites.at(2), remote.at(2));
    EXPECT_EQ(merged.groups, (QStringList{"G1", "G2", "G3", "g1"}));
}

} // namespace
