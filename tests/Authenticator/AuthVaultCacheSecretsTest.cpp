#include "DAVev/Authenticator/AuthVaultCache.h"
#include "Platform/Secrets/SecretServiceKeychain.h"
#include "tests/Authenticator/OTPTestSupport.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace tavrix;
using Place = platform::Keychain::Place;

namespace {

QStringList filesUnderContaining(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

} // namespace

TEST(AuthVaultCacheSecrets, NothingOfTheVaultLiesInTheClearAndItsKeyLivesInTheKeyring)
{
    test::ManualScheduler scheduler;
    platform::SecretServiceKeychain keychain(scheduler);
    AuthVaultCache cache(QStringLiteral("f376fb01ea06514b3c51"), keychain);
    AuthVaultCache::Cached cached;
    cached.userId = QStringLiteral("user-7");
    VaultAccount account = test::vaultRecord(QStringLiteral("plainly-visible-name@example.org"));
    account.otp.secret = QByteArray("tavrix-vault-secret-bytes");
    cached.snapshot.accounts.append(account);
    ASSERT_TRUE(test::waitFor(cache.save(cached)).saved);

    const auto key = test::waitFor(keychain.read(Place::login, cache.keychainService(), AuthVaultCache::keychainAccount()));
    ASSERT_EQ(key.status, platform::Keychain::success);
    ASSERT_EQ(key.value->size(), 32);
    EXPECT_EQ(test::waitFor(keychain.read(Place::dataProtection, cache.keychainService(), AuthVaultCache::keychainAccount())).value,
              key.value);
    const QString home = test::TestHome::path();
    for (const QByteArray &needle : {*key.value, key.value->toBase64(), account.otp.secret, account.otp.secret.toBase64(),
                                     QByteArray("plainly-visible-name")})
        EXPECT_EQ(filesUnderContaining(home, needle), QStringList()) << needle.toBase64().toStdString();

    const auto loaded = test::waitFor(cache.load(QStringLiteral("user-7")));
    EXPECT_EQ(loaded.outcome, AuthVaultCache::Outcome::loaded);
    EXPECT_EQ(loaded.cached, cached);
    test::waitFor(cache.clear());
    EXPECT_EQ(test::waitFor(keychain.read(Place::login, cache.keychainService(), AuthVaultCache::keychainAccount())).status,
              platform::Keychain::itemNotFound);
}
