#include "DAVev/Authenticator/AuthenticatorStore.h"

#include "DAVev/Authenticator/AuthVaultCache.h"
#include "DAVev/Authenticator/AuthenticatorVaultCrypto.h"
#include "DAVev/Authenticator/Engine/Base32.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/FakeOwnerAuthentication.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

using StateKind = AuthenticatorStore::CloudEncryptionState::Kind;

const QByteArray vaultPath = "/api/v3/vaskor/sync/vault";

QString madeFolder(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

OTPAccount serviceOtp(const QString &name)
{
    return vaultOtp(name, QStringLiteral("Issuer of ") + name, name.toUtf8() + "-secret-bytes");
}

// One computer of the user against the test service: its own home, preferences and keyring,
// the account restored from the session stored there, and the vault store wired to that
// account's session and the real transport as the coordinator wires it.
struct ServiceDevice {
    ServiceDevice(AccountFixture &f, const QString &name)
        : fixture(f), home(madeFolder(TestHome::path() + "/" + name)), preferences(home + "/preferences.json"),
          keys(KeychainCorvathV3SessionStore::defaultService, f.environment.storageNamespace, preferences, keychain)
    {
        f.storeSessionIn(preferences, keychain);
        account.emplace(f.environment, f.http, keychain, preferences, f.workspace, f.scheduler);
        // The vault file lives in the home its store is made in.
        const QByteArray testHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        vault.emplace(AuthenticatorStore::Services{f.environment.storageNamespace, keychain, preferences, f.scheduler, owner});
        file.emplace(f.environment.storageNamespace, keychain);
        qputenv("HOME", testHome);
        vault->setIsLoggedInProvider([this] { return account->isLoggedIn(); });
        vault->setUserIdProvider([this] { return account->user() ? std::optional<QString>(account->user()->userId) : std::nullopt; });
        vault->configureV3(f.environment.baseURL, account->nativeSessionController(), f.http);
        EXPECT_TRUE(f.settle([&] { return account->isLoggedIn() && !account->isRefreshing(); }));
    }

    AuthenticatorStore &store() { return *vault; }
    void refresh() { test::waitFor(vault->refresh()); }
    // An edit made while nothing may be pushed yet: it stays on this computer.
    void addLocally(const QStringList &names)
    {
        for (const QString &name : names) {
            test::waitFor(vault->add(serviceOtp(name)));
            EXPECT_TRUE(liveNames().contains(name));
        }
    }
    void setUp()
    {
        refresh();
        ASSERT_EQ(vault->cloudEncryptionState().kind, StateKind::needsBackup);
        ASSERT_TRUE(test::waitFor(vault->confirmV3RecoveryBackup()));
    }
    QStringList liveNames() const { return namesOf(vault->snapshot()); }
    // The live accounts of the vault file on this computer.
    QStringList fileNames()
    {
        const AuthVaultCache::LoadResult loaded = test::waitFor(file->load(fixture.service.userId));
        return loaded.cached ? namesOf(loaded.cached->snapshot) : QStringList{QStringLiteral("(no file)")};
    }
    AuthenticatorVaultKeyMaterial material() { return *test::waitFor(keys.loadVaultMaterial(fixture.service.userId)); }
    static QStringList namesOf(const VaultSyncSnapshot &snapshot)
    {
        QStringList names;
        for (const VaultAccount &record : snapshot.liveAccounts())
            names << record.otp.accountName;
        names.sort();
        return names;
    }

    AccountFixture &fixture;
    QString home;
    FakeKeychain keychain;
    platform::Preferences preferences;
    FakeOwnerAuthentication owner;
    KeychainCorvathV3SessionStore keys;
    std::optional<AccountStore> account;
    std::optional<AuthenticatorStore> vault;
    std::optional<AuthVaultCache> file;
};

QList<LoopbackHttpsServer::Request> vaultWrites(const AccountFixture &f)
{
    QList<LoopbackHttpsServer::Request> writes;
    for (const auto &request : f.server.requests())
        if (request.path() == vaultPath && request.method == "PUT")
            writes << request;
    return writes;
}

// Every spelling of the bytes a log line could carry.
void addSpellings(QList<QByteArray> &out, const QByteArray &bytes)
{
    out << bytes << bytes.toBase64() << bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        << bytes.toHex() << Base32::encode(bytes, false).toLatin1();
}

// What no log line may hold after a scenario: the tokens and request bodies that went to the
// service, the fields of every envelope written, each device's keys and recovery code, and
// the accounts' secrets.
void expectLogHoldsNoSecret(const LogCapture &log, AccountFixture &f, const QList<ServiceDevice *> &devices, const QStringList &names)
{
    QList<QByteArray> secrets{f.service.accessToken.toLatin1(), f.service.refreshToken.toLatin1()};
    for (const auto &request : f.server.requests()) {
        if (const QByteArray bearer = request.header("Authorization"); bearer.startsWith("Bearer "))
            secrets << bearer.mid(7);
        if (request.body.size() > 16)
            secrets << request.body;
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        for (const char *field : {"refreshToken", "vaultCiphertext", "keyId"})
            if (body.contains(field))
                secrets << body.value(field).toString().toLatin1();
        const QJsonObject recovery = body.value("recovery").toObject();
        for (const char *field : {"salt", "wrappedKey"})
            if (recovery.contains(field))
                secrets << recovery.value(field).toString().toLatin1();
    }
    for (ServiceDevice *device : devices) {
        const AuthenticatorVaultKeyMaterial material = device->material();
        addSpellings(secrets, material.vaultKey());
        addSpellings(secrets, material.recoveryKey());
        secrets << AuthenticatorVaultCrypto::recoveryCode(material).toLatin1();
    }
    for (const QString &name : names)
        addSpellings(secrets, serviceOtp(name).secret);
    const std::vector<Log::Entry> entries = log.entries();
    ASSERT_FALSE(entries.empty());
    for (const Log::Entry &entry : entries) {
        const QByteArray line = (entry.category + QStringLiteral(": ") + entry.message).toUtf8();
        for (const QByteArray &secret : secrets)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString() << " holds " << secret.toStdString();
    }
}

} // namespace

TEST(AuthenticatorStoreService, TwoDevicesShareOneSealedVaultThroughTheService)
{
    AccountFixture f;
    LogCapture log;
    ServiceDevice first(f, "first");
    first.addLocally({"alice-work", "bruno-home", "carla-shop"});
    first.refresh();
    const auto backup = first.store().cloudEncryptionState();
    ASSERT_EQ(backup.kind, StateKind::needsBackup);
    EXPECT_TRUE(first.store().hasUnsynced());
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 0) << "a refresh writes nothing";
    ASSERT_TRUE(test::waitFor(first.store().confirmV3RecoveryBackup()));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1);
    EXPECT_FALSE(first.store().hasUnsynced());

    const QByteArray stored = f.service.vaultOf("u-1").envelope;
    QList<QByteArray> hidden{backup.text.toLatin1()};
    for (const QString &name : QStringList{"alice-work", "bruno-home", "carla-shop"}) {
        hidden << name.toLatin1() << serviceOtp(name).issuer->toLatin1();
        addSpellings(hidden, serviceOtp(name).secret);
    }
    addSpellings(hidden, first.material().vaultKey());
    addSpellings(hidden, first.material().recoveryKey());
    for (const QByteArray &plain : hidden)
        EXPECT_FALSE(stored.contains(plain)) << "the service holds " << plain.toStdString();

    ServiceDevice second(f, "second");
    second.addLocally({"dmitri-bank"});
    second.refresh();
    EXPECT_EQ(second.store().cloudEncryptionState().kind, StateKind::needsRecovery);
    const QString code = backup.text;
    const QString spaced = QStringLiteral("\t") + code.left(11) + QStringLiteral(" ") + code.mid(11, 11) + QStringLiteral("\n")
        + code.mid(22) + QStringLiteral(" ");
    ASSERT_TRUE(test::waitFor(second.store().recoverV3(spaced)));
    EXPECT_EQ(second.store().cloudEncryptionState().kind, StateKind::ready);
    EXPECT_EQ(second.liveNames(), (QStringList{"alice-work", "bruno-home", "carla-shop", "dmitri-bank"}));
    EXPECT_EQ(second.material(), first.material()) << "the code unwraps the first device's keys";
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1) << "a recovery writes nothing";

    EXPECT_TRUE(test::waitFor(second.store().add(serviceOtp("erin-games"))));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 2);
    EXPECT_FALSE(second.store().hasUnsynced());
    first.refresh();
    EXPECT_EQ(first.liveNames(), (QStringList{"alice-work", "bruno-home", "carla-shop", "dmitri-bank", "erin-games"}));
    EXPECT_EQ(first.store().baseUpdatedAt(), 2);
    EXPECT_EQ(first.fileNames(), first.liveNames());

    // The sync keeps no timer of its own and asks nothing between the user's actions.
    const int requests = f.server.requestCount();
    const size_t timers = f.scheduler.pendingCount();
    first.refresh();
    EXPECT_EQ(f.scheduler.pendingCount(), timers) << "no timer of the sync outlives its exchange";
    EXPECT_EQ(f.server.requestCount(), requests + 1);
    f.scheduler.advance(3 * 3600);
    QTest::qWait(20);
    EXPECT_EQ(f.server.requestCount(), requests + 1);

    expectLogHoldsNoSecret(log, f, {&first, &second}, {"alice-work", "bruno-home", "carla-shop", "dmitri-bank", "erin-games"});
}

TEST(AuthenticatorStoreService, TheLegacyVaultGoesIntoTheFirstEncryptedUpload)
{
    AccountFixture f;
    LogCapture log;
    QJsonArray legacyAccounts;
    for (const QString &name : QStringList{"legacy-alice", "legacy-bruno"}) {
        VaultAccount record;
        record.otp = serviceOtp(name);
        nlohmann::json wire = record.toJson();
        // Seconds since 2001-01-01 on this endpoint.
        wire["createdAt"] = 700'000'000.5;
        wire["updatedAt"] = 700'000'000.5;
        legacyAccounts.append(QJsonDocument::fromJson(QByteArray::fromStdString(wire.dump())).object());
    }
    f.service.vaultOf("u-1").legacyVault = QJsonObject{{"accounts", legacyAccounts}, {"folders", QJsonArray{}}, {"tags", QJsonArray{}}};

    ServiceDevice first(f, "first");
    first.addLocally({"alice-work"});
    first.refresh();
    ASSERT_EQ(first.store().cloudEncryptionState().kind, StateKind::needsBackup);
    EXPECT_EQ(first.liveNames(), (QStringList{"alice-work", "legacy-alice", "legacy-bruno"}));
    ASSERT_TRUE(test::waitFor(first.store().confirmV3RecoveryBackup()));

    ServiceDevice second(f, "second");
    second.refresh();
    ASSERT_TRUE(test::waitFor(second.store().recoverV3(AuthenticatorVaultCrypto::recoveryCode(first.material()))));
    EXPECT_EQ(second.liveNames(), (QStringList{"alice-work", "legacy-alice", "legacy-bruno"})) << "the first upload carried the legacy accounts";
    const VaultAccount &migrated = second.store().snapshot().accounts.at(1);
    EXPECT_DOUBLE_EQ(migrated.createdAt, (978'307'200 + 700'000'000.5) * 1000);
    expectLogHoldsNoSecret(log, f, {&first, &second}, {"alice-work", "legacy-alice", "legacy-bruno"});
}

TEST(AuthenticatorStoreService, AConflictFetchesMergesAndPushesOnce)
{
    AccountFixture f;
    LogCapture log;
    ServiceDevice first(f, "first");
    first.addLocally({"alice-work", "bruno-home"});
    first.setUp();
    ServiceDevice second(f, "second");
    second.refresh();
    ASSERT_TRUE(test::waitFor(second.store().recoverV3(AuthenticatorVaultCrypto::recoveryCode(first.material()))));

    ASSERT_TRUE(test::waitFor(second.store().deleteAccount(serviceOtp("bruno-home").id)));
    ASSERT_TRUE(test::waitFor(second.store().add(serviceOtp("from-second"))));
    ASSERT_EQ(f.service.vaultOf("u-1").revision, 2);
    const int writes = vaultWrites(f).size();
    EXPECT_TRUE(test::waitFor(first.store().add(serviceOtp("from-first")))) << "the stale base meets the conflict and is mended";
    ASSERT_EQ(vaultWrites(f).size(), writes + 2) << "one conflict, one push of the merge";
    const QJsonObject merged = QJsonDocument::fromJson(vaultWrites(f).last().body).object();
    EXPECT_EQ(merged.value("baseRevision").toInteger(), 2) << "pushed on the fetched revision";
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 3);
    EXPECT_EQ(first.liveNames(), (QStringList{"alice-work", "from-first", "from-second"})) << "the newer deletion beats the older live copy";
    EXPECT_EQ(first.store().baseUpdatedAt(), 3);
    EXPECT_FALSE(first.store().hasUnsynced());
    EXPECT_EQ(first.fileNames(), first.liveNames());

    second.refresh();
    EXPECT_EQ(second.liveNames(), (QStringList{"alice-work", "from-first", "from-second"}));
    expectLogHoldsNoSecret(log, f, {&first, &second}, {"alice-work", "bruno-home", "from-first", "from-second"});
}

TEST(AuthenticatorStoreService, AFailedEditPushKeepsTheAccountInMemoryAndInTheFile)
{
    AccountFixture f;
    LogCapture log;
    ServiceDevice device(f, "device");
    device.addLocally({"alice-work"});
    device.setUp();
    f.service.injectFault(vaultPath, FakeCorvathService::problem(503, "UNAVAILABLE", "Try again later."));
    EXPECT_FALSE(test::waitFor(device.store().add(serviceOtp("bruno-home"))));
    EXPECT_EQ(device.liveNames(), (QStringList{"alice-work", "bruno-home"}));
    EXPECT_EQ(device.fileNames(), (QStringList{"alice-work", "bruno-home"}));
    EXPECT_TRUE(device.store().hasUnsynced());
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1);
    EXPECT_EQ(device.store().cloudEncryptionState().kind, StateKind::ready);
    expectLogHoldsNoSecret(log, f, {&device}, {"alice-work", "bruno-home"});
}

TEST(AuthenticatorStoreService, AWriteWhoseReplyIsCutIsRepeatedWithItsKeyAndStoredOnce)
{
    AccountFixture f;
    LogCapture log;
    ServiceDevice device(f, "device");
    device.addLocally({"alice-work"});
    device.refresh();
    const auto backup = device.store().cloudEncryptionState();
    ASSERT_EQ(backup.kind, StateKind::needsBackup);
    f.service.cutNextVaultWriteAfterStoring();
    EXPECT_FALSE(test::waitFor(device.store().confirmV3RecoveryBackup()));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1) << "the service stored it";
    EXPECT_EQ(device.store().cloudEncryptionState(), backup) << "the same code may be confirmed again";
    EXPECT_TRUE(device.store().hasUnsynced());
    EXPECT_EQ(device.fileNames(), QStringList{"alice-work"});

    EXPECT_TRUE(test::waitFor(device.store().confirmV3RecoveryBackup()));
    const auto writes = vaultWrites(f);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[1].header("Idempotency-Key"), writes[0].header("Idempotency-Key"));
    EXPECT_EQ(writes[1].body, writes[0].body);
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 1) << "exactly one new revision";
    EXPECT_EQ(device.store().baseUpdatedAt(), 1);
    EXPECT_FALSE(device.store().hasUnsynced());
    expectLogHoldsNoSecret(log, f, {&device}, {"alice-work"});
}

TEST(AuthenticatorStoreService, AnExpiredAccessTokenIsRenewedOnceAndTheWriteResentWithItsKey)
{
    AccountFixture f;
    LogCapture log;
    ServiceDevice device(f, "device");
    device.addLocally({"alice-work"});
    device.setUp();
    const int renewals = f.requestsTo("/api/v3/auth/native/token");
    const int writes = vaultWrites(f).size();
    f.service.expireAccessToken();
    EXPECT_TRUE(test::waitFor(device.store().add(serviceOtp("bruno-home"))));
    EXPECT_EQ(f.requestsTo("/api/v3/auth/native/token"), renewals + 1);
    const auto sent = vaultWrites(f).mid(writes);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].header("Idempotency-Key"), sent[0].header("Idempotency-Key"));
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_NE(sent[1].header("Authorization"), sent[0].header("Authorization"));
    EXPECT_EQ(f.service.vaultOf("u-1").revision, 2);
    EXPECT_FALSE(device.store().hasUnsynced());
    expectLogHoldsNoSecret(log, f, {&device}, {"alice-work", "bruno-home"});
}

TEST(AuthenticatorStoreService, AStaleVaultServedLosesNothingLocal)
{
    AccountFixture f;
    LogCapture log;
    ServiceDevice device(f, "device");
    device.addLocally({"alice-work"});
    device.setUp();
    const FakeCorvathService::StoredVault older = f.service.vaultOf("u-1");
    ASSERT_TRUE(test::waitFor(device.store().add(serviceOtp("bruno-home"))));
    ASSERT_TRUE(test::waitFor(device.store().add(serviceOtp("carla-shop"))));
    ASSERT_TRUE(test::waitFor(device.store().deleteAccount(serviceOtp("alice-work").id)));
    ASSERT_EQ(f.service.vaultOf("u-1").revision, 3);

    // The service answers with what it held at revision 1.
    f.service.vaultOf("u-1").revision = older.revision;
    f.service.vaultOf("u-1").envelope = older.envelope;
    device.refresh();
    EXPECT_EQ(device.store().cloudEncryptionState().kind, StateKind::ready) << "an older revision of the same vault opens";
    EXPECT_EQ(device.liveNames(), (QStringList{"bruno-home", "carla-shop"})) << "newer local records, the deletion among them, win";
    EXPECT_EQ(device.fileNames(), (QStringList{"bruno-home", "carla-shop"}));
    EXPECT_TRUE(device.store().hasUnsynced());
    expectLogHoldsNoSecret(log, f, {&device}, {"alice-work", "bruno-home", "carla-shop"});
}
