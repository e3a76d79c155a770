#include "DAVev/Authenticator/AuthenticatorV3Sync.h"

#include "DAVev/Authenticator/AuthenticatorV3SyncError.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Net/AuthenticatorV3Authorizing.h"
#include "DAVev/Net/CorvathNativeAuthV3Error.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Authenticator/VaultCryptoTestSupport.h"
#include "tests/Support/FakeAuthenticatorV3Transport.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/WaitForTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavrix;
using namespace tavrix::test;

namespace {

using SyncCase = AuthenticatorV3SyncError::Case;


// The signed-in session as the engine sees it; every call is logged.
class ScriptedAuthorizer final : public AuthenticatorV3Authorizing {
public:
    QCoro::Task<AuthorizationContext> authorizationContextFor(QString expectedUserId) override
    {
        calls << QStringLiteral("context");
        if (expectedUserId != current.userId)
            throw CorvathNativeAuthV3Error::server(401, QStringLiteral("AUTH_REQUIRED"), QStringLiteral("Sign in."));
        co_return AuthorizationContext(current);
    }
    QCoro::Task<void> requireCurrentAuthorizationContext(AuthorizationContext context) override
    {
        calls << QStringLiteral("confirm");
        if (context != current)
            throw CorvathNativeAuthV3Error::server(401, QStringLiteral("AUTH_REQUIRED"), QStringLiteral("Sign in."));
        co_return;
    }

    AuthorizationContext current{QString(43, QLatin1Char('a')), vaultUser, QUuid::createUuid()};
    QStringList calls;
};

struct EngineFixture {
    ManualScheduler scheduler;
    FakeAuthenticatorV3Transport api{scheduler};
    FakeKeychain keychain;
    QTemporaryDir folder;
    platform::Preferences preferences{folder.filePath("preferences.json")};
    KeychainCorvathV3SessionStore keys{KeychainCorvathV3SessionStore::defaultService, QStringLiteral("production"), preferences, keychain};
    ScriptedAuthorizer authorizer;
    AuthenticatorV3Sync engine{api, keys, authorizer};

    std::optional<AuthenticatorVaultKeyMaterial> stored(const QString &user = vaultUser)
    {
        return test::waitFor(keys.loadVaultMaterial(user));
    }
    void storeMaterial(const AuthenticatorVaultKeyMaterial &material) { test::waitFor(keys.saveVaultMaterial(material, vaultUser)); }
    // The service holds `snapshot` sealed with `material`.
    void serve(const AuthenticatorVaultKeyMaterial &material, const VaultSyncSnapshot &snapshot = twoAccountVault(), qint64 revision = 3)
    {
        api.store(AuthenticatorVaultCrypto::encrypt(snapshot, vaultUser, material), revision);
    }
    template <typename T>
    std::optional<AuthenticatorV3SyncError> failure(QCoro::Task<T> task)
    {
        return failureOf<AuthenticatorV3SyncError>(std::move(task));
    }
    qint64 push(const VaultSyncSnapshot &snapshot, std::optional<qint64> base = 1) { return test::waitFor(engine.push(snapshot, base, vaultUser)); }
};

AuthenticatorV3SyncError apiError(CorvathV3APIError error)
{
    return AuthenticatorV3SyncError::api(std::move(error));
}

CorvathV3APIError problem(int status, const char *code)
{
    return CorvathV3APIError::http(status, QString::fromLatin1(code), QStringLiteral("It failed."), QStringLiteral("req-1"));
}

} // namespace

TEST(AuthenticatorV3Sync, PrepareReturnsStoredMaterialOrCreatesItOnce)
{
    EngineFixture f;
    const AuthenticatorV3RecoverySetup first = test::waitFor(f.engine.prepareEncryption(twoAccountVault(), vaultUser));
    const auto created = f.stored();
    ASSERT_TRUE(created);
    EXPECT_EQ(first.recoveryCode, AuthenticatorVaultCrypto::recoveryCode(*created));
    EXPECT_EQ(first.keyId, AuthenticatorVaultCrypto::encodeBase64URL(created->keyId()));
    for (int round = 0; round < 2; ++round) {
        const AuthenticatorV3RecoverySetup again = test::waitFor(f.engine.prepareEncryption(twoAccountVault(), vaultUser));
        EXPECT_EQ(again.recoveryCode, first.recoveryCode);
        EXPECT_EQ(f.stored(), created);
    }
    EXPECT_TRUE(f.api.puts.empty());
    EXPECT_EQ(f.authorizer.calls, QStringList({"context", "confirm", "context", "confirm", "context", "confirm"}));

    f.serve(*created);
    EXPECT_EQ(f.failure(f.engine.prepareEncryption(twoAccountVault(), vaultUser)), AuthenticatorV3SyncError::of(SyncCase::recoveryKeyRequired));
    EngineFixture empty;
    empty.serve(fixedVaultMaterial());
    EXPECT_EQ(empty.failure(empty.engine.prepareEncryption(twoAccountVault(), vaultUser)),
              AuthenticatorV3SyncError::of(SyncCase::recoveryKeyRequired));
    EXPECT_FALSE(empty.stored());
}

TEST(AuthenticatorV3Sync, FetchOpensWithStoredKeysOrAsksForTheCode)
{
    EngineFixture f;
    EXPECT_EQ(test::waitFor(f.engine.fetch(vaultUser)), AuthenticatorV3Remote{});
    EXPECT_TRUE(f.keychain.calls.isEmpty());

    f.serve(fixedVaultMaterial(), twoAccountVault(), 7);
    EXPECT_EQ(f.failure(f.engine.fetch(vaultUser)), AuthenticatorV3SyncError::of(SyncCase::recoveryKeyRequired));
    f.storeMaterial(fixedVaultMaterial(0x01));
    EXPECT_EQ(f.failure(f.engine.fetch(vaultUser)), AuthenticatorV3SyncError::of(SyncCase::recoveryKeyRequired));
    f.storeMaterial(fixedVaultMaterial());
    EXPECT_EQ(test::waitFor(f.engine.fetch(vaultUser)), (AuthenticatorV3Remote{true, twoAccountVault(), 7}));

    f.api.legacy = {true, twoAccountVault(), 55};
    EXPECT_EQ(test::waitFor(f.engine.fetchLegacyVault(vaultUser)), (AuthenticatorV3Remote{true, twoAccountVault(), 55}));
}

TEST(AuthenticatorV3Sync, AShortStoredVaultKeyIsACryptoFailureThatOverwritesNothing)
{
    EngineFixture f;
    f.serve(fixedVaultMaterial());
    const QString account = KeychainCorvathV3SessionStore::vaultAccount(vaultUser, QStringLiteral("production"));
    const QByteArray damaged = R"({"keyId":"AAECAwQFBgcICQoLDA0ODw==","vaultKey":"AAECAwQFBgcICQoLDA0ODw==","recoveryKey":"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8="})";
    f.keychain.put(platform::Keychain::Place::dataProtection, account, damaged);
    EXPECT_EQ(f.failure(f.engine.fetch(vaultUser)), AuthenticatorV3SyncError::crypto());
    EXPECT_EQ(f.failure(f.engine.push(twoAccountVault(), 3, vaultUser)), AuthenticatorV3SyncError::crypto());
    EXPECT_TRUE(f.api.puts.empty());
    EXPECT_EQ(f.keychain.item(platform::Keychain::Place::dataProtection, account), damaged);
}

TEST(AuthenticatorV3Sync, RecoverSavesOnlyWhatOpensTheVault)
{
    EngineFixture f;
    EXPECT_EQ(f.failure(f.engine.recover(AuthenticatorVaultCrypto::recoveryCode(fixedVaultMaterial()), vaultUser)),
              AuthenticatorV3SyncError::of(SyncCase::encryptionSetupRequired));
    f.serve(fixedVaultMaterial(), twoAccountVault(), 4);
    EXPECT_EQ(f.failure(f.engine.recover(AuthenticatorVaultCrypto::recoveryCode(fixedVaultMaterial(0x02)), vaultUser)),
              AuthenticatorV3SyncError::of(SyncCase::invalidRecoveryKey));
    EXPECT_FALSE(f.stored());
    const QString code = AuthenticatorVaultCrypto::recoveryCode(fixedVaultMaterial());
    const QString broken = code.left(20) + QStringLiteral(" \n ") + code.mid(20);
    EXPECT_EQ(test::waitFor(f.engine.recover(broken, vaultUser)), (AuthenticatorV3Remote{true, twoAccountVault(), 4}));
    EXPECT_EQ(f.stored(), fixedVaultMaterial());
}

TEST(AuthenticatorV3Sync, ARepeatedFailedWriteIsTheSameRequest)
{
    const std::vector<std::pair<const char *, CorvathV3APIError>> failures = {
        {"transfer", CorvathV3APIError::network(QStringLiteral("offline"))},
        {"503", problem(503, "UNAVAILABLE")},
        {"409 of another code", problem(409, "LOCKED")},
    };
    for (const auto &[name, error] : failures) {
        EngineFixture f;
        f.storeMaterial(fixedVaultMaterial());
        f.api.putAnswers.push_back([error = error]() -> AuthenticatorV3PutResult { throw error; });
        EXPECT_EQ(f.failure(f.engine.push(twoAccountVault(), 1, vaultUser)), apiError(error)) << name;
        EXPECT_EQ(f.push(twoAccountVault(), 1), 1) << name;
        ASSERT_EQ(f.api.puts.size(), 2u);
        EXPECT_EQ(f.api.puts[1].envelope, f.api.puts[0].envelope) << name;
        EXPECT_EQ(f.api.puts[1].idempotencyKey, f.api.puts[0].idempotencyKey) << name;
        EXPECT_EQ(f.api.puts[0].idempotencyKey.size(), 43);
        EXPECT_TRUE(f.api.puts[0].idempotencyKey.startsWith(QStringLiteral("vaskor:")));
        EXPECT_EQ(f.api.puts[0].idempotencyKey, f.api.puts[0].idempotencyKey.toLower());
    }
}

TEST(AuthenticatorV3Sync, AnythingChangedMakesANewWrite)
{
    VaultSyncSnapshot edited = twoAccountVault();
    edited.accounts[0].version = 2;
    struct Row {
        const char *name;
        std::function<void(EngineFixture &)> before;
        VaultSyncSnapshot snapshot;
        qint64 base;
        bool newKeys = false;
    };
    const auto failNext = [](EngineFixture &f) {
        f.api.putAnswers.push_back([]() -> AuthenticatorV3PutResult { throw CorvathV3APIError::network(QStringLiteral("x")); });
    };
    const std::vector<Row> rows = {
        {"after a success", [](EngineFixture &) {}, twoAccountVault(), 1},
        {"after a conflict",
         [](EngineFixture &f) {
             f.api.putAnswers.push_back([]() -> AuthenticatorV3PutResult { throw problem(409, "SYNC_CONFLICT"); });
         },
         twoAccountVault(), 1},
        {"one record changed", failNext, edited, 1},
        {"another base", failNext, twoAccountVault(), 2},
        {"new keys", failNext, twoAccountVault(), 1, true},
    };
    for (const Row &row : rows) {
        EngineFixture f;
        f.storeMaterial(fixedVaultMaterial());
        row.before(f);
        (void)f.failure(f.engine.push(twoAccountVault(), 1, vaultUser));
        if (row.newKeys)
            f.storeMaterial(*AuthenticatorVaultKeyMaterial::make(countingBytes(0x55, 16), countingBytes(1, 32), countingBytes(2, 32)));
        f.push(row.snapshot, row.base);
        ASSERT_EQ(f.api.puts.size(), 2u) << row.name;
        EXPECT_NE(f.api.puts[1].idempotencyKey, f.api.puts[0].idempotencyKey) << row.name;
        EXPECT_NE(f.api.puts[1].envelope.recovery.salt, f.api.puts[0].envelope.recovery.salt) << row.name;
        EXPECT_NE(f.api.puts[1].envelope.vaultCiphertext, f.api.puts[0].envelope.vaultCiphertext) << row.name;
    }
}

TEST(AuthenticatorV3Sync, ConflictAndOtherFailuresAreTyped)
{
    EngineFixture f;
    EXPECT_EQ(f.failure(f.engine.push(twoAccountVault(), 1, vaultUser)), AuthenticatorV3SyncError::of(SyncCase::encryptionSetupRequired));
    EXPECT_TRUE(f.api.puts.empty());
    f.storeMaterial(fixedVaultMaterial());
    f.api.putAnswers.push_back([]() -> AuthenticatorV3PutResult { throw problem(409, "SYNC_CONFLICT"); });
    EXPECT_EQ(f.failure(f.engine.push(twoAccountVault(), 1, vaultUser)), AuthenticatorV3SyncError::of(SyncCase::conflict));
    const AuthenticatorV3SyncError generic = apiError(CorvathV3APIError::network(L("error.net.generic")));
    EXPECT_EQ(f.failure(f.engine.fetch(QStringLiteral("u-2"))), generic);
    EXPECT_EQ(AuthenticatorV3Sync::map(std::make_exception_ptr(std::runtime_error("x"))), generic);
}

TEST(AuthenticatorV3Sync, AUserChangeDuringAWriteFailsItAndKeepsItPending)
{
    EngineFixture f;
    f.storeMaterial(fixedVaultMaterial());
    f.api.putDelay = 1;
    QCoro::Task<qint64> write = f.engine.push(twoAccountVault(), 1, vaultUser);
    const AuthorizationContext before = f.authorizer.current;
    f.authorizer.current = {QString(43, QLatin1Char('c')), QStringLiteral("u-2"), QUuid::createUuid()};
    f.scheduler.advance(1);
    EXPECT_EQ(f.failure(std::move(write)), apiError(CorvathV3APIError::network(L("error.net.generic"))));
    f.authorizer.current = before;
    f.api.putDelay = 0;
    f.push(twoAccountVault(), 1);
    ASSERT_EQ(f.api.puts.size(), 2u);
    EXPECT_EQ(f.api.puts[1].idempotencyKey, f.api.puts[0].idempotencyKey);
}

TEST(AuthenticatorV3Sync, AnOlderWritesSuccessLeavesTheNewerPendingWrite)
{
    EngineFixture f;
    f.storeMaterial(fixedVaultMaterial());
    VaultSyncSnapshot edited = twoAccountVault();
    edited.accounts[0].version = 2;
    f.api.putDelay = 1;
    QCoro::Task<qint64> a = f.engine.push(twoAccountVault(), 1, vaultUser);
    f.api.putAnswers.push_back([]() -> AuthenticatorV3PutResult { return {2, 9, 64}; });
    f.api.putAnswers.push_back([]() -> AuthenticatorV3PutResult { throw CorvathV3APIError::network(QStringLiteral("x")); });
    QCoro::Task<qint64> b = f.engine.push(edited, 1, vaultUser);
    f.scheduler.advance(1);
    EXPECT_EQ(test::waitFor(std::move(a)), 2);
    EXPECT_TRUE(f.failure(std::move(b)));
    f.api.putDelay = 0;
    f.push(edited, 1);
    ASSERT_EQ(f.api.puts.size(), 3u);
    EXPECT_NE(f.api.puts[1].idempotencyKey, f.api.puts[0].idempotencyKey);
    EXPECT_EQ(f.api.puts[2].idempotencyKey, f.api.puts[1].idempotencyKey);
}
