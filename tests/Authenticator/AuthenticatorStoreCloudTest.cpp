#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/AuthenticatorV3Authorizing.h"
#include "DAVev/Authenticator/AuthenticatorV3Sync.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Authenticator/VaultCryptoTestSupport.h"
#include "tests/Support/FakeAuthenticatorV3Transport.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/FakeOwnerAuthentication.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

using StateKind = AuthenticatorStore::CloudEncryptionState::Kind;

class SignedInAuthorizer final : public AuthenticatorV3Authorizing {
public:
    QCoro::Task<AuthorizationContext> authorizationContextFor(QString) override { co_return AuthorizationContext(current); }
    QCoro::Task<void> requireCurrentAuthorizationContext(AuthorizationContext) override { co_return; }
    AuthorizationContext current{QString(43, QLatin1Char('a')), vaultUser, QUuid::createUuid()};
};

// One computer of the user: its own keyring, engine and store, against the shared service.
struct Device {
    Device(FakeAuthenticatorV3Transport &service, SignedInAuthorizer &authorizer, ManualScheduler &scheduler, const QString &name)
        : preferences(TestHome::path() + "/" + name + "-preferences.json"),
          keys(KeychainCorvathV3SessionStore::defaultService, QStringLiteral("production"), preferences, keychain),
          engine(service, keys, authorizer), store({QStringLiteral("production"), keychain, preferences, scheduler, owner})
    {
        store.setIsLoggedInProvider([] { return true; });
        store.setUserIdProvider([] { return std::optional<QString>(vaultUser); });
    }
    void addLocally(const QStringList &names)
    {
        for (const QString &name : names)
            ASSERT_TRUE(test::waitFor(store.add(vaultOtp(name))));
    }
    QStringList liveNames() const
    {
        QStringList names;
        for (const VaultAccount &account : store.snapshot().liveAccounts())
            names << account.otp.accountName;
        names.sort();
        return names;
    }
    void refresh() { test::waitFor(store.refresh()); }

    FakeKeychain keychain;
    platform::Preferences preferences;
    FakeOwnerAuthentication owner;
    KeychainCorvathV3SessionStore keys;
    AuthenticatorV3Sync engine;
    AuthenticatorStore store;
};

struct CloudFixture {
    CloudFixture()
    {
        QDir(TestHome::path() + "/.tavrix").removeRecursively();
        service.actsAsService = true;
    }
    // A device on which the vault is set up and confirmed.
    void setUp(Device &device)
    {
        device.store.configureV3(device.engine);
        device.refresh();
        ASSERT_EQ(device.store.cloudEncryptionState().kind, StateKind::needsBackup);
        ASSERT_TRUE(test::waitFor(device.store.confirmV3RecoveryBackup()));
    }

    ManualScheduler scheduler{1'700'000'000};
    FakeAuthenticatorV3Transport service{scheduler};
    SignedInAuthorizer authorizer;
    Device first{service, authorizer, scheduler, "first"};
};

} // namespace

TEST(AuthenticatorStoreCloud, FirstDeviceBacksUpConfirmsAndPushesEdits)
{
    CloudFixture f;
    LogCapture log;
    f.first.addLocally({"a", "b", "c"});
    f.first.store.configureV3(f.first.engine);
    EXPECT_FALSE(test::waitFor(f.first.store.add(vaultOtp("d")))) << "no push before the backup is confirmed";
    EXPECT_TRUE(f.service.puts.empty());
    EXPECT_TRUE(f.first.store.hasUnsynced());

    f.first.refresh();
    const auto state = f.first.store.cloudEncryptionState();
    ASSERT_EQ(state.kind, StateKind::needsBackup);
    EXPECT_EQ(state.text.size(), 43);
    EXPECT_TRUE(f.first.store.hasUnsynced());
    EXPECT_FALSE(f.first.store.baseUpdatedAt());
    EXPECT_TRUE(log.lines(Log::Level::error).contains(
        QString::fromUtf8("auth: refresh: server had 0 live vs local 4 \u2014 merged to 4, kept local")));

    f.first.refresh();
    EXPECT_EQ(f.first.store.cloudEncryptionState(), state) << "the same code is offered again";
    EXPECT_TRUE(test::waitFor(f.first.store.confirmV3RecoveryBackup()));
    EXPECT_EQ(f.first.store.cloudEncryptionState().kind, StateKind::ready);
    EXPECT_EQ(f.first.store.baseUpdatedAt(), 1);
    EXPECT_FALSE(f.first.store.hasUnsynced());
    EXPECT_FALSE(f.first.store.isCloudEncryptionBusy());

    EXPECT_TRUE(test::waitFor(f.first.store.add(vaultOtp("e"))));
    EXPECT_EQ(f.first.store.baseUpdatedAt(), 2);
    EXPECT_EQ(f.first.store.mutatingCount(), 0);
    const QByteArray stored = QByteArray::fromStdString(f.service.vault.envelope->toJson().dump());
    for (const QByteArray &secret : {QByteArray("GitHub"), QByteArray("12345678901234567890"), QByteArray("12345678901234567890").toBase64()})
        EXPECT_FALSE(stored.contains(secret));
    EXPECT_FALSE(stored.contains(state.text.toLatin1()));
}

TEST(AuthenticatorStoreCloud, SecondDeviceRecoversMergesAndBothSeeEachOthersAdds)
{
    CloudFixture f;
    f.first.addLocally({"a", "b"});
    f.setUp(f.first);
    const QString code = AuthenticatorVaultCrypto::recoveryCode(*test::waitFor(f.first.keys.loadVaultMaterial(vaultUser)));

    Device second{f.service, f.authorizer, f.scheduler, "second"};
    second.addLocally({"local-only"});
    second.store.configureV3(second.engine);
    second.refresh();
    EXPECT_EQ(second.store.cloudEncryptionState().kind, StateKind::needsRecovery);
    EXPECT_FALSE(test::waitFor(second.store.recoverV3(QString(code).replace(0, 1, code[0] == 'A' ? "B" : "A"))));
    EXPECT_EQ(second.store.cloudEncryptionState().kind, StateKind::needsRecovery);
    const QString spaced = QStringLiteral(" ") + code.left(20) + QStringLiteral(" ") + code.mid(20) + QStringLiteral("\n");
    EXPECT_TRUE(test::waitFor(second.store.recoverV3(spaced)));
    EXPECT_EQ(second.store.cloudEncryptionState().kind, StateKind::ready);
    EXPECT_EQ(second.liveNames(), (QStringList{"a", "b", "local-only"}));
    EXPECT_TRUE(second.store.hasUnsynced());
    EXPECT_EQ(f.service.puts.size(), 1u) << "recovery pushes nothing";

    EXPECT_TRUE(test::waitFor(second.store.add(vaultOtp("c"))));
    EXPECT_EQ(f.service.revision, 2);
    f.first.refresh();
    EXPECT_EQ(f.first.liveNames(), (QStringList{"a", "b", "c", "local-only"}));
}

TEST(AuthenticatorStoreCloud, AConflictMergesOnceAndKeepsBothSidesEdits)
{
    CloudFixture f;
    f.first.addLocally({"a", "b"});
    f.setUp(f.first);
    Device second{f.service, f.authorizer, f.scheduler, "second"};
    second.store.configureV3(second.engine);
    second.refresh();
    ASSERT_TRUE(test::waitFor(second.store.recoverV3(AuthenticatorVaultCrypto::recoveryCode(*test::waitFor(f.first.keys.loadVaultMaterial(vaultUser))))));

    const QUuid doomed = vaultOtp("b").id;
    ASSERT_TRUE(test::waitFor(second.store.deleteAccount(doomed)));
    ASSERT_TRUE(test::waitFor(second.store.add(vaultOtp("from-second"))));
    ASSERT_TRUE(test::waitFor(f.first.store.add(vaultOtp("from-first")))) << "the stale base meets the conflict, merges and pushes";
    EXPECT_EQ(f.first.liveNames(), (QStringList{"a", "from-first", "from-second"}));
    EXPECT_EQ(f.first.store.baseUpdatedAt(), f.service.revision);
    EXPECT_FALSE(f.first.store.hasUnsynced());

    // A manual push against a server that moved on is not retried.
    ASSERT_TRUE(test::waitFor(second.store.add(vaultOtp("again"))));
    f.service.putAnswers.push_back([]() -> AuthenticatorV3PutResult {
        throw CorvathV3APIError::http(409, QStringLiteral("SYNC_CONFLICT"), QStringLiteral("Changed."), QStringLiteral("r"));
    });
    const std::size_t before = f.service.puts.size();
    test::waitFor(f.first.store.pushToCloud());
    EXPECT_EQ(f.first.store.phase(), (AuthenticatorStore::Phase{AuthenticatorStore::Phase::Kind::failed, L10n::string("auth.sync.checkFail")}));
    EXPECT_EQ(f.service.puts.size(), before + 1);
}

TEST(AuthenticatorStoreCloud, FailuresKeepTheLocalVaultAndSayWhy)
{
    CloudFixture f;
    LogCapture log;
    f.first.addLocally({"a", "b", "c"});
    f.setUp(f.first);
    f.service.fetchFailure = CorvathV3APIError::http(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("Down."), QStringLiteral("req-9"));
    f.first.refresh();
    EXPECT_EQ(f.first.store.cloudEncryptionState().kind, StateKind::ready) << "a passing failure keeps ready";
    EXPECT_EQ(f.first.liveNames(), (QStringList{"a", "b", "c"}));
    const QString line = log.lines(Log::Level::error).last();
    EXPECT_TRUE(line.startsWith("auth: refresh failed: api(http(status=503, code=UNAVAILABLE, requestId=req-9))")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QString::fromUtf8(" \u2014 liveAccounts=3")));

    f.service.putAnswers.push_back([]() -> AuthenticatorV3PutResult {
        throw CorvathV3APIError::http(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("Down."), QStringLiteral("r"));
    });
    EXPECT_FALSE(test::waitFor(f.first.store.add(vaultOtp("d"))));
    EXPECT_TRUE(f.first.store.hasUnsynced());
    EXPECT_EQ(f.first.liveNames(), (QStringList{"a", "b", "c", "d"}));

    Device other{f.service, f.authorizer, f.scheduler, "other"};
    other.store.configureV3(other.engine);
    f.service.fetchFailure = CorvathV3APIError::network(QStringLiteral("offline"));
    other.refresh();
    EXPECT_EQ(other.store.cloudEncryptionState(),
              (AuthenticatorStore::CloudEncryptionState{StateKind::failed, QStringLiteral("offline")}));
    EXPECT_EQ(other.store.phase().kind, AuthenticatorStore::Phase::Kind::failed);
}

TEST(AuthenticatorStoreCloud, MessagesForEveryError)
{
    const auto text = [](auto error) { return AuthenticatorStore::message(std::make_exception_ptr(error)); };
    using Case = AuthenticatorV3SyncError::Case;
    EXPECT_EQ(text(CorvathV3APIError::http(500, "X", "The server says.", "r")), "The server says.");
    EXPECT_EQ(text(AuthenticatorV3SyncError::api(CorvathV3APIError::invalidResponse())), L10n::string("error.net.requestFail"));
    EXPECT_EQ(text(AuthenticatorV3SyncError::of(Case::conflict)), L10n::string("auth.sync.checkFail"));
    EXPECT_EQ(text(AuthenticatorV3SyncError::of(Case::invalidRecoveryKey)), L10n::string("auth.v3.recovery.invalid"));
    EXPECT_EQ(text(AuthenticatorV3SyncError::of(Case::recoveryKeyRequired)), L10n::string("auth.v3.recovery.required"));
    EXPECT_EQ(text(AuthenticatorV3SyncError::of(Case::encryptionSetupRequired)), L10n::string("auth.v3.backup.required"));
    EXPECT_EQ(text(AuthenticatorV3SyncError::crypto()), L10n::string("auth.v3.crypto.failed"));
    EXPECT_EQ(text(AuthenticatorV3SyncError::crypto(platform::Keychain::locked)),
              L10n::string(QStringLiteral("keychain.error.") + platform::Keychain::statusName(platform::Keychain::locked)));
    EXPECT_EQ(text(std::runtime_error("x")), L10n::string("error.net.generic"));
    EXPECT_NE(L10n::string("auth.v3.crypto.failed"), "auth.v3.crypto.failed");
}
