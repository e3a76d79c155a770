#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/AuthenticatorV3Sync.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Net/AuthenticatorV3Authorizing.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Authenticator/VaultCryptoTestSupport.h"
#include "tests/Support/FakeAuthenticatorV3Sync.h"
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

// Another device keeps writing a vault in which accounts share ids: each read of it as the
// server's copy finds the accounts the read before it found, and adds none.
TEST(AuthenticatorStoreCloud, AServerCopyWithSharedIdsReadAgainAndAgainAddsNoAccount)
{
    CloudFixture f;
    f.first.addLocally({"local"});
    f.setUp(f.first);
    const AuthenticatorVaultKeyMaterial material = *test::waitFor(f.first.keys.loadVaultMaterial(vaultUser));
    VaultSyncSnapshot malformed;
    for (int index = 0; index < 12; ++index) {
        VaultAccount account = vaultRecord(QStringLiteral("s%1").arg(index));
        if (index % 4 != 0)
            account.otp.id = malformed.accounts.at(index - index % 4).id();
        malformed.accounts.append(account);
    }
    for (int read = 1; read <= 3; ++read) {
        f.service.store(AuthenticatorVaultCrypto::encrypt(malformed, vaultUser, material), f.service.revision + 1);
        f.first.refresh();
        EXPECT_EQ(f.first.liveNames().size(), 13) << "read " << read;
    }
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

namespace {

using CloudState = AuthenticatorStore::CloudEncryptionState;
using StorePhase = AuthenticatorStore::Phase;

std::exception_ptr syncFailure(AuthenticatorV3SyncError::Case value)
{
    return std::make_exception_ptr(AuthenticatorV3SyncError::of(value));
}

std::exception_ptr offline()
{
    return std::make_exception_ptr(AuthenticatorV3SyncError::api(CorvathV3APIError::network(QStringLiteral("offline"))));
}

AuthenticatorV3Remote serverVault(qint64 revision, const QStringList &names = {})
{
    VaultSyncSnapshot snapshot;
    for (const QString &name : names)
        snapshot.accounts.append(vaultRecord(name));
    return {true, snapshot, revision};
}

// A store driven by the scripted engine, for user "u-1".
struct ScriptedFixture {
    ScriptedFixture()
    {
        QDir(TestHome::path() + "/.tavrix").removeRecursively();
        store.setIsLoggedInProvider([this] { return user.has_value(); });
        store.setUserIdProvider([this] { return user; });
    }
    void refresh() { test::waitFor(store.refresh()); }
    QStringList liveNames() const
    {
        QStringList names;
        for (const VaultAccount &account : store.snapshot().liveAccounts())
            names << account.otp.accountName;
        return names;
    }

    ManualScheduler scheduler{1'700'000'000};
    FakeKeychain keychain;
    platform::Preferences preferences{TestHome::path() + "/scripted-preferences.json"};
    FakeOwnerAuthentication owner;
    FakeAuthenticatorV3Sync engine;
    std::optional<QString> user = QStringLiteral("u-1");
    AuthenticatorStore store{{QStringLiteral("production"), keychain, preferences, scheduler, owner}};
};

enum class Start { checking, ready, readyForAnother, needsBackup, needsRecovery, failed };
enum class Event {
    refreshFinds,
    refreshFindsNothing,
    refreshNeedsKey,
    refreshOffline,
    retryOffline,
    confirm,
    confirmFails,
    recover,
    recoverWrongCode,
    recoverOffline,
    reset,
    reconfigure,
    edit,
    count,
    countOffline,
    pullOffline,
};
constexpr Start allStarts[] = {Start::checking, Start::ready, Start::readyForAnother, Start::needsBackup, Start::needsRecovery, Start::failed};
constexpr int eventCount = int(Event::pullOffline) + 1;

void reach(ScriptedFixture &f, Start start)
{
    f.store.configureV3(f.engine);
    switch (start) {
    case Start::checking:
        break;
    case Start::ready:
        f.engine.remote = serverVault(7);
        f.refresh();
        break;
    case Start::readyForAnother:
        f.user = QStringLiteral("u-0");
        f.engine.remote = serverVault(7);
        f.refresh();
        f.user = QStringLiteral("u-1");
        break;
    case Start::needsBackup:
        f.refresh();
        break;
    case Start::needsRecovery:
        f.engine.failNext["fetch"] = syncFailure(AuthenticatorV3SyncError::Case::recoveryKeyRequired);
        f.refresh();
        break;
    case Start::failed:
        f.engine.failNext["fetch"] = offline();
        f.refresh();
        break;
    }
    f.engine.remote = {};
    f.engine.calls.clear();
}

std::optional<bool> play(ScriptedFixture &f, Event event)
{
    switch (event) {
    case Event::refreshFinds:
        f.engine.remote = serverVault(8);
        f.refresh();
        break;
    case Event::refreshFindsNothing:
        f.refresh();
        break;
    case Event::refreshNeedsKey:
        f.engine.failNext["fetch"] = syncFailure(AuthenticatorV3SyncError::Case::recoveryKeyRequired);
        f.refresh();
        break;
    case Event::refreshOffline:
        f.engine.failNext["fetch"] = offline();
        f.refresh();
        break;
    case Event::retryOffline:
        f.engine.failNext["fetch"] = offline();
        test::waitFor(f.store.retryV3EncryptionSetup());
        break;
    case Event::confirm:
        return test::waitFor(f.store.confirmV3RecoveryBackup());
    case Event::confirmFails:
        f.engine.failNext["push"] = offline();
        return test::waitFor(f.store.confirmV3RecoveryBackup());
    case Event::recover:
        f.engine.recovered = serverVault(8);
        return test::waitFor(f.store.recoverV3(QStringLiteral("  code-1\n")));
    case Event::recoverWrongCode:
        f.engine.failNext["recover"] = syncFailure(AuthenticatorV3SyncError::Case::invalidRecoveryKey);
        return test::waitFor(f.store.recoverV3(QStringLiteral("code-x")));
    case Event::recoverOffline:
        f.engine.failNext["recover"] = offline();
        return test::waitFor(f.store.recoverV3(QStringLiteral("code-1")));
    case Event::reset:
        f.store.resetSession();
        break;
    case Event::reconfigure:
        f.store.configureV3(f.engine);
        break;
    case Event::edit:
        return test::waitFor(f.store.add(vaultOtp("new")));
    case Event::count:
        f.engine.remote = serverVault(8);
        EXPECT_EQ(test::waitFor(f.store.localOnlyLiveCount()), 0);
        break;
    case Event::countOffline:
        f.engine.failNext["fetch"] = offline();
        EXPECT_EQ(test::waitFor(f.store.localOnlyLiveCount()), std::nullopt);
        break;
    case Event::pullOffline:
        f.engine.failNext["fetch"] = offline();
        test::waitFor(f.store.pullFromCloud());
        break;
    }
    return std::nullopt;
}

} // namespace

TEST(AuthenticatorStoreCloud, EveryStateAnswersEveryEventAsTheTableSays)
{
    const CloudState ready{StateKind::ready, {}};
    const CloudState backup{StateKind::needsBackup, QStringLiteral("code-1")};
    const CloudState recovery{StateKind::needsRecovery, {}};
    const CloudState failed{StateKind::failed, QStringLiteral("offline")};
    const StorePhase loaded{StorePhase::Kind::loaded, {}};
    const StorePhase offlinePhase{StorePhase::Kind::failed, QStringLiteral("offline")};
    const QStringList fetched{"fetch u-1"};
    const std::optional<CloudState> same;
    const std::optional<StorePhase> kept;
    const QList<Start> all(std::begin(allStarts), std::end(allStarts));
    const QList<Start> notBackup{Start::checking, Start::ready, Start::readyForAnother, Start::needsRecovery, Start::failed};
    const QList<Start> notReady{Start::checking, Start::readyForAnother, Start::needsBackup, Start::needsRecovery, Start::failed};

    struct Row {
        Event event;
        QList<Start> from;
        std::optional<CloudState> to; // absent: as before
        QStringList calls;
        std::optional<StorePhase> phase; // absent: as before
        std::optional<bool> result;
        bool withLocalAccount = false;
    };
    const Row rows[] = {
        {Event::refreshFinds, all, ready, fetched, loaded, {}},
        {Event::refreshFindsNothing, all, backup, {"fetch u-1", "fetchLegacyVault u-1", "prepareEncryption live=0 u-1"}, loaded, {}},
        {Event::refreshNeedsKey, all, recovery, fetched, StorePhase{StorePhase::Kind::failed, L10n::string("auth.v3.recovery.required")}, {}},
        {Event::refreshOffline, {Start::ready}, same, fetched, offlinePhase, {}},
        {Event::refreshOffline, notReady, failed, fetched, offlinePhase, {}},
        {Event::retryOffline, all, failed, fetched, offlinePhase, {}},
        {Event::confirm, {Start::needsBackup}, ready, {"push base=- u-1"}, loaded, true},
        {Event::confirm, notBackup, same, {}, kept, false},
        {Event::confirmFails, {Start::needsBackup}, backup, {"push base=- u-1"}, kept, false},
        {Event::confirmFails, notBackup, same, {}, kept, false},
        {Event::recover, all, ready, {"recover code-1 u-1"}, loaded, true},
        {Event::recoverWrongCode, all, recovery, {"recover code-x u-1"}, StorePhase{StorePhase::Kind::failed, L10n::string("auth.v3.recovery.invalid")}, false},
        {Event::recoverOffline, all, failed, {"recover code-1 u-1"}, offlinePhase, false},
        {Event::reset, all, CloudState{}, {}, StorePhase{}, {}},
        {Event::reconfigure, all, CloudState{}, {}, kept, {}},
        {Event::edit, {Start::ready}, same, {"push base=7 u-1"}, kept, true},
        {Event::edit, notReady, same, {}, kept, false},
        {Event::count, all, ready, fetched, kept, {}},
        {Event::countOffline, all, same, fetched, kept, {}},
        {Event::pullOffline, all, same, fetched, offlinePhase, {}},
        // With an account on screen a failure leaves the phase alone.
        {Event::recoverWrongCode, {Start::needsRecovery}, recovery, {"recover code-x u-1"}, kept, false, true},
        {Event::refreshOffline, {Start::ready}, same, fetched, kept, {}, true},
        {Event::refreshOffline, {Start::checking}, failed, fetched, kept, {}, true},
    };

    QSet<std::pair<int, int>> covered;
    for (const Row &row : rows) {
        for (const Start start : row.from) {
            if (!row.withLocalAccount) {
                EXPECT_FALSE(covered.contains({int(start), int(row.event)})) << "row given twice";
                covered.insert({int(start), int(row.event)});
            }
            SCOPED_TRACE(testing::Message() << "start " << int(start) << ", event " << int(row.event));
            ScriptedFixture f;
            if (row.withLocalAccount) {
                ASSERT_TRUE(test::waitFor(f.store.add(vaultOtp("local"))));
            }
            reach(f, start);
            const CloudState before = f.store.cloudEncryptionState();
            const std::optional<QString> ownerBefore = f.store.cloudEncryptionOwnerUserId();
            const StorePhase phaseBefore = f.store.phase();

            EXPECT_EQ(play(f, row.event), row.result);
            EXPECT_EQ(f.store.cloudEncryptionState(), row.to.value_or(before));
            const std::optional<QString> ownerAfter = !row.to ? ownerBefore
                                                   : row.to->kind == StateKind::checking ? std::nullopt
                                                                                         : std::optional<QString>(QStringLiteral("u-1"));
            EXPECT_EQ(f.store.cloudEncryptionOwnerUserId(), ownerAfter);
            EXPECT_EQ(f.engine.calls, row.calls);
            EXPECT_EQ(f.store.phase(), row.phase.value_or(phaseBefore));
            EXPECT_FALSE(f.store.isCloudEncryptionBusy());
            EXPECT_EQ(f.store.mutatingCount(), 0);
        }
    }
    EXPECT_EQ(covered.size(), std::size(allStarts) * eventCount) << "every state meets every event";
}

TEST(AuthenticatorStoreCloud, OfTwoRefreshesOnlyTheLaterOneApplies)
{
    ScriptedFixture f;
    LogCapture log;
    f.store.configureV3(f.engine);
    f.engine.hold = true;
    auto first = f.store.refresh();
    auto second = f.store.refresh();
    ASSERT_EQ(f.engine.heldCount(), 2u);
    f.engine.failNext["fetch"] = offline();
    f.engine.release(0);
    EXPECT_EQ(f.store.cloudEncryptionState(), CloudState{}) << "the earlier refresh's failure is dropped";
    EXPECT_TRUE(log.lines(Log::Level::error).isEmpty());
    f.engine.remote = serverVault(5, {"a"});
    f.engine.release(0);
    test::waitFor(std::move(first));
    test::waitFor(std::move(second));
    EXPECT_EQ(f.store.cloudEncryptionState().kind, StateKind::ready);
    EXPECT_EQ(f.store.baseUpdatedAt(), 5);
    EXPECT_EQ(f.liveNames(), QStringList{"a"});

    // The later one answering first applies; the earlier one's late answer does not undo it.
    auto third = f.store.refresh();
    auto fourth = f.store.refresh();
    f.engine.remote = serverVault(9, {"a", "b"});
    f.engine.release(1);
    f.engine.remote = serverVault(6, {"old"});
    f.engine.release(0);
    test::waitFor(std::move(third));
    test::waitFor(std::move(fourth));
    EXPECT_EQ(f.store.baseUpdatedAt(), 9);
    EXPECT_EQ(f.liveNames(), (QStringList{"a", "b"}));
    EXPECT_EQ(f.store.phase().kind, StorePhase::Kind::loaded);
}

TEST(AuthenticatorStoreCloud, ARefreshWaitingForTheFileStillFindsTheFilesAccounts)
{
    ScriptedFixture f;
    LogCapture log;
    AuthVaultCache cache{QStringLiteral("production"), f.keychain};
    ASSERT_TRUE(test::waitFor(cache.save({*f.user, {{vaultRecord("a"), vaultRecord("b")}, {}, {}}, 7, false})).saved);
    f.store.configureV3(f.engine);
    f.engine.hold = true;
    f.engine.failNext["fetch"] = offline();
    f.keychain.hold();
    auto load = f.store.loadCache();
    auto refresh = f.store.refresh();
    EXPECT_EQ(f.engine.heldCount(), 0u) << "the refresh waits for the file";
    f.keychain.release();
    EXPECT_EQ(f.liveNames(), (QStringList{"a", "b"})) << "the refresh that starts as the file is read keeps what it read";
    ASSERT_EQ(f.engine.heldCount(), 1u);
    f.engine.release(0);
    test::waitFor(std::move(load));
    test::waitFor(std::move(refresh));
    EXPECT_EQ(f.liveNames(), (QStringList{"a", "b"}));
    EXPECT_EQ(f.store.phase().kind, StorePhase::Kind::loaded) << "the codes stay up";
    ASSERT_EQ(log.lines(Log::Level::error).size(), 1);
    EXPECT_TRUE(log.lines(Log::Level::error).first().endsWith(QString::fromUtf8("\u2014 liveAccounts=2")));
}

TEST(AuthenticatorStoreCloud, AnEditPushWaitingWhileARefreshStartsAppliesNeitherOutcome)
{
    ScriptedFixture f;
    reach(f, Start::ready);
    f.engine.hold = true;
    auto edit = f.store.add(vaultOtp("new"));
    ASSERT_EQ(f.engine.calls, QStringList{"push base=7 u-1"});
    EXPECT_EQ(f.store.mutatingCount(), 1);
    auto refresh = f.store.refresh();
    f.engine.remote = serverVault(9, {"server"});
    f.engine.release(1);
    test::waitFor(std::move(refresh));
    EXPECT_EQ(f.liveNames(), QStringList{"new"}) << "no fetched vault is applied while a push is in flight";
    EXPECT_EQ(f.store.baseUpdatedAt(), 7);

    f.engine.release(0);
    EXPECT_FALSE(test::waitFor(std::move(edit))) << "the refresh made the push's outcome stale";
    EXPECT_EQ(f.store.baseUpdatedAt(), 7);
    EXPECT_TRUE(f.store.hasUnsynced());
    EXPECT_EQ(f.store.mutatingCount(), 0);
    EXPECT_EQ(f.store.cloudEncryptionState().kind, StateKind::ready);
}

TEST(AuthenticatorStoreCloud, AResetDuringTheFirstUploadFreesTheBusyFlagAndDropsTheOutcome)
{
    ScriptedFixture f;
    ASSERT_TRUE(test::waitFor(f.store.add(vaultOtp("local"))));
    reach(f, Start::needsBackup);
    f.engine.hold = true;
    auto upload = f.store.confirmV3RecoveryBackup();
    EXPECT_TRUE(f.store.isCloudEncryptionBusy());
    EXPECT_EQ(f.store.mutatingCount(), 1);
    f.store.resetSession();
    EXPECT_FALSE(f.store.isCloudEncryptionBusy()) << "at once, not when the upload ends";

    auto recovery = f.store.recoverV3(QStringLiteral("code-1"));
    EXPECT_TRUE(f.store.isCloudEncryptionBusy());
    f.engine.release(0);
    EXPECT_FALSE(test::waitFor(std::move(upload)));
    EXPECT_EQ(f.store.mutatingCount(), 0);
    EXPECT_EQ(f.store.cloudEncryptionState(), CloudState{});
    EXPECT_FALSE(f.store.baseUpdatedAt());
    EXPECT_TRUE(f.store.isCloudEncryptionBusy()) << "the stale upload leaves the recovery's flag alone";

    f.engine.recovered = serverVault(1, {"local"});
    f.engine.release(0);
    EXPECT_TRUE(test::waitFor(std::move(recovery)));
    EXPECT_FALSE(f.store.isCloudEncryptionBusy());
    EXPECT_EQ(f.store.cloudEncryptionState().kind, StateKind::ready);
}

TEST(AuthenticatorStoreCloud, TheConflictPathPublishesTheMergeAndASecondConflictKeepsIt)
{
    ScriptedFixture f;
    reach(f, Start::ready);
    const std::exception_ptr conflict = syncFailure(AuthenticatorV3SyncError::Case::conflict);
    f.engine.hold = true;
    auto edit = f.store.add(vaultOtp("local"));
    f.engine.failNext["push"] = conflict;
    f.engine.release(0);
    f.engine.remote = serverVault(9, {"server"});
    f.engine.release(0);
    ASSERT_EQ(f.engine.calls, (QStringList{"push base=7 u-1", "fetch u-1", "push base=9 u-1"}));
    EXPECT_EQ(f.liveNames(), (QStringList{"local", "server"})) << "the merge is published before its push";
    EXPECT_EQ(f.engine.pushed.back(), f.store.snapshot());

    f.engine.failNext["push"] = conflict;
    f.engine.release(0);
    EXPECT_FALSE(test::waitFor(std::move(edit)));
    EXPECT_EQ(f.engine.calls.size(), 3) << "no third push";
    EXPECT_EQ(f.liveNames(), (QStringList{"local", "server"})) << "the merge stays in memory";
    EXPECT_TRUE(f.store.hasUnsynced());
    EXPECT_EQ(f.store.mutatingCount(), 0);
}

TEST(AuthenticatorStoreCloud, CountsAndManualSyncsGoByLiveRecords)
{
    ScriptedFixture f;
    reach(f, Start::ready);
    const QByteArray shared("shared-counter-secret");
    OTPAccount localCounter = vaultOtp("h-local", QStringLiteral("Bank"), shared);
    localCounter.type = OTPType::hotp;
    localCounter.counter = 3;
    ASSERT_TRUE(test::waitFor(f.store.add(QList<OTPAccount>{vaultOtp("a"), vaultOtp("b"), localCounter})));
    ASSERT_TRUE(test::waitFor(f.store.deleteAccount(vaultOtp("b").id)));

    VaultSyncSnapshot server;
    VaultAccount serverCounter = vaultRecord("h-server", QStringLiteral("Bank"));
    serverCounter.otp.secret = shared;
    serverCounter.otp.type = OTPType::hotp;
    serverCounter.otp.counter = 8;
    VaultAccount tombstone = vaultRecord("t");
    tombstone.isDeleted = true;
    server.accounts = {vaultRecord("b"), vaultRecord("s"), tombstone, serverCounter};
    f.engine.remote = {true, server, 9};
    f.engine.calls.clear();

    EXPECT_EQ(test::waitFor(f.store.localOnlyLiveCount()), 2) << "a and h-local";
    EXPECT_EQ(test::waitFor(f.store.serverOnlyLiveCount()), 3) << "b, s and h-server; not the tombstone";
    EXPECT_EQ(f.engine.calls, (QStringList{"fetch u-1", "fetch u-1"}));

    test::waitFor(f.store.mergeWithCloud());
    QStringList names;
    for (const VaultAccount &account : f.store.snapshot().accounts) {
        names << account.otp.accountName;
        EXPECT_FALSE(account.isDeleted) << "tombstones are gone: " << account.otp.accountName.toStdString();
        if (account.otp.secret == shared) {
            EXPECT_EQ(account.otp.counter, 8u) << "the local copy with the higher counter";
        }
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"a", "b", "h-local", "s"}));
    EXPECT_EQ(f.engine.pushed.back(), f.store.snapshot());
    EXPECT_FALSE(f.store.hasUnsynced());

    f.engine.calls.clear();
    test::waitFor(f.store.pullFromCloud());
    EXPECT_EQ(f.engine.calls, QStringList{"fetch u-1"}) << "a pull writes nothing";
    EXPECT_EQ(f.store.snapshot(), server);
    EXPECT_EQ(f.store.baseUpdatedAt(), 9);
    EXPECT_FALSE(f.store.hasUnsynced());
}

TEST(AuthenticatorStoreCloud, AManualPushBeforeTheBackupIsConfirmedSendsNothing)
{
    ScriptedFixture f;
    ASSERT_TRUE(test::waitFor(f.store.add(vaultOtp("local"))));
    reach(f, Start::needsBackup);
    test::waitFor(f.store.pushToCloud());
    EXPECT_EQ(f.engine.calls, (QStringList{"fetch u-1", "fetchLegacyVault u-1", "prepareEncryption live=1 u-1"}));
    EXPECT_EQ(f.store.phase(), (StorePhase{StorePhase::Kind::failed, L10n::string("auth.v3.backup.required")}));
    EXPECT_TRUE(f.store.hasUnsynced());
}

// What the user adds shows at once, whether the cloud takes it or not: a kept search that would
// hide it is cleared (one it matches stays), and a folder or favourites view goes back to all.
TEST(AuthenticatorStoreCloud, AnAddedAccountIsListedWhateverThePushAnswers)
{
    using Filter = AuthenticatorStore::AuthFilter;
    const struct {
        const char *issuer;
        Filter filter;
        bool pushFails;
        QString queryAfter;
    } cases[] = {
        {"Newco", {}, true, ""},
        {"Newco", {}, false, ""},
        {"Zeta Bank", {}, true, "zet"},
        {"QRCorp", {Filter::Kind::favorites, {}}, true, ""},
        {"Zeta Bank", Filter::folder(QUuid::createUuid()), false, "zet"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.issuer);
        ScriptedFixture f;
        reach(f, Start::ready);
        f.store.setQuery(QStringLiteral("zet"));
        f.store.setSelectedFilter(c.filter);
        if (c.pushFails)
            f.engine.failNext[QStringLiteral("push")] = offline();
        test::waitFor(f.store.add(vaultOtp(QStringLiteral("me"), QString::fromLatin1(c.issuer))));
        EXPECT_EQ(f.store.query(), c.queryAfter);
        EXPECT_EQ(f.store.selectedFilter(), Filter{});
        QStringList listed;
        for (const VaultAccount &account : f.store.visibleAccounts())
            listed << account.otp.issuer.value_or(QString());
        EXPECT_EQ(listed, QStringList{QString::fromLatin1(c.issuer)});
    }
}
