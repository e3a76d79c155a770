#include "DAVev/Core/L10n.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/CorvathV3SecureStoreError.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/FakeCorvathService.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;
using test::AccountFixture;
using test::FakeCorvathService;
using Reason = AccountStore::SignOutReason;
using Place = platform::Keychain::Place;

namespace {

constexpr qint64 t0 = test::AccountFixture::t0;

} // namespace

TEST(AccountStore, CacheKeysNameTheEnvironment)
{
    EXPECT_EQ(AccountStore::accountCacheKey("userId", "production"), "tv.acct.userId");
    EXPECT_EQ(AccountStore::accountCacheKey("email", "6f17ce23c63551905c93"), "tv.env.6f17ce23c63551905c93.acct.email");
}

TEST(AccountStore, ALaunchShowsTheStoredSessionsUserOverACacheItCannotUseThenRefreshes)
{
    struct Case {
        const char *name;
        std::function<void(AccountFixture &)> cache;
    };
    const Case cases[] = {
        {"another user's cache", [](AccountFixture &f) { f.cache("u-other", "bob@example.com"); }},
        {"a cache without an e-mail",
         [](AccountFixture &f) {
             f.preferences.set(f.key("userId"), QStringLiteral("u-1"));
             f.preferences.set(f.key("displayName"), QStringLiteral("Cached Ann"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        f.storeSession();
        c.cache(f);
        f.launch();
        EXPECT_EQ(f.account().user(), (AuthUser{"u-1", "ann@example.com", QString("Stored Ann")}));
        EXPECT_FALSE(f.preferences.contains(f.key("userId")));
        EXPECT_FALSE(f.preferences.contains(f.key("displayName")));
        EXPECT_EQ(f.server.requestCount(), 0) << "nothing is requested before the launch refresh starts";
        ASSERT_TRUE(f.settle([&] { return f.account().user()->displayName == QString(""); }));
        EXPECT_EQ(f.server.requests().front().path(), "/api/v3/tavrix/me");
        EXPECT_EQ(f.preferences.stringValue(f.key("userId")), "u-1");
        EXPECT_FALSE(f.account().isBusy());
    }
}

TEST(AccountStore, ALaunchWithoutASessionShowsNoUserAndKeepsTheCache)
{
    AccountFixture f;
    f.cache("u-1", "ann@example.com");
    f.preferences.set(f.key("displayName"), QString("Ann"));
    f.launch();
    EXPECT_FALSE(f.account().isLoggedIn());
    EXPECT_TRUE(f.preferences.contains(f.key("userId")));
    f.account().refreshIfStale();
    QTest::qWait(50);
    EXPECT_EQ(f.server.requestCount(), 0);
}

TEST(AccountStore, AnInvalidStoredSessionIsRemovedAndALockedKeyringKeepsItsItem)
{
    AccountFixture invalid;
    invalid.storeSession(t0 + 3600, "6f17ce23c63551905c93");
    invalid.launch();
    EXPECT_FALSE(invalid.account().isLoggedIn());
    EXPECT_FALSE(invalid.storedItem());

    AccountFixture locked;
    locked.storeSession();
    locked.keychain.fail(Place::dataProtection, test::FakeKeychain::Operation::read, platform::Keychain::locked);
    locked.launch();
    EXPECT_FALSE(locked.account().isLoggedIn());
    EXPECT_TRUE(locked.storedItem());
    EXPECT_EQ(locked.account().errorText(), CorvathV3SecureStoreError::keychain(platform::Keychain::locked).errorDescription());
}

TEST(AccountStore, APasswordSignInTrimsTheEmailButNotThePasswordAndIgnoresASecondOne)
{
    AccountFixture f;
    QCoro::Task<void> first = f.account().login(" \n" + f.service.email + " ", f.service.password);
    EXPECT_TRUE(f.account().isBusy());
    test::waitFor(f.account().login("x@example.com", "y")); // ignored while busy
    test::waitFor(std::move(first));
    EXPECT_FALSE(f.account().isBusy());
    EXPECT_EQ(f.account().user()->userId, "u-1");
    EXPECT_EQ(f.account().errorText(), std::nullopt);
    EXPECT_EQ(f.requestsTo("/api/v3/auth/login"), 1);
    EXPECT_EQ(f.preferences.stringValue(f.key("email")), "ann@example.com");
    EXPECT_TRUE(f.storedItem());

    // A good sign-in asked for while a wrong one runs is ignored too: the first one's error stays.
    test::LogCapture log;
    AccountFixture wrong;
    QCoro::Task<void> failing = wrong.account().login(wrong.service.email, " " + wrong.service.password);
    test::waitFor(wrong.account().login(wrong.service.email, wrong.service.password));
    test::waitFor(std::move(failing));
    EXPECT_EQ(wrong.account().errorText(), "The e-mail address or the password is wrong.");
    EXPECT_TRUE(log.errors().contains("account: sign-in failed: The e-mail address or the password is wrong.")) << log.errors().join('\n').toStdString();
    EXPECT_FALSE(log.errors().join(' ').contains(wrong.service.password)) << "the log keeps no password";
    EXPECT_FALSE(wrong.account().isLoggedIn());
    EXPECT_EQ(wrong.requestsTo("/api/v3/auth/login"), 1);
}

TEST(AccountStore, ARefreshAnswered401SignsOutWhileTheUserIsStillShown)
{
    AccountFixture f;
    f.storeSession();
    f.launch();
    ASSERT_TRUE(f.settle([&] { return f.preferences.contains(f.key("userId")); }));
    QList<std::optional<AuthUser>> usersAtSignOut;
    QObject::connect(&f.account(), &AccountStore::signOutEvents, [&](Reason reason) {
        EXPECT_EQ(reason, Reason::sessionExpired);
        usersAtSignOut << f.account().user();
    });
    const QByteArray rejected = FakeCorvathService::problem(401, "TOKEN_REVOKED", "Signed out elsewhere.");
    f.server.script("/api/v3/tavrix/me", {rejected, rejected});
    f.scheduler.advance(AccountStore::refreshTTL);
    f.account().refreshIfStale();
    ASSERT_TRUE(f.settle([&] { return !f.account().isLoggedIn(); }));
    ASSERT_EQ(usersAtSignOut.size(), 1);
    EXPECT_EQ(usersAtSignOut.front()->userId, "u-1");
    EXPECT_FALSE(f.preferences.contains(f.key("userId")));
    EXPECT_FALSE(f.preferences.contains(f.key("email")));
    EXPECT_EQ(f.account().errorText(), std::nullopt);
}

TEST(AccountStore, ARenewalTheServiceRefusesSignsOutLikeA401)
{
    AccountFixture f;
    f.storeSession(t0 + 10);
    f.server.script("/api/v3/auth/native/token", {FakeCorvathService::problem(403, "FORBIDDEN", "Not any more.")});
    f.launch();
    ASSERT_TRUE(f.settle([&] { return !f.account().isLoggedIn(); }));
    EXPECT_EQ(f.account().errorText(), std::nullopt);
    EXPECT_EQ(f.requestsTo("/api/v3/tavrix/me"), 0);
}

TEST(AccountStore, RefreshIfStaleStartsOneRefreshPerHalfHour)
{
    AccountFixture f;
    f.storeSession();
    f.launch();
    f.account().refreshIfStale(); // the launch refresh still runs
    ASSERT_TRUE(f.settle([&] { return f.preferences.contains(f.key("userId")); }));
    f.scheduler.advance(AccountStore::refreshTTL - 1);
    f.account().refreshIfStale();
    QTest::qWait(50);
    EXPECT_EQ(f.requestsTo("/api/v3/tavrix/me"), 1);
    f.scheduler.advance(1);
    f.account().refreshIfStale();
    f.account().refreshIfStale();
    ASSERT_TRUE(f.settle([&] { return f.requestsTo("/api/v3/tavrix/me") == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(f.requestsTo("/api/v3/tavrix/me"), 2);

    AccountFixture signedOut;
    signedOut.scheduler.advance(AccountStore::refreshTTL);
    signedOut.account().refreshIfStale();
    EXPECT_FALSE(signedOut.account().isRefreshing()) << "signed out there is nothing to refresh";
    EXPECT_EQ(signedOut.server.requestCount(), 0);
}

TEST(AccountStore, ASignOutDuringASignInKeepsNoSession)
{
    // Before the install: the new session is ended on the service and never stored.
    AccountFixture before;
    QCoro::Task<void> signIn = before.account().login(before.service.email, before.service.password);
    test::waitFor(before.account().logout(Reason::userInitiated));
    test::waitFor(std::move(signIn));
    EXPECT_FALSE(before.account().isLoggedIn());
    EXPECT_FALSE(before.account().isBusy());
    EXPECT_EQ(before.account().errorText(), std::nullopt);
    EXPECT_FALSE(before.storedItem());
    EXPECT_EQ(before.requestsTo("/api/v3/auth/native/revoke"), 1);
    EXPECT_TRUE(before.service.revoked);

    // During the install: the sign-out queues behind it, then clears and revokes it.
    AccountFixture during;
    during.keychain.hold();
    QCoro::Task<void> held = during.account().login(during.service.email, during.service.password);
    ASSERT_TRUE(during.settle([&] { return during.keychain.heldCount() > 0; }));
    QCoro::Task<void> signOut = during.account().logout(Reason::userInitiated);
    during.keychain.release();
    test::waitFor(std::move(held));
    test::waitFor(std::move(signOut));
    EXPECT_FALSE(during.account().isLoggedIn());
    EXPECT_FALSE(during.account().isBusy());
    EXPECT_EQ(during.account().errorText(), std::nullopt);
    EXPECT_FALSE(during.storedItem());
    EXPECT_TRUE(during.service.revoked);
}

TEST(AccountStore, ALateExpiryWithoutASessionChangesNothing)
{
    AccountFixture f;
    int signOuts = 0;
    QObject::connect(&f.account(), &AccountStore::signOutEvents, [&] { ++signOuts; });
    test::waitFor(f.account().logout(Reason::sessionExpired));
    EXPECT_EQ(signOuts, 0);
}

TEST(AccountStore, AFailedRevocationIsReportedAndTheUserIsSignedOutAllTheSame)
{
    AccountFixture f;
    f.storeSession();
    f.launch();
    f.server.script("/api/v3/auth/native/revoke", {FakeCorvathService::problem(503, "MAINTENANCE", "Back soon")});
    test::waitFor(f.account().logout(Reason::userInitiated));
    EXPECT_FALSE(f.account().isLoggedIn());
    EXPECT_FALSE(f.storedItem());
    EXPECT_EQ(f.account().errorText(), L("account.signout.serverFailed"));

    AccountFixture refused;
    refused.storeSession();
    refused.launch();
    refused.server.script("/api/v3/auth/native/revoke", {FakeCorvathService::problem(401, "TOKEN_REVOKED", "Gone")});
    test::waitFor(refused.account().logout(Reason::userInitiated));
    EXPECT_EQ(refused.account().errorText(), std::nullopt) << "the service had ended the session already";
}

TEST(AccountStore, SigningInAgainAfterASignOutSurvivesARelaunch)
{
    AccountFixture f;
    test::waitFor(f.account().login(f.service.email, f.service.password));
    test::waitFor(f.account().logout(Reason::userInitiated));
    test::waitFor(f.account().login(f.service.email, f.service.password));
    f.launch();
    EXPECT_EQ(f.account().user()->userId, "u-1");
    test::waitFor(f.account().logout(Reason::userInitiated));
    f.launch();
    EXPECT_FALSE(f.account().isLoggedIn());
    EXPECT_FALSE(f.storedItem());
}

TEST(AccountStore, OpenWebKeepsTheQueryOutOfThePath)
{
    AccountFixture f;
    const QString base = f.server.url("").toString();
    for (const QString &path : {QString("/?signup=1"), QString("?signup=1")}) {
        f.account().openWeb(path);
        EXPECT_EQ(f.workspace.journal.last(), "open url " + base + "/?signup=1") << path.toStdString();
    }
    f.account().openWeb("account/settings");
    EXPECT_EQ(f.workspace.journal.last(), "open url " + base + "/account/settings");
}

TEST(AccountStore, FavouritesAuthorisationFailuresAreAllInvalidResponses)
{
    AccountFixture f;
    EXPECT_EQ(test::failureOf<CorvathV3APIError>(f.account().favoritesAuthorizationContext()), CorvathV3APIError::invalidResponse());
    f.storeSession();
    f.launch();
    const AuthorizationContext context = test::waitFor(f.account().favoritesAuthorizationContext());
    f.service.favorites = {QJsonObject{{"id", "srv-1"}, {"url", "https://example.com"}, {"title", "E"}, {"group", ""}, {"pinned", false},
                                       {"createdAt", 0.5}}};
    EXPECT_EQ(test::waitFor(f.account().fetchV3Favorites(context)).favorites.size(), 1);
    AuthorizationContext stranger = context;
    stranger.userId = "u-2";
    EXPECT_EQ(test::failureOf<CorvathV3APIError>(f.account().requireCurrentFavoritesAuthorization(stranger)),
              CorvathV3APIError::invalidResponse());
    test::waitFor(f.account().logout(Reason::userInitiated));
    EXPECT_EQ(test::failureOf<CorvathV3APIError>(f.account().requireCurrentFavoritesAuthorization(context)),
              CorvathV3APIError::invalidResponse());
}

TEST(AccountStore, ARefreshAnswerThatArrivesAfterASignOutIsDropped)
{
    AccountFixture f;
    f.storeSession();
    f.launch(); // its refresh is asked for, not yet answered
    QCoro::Task<void> signOut = f.account().logout(Reason::userInitiated);
    ASSERT_TRUE(f.settle([&] { return !f.account().isRefreshing() && f.requestsTo("/api/v3/tavrix/me") == 1; }));
    test::waitFor(std::move(signOut));
    EXPECT_FALSE(f.account().isLoggedIn());
    EXPECT_FALSE(f.preferences.contains(f.key("userId")));
    EXPECT_EQ(f.account().errorText(), std::nullopt);
}

TEST(AccountStore, ARefreshFailureShowsWhatTheUserCanActOn)
{
    const std::pair<test::LoopbackHttpsServer::Answer, std::optional<QString>> cases[] = {
        {FakeCorvathService::problem(503, "MAINTENANCE", "Back soon"), QString("Back soon")},
        {FakeCorvathService::problem(403, "FORBIDDEN", "Not for you"), QString("Not for you")},
        {test::LoopbackHttpsServer::typed(200, "text/html", "<p>hi</p>"), L("error.net.requestFail")},
        {test::LoopbackHttpsServer::Answer::drop(), std::nullopt},
    };
    for (const auto &[answer, expected] : cases) {
        AccountFixture f;
        f.storeSession();
        f.server.script("/api/v3/tavrix/me", {answer});
        f.launch();
        ASSERT_TRUE(f.settle([&] { return f.requestsTo("/api/v3/tavrix/me") == 1 && !f.account().isRefreshing(); }));
        EXPECT_EQ(f.account().errorText(), expected);
        EXPECT_EQ(f.account().user()->displayName, QString("Stored Ann")) << "the user stays as restored";
    }
}

TEST(AccountStore, ASignInDuringTheLaunchRefreshShowsItsOwnUser)
{
    AccountFixture f;
    f.storeSession(t0 + 10); // the launch refresh renews the token first
    f.server.script("/api/v3/auth/native/token", {test::LoopbackHttpsServer::Answer::hang()});
    f.launch();
    ASSERT_TRUE(f.settle([&] { return f.requestsTo("/api/v3/auth/native/token") == 1; }));
    ASSERT_EQ(f.account().user()->userId, "u-1");

    f.service.userId = "u-2";
    f.service.email = "bob@example.com";
    f.service.displayName = "Bob";
    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return !f.account().isRefreshing() && !f.account().isBusy(); }));
    f.scheduler.advance(60); // the renewal asked for at launch has long given up
    QTest::qWait(50);
    ASSERT_TRUE(f.account().isLoggedIn());
    EXPECT_EQ(f.account().user()->userId, "u-2");
    EXPECT_EQ(f.account().user()->email, "bob@example.com");
    EXPECT_EQ(f.account().errorText(), std::nullopt);
    EXPECT_TRUE(f.storedItem());
    EXPECT_NE(f.preferences.stringValue(f.key("userId")), "u-1");
}
