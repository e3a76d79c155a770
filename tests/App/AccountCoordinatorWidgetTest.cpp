#include "App/AppCoordinator.h"
#include "DAVev/Authenticator/AuthEncryptionSection.h"
#include "DAVev/Authenticator/AuthField.h"
#include "DAVev/Authenticator/AuthSettingsView.h"
#include "DAVev/Authenticator/AuthSyncSection.h"
#include "DAVev/Authenticator/AuthenticatorPanelController.h"
#include "DAVev/Authenticator/AuthenticatorPanelView.h"
#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Clipboard/ClipboardController.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Clipboard/ClipboardWatcher.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/OffScreenWait.h"
#include "DAVev/Panel/PanelLabel.h"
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
#include "tests/Support/ShownMessageBox.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::CoordinatorHarness;

namespace {

// The test service on loopback HTTPS, shared by the computers of one user.
struct CorvathOnLoopback {
    int requestsTo(const QByteArray &path) const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.path() == path;
        return count;
    }

    test::LoopbackHttpsServer server;
    test::FakeCorvathService service{server};
};

// Coordinators of one computer, one after another, on one home's preferences and keyring,
// talking to the test service through the real transport.
struct AccountComputer {
    explicit AccountComputer(test::LoopbackHttpsServer &server)
        : http(harness.scheduler, {server.authority()})
    {
        harness.environment = CorvathV3Environment{"development", server.url(""), CorvathV3Configuration::storageNamespace(server.url(""))};
        harness.transport = &http;
    }
    ~AccountComputer() { end(); }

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
    // Signed in with the service's password and the identity read.
    bool signIn(const test::FakeCorvathService &service)
    {
        test::waitFor(account().login(service.email, service.password));
        return settle([&] { return account().isLoggedIn() && !account().isRefreshing(); });
    }
    AccountSettingsView *openAccountPage()
    {
        coordinator->openSettings();
        QApplication::processEvents();
        QWidget *window = coordinator->panel().settingsWindow();
        return window ? window->findChild<AccountSettingsView *>() : nullptr;
    }
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 10000); }

    CoordinatorHarness harness;
    platform::HttpClient http;
    std::optional<AppCoordinator> coordinator;
};

struct AccountCoordinators : CorvathOnLoopback, AccountComputer {
    AccountCoordinators()
        : AccountComputer(server)
    {
    }
};

using EncryptionKind = AuthenticatorStore::CloudEncryptionState::Kind;

// The authenticator panel shown and unlocked by its owner, and once its refresh has decided
// the cloud's state, the settings sheet opened by a click on the gear.
AuthSettingsView *openAuthenticatorSettings(AccountComputer &c, EncryptionKind expected)
{
    AuthenticatorStore &vault = c.coordinator->authenticator();
    c.coordinator->router().run(ActionRef::feature(FeatureID::authenticator));
    EXPECT_TRUE(c.settle([&] { return c.harness.ownerAuthentication.openPrompts() > 0; })) << "the locked vault asks its owner";
    c.harness.ownerAuthentication.answer(platform::OwnerAuthentication::Outcome::authenticated);
    const bool decided = c.settle([&] {
        return !vault.isLocked() && vault.cloudEncryptionState().kind == expected
            && vault.phase().kind != AuthenticatorStore::Phase::Kind::loading;
    });
    EXPECT_TRUE(decided) << "the cloud's state stayed " << int(vault.cloudEncryptionState().kind);
    if (!decided)
        return nullptr;
    c.harness.scheduler.advance(0.5);
    QApplication::processEvents();
    AuthenticatorPanelView *view = c.coordinator->authenticatorPanel()->view();
    for (auto *gear : view->findChildren<QAbstractButton *>("settings"))
        if (gear->isVisibleTo(view))
            QTest::mouseClick(gear, Qt::LeftButton);
    QApplication::processEvents();
    return qobject_cast<AuthSettingsView *>(view->currentPage());
}

// What a new computer starts from: nothing of the user's in its home.
void emptyTheHome()
{
    for (const char *folder : {".config", ".local", ".cache", ".tavrix"})
        QDir(test::TestHome::path() + "/" + folder).removeRecursively();
    for (const char *folder : {".config", ".local/share", ".cache", ".local/state"})
        QDir().mkpath(test::TestHome::path() + "/" + folder);
}

OTPAccount serviceAccount(const char *name)
{
    return OTPAccount{QUuid::createUuid(), QStringLiteral("GitHub"), QString::fromLatin1(name), OTPType::totp,
                      QByteArray("12345678901234567890"), OTPAlgorithm::sha1, OTPDigits::six(), 30, 0};
}

QStringList liveNames(const AuthenticatorStore &vault)
{
    QStringList names;
    for (const VaultAccount &record : vault.snapshot().liveAccounts())
        names << record.otp.accountName;
    names.sort();
    return names;
}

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
    ASSERT_TRUE(f.signIn(f.service));
    const OTPAccount otp = serviceAccount("octo");
    // Before the recovery code is confirmed nothing may go to the cloud: the edit stays local.
    EXPECT_FALSE(test::waitFor(vault.add(otp)));
    ASSERT_EQ(vault.snapshot().accounts.size(), 1);
    const QByteArray sealed = fileBytes();
    ASSERT_FALSE(sealed.isEmpty());

    // Our own windows pass the keyboard on through a moment of holding none.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    f.harness.scheduler.advance(AppCoordinator::focusLossLockDelay / 2);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    f.harness.scheduler.advance(AppCoordinator::focusLossLockDelay);
    EXPECT_FALSE(vault.isLocked()) << "the keyboard came back within the spell";
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    f.harness.scheduler.advance(AppCoordinator::focusLossLockDelay);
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
    ASSERT_TRUE(f.signIn(f.service));
    EXPECT_FALSE(test::waitFor(vault.add(serviceAccount("octo"))));

    test::waitFor(vault.refresh());
    ASSERT_EQ(vault.cloudEncryptionState().kind, AuthenticatorStore::CloudEncryptionState::Kind::needsBackup);
    EXPECT_TRUE(vault.hasUnsynced());
    ASSERT_TRUE(test::waitFor(vault.confirmV3RecoveryBackup()));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1);
    EXPECT_TRUE(test::waitFor(vault.add(serviceAccount("cat"))));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 2);
    EXPECT_FALSE(f.service.vaultOf("u-1").envelope.contains("octo"));

    // A push still waiting when the account signs out changes nothing once it ends.
    f.service.injectFault("/api/v3/vaskor/sync/vault", test::FakeCorvathService::problem(503, "UNAVAILABLE", "Try later."));
    auto pending = vault.add(serviceAccount("late"));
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
    ASSERT_TRUE(f.signIn(f.service));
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
    const OTPAccount otp = serviceAccount("octo");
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
    ASSERT_TRUE(f.signIn(f.service));
    EXPECT_EQ(syncRequests(), fetches) << "a hidden panel gets no refresh";
}

// A screen scan takes the panel, and with it the focus, away: the vault stays open for the
// accounts it brings back. Any other loss of focus locks it.
TEST(AccountCoordinator, ResigningActiveDuringAScreenScanLeavesTheVaultOpen)
{
    AccountCoordinators f;
    f.start();
    AuthenticatorStore &vault = f.coordinator->authenticator();
    ASSERT_TRUE(f.signIn(f.service));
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
        f.harness.scheduler.advance(OffScreenWait::repaintWait);
        return f.harness.grabber.isHolding();
    }));
    ASSERT_TRUE(panel.isScanning());
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    f.harness.scheduler.advance(AppCoordinator::focusLossLockDelay);
    EXPECT_FALSE(vault.isLocked()) << "the scan's own loss of focus";

    f.harness.grabber.release();
    ASSERT_TRUE(f.settle([&] {
        f.harness.scheduler.runPending();
        return !panel.isScanning();
    }));
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    f.harness.scheduler.advance(AppCoordinator::focusLossLockDelay);
    EXPECT_TRUE(vault.isLocked()) << "any other loss of focus locks";
    panel.hide(false);
}

// The first computer saves the recovery code and confirms it, which uploads the first sealed
// vault; a second one opens that vault with the code. All through the settings sheet's own
// buttons, against the service over TLS.
TEST(AccountCoordinator, TheRecoveryCodeSavedOnOneComputerOpensTheVaultOnAnother)
{
    AccountCoordinators f;
    f.start();
    AuthenticatorStore &vault = f.coordinator->authenticator();
    ASSERT_TRUE(f.signIn(f.service));
    EXPECT_FALSE(test::waitFor(vault.add(serviceAccount("octo")))) << "nothing goes to the cloud before the code is saved";

    AuthSettingsView *sheet = openAuthenticatorSettings(f, EncryptionKind::needsBackup);
    ASSERT_NE(sheet, nullptr);
    AuthEncryptionSection &encryption = *sheet->encryptionSection();
    AuthSyncSection &sync = *sheet->syncSection();
    ASSERT_EQ(encryption.shownKind(), EncryptionKind::needsBackup);
    const QString code = vault.cloudEncryptionState().text;
    EXPECT_EQ(encryption.codeLine()->text(), code);
    EXPECT_DOUBLE_EQ(sync.opacity(), AuthSyncSection::dimmedOpacity);
    EXPECT_FALSE(sync.mergeButton()->isEnabledTo(sheet));
    EXPECT_TRUE(sync.unsyncedBadge()->isVisibleTo(sheet));

    QTest::mouseClick(encryption.copyButton(), Qt::LeftButton);
    const test::FakePasteboard::Content offered = f.harness.pasteboard.content();
    EXPECT_EQ(offered.value(platform::Pasteboard::plainText), code.toUtf8());
    EXPECT_EQ(offered.value(ClipboardWatcher::passwordManagerHint), "secret");
    EXPECT_TRUE(offered.contains(ClipboardController::concealedType));
    f.harness.scheduler.runPending();
    QApplication::processEvents();
    EXPECT_EQ(encryption.copyButton()->text(), L("auth.v3.copied"));
    f.coordinator->clipboard().store().flushNow();
    for (const ClipboardItem &item : f.coordinator->clipboard().store().items())
        EXPECT_NE(item.preview, code) << "the history keeps no recovery code";
    f.harness.scheduler.advance(59.9);
    EXPECT_EQ(f.harness.pasteboard.text(), code);
    f.harness.scheduler.advance(0.1);
    EXPECT_TRUE(f.harness.pasteboard.content().isEmpty()) << "cleared after a minute";
    EXPECT_EQ(encryption.copyButton()->text(), L("auth.v3.copied"));

    QTest::mouseClick(encryption.confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(f.settle([&] { return encryption.shownKind() == EncryptionKind::ready && !vault.isCloudEncryptionBusy(); }));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1) << "the confirm uploaded the first sealed vault";
    EXPECT_EQ(encryption.codeLine(), nullptr);
    EXPECT_EQ(sync.opacity(), 1);
    EXPECT_TRUE(sync.mergeButton()->isEnabledTo(sheet));
    EXPECT_FALSE(sync.unsyncedBadge()->isVisibleTo(sheet));
    EXPECT_NE(sync.lastSyncLine()->text(), L("auth.sync.never"));

    // An edit the service refused stays here: a pull would drop it and says so; a push asks
    // nothing, since the cloud holds nothing this computer lacks.
    f.service.injectFault("/api/v3/vaskor/sync/vault", test::FakeCorvathService::problem(503, "UNAVAILABLE", "Try later."));
    EXPECT_FALSE(test::waitFor(vault.add(serviceAccount("cat"))));
    QApplication::processEvents();
    EXPECT_TRUE(sync.unsyncedBadge()->isVisibleTo(sheet));
    QTest::mouseClick(sync.pullButton(), Qt::LeftButton);
    ASSERT_TRUE(f.settle([] { return test::shownMessageBox() != nullptr; }));
    QMessageBox *question = test::shownMessageBox();
    EXPECT_EQ(question->text(), "Pulling removes 1 account that is only on this computer.");
    for (QAbstractButton *button : question->buttons())
        if (question->buttonRole(button) == QMessageBox::RejectRole)
            button->click();
    QApplication::processEvents();
    EXPECT_EQ(test::shownMessageBox(), nullptr);
    EXPECT_EQ(liveNames(vault), (QStringList{"cat", "octo"})) << "Cancel pulls nothing";
    QTest::mouseClick(sync.pushButton(), Qt::LeftButton);
    ASSERT_TRUE(f.settle([&] { return f.service.vaultOf("u-1").revision == 2 && !vault.hasUnsynced(); }));
    EXPECT_EQ(test::shownMessageBox(), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(sync.unsyncedBadge()->isVisibleTo(sheet));
    f.coordinator->authenticatorPanel()->hide(false);
    f.end();

    emptyTheHome();
    AccountComputer second(f.server);
    second.start();
    AuthenticatorStore &other = second.coordinator->authenticator();
    ASSERT_TRUE(second.signIn(f.service));
    sheet = openAuthenticatorSettings(second, EncryptionKind::needsRecovery);
    ASSERT_NE(sheet, nullptr);
    AuthEncryptionSection &entry = *sheet->encryptionSection();
    ASSERT_EQ(entry.shownKind(), EncryptionKind::needsRecovery);
    EXPECT_DOUBLE_EQ(sheet->syncSection()->opacity(), AuthSyncSection::dimmedOpacity);
    EXPECT_FALSE(entry.recoverButton()->isEnabled());
    QTest::keyClicks(entry.recoveryField(), QStringLiteral(" ") + code + QStringLiteral(" "));
    QTest::mouseClick(entry.recoverButton(), Qt::LeftButton);
    ASSERT_TRUE(second.settle([&] { return entry.shownKind() == EncryptionKind::ready && !other.isCloudEncryptionBusy(); }));
    EXPECT_EQ(liveNames(other), (QStringList{"cat", "octo"})) << "the first computer's vault, opened";
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 2) << "a recovery writes nothing";
    EXPECT_EQ(sheet->syncSection()->opacity(), 1);
    EXPECT_TRUE(sheet->syncSection()->mergeButton()->isEnabledTo(sheet));
    second.coordinator->authenticatorPanel()->hide(false);
}
