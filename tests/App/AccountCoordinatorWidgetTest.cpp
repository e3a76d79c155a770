#include "App/AppCoordinator.h"
#include "DAVev/Authenticator/AuthenticatorPanelController.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Routing/ActionRouter.h"
#include "Platform/Secrets/Keychain.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Net/AccountStore.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Settings/AccountSettingsView.h"
#include "Platform/Net/HttpClient.h"
#include "tests/App/CoordinatorHarness.h"
#include "tests/Support/FakeCorvathService.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/WaitForTask.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::CoordinatorHarness;

namespace {

// Coordinators, one after another, on one home's preferences and keyring, talking to the test
// service through the real transport.
struct AccountCoordinators {
    AccountCoordinators()
    {
        harness.environment = CorvathV3Environment{"development", server.url(""), CorvathV3Configuration::storageNamespace(server.url(""))};
        harness.transport = &http;
    }
    ~AccountCoordinators() { end(); }

    AppCoordinator &start()
    {
        end();
        coordinator.emplace(harness.services());
        EXPECT_TRUE(settle([&] { return !account().isBusy(); }));
        return *coordinator;
    }
    void end()
    {
        if (coordinator) {
            EXPECT_TRUE(settle([&] { return !account().isRefreshing() && !account().isBusy(); }));
        }
        coordinator.reset();
    }
    AccountStore &account() { return coordinator->account(); }
    AccountSettingsView *openAccountPage()
    {
        coordinator->openSettings();
        QApplication::processEvents();
        QWidget *window = coordinator->panel().settingsWindow();
        return window ? window->findChild<AccountSettingsView *>() : nullptr;
    }
    int requestsTo(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.path() == path;
        return count;
    }
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 10000); }

    CoordinatorHarness harness;
    test::LoopbackHttpsServer server;
    test::FakeCorvathService service{server};
    platform::HttpClient http{harness.scheduler, {server.authority()}};
    std::optional<AppCoordinator> coordinator;
};

} // namespace

TEST(AccountCoordinator, SignInStaysAcrossLaunchesAndSignOutRevokesOnce)
{
    AccountCoordinators f;
    f.start();
    AccountSettingsView *page = f.openAccountPage();
    ASSERT_NE(page, nullptr);
    page->findChild<QLineEdit *>("account.email")->setText(f.service.email);
    page->findChild<QLineEdit *>("account.password")->setText(f.service.password);
    QTest::mouseClick(page->findChild<PanelPlainButton *>("account.login"), Qt::LeftButton);
    ASSERT_TRUE(f.settle([&] { return f.account().isLoggedIn() && !f.account().isBusy(); }));
    EXPECT_FALSE(page->findChild<QWidget *>("account.signedIn")->isHidden());

    f.start();
    EXPECT_EQ(f.account().user()->userId, "u-1") << "the cached user shows at once";
    ASSERT_TRUE(f.settle([&] { return !f.account().isRefreshing(); }));

    // The page reads the coordinator's authenticator: with changes not yet synced it asks first.
    f.coordinator->authenticator().setHasUnsynced(true);
    page = f.openAccountPage();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->findChild<QPushButton *>("account.logout"), Qt::LeftButton);
    QMessageBox *alert = page->unsyncedAlert();
    ASSERT_NE(alert, nullptr) << "signed out without asking about unsynced changes";
    for (QAbstractButton *button : alert->buttons())
        if (alert->buttonRole(button) == QMessageBox::DestructiveRole)
            button->click();
    ASSERT_TRUE(f.settle([&] { return !f.account().isLoggedIn() && f.service.revoked; }));
    EXPECT_EQ(f.requestsTo("/api/v3/auth/native/revoke"), 1);

    f.start();
    EXPECT_FALSE(f.account().isLoggedIn());
}

TEST(AccountCoordinator, ActivationAndWakeEachRefreshAStaleAccount)
{
    AccountCoordinators f;
    f.start();
    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return f.requestsTo("/api/v3/tavrix/me") == 1 && !f.account().isRefreshing(); }));

    const auto activate = [] { emit qApp->applicationStateChanged(Qt::ApplicationActive); };
    const auto wake = [&] { f.harness.wake.wake(); };
    f.harness.scheduler.advance(AccountStore::refreshTTL);
    wake();
    activate();
    ASSERT_TRUE(f.settle([&] { return f.requestsTo("/api/v3/tavrix/me") == 2 && !f.account().isRefreshing(); }));
    activate();
    wake();
    QTest::qWait(50);
    EXPECT_EQ(f.requestsTo("/api/v3/tavrix/me"), 2) << "within the half hour nothing more";

    f.harness.scheduler.advance(AccountStore::refreshTTL);
    activate();
    ASSERT_TRUE(f.settle([&] { return f.requestsTo("/api/v3/tavrix/me") == 3 && !f.account().isRefreshing(); }));
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    f.harness.scheduler.advance(AccountStore::refreshTTL);
    QTest::qWait(50);
    EXPECT_EQ(f.requestsTo("/api/v3/tavrix/me"), 3) << "only becoming active refreshes";
}

TEST(AccountCoordinator, TheVaultFollowsTheSignedInUser)
{
    AccountCoordinators f;
    f.start();
    AuthenticatorStore &vault = f.coordinator->authenticator();
    const auto fileBytes = [&] {
        QFile file(vault.cache().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto keyStored = [&] { return f.harness.keychain.item(platform::Keychain::Place::login, "vdk").has_value(); };
    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return f.account().isLoggedIn() && !f.account().isRefreshing(); }));
    const OTPAccount otp{QUuid::createUuid(), QStringLiteral("GitHub"), QStringLiteral("octo"), OTPType::totp,
                         QByteArray("12345678901234567890"), OTPAlgorithm::sha1, OTPDigits::six(), 30, 0};
    // Before the recovery code is confirmed nothing may go to the cloud: the edit stays local.
    EXPECT_FALSE(test::waitFor(vault.add(otp)));
    ASSERT_EQ(vault.snapshot().accounts.size(), 1);
    const QByteArray sealed = fileBytes();
    ASSERT_FALSE(sealed.isEmpty());

    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(vault.isLocked()) << "resigning active locks";

    test::LogCapture log;
    test::waitFor(f.account().logout(AccountStore::SignOutReason::userInitiated));
    EXPECT_TRUE(vault.snapshot().isPristine());
    EXPECT_EQ(fileBytes(), sealed) << "unsynced changes stay for the next sign-in";
    EXPECT_TRUE(log.events().contains(QString::fromUtf8("auth: sign-out with unsynced vault \u2014 encrypted cache retained")));
    EXPECT_TRUE(keyStored());

    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return vault.snapshot().accounts.size() == 1 && !f.account().isRefreshing(); }));
    vault.setHasUnsynced(false);
    test::waitFor(f.account().logout(AccountStore::SignOutReason::userInitiated));
    ASSERT_TRUE(f.settle([&] { return !QFile::exists(vault.cache().filePath()); }));
    EXPECT_FALSE(keyStored()) << "a synced vault is forgotten with its key";
}

TEST(AccountCoordinator, TheVaultSyncsEndToEndThroughTheRealEngine)
{
    AccountCoordinators f;
    f.start();
    AuthenticatorStore &vault = f.coordinator->authenticator();
    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return f.account().isLoggedIn() && !f.account().isRefreshing(); }));
    const auto otp = [](const char *name) {
        return OTPAccount{QUuid::createUuid(), QStringLiteral("GitHub"), QString::fromLatin1(name), OTPType::totp,
                          QByteArray("12345678901234567890"), OTPAlgorithm::sha1, OTPDigits::six(), 30, 0};
    };
    EXPECT_FALSE(test::waitFor(vault.add(otp("octo"))));

    test::waitFor(vault.refresh());
    ASSERT_EQ(vault.cloudEncryptionState().kind, AuthenticatorStore::CloudEncryptionState::Kind::needsBackup);
    EXPECT_TRUE(vault.hasUnsynced());
    ASSERT_TRUE(test::waitFor(vault.confirmV3RecoveryBackup()));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1);
    EXPECT_TRUE(test::waitFor(vault.add(otp("cat"))));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 2);
    EXPECT_FALSE(f.service.vaultOf("u-1").envelope.contains("octo"));

    // A push still waiting when the account signs out changes nothing once it ends.
    f.service.injectFault("/api/v3/vaskor/sync/vault", test::FakeCorvathService::problem(503, "UNAVAILABLE", "Try later."));
    auto pending = vault.add(otp("late"));
    test::waitFor(f.account().logout(AccountStore::SignOutReason::userInitiated));
    EXPECT_FALSE(test::waitFor(std::move(pending)));
    EXPECT_TRUE(vault.snapshot().isPristine());
    EXPECT_EQ(vault.cloudEncryptionState().kind, AuthenticatorStore::CloudEncryptionState::Kind::checking);
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 2);
}

TEST(AccountCoordinator, ARejectedRefreshTokenSignsOutAndKeepsTheVaultFileAndItsKey)
{
    AccountCoordinators f;
    f.start();
    AuthenticatorStore &vault = f.coordinator->authenticator();
    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return f.account().isLoggedIn() && !f.account().isRefreshing(); }));
    test::waitFor(vault.refresh());
    ASSERT_TRUE(test::waitFor(vault.confirmV3RecoveryBackup()));
    const auto keyring = [&](const QString &account) {
        return f.harness.keychain.item(platform::Keychain::Place::dataProtection, account)
            .value_or(f.harness.keychain.item(platform::Keychain::Place::login, account).value_or(QByteArray()));
    };
    const QString materialAccount = KeychainCorvathV3SessionStore::vaultAccount("u-1", f.harness.environment.storageNamespace);
    const QByteArray material = keyring(materialAccount);
    ASSERT_FALSE(material.isEmpty());
    std::optional<AccountStore::SignOutReason> signedOut;
    QObject::connect(&f.account(), &AccountStore::signOutEvents, [&](AccountStore::SignOutReason reason) { signedOut = reason; });

    f.service.expireAccessToken();
    f.service.injectFault("/api/v3/auth/native/token",
                          test::FakeCorvathService::problem(401, "INVALID_GRANT", "The refresh token is not valid."));
    const OTPAccount otp{QUuid::createUuid(), QStringLiteral("GitHub"), QStringLiteral("octo"), OTPType::totp,
                         QByteArray("12345678901234567890"), OTPAlgorithm::sha1, OTPDigits::six(), 30, 0};
    EXPECT_FALSE(test::waitFor(vault.add(otp)));
    EXPECT_EQ(vault.snapshot().liveAccounts().size(), 1);
    EXPECT_TRUE(vault.hasUnsynced());
    QFile file(vault.cache().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sealed = file.readAll();
    file.close();

    // The account learns of the ended session at its next refresh.
    f.harness.scheduler.advance(AccountStore::refreshTTL);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(f.settle([&] { return !f.account().isLoggedIn() && !f.account().isRefreshing(); }));
    EXPECT_EQ(signedOut, AccountStore::SignOutReason::sessionExpired);
    EXPECT_TRUE(vault.snapshot().isPristine()) << "the store reset";
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sealed) << "the vault file stays";
    EXPECT_TRUE(keyring("vdk").size() > 0) << "with the key of the file";
    EXPECT_EQ(keyring(materialAccount), material) << "and the vault's keys";
}

TEST(AccountCoordinator, APanelShownBeforeTheSignInIsKnownRefreshesOnceItIs)
{
    AccountCoordinators f;
    f.start();
    AuthenticatorStore &vault = f.coordinator->authenticator();
    const auto syncRequests = [&] {
        int count = 0;
        for (const auto &request : f.server.requests())
            count += request.path().startsWith("/api/v3/vaskor/sync/");
        return count;
    };
    f.coordinator->router().run(ActionRef::feature(FeatureID::authenticator));
    QApplication::processEvents();
    ASSERT_NE(f.coordinator->authenticatorPanel(), nullptr);
    ASSERT_TRUE(f.coordinator->authenticatorPanel()->isVisible());
    EXPECT_EQ(syncRequests(), 0) << "signed out: the show fetched nothing";

    test::waitFor(f.account().login(f.service.email, f.service.password));
    EXPECT_TRUE(f.settle([&] {
        return vault.cloudEncryptionState().kind == AuthenticatorStore::CloudEncryptionState::Kind::needsBackup;
    })) << "the sign-in became known while the panel was up";

    f.coordinator->authenticatorPanel()->hide(false);
    test::waitFor(f.account().logout(AccountStore::SignOutReason::userInitiated));
    const int fetches = syncRequests();
    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return f.account().isLoggedIn() && !f.account().isRefreshing(); }));
    EXPECT_EQ(syncRequests(), fetches) << "a hidden panel gets no refresh";
}

// A screen scan takes the panel, and with it the focus, away: the vault stays open for the
// accounts it brings back. Any other loss of focus locks it.
TEST(AccountCoordinator, ResigningActiveDuringAScreenScanLeavesTheVaultOpen)
{
    AccountCoordinators f;
    f.start();
    AuthenticatorStore &vault = f.coordinator->authenticator();
    test::waitFor(f.account().login(f.service.email, f.service.password));
    ASSERT_TRUE(f.settle([&] { return f.account().isLoggedIn() && !f.account().isRefreshing(); }));
    vault.setLockEnabled(true);
    ASSERT_TRUE(vault.isLocked());
    vault.unlock();
    f.harness.ownerAuthentication.answer(platform::OwnerAuthentication::Outcome::authenticated);
    ASSERT_TRUE(f.settle([&] { return !vault.isLocked(); }));

    const qint64 loads = vault.loadGen();
    f.coordinator->router().run(ActionRef::feature(FeatureID::authenticator));
    ASSERT_TRUE(f.settle([&] {
        return vault.loadGen() > loads && vault.phase().kind != AuthenticatorStore::Phase::Kind::loading;
    })) << "the show's refresh ends";
    AuthenticatorPanelController &panel = *f.coordinator->authenticatorPanel();
    f.harness.grabber.hold = true;
    panel.scanScreenForOTP();
    ASSERT_TRUE(f.settle([&] {
        f.harness.scheduler.advance(AuthenticatorPanelController::repaintWait);
        return f.harness.grabber.isHolding();
    }));
    ASSERT_TRUE(panel.isScanning());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(vault.isLocked()) << "the scan's own loss of focus";

    f.harness.grabber.release();
    ASSERT_TRUE(f.settle([&] {
        f.harness.scheduler.runPending();
        return !panel.isScanning();
    }));
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(vault.isLocked()) << "any other loss of focus locks";
    panel.hide(false);
}
