#include "DAVev/Net/CorvathV3SecureStoreError.h"
#include "DAVev/Net/KeychainCorvathV3SessionStore.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrix;
using test::FakeKeychain;
using Place = platform::Keychain::Place;
using Operation = FakeKeychain::Operation;

namespace {

const QString staging = QStringLiteral("6f17ce23c63551905c93");
const QString tombstone = QStringLiteral("corvath.v3.native-session.invalidated.me.melnor.tavrix.corvath.v2");

CorvathNativeSessionV3 session(const QString &user = "u-1")
{
    return {3, "user", QString(43, 'a'), 1'700'000'600, QString(43, 'r'), 1'702'000'000, "tavrix", "tavrix", "production",
            {user, "a@b.c", std::nullopt}};
}

AuthenticatorVaultKeyMaterial material()
{
    return *AuthenticatorVaultKeyMaterial::make(QByteArray(16, 1), QByteArray(32, 2), QByteArray(32, 3));
}

template <typename Result>
std::optional<CorvathV3SecureStoreError> storeFailureOf(QCoro::Task<Result> task)
{
    return test::failureOf<CorvathV3SecureStoreError>(std::move(task));
}

struct StoreFixture {
    explicit StoreFixture(QString environment = QStringLiteral("production")) : store(makeStore(std::move(environment))) {}

    KeychainCorvathV3SessionStore makeStore(QString environment)
    {
        return KeychainCorvathV3SessionStore(KeychainCorvathV3SessionStore::defaultService, std::move(environment), defaults, keychain);
    }
    std::optional<CorvathNativeSessionV3> load() { return test::waitFor(store.loadSession()); }
    // What the next start reads: the same keyring and preferences file, new objects over them.
    std::optional<CorvathNativeSessionV3> loadAfterRelaunch()
    {
        platform::Preferences reread(defaults.path());
        KeychainCorvathV3SessionStore next(KeychainCorvathV3SessionStore::defaultService, store.environmentID(), reread, keychain);
        return test::waitFor(next.loadSession());
    }
    void save(const CorvathNativeSessionV3 &record) { test::waitFor(store.saveSession(record)); }

    // Later writes of the preferences fail: a folder stands where their file goes.
    void breakPreferences()
    {
        QFile::remove(defaults.path());
        QDir().mkpath(defaults.path() + "/blocker");
    }

    platform::Preferences defaults{platform::Preferences::defaultPath()};
    FakeKeychain keychain;
    KeychainCorvathV3SessionStore store;
};

} // namespace

TEST(KeychainCorvathV3SessionStore, NamesItsItemsPerEnvironment)
{
    StoreFixture production;
    EXPECT_EQ(production.store.sessionAccount(), "native-session");
    EXPECT_EQ(production.store.invalidationKey(), tombstone);
    EXPECT_EQ(KeychainCorvathV3SessionStore::vaultAccount("U", "production"), "vault-key:U");
    StoreFixture other(staging);
    EXPECT_EQ(other.store.sessionAccount(), "native-session:" + staging);
    EXPECT_EQ(other.store.invalidationKey(), tombstone + "." + staging);
    EXPECT_EQ(KeychainCorvathV3SessionStore::vaultAccount("U", staging), "vault-key:" + staging + ":U");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(other.makeStore("Staging"), "storage namespace");
}

TEST(KeychainCorvathV3SessionStore, ASaveLandsInDataProtectionAndRemovesTheOldLoginCopy)
{
    StoreFixture f;
    f.keychain.put(Place::login, "native-session", "stale");
    f.save(session());
    EXPECT_EQ(f.keychain.calls, (QStringList{"write dataProtection native-session", "remove login native-session"}));
    EXPECT_EQ(f.keychain.lastService, "me.melnor.tavrix.corvath.v2");
    EXPECT_FALSE(f.keychain.item(Place::login, "native-session"));
    EXPECT_EQ(f.load(), session());
}

TEST(KeychainCorvathV3SessionStore, FallsBackToLoginWhenDataProtectionRefuses)
{
    StoreFixture f;
    test::LogCapture log;
    f.keychain.fail(Place::dataProtection, Operation::write, platform::Keychain::locked);
    f.save(session());
    EXPECT_TRUE(log.events().contains("auth: V3 material stored in login keychain fallback"));
    EXPECT_TRUE(f.keychain.item(Place::login, "native-session"));
    EXPECT_EQ(f.load(), session()) << "a missing data-protection item reads the login copy";

    f.keychain.fail(Place::login, Operation::write, platform::Keychain::noSecretService);
    EXPECT_EQ(storeFailureOf(f.store.saveSession(session())), CorvathV3SecureStoreError::keychain(platform::Keychain::noSecretService));
}

TEST(KeychainCorvathV3SessionStore, OnlyAMissingDataProtectionItemFallsThroughToLogin)
{
    StoreFixture f;
    f.keychain.put(Place::login, "native-session", platform::JsonWriter::compact(session().toJson()));
    f.keychain.fail(Place::dataProtection, Operation::read, platform::Keychain::timedOut);
    EXPECT_EQ(storeFailureOf(f.store.loadSession()), CorvathV3SecureStoreError::keychain(platform::Keychain::timedOut));
    f.keychain.heal();
    f.keychain.put(Place::dataProtection, "native-session", "{not json");
    EXPECT_EQ(storeFailureOf(f.store.loadSession()), CorvathV3SecureStoreError::encodingFailed());
    f.keychain.put(Place::dataProtection, "native-session", R"({"accessToken":"a"})");
    EXPECT_EQ(storeFailureOf(f.store.loadSession()), CorvathV3SecureStoreError::encodingFailed());
}

TEST(KeychainCorvathV3SessionStore, DeleteAsksBothPlacesAndCountsNotFoundAsDone)
{
    StoreFixture f;
    test::waitFor(f.store.clearSession());
    EXPECT_EQ(f.keychain.calls, (QStringList{"remove dataProtection native-session", "remove login native-session"}));
    const qint32 locked = platform::Keychain::locked;
    f.keychain.fail(Place::login, Operation::remove, locked);
    EXPECT_EQ(storeFailureOf(f.store.deleteVaultMaterial("U")), CorvathV3SecureStoreError::keychain(locked));
    f.keychain.fail(Place::dataProtection, Operation::remove, platform::Keychain::failed);
    EXPECT_EQ(storeFailureOf(f.store.deleteVaultMaterial("U")), CorvathV3SecureStoreError::keychain(platform::Keychain::failed));
}

TEST(KeychainCorvathV3SessionStore, ASignOutSticksEvenWhenTheDeletionFails)
{
    StoreFixture f;
    f.save(session());
    f.keychain.hold();
    QCoro::Task<void> clearing = f.store.clearSession();
    EXPECT_TRUE(f.defaults.boolOr(tombstone, false)) << "the tombstone is set before the deletion";
    f.keychain.fail(Place::dataProtection, Operation::remove, platform::Keychain::locked);
    f.keychain.release();
    EXPECT_EQ(storeFailureOf(std::move(clearing)), CorvathV3SecureStoreError::keychain(platform::Keychain::locked));
    EXPECT_TRUE(f.keychain.item(Place::dataProtection, "native-session"));
    EXPECT_EQ(f.load(), std::nullopt);
    EXPECT_EQ(f.loadAfterRelaunch(), std::nullopt);
}

TEST(KeychainCorvathV3SessionStore, SigningInAgainClearsTheTombstoneOnlyOnceTheItemIsWritten)
{
    StoreFixture f;
    f.save(session());
    test::waitFor(f.store.clearSession());
    f.keychain.fail(Place::dataProtection, Operation::write, platform::Keychain::locked);
    f.keychain.fail(Place::login, Operation::write, platform::Keychain::locked);
    EXPECT_TRUE(storeFailureOf(f.store.saveSession(session("u-2"))));
    EXPECT_TRUE(f.defaults.boolOr(tombstone, false));
    f.keychain.heal();
    f.save(session("u-2"));
    EXPECT_EQ(f.loadAfterRelaunch(), session("u-2"));
}

TEST(KeychainCorvathV3SessionStore, ALostTombstoneWriteIsReportedAfterTheRestAndAheadOfADeletionError)
{
    StoreFixture f;
    f.save(session());
    f.breakPreferences();
    f.keychain.fail(Place::dataProtection, Operation::remove, platform::Keychain::failed);
    EXPECT_EQ(storeFailureOf(f.store.clearSession()), CorvathV3SecureStoreError::tombstonePersistenceFailed());
    EXPECT_TRUE(f.keychain.calls.contains("remove login native-session"));
    EXPECT_EQ(f.load(), std::nullopt) << "the running process still honours the tombstone";

    f.keychain.heal();
    EXPECT_EQ(storeFailureOf(f.store.saveSession(session())), CorvathV3SecureStoreError::tombstonePersistenceFailed());
    EXPECT_TRUE(f.keychain.item(Place::dataProtection, "native-session"));
}

TEST(KeychainCorvathV3SessionStore, VaultKeysAreKeptPerUserAndSurviveASignOut)
{
    StoreFixture f(staging);
    test::waitFor(f.store.saveVaultMaterial(material(), "U"));
    test::waitFor(f.store.clearSession());
    EXPECT_EQ(test::waitFor(f.store.loadVaultMaterial("U")), material());
    EXPECT_EQ(test::waitFor(f.store.loadVaultMaterial("V")), std::nullopt);
    EXPECT_TRUE(f.keychain.item(Place::dataProtection, "vault-key:" + staging + ":U"));
}

TEST(KeychainCorvathV3SessionStore, VaultKeysOfTheWrongLengthAreRefused)
{
    const auto stored = [](int keyId, int vault, int recovery) {
        return nlohmann::json{{"keyId", QByteArray(keyId, 1).toBase64().toStdString()},
                              {"vaultKey", QByteArray(vault, 2).toBase64().toStdString()},
                              {"recoveryKey", QByteArray(recovery, 3).toBase64().toStdString()}};
    };
    const std::tuple<int, int, int> refused[] = {{16, 16, 32}, {16, 32, 24}, {32, 32, 32}, {16, 32, 0}};
    for (const auto &[keyId, vault, recovery] : refused) {
        StoreFixture f;
        f.keychain.put(Place::dataProtection, "vault-key:U", platform::JsonWriter::compact(stored(keyId, vault, recovery)));
        EXPECT_EQ(storeFailureOf(f.store.loadVaultMaterial("U")), CorvathV3SecureStoreError::encodingFailed()) << keyId << vault << recovery;
    }
}
