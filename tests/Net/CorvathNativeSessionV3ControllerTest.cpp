#include "DAVev/Core/L10n.h"
#include "DAVev/Net/CorvathNativeSessionV3Controller.h"
#include "DAVev/Net/CorvathV3SecureStoreError.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Runtime/CancellationToken.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeHttpTransport.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"

#include <gtest/gtest.h>

using namespace tavrix;
using Error = CorvathNativeAuthV3Error;
using Place = platform::Keychain::Place;

namespace {

constexpr qint64 sessionT0 = 1'700'000'000;

QString newToken()
{
    return CorvathNativeAuthV3Client::secureBase64URL(32);
}

CorvathNativeSessionV3 session(qint64 accessExpiresAt, qint64 refreshExpiresAt = sessionT0 + 86400, const QString &user = "u-1")
{
    return {3, "user", newToken(), accessExpiresAt, newToken(), refreshExpiresAt, "tavrix", "tavrix", "production",
            {user, "ann@example.com", QString("Ann")}};
}

platform::HttpResult tokenResponse(const QString &access, const QString &refresh)
{
    const QString body = QStringLiteral(R"({"tokenType":"Bearer","accessToken":"%1","expiresIn":3600,"refreshToken":"%2",)"
                                        R"("refreshExpiresIn":86400,"clientId":"tavrix","audience":"tavrix","identityType":"user"})")
                             .arg(access, refresh);
    return platform::HttpResponse{200, {{"Content-Type", "application/json"}}, body.toUtf8(), {}};
}

platform::HttpResult problemAnswer(int status, const char *code)
{
    return platform::HttpResponse{status,
                                  {{"Content-Type", "application/problem+json"}},
                                  QByteArray(R"({"type":"https://melnor.me/p","title":"T","status":)") + QByteArray::number(status)
                                      + R"(,"code":")" + code + R"(","detail":"No.","requestId":"r-1"})",
                                  {}};
}

template <typename T>
std::optional<Error> controllerFailureOf(QCoro::Task<T> task)
{
    return test::failureOf<Error>(std::move(task));
}

struct ControllerFixture {
    ControllerFixture()
    {
        http.setHandler([this](const platform::HttpRequest &request) -> platform::HttpResult {
            const QString path = request.url.path();
            if (path == "/api/v3/auth/native/token") {
                ++tokenRequests;
                if (tokenFailure)
                    return *tokenFailure;
                issuedAccess = newToken();
                issuedRefresh = newToken();
                return tokenResponse(issuedAccess, issuedRefresh);
            }
            if (path == "/api/v3/auth/native/revoke") {
                revokeBodies << request.body;
                return revokeAnswer;
            }
            return problemAnswer(404, "NOT_FOUND");
        });
    }

    void seed(const CorvathNativeSessionV3 &record)
    {
        test::waitFor(store.saveSession(record));
        keychain.calls.clear();
    }
    // Answers come `seconds` after they are asked for, in virtual time.
    void delayAnswers(double seconds)
    {
        http.setLatency(scheduler, [seconds](const auto &) { return seconds; });
    }
    std::optional<CorvathNativeSessionV3> stored()
    {
        platform::Preferences reread(defaults.path());
        KeychainCorvathV3SessionStore next(KeychainCorvathV3SessionStore::defaultService, "production", reread, keychain);
        return test::waitFor(next.loadSession());
    }
    std::optional<CorvathNativeSessionV3> current() { return test::waitFor(controller.currentSession()); }
    int writes() const { return int(keychain.calls.filter("write").size()); }

    test::ManualScheduler scheduler{double(sessionT0)};
    CorvathNativeAuthV3Client::Clock clock = [this] { return qint64(scheduler.now()); };
    test::FakeHttpTransport http;
    platform::Preferences defaults{platform::Preferences::defaultPath()};
    test::FakeKeychain keychain;
    KeychainCorvathV3SessionStore store{KeychainCorvathV3SessionStore::defaultService, "production", defaults, keychain};
    CorvathNativeSessionV3Controller controller{CorvathNativeAuthV3Client(QUrl("https://api.melnor.me"), http, clock), store, clock};

    int tokenRequests = 0;
    std::optional<platform::HttpResult> tokenFailure;
    QString issuedAccess;
    QString issuedRefresh;
    platform::HttpResult revokeAnswer = platform::HttpResponse{204, {}, {}, {}};
    QList<QByteArray> revokeBodies;
};

} // namespace

TEST(CorvathNativeSessionV3Controller, TenCallersShareOneRefreshAndOneGeneration)
{
    ControllerFixture f;
    f.seed(session(sessionT0 + 30));
    f.delayAnswers(1);
    std::vector<QCoro::Task<AuthorizationContext>> callers;
    for (int i = 0; i < 10; ++i)
        callers.push_back(f.controller.authorizationContext(60));
    f.scheduler.advance(1);
    std::vector<AuthorizationContext> contexts;
    for (auto &caller : callers)
        contexts.push_back(test::waitFor(std::move(caller)));
    EXPECT_EQ(f.tokenRequests, 1);
    for (const AuthorizationContext &context : contexts) {
        EXPECT_EQ(context.accessToken, f.issuedAccess);
        EXPECT_EQ(context.generation, contexts.front().generation);
        EXPECT_EQ(context.userId, "u-1");
    }
    EXPECT_EQ(f.writes(), 1);
    EXPECT_EQ(f.stored()->refreshToken, f.issuedRefresh);
}

TEST(CorvathNativeSessionV3Controller, RefreshesWhenTheTokenEndsWithinTheMinimumValidity)
{
    struct Case {
        qint64 expiresIn;
        qint64 minimumValidity;
        bool refreshes;
    };
    const Case cases[] = {{60, 60, true}, {61, 60, false}, {1, -100, false}, {0, -100, true}, {-5, 0, true}};
    for (const Case &c : cases) {
        ControllerFixture f;
        const CorvathNativeSessionV3 seeded = session(sessionT0 + c.expiresIn);
        f.seed(seeded);
        const AuthorizationContext context = test::waitFor(f.controller.authorizationContext(c.minimumValidity));
        EXPECT_EQ(f.tokenRequests, c.refreshes ? 1 : 0) << c.expiresIn << " " << c.minimumValidity;
        EXPECT_EQ(context.accessToken, c.refreshes ? f.issuedAccess : seeded.accessToken);
    }
}

TEST(CorvathNativeSessionV3Controller, ARefreshTokenThatEndsNowErasesTheSessionWithoutARequest)
{
    ControllerFixture f;
    f.seed(session(sessionT0 - 10, sessionT0));
    EXPECT_EQ(controllerFailureOf(f.controller.authorizationContext(60)), CorvathNativeSessionV3Controller::signInRequired());
    EXPECT_EQ(CorvathNativeSessionV3Controller::signInRequired(), Error::server(401, "AUTH_REQUIRED", L("account.error.loginFail")));
    EXPECT_EQ(f.tokenRequests, 0);
    EXPECT_FALSE(f.stored());
    EXPECT_FALSE(f.current());
}

TEST(CorvathNativeSessionV3Controller, ARejectedRefreshErasesTheSessionAndANetworkFailureKeepsIt)
{
    ControllerFixture rejected;
    rejected.seed(session(sessionT0));
    rejected.tokenFailure = problemAnswer(403, "FORBIDDEN");
    EXPECT_EQ(controllerFailureOf(rejected.controller.authorizationContext(60))->status(), 403);
    EXPECT_FALSE(rejected.current());
    EXPECT_FALSE(rejected.stored());

    ControllerFixture offline;
    offline.seed(session(sessionT0));
    offline.tokenFailure = platform::HttpError{platform::HttpError::Kind::unreachable, "refused"};
    EXPECT_EQ(controllerFailureOf(offline.controller.authorizationContext(60)), Error::network(L("error.net.generic")));
    EXPECT_TRUE(offline.current());
    offline.tokenFailure.reset();
    EXPECT_EQ(test::waitFor(offline.controller.authorizationContext(60)).accessToken, offline.issuedAccess);
    EXPECT_EQ(offline.tokenRequests, 2);
}

TEST(CorvathNativeSessionV3Controller, AnInstallDuringAFlightCancelsItAndItsWaitersAreSignedOut)
{
    ControllerFixture f;
    f.seed(session(sessionT0));
    f.delayAnswers(5);
    QCoro::Task<AuthorizationContext> waiter = f.controller.authorizationContext(60);
    ASSERT_EQ(f.http.requests().size(), 1u);
    const CorvathNativeSessionV3 fresh = session(sessionT0 + 3600, sessionT0 + 86400, "u-2");
    test::waitFor(f.controller.install(fresh));
    EXPECT_TRUE(f.http.requests().front().cancellation->isCancelled());
    f.scheduler.advance(5); // the old refresh is answered all the same
    EXPECT_EQ(controllerFailureOf(std::move(waiter)), CorvathNativeSessionV3Controller::signInRequired());
    EXPECT_EQ(f.current(), fresh);
    EXPECT_EQ(f.stored(), fresh);
}

TEST(CorvathNativeSessionV3Controller, ContextsAreCheckedAgainstTheSessionLifetime)
{
    ControllerFixture f;
    f.seed(session(sessionT0 + 3600));
    const AuthorizationContext before = test::waitFor(f.controller.authorizationContext(60));
    const AuthorizationContext renewed = test::waitFor(f.controller.authorizationContextAfterUnauthorized(before));
    EXPECT_EQ(f.tokenRequests, 1);
    EXPECT_EQ(renewed.accessToken, f.issuedAccess);
    EXPECT_EQ(renewed.generation, before.generation);
    // Another caller's 401 with the old token: the renewed one, without a second refresh.
    EXPECT_EQ(test::waitFor(f.controller.authorizationContextAfterUnauthorized(before)), renewed);
    EXPECT_EQ(f.tokenRequests, 1);
    test::waitFor(f.controller.requireCurrentAuthorizationContext(before));

    const CorvathNativeSessionV3 again = session(sessionT0 + 3600);
    test::waitFor(f.controller.install(again));
    EXPECT_EQ(controllerFailureOf(f.controller.authorizationContextAfterUnauthorized(renewed)), CorvathNativeSessionV3Controller::signInRequired());
    EXPECT_EQ(controllerFailureOf(f.controller.requireCurrentAuthorizationContext(renewed)), CorvathNativeSessionV3Controller::signInRequired());
    EXPECT_EQ(f.tokenRequests, 1);
    EXPECT_EQ(controllerFailureOf(f.controller.authorizationContextFor("u-2")), CorvathNativeSessionV3Controller::signInRequired());
    EXPECT_EQ(test::waitFor(f.controller.authorizationContextFor("u-1")).accessToken, again.accessToken);
}

TEST(CorvathNativeSessionV3Controller, AfterSignOutNoSessionIsReadEvenWhenClearingFailed)
{
    ControllerFixture f;
    f.seed(session(sessionT0 + 3600));
    f.keychain.fail(Place::dataProtection, test::FakeKeychain::Operation::remove, platform::Keychain::locked);
    f.keychain.fail(Place::login, test::FakeKeychain::Operation::remove, platform::Keychain::locked);
    const auto error = test::failureOf<CorvathV3SecureStoreError>(f.controller.signOut(true));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), platform::Keychain::locked);
    EXPECT_EQ(f.revokeBodies.size(), 1);
    f.keychain.calls.clear();
    EXPECT_FALSE(f.current());
    EXPECT_EQ(controllerFailureOf(f.controller.authorizationContext(60)), CorvathNativeSessionV3Controller::signInRequired());
    EXPECT_TRUE(f.keychain.calls.isEmpty());
}

TEST(CorvathNativeSessionV3Controller, SignOutRefreshesAnEndingTokenFirstAndRevokesTheNewOne)
{
    ControllerFixture f;
    f.seed(session(sessionT0 + 59));
    test::waitFor(f.controller.signOut(true));
    EXPECT_EQ(f.tokenRequests, 1);
    ASSERT_EQ(f.revokeBodies.size(), 1);
    EXPECT_TRUE(f.revokeBodies.front().contains(f.issuedRefresh.toUtf8()));
    EXPECT_EQ(f.http.requests().back().headers.last().second, "Bearer " + f.issuedAccess.toUtf8());
    EXPECT_FALSE(f.current());
    EXPECT_FALSE(f.stored());

    ControllerFixture refreshFails;
    refreshFails.seed(session(sessionT0 + 10));
    refreshFails.tokenFailure = problemAnswer(500, "INTERNAL");
    EXPECT_EQ(controllerFailureOf(refreshFails.controller.signOut(true)), Error::server(500, "INTERNAL", "No."));
    EXPECT_TRUE(refreshFails.revokeBodies.isEmpty());
    EXPECT_FALSE(refreshFails.current());
    EXPECT_FALSE(refreshFails.stored());

    ControllerFixture revokeFails;
    const CorvathNativeSessionV3 seeded = session(sessionT0 + 3600);
    revokeFails.seed(seeded);
    revokeFails.revokeAnswer = platform::HttpError{platform::HttpError::Kind::timedOut, "slow"};
    EXPECT_EQ(controllerFailureOf(revokeFails.controller.signOut(true)), Error::network(L("error.net.generic")));
    EXPECT_EQ(revokeFails.tokenRequests, 0);
    EXPECT_TRUE(revokeFails.revokeBodies.front().contains(seeded.refreshToken.toUtf8()));
    EXPECT_FALSE(revokeFails.current());
    EXPECT_FALSE(revokeFails.stored());

    ControllerFixture localOnly;
    localOnly.seed(session(sessionT0 + 3600));
    test::waitFor(localOnly.controller.signOut(false));
    EXPECT_TRUE(localOnly.http.requests().empty());
    EXPECT_FALSE(localOnly.stored());
}

TEST(CorvathNativeSessionV3Controller, AStoredSessionOfAnotherEnvironmentIsErasedAtFirstUse)
{
    ControllerFixture f;
    CorvathNativeSessionV3 elsewhere = session(sessionT0 + 3600);
    elsewhere.environment = "6f17ce23c63551905c93";
    f.seed(elsewhere);
    EXPECT_FALSE(f.current());
    EXPECT_FALSE(f.stored());
    EXPECT_FALSE(f.keychain.item(Place::dataProtection, f.store.sessionAccount()));
}

TEST(CorvathNativeSessionV3Controller, ASignOutAskedWhileAnInstallWaitsOnTheKeyringRunsAfterIt)
{
    ControllerFixture f;
    f.keychain.hold();
    QCoro::Task<void> install = f.controller.install(session(sessionT0 + 3600));
    QCoro::Task<void> signOut = f.controller.signOut(false);
    EXPECT_FALSE(install.isReady());
    EXPECT_FALSE(signOut.isReady());
    while (f.keychain.heldCount() > 0)
        f.keychain.release();
    test::waitFor(std::move(install));
    test::waitFor(std::move(signOut));
    EXPECT_FALSE(f.current());
    EXPECT_FALSE(f.stored());
}

TEST(CorvathNativeSessionV3Controller, AnInvalidInstallChangesNothing)
{
    ControllerFixture f;
    const CorvathNativeSessionV3 first = session(sessionT0 + 3600);
    f.seed(first);
    const AuthorizationContext context = test::waitFor(f.controller.authorizationContext(60));
    CorvathNativeSessionV3 broken = session(sessionT0 + 3600);
    broken.refreshToken.chop(1);
    EXPECT_EQ(controllerFailureOf(f.controller.install(broken)), Error::invalidServerResponse());
    test::waitFor(f.controller.requireCurrentAuthorizationContext(context));
    EXPECT_EQ(f.stored(), first);
}
