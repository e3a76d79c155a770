#include "DAVev/Authenticator/AuthVaultCache.h"
#include "Platform/Crypto/Crypto.h"
#include "tests/Authenticator/OTPTestSupport.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/KilledWriter.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/WaitForTask.h"

#include <QDir>
#include <QDirIterator>

#include <functional>

#include <gtest/gtest.h>

using namespace tavrix;
using test::FakeKeychain;
using Place = platform::Keychain::Place;
using Operation = FakeKeychain::Operation;
using Outcome = AuthVaultCache::Outcome;

namespace {

const QString vaultStaging = QStringLiteral("f376fb01ea06514b3c51");

struct CacheFixture {
    // Fixtures made one after another in a test start from an empty folder.
    CacheFixture() { QDir(cache.dir()).removeRecursively(); }

    AuthVaultCache::Cached record(const QString &user = QStringLiteral("u-1"), int accounts = 2) const
    {
        AuthVaultCache::Cached cached;
        cached.userId = user;
        for (int i = 0; i < accounts; ++i)
            cached.snapshot.accounts.append(test::vaultRecord(QStringLiteral("account-%1").arg(i)));
        cached.baseUpdatedAt = 42;
        cached.hasUnsynced = true;
        return cached;
    }
    AuthVaultCache::LoadResult load(std::optional<QString> user = QStringLiteral("u-1"))
    {
        return test::waitFor(cache.load(std::move(user)));
    }
    bool save(const AuthVaultCache::Cached &cached) { return test::waitFor(cache.save(cached)).saved; }
    QByteArray fileBytes() const { return test::vaultFileBytes(cache.filePath()); }
    std::optional<QByteArray> key(Place place) const { return keychain.item(place, "vdk"); }

    FakeKeychain keychain;
    AuthVaultCache cache{QStringLiteral("production"), keychain};
};

} // namespace

TEST(AuthVaultCache, NamesItsFileAndKeyPerEnvironment)
{
    FakeKeychain keychain;
    const AuthVaultCache production(QStringLiteral("production"), keychain);
    EXPECT_EQ(production.filePath(), QDir::homePath() + "/.tavrix/authenticator.vault");
    EXPECT_EQ(production.keychainService(), "me.melnor.tavrix.authvault");
    EXPECT_EQ(production.keychainAccount(), "vdk");
    EXPECT_EQ(production.backupPath(), QDir::homePath() + "/.tavrix/authenticator.vault.unreadable.bak");
    const AuthVaultCache staging(vaultStaging, keychain);
    EXPECT_EQ(staging.filePath(), QDir::homePath() + "/.tavrix/authenticator-" + vaultStaging + ".vault");
    EXPECT_EQ(staging.keychainService(), "me.melnor.tavrix.authvault." + vaultStaging);
}

TEST(AuthVaultCache, ANonProductionCacheNeverReadsTheProductionVault)
{
    CacheFixture production;
    ASSERT_TRUE(production.save(production.record()));
    AuthVaultCache staging(vaultStaging, production.keychain);
    production.keychain.calls.clear();
    EXPECT_EQ(test::waitFor(staging.load(QStringLiteral("u-1"))).outcome, Outcome::unreadable);
    EXPECT_TRUE(production.keychain.calls.isEmpty()) << "no file of its own: no key is asked for";
    ASSERT_TRUE(test::waitFor(staging.save(production.record())).saved);
    EXPECT_EQ(production.keychain.lastService, "me.melnor.tavrix.authvault." + vaultStaging);
}

TEST(AuthVaultCache, SavesASealedBoxThatOnlyItsKeyOpens)
{
    CacheFixture f;
    test::LogCapture log;
    const auto record = f.record();
    ASSERT_TRUE(f.save(record));
    const QByteArray bytes = f.fileBytes();
    const QByteArray key = *f.key(Place::login);
    ASSERT_EQ(key.size(), 32);
    EXPECT_EQ(f.key(Place::dataProtection), key);
    const auto plain = platform::Crypto::aesGcmOpen(key, bytes);
    ASSERT_TRUE(plain);
    EXPECT_EQ(bytes.size(), 12 + plain->size() + 16);
    EXPECT_FALSE(bytes.contains("account-0")) << "nothing in the clear";
    EXPECT_EQ(test::modeOf(f.cache.filePath()), 0600u);
    EXPECT_EQ(test::modeOf(f.cache.dir()), 0700u);

    const auto loaded = f.load();
    EXPECT_EQ(loaded.outcome, Outcome::loaded);
    EXPECT_EQ(loaded.cached, record);
    EXPECT_TRUE(log.events().contains("auth: vault load ok: 2 live / 2 total accounts"));

    const auto other = f.load(QStringLiteral("u-2"));
    EXPECT_EQ(other.outcome, Outcome::ownerMismatch);
    EXPECT_TRUE(log.events().contains("auth: vault load: owner mismatch (cached≠current)"));
    EXPECT_EQ(f.load(std::nullopt).outcome, Outcome::ownerMismatch);
    auto anonymous = record;
    anonymous.userId.reset();
    ASSERT_TRUE(f.save(anonymous));
    EXPECT_EQ(f.load(std::nullopt).outcome, Outcome::loaded);
    EXPECT_EQ(f.load().outcome, Outcome::ownerMismatch);
}

TEST(AuthVaultCache, ReportsEachUnreadableFileWithItsLine)
{
    struct Case {
        QByteArray bytes;
        bool keyPresent;
        QString line;
    };
    CacheFixture f;
    ASSERT_TRUE(f.save(f.record()));
    const QByteArray key = *f.key(Place::login);
    const QByteArray good = f.fileBytes();
    QByteArray flipped = good;
    flipped[20] = char(flipped[20] ^ 0x01);
    const Case cases[] = {
        {QByteArray(), true, "auth: vault load: sealed-box parse failed"},
        {QByteArray(27, 'x'), true, "auth: vault load: sealed-box parse failed"},
        {flipped, true, "auth: vault load: AES-GCM decrypt failed (key/file mismatch)"},
        {*platform::Crypto::aesGcmSeal(key, "{\"snapshot\":{}}"), true, "auth: vault load: JSON decode failed"},
        {good, false, QStringLiteral("auth: vault load: keychain key missing/denied (%1B on disk)").arg(good.size())},
    };
    for (const Case &c : cases) {
        f.keychain.put(Place::login, "vdk", key);
        f.keychain.put(Place::dataProtection, "vdk", key);
        if (!c.keyPresent) {
            test::waitFor(f.keychain.remove(Place::login, {}, "vdk"));
            test::waitFor(f.keychain.remove(Place::dataProtection, {}, "vdk"));
        }
        test::writeVaultFile(f.cache.filePath(), c.bytes);
        test::LogCapture log;
        const auto result = f.load();
        EXPECT_EQ(result.outcome, Outcome::unreadable) << c.line.toStdString();
        EXPECT_FALSE(result.keyringFailure);
        EXPECT_EQ(log.errors(), QStringList{c.line});
    }
    QFile::remove(f.cache.filePath());
    test::LogCapture quiet;
    EXPECT_EQ(f.load().outcome, Outcome::unreadable);
    EXPECT_TRUE(quiet.entries().empty()) << "no file is nothing worth a word";
}

TEST(AuthVaultCache, TheCopyThatOpensTheFileEndsUpInBothPlaces)
{
    enum class Copy { present, missing, different, failing };
    struct Case {
        Copy login;
        Copy dataProtection;
        Outcome outcome;
        bool keyringFailure;
    };
    const Case cases[] = {
        {Copy::present, Copy::present, Outcome::loaded, false},
        {Copy::present, Copy::missing, Outcome::loaded, false},
        {Copy::missing, Copy::present, Outcome::loaded, false},
        {Copy::present, Copy::different, Outcome::loaded, false},
        {Copy::different, Copy::present, Outcome::loaded, false},
        {Copy::different, Copy::different, Outcome::unreadable, false},
        {Copy::missing, Copy::missing, Outcome::unreadable, false},
        {Copy::present, Copy::failing, Outcome::loaded, false},
        {Copy::failing, Copy::present, Outcome::loaded, false},
        {Copy::failing, Copy::missing, Outcome::unreadable, true},
        {Copy::different, Copy::failing, Outcome::unreadable, true},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(index++);
        CacheFixture f;
        ASSERT_TRUE(f.save(f.record()));
        const QByteArray key = *f.key(Place::login);
        for (const auto &[place, copy] : {std::pair{Place::login, c.login}, std::pair{Place::dataProtection, c.dataProtection}}) {
            if (copy == Copy::missing)
                test::waitFor(f.keychain.remove(place, {}, "vdk"));
            if (copy == Copy::different)
                f.keychain.put(place, "vdk", QByteArray(32, '\x07'));
            if (copy == Copy::failing)
                f.keychain.fail(place, Operation::read, platform::Keychain::locked);
        }
        const auto result = f.load();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.keyringFailure.has_value(), c.keyringFailure);
        f.keychain.heal();
        if (c.outcome == Outcome::loaded) {
            EXPECT_EQ(f.key(Place::login), key);
            EXPECT_EQ(f.key(Place::dataProtection), key);
        }
    }
}

TEST(AuthVaultCache, ANewKeyIsMadeOnlyWhenBothPlacesAnswerThatTheyHaveNone)
{
    {
        CacheFixture f;
        test::LogCapture log;
        f.keychain.fail(Place::dataProtection, Operation::write, platform::Keychain::failed);
        EXPECT_TRUE(f.save(f.record()));
        EXPECT_TRUE(log.events().contains("auth: vault key stored in login keychain fallback"));
        EXPECT_TRUE(f.key(Place::login));
    }
    {
        CacheFixture f;
        test::LogCapture log;
        f.keychain.fail(Place::login, Operation::write, platform::Keychain::locked);
        f.keychain.fail(Place::dataProtection, Operation::write, platform::Keychain::failed);
        EXPECT_FALSE(f.save(f.record()));
        EXPECT_EQ(log.errors(), (QStringList{"auth: vault key save failed login=-67103 protected=-67105",
                                             "auth: vault save: no usable keychain storage"}));
        EXPECT_FALSE(QFile::exists(f.cache.filePath()));
    }
    for (const qint32 status : {platform::Keychain::noSessionBus, platform::Keychain::noSecretService, platform::Keychain::locked,
                                platform::Keychain::timedOut, platform::Keychain::failed}) {
        CacheFixture f;
        ASSERT_TRUE(f.save(f.record()));
        const QByteArray before = f.fileBytes();
        const QByteArray key = *f.key(Place::login);
        f.keychain.fail(Place::login, Operation::read, status);
        f.keychain.fail(Place::dataProtection, Operation::read, status);
        test::LogCapture log;
        const auto saved = test::waitFor(f.cache.save(f.record("u-1", 5)));
        EXPECT_FALSE(saved.saved);
        EXPECT_EQ(saved.keyringFailure, status);
        EXPECT_EQ(log.errors(), QStringList{QStringLiteral("auth: vault save: keychain unavailable status=%1").arg(status)});
        EXPECT_EQ(f.fileBytes(), before) << "a keyring that does not answer replaces nothing";
        f.keychain.heal();
        EXPECT_EQ(f.key(Place::login), key);
        EXPECT_FALSE(QFile::exists(f.cache.backupPath()));
    }
}

TEST(AuthVaultCache, AnItemThatIsNotA256BitKeyIsNeverUsed)
{
    CacheFixture f;
    f.keychain.put(Place::login, "vdk", QByteArray(16, '\x01'));
    f.keychain.put(Place::dataProtection, "vdk", QByteArray(24, '\x02'));
    ASSERT_TRUE(f.save(f.record()));
    const QByteArray key = *f.key(Place::login);
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(f.key(Place::dataProtection), key);
    EXPECT_EQ(f.load().outcome, Outcome::loaded);

    f.keychain.put(Place::login, "vdk", key.left(16));
    f.keychain.put(Place::dataProtection, "vdk", key.left(16));
    test::LogCapture log;
    EXPECT_EQ(f.load().outcome, Outcome::unreadable);
    EXPECT_EQ(f.key(Place::login), key.left(16)) << "never mirrored";
}

TEST(AuthVaultCache, EveryDamagedFileIsKeptBesideTheNewOne)
{
    CacheFixture f;
    ASSERT_TRUE(f.save(f.record()));
    QByteArray damaged = f.fileBytes();
    damaged[30] = char(damaged[30] ^ 0x10);
    test::writeVaultFile(f.cache.filePath(), damaged);
    test::LogCapture log;
    EXPECT_EQ(f.load().outcome, Outcome::unreadable);
    ASSERT_TRUE(f.save(f.record()));
    EXPECT_TRUE(log.events().contains("auth: preserved unreadable vault before rebuilding local cache"));
    EXPECT_EQ(test::vaultFileBytes(f.cache.backupPath()), damaged);
    EXPECT_EQ(test::modeOf(f.cache.backupPath()), 0600u);
    EXPECT_EQ(f.load().outcome, Outcome::loaded);

    QByteArray second = f.fileBytes();
    second[40] = char(second[40] ^ 0x10);
    test::writeVaultFile(f.cache.filePath(), second);
    ASSERT_TRUE(f.save(f.record()));
    EXPECT_EQ(test::vaultFileBytes(f.cache.backupPath()), damaged) << "the first copy is untouched";
    EXPECT_EQ(test::vaultFileBytes(f.cache.backupPath() + "-1"), second);

    test::waitFor(f.cache.clear());
    EXPECT_FALSE(QFile::exists(f.cache.filePath()));
    EXPECT_FALSE(QFile::exists(f.cache.backupPath()));
    EXPECT_FALSE(QFile::exists(f.cache.backupPath() + "-1"));
    EXPECT_FALSE(f.key(Place::login));
    EXPECT_FALSE(f.key(Place::dataProtection));
    EXPECT_EQ(f.load().outcome, Outcome::unreadable);
    ASSERT_TRUE(f.save(f.record()));
    EXPECT_EQ(f.load().outcome, Outcome::loaded);
}

// Whatever keeps a file from loading, a save first keeps it as the backup: a key that opens it
// does not make it readable when its record does not decode (a newer version's, say).
TEST(AuthVaultCache, AFileThatDoesNotLoadIsKeptBeforeASaveReplacesIt)
{
    struct Case {
        const char *name;
        std::function<QByteArray(const QByteArray &key, const QByteArray &good)> bytes;
        QString line;
    };
    const auto sealed = [](const QByteArray &payload) {
        return [payload](const QByteArray &key, const QByteArray &) { return *platform::Crypto::aesGcmSeal(key, payload); };
    };
    const Case cases[] = {
        {"a record without its accounts", sealed("{\"snapshot\":{}}"), "auth: vault load: JSON decode failed"},
        {"a newer version's record", sealed("{\"snapshot\":{\"accounts\":{\"v\":2}}}"), "auth: vault load: JSON decode failed"},
        {"invalid UTF-8", sealed("{\"userId\":\"u-1\xff\",\"snapshot\":{\"accounts\":[],\"folders\":[],\"tags\":[]}}"),
         "auth: vault load: JSON decode failed"},
        {"a number out of range", sealed("{\"userId\":\"u-1\",\"baseUpdatedAt\":1e400,\"snapshot\":{\"accounts\":[]}}"),
         "auth: vault load: JSON decode failed"},
        {"a text, not a record", sealed("not json"), "auth: vault load: JSON decode failed"},
        {"a damaged seal", [](const QByteArray &, const QByteArray &good) { QByteArray b = good; b[30] = char(b[30] ^ 0x10); return b; },
         "auth: vault load: AES-GCM decrypt failed (key/file mismatch)"},
        {"a cut-off file", [](const QByteArray &, const QByteArray &) { return QByteArray(27, 'x'); }, "auth: vault load: sealed-box parse failed"},
        {"a file over the limit", [](const QByteArray &, const QByteArray &) { return QByteArray(AuthVaultCache::maxFileBytes + 1, 'x'); },
         QStringLiteral("auth: vault load: file too large (%1 bytes, limit %2 bytes)").arg(AuthVaultCache::maxFileBytes + 1).arg(AuthVaultCache::maxFileBytes)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CacheFixture f;
        ASSERT_TRUE(f.save(f.record()));
        const QByteArray bad = c.bytes(*f.key(Place::login), f.fileBytes());
        test::writeVaultFile(f.cache.filePath(), bad);
        test::LogCapture log;
        const auto loaded = f.load();
        EXPECT_EQ(loaded.outcome, Outcome::unreadable);
        EXPECT_TRUE(loaded.unloadable) << "the caller can say so";
        EXPECT_EQ(log.errors(), QStringList{c.line});

        ASSERT_TRUE(f.save(f.record(QStringLiteral("u-1"), 1)));
        EXPECT_TRUE(log.events().contains("auth: preserved unreadable vault before rebuilding local cache"));
        EXPECT_EQ(test::vaultFileBytes(f.cache.backupPath()), bad) << "the very bytes, for a version that reads them";
        EXPECT_EQ(test::modeOf(f.cache.backupPath()), 0600u);
        const auto again = f.load();
        EXPECT_EQ(again.outcome, Outcome::loaded);
        EXPECT_FALSE(again.unloadable);
        ASSERT_TRUE(f.save(f.record()));
        EXPECT_FALSE(QFile::exists(f.cache.backupPath() + "-1")) << "a file that loads is not set aside";
    }
}

// An account of no digits (or of 12) is one record this version cannot read: the file loads
// without it, a sealed copy of it waits beside the vault, and the next save writes it back.
TEST(AuthVaultCache, AnAccountThatDoesNotDecodeIsSetAsideAndTheFileStillLoads)
{
    for (const char *digits : {"\"digits\":0", "\"digits\":12"}) {
        SCOPED_TRACE(digits);
        CacheFixture f;
        ASSERT_TRUE(f.save(f.record()));
        const QByteArray key = *f.key(Place::login);
        QByteArray payload = *platform::Crypto::aesGcmOpen(key, f.fileBytes());
        const qsizetype second = payload.indexOf("\"digits\":6", payload.indexOf("\"digits\":6") + 1);
        ASSERT_GT(second, 0);
        payload.replace(second, int(qstrlen("\"digits\":6")), digits);
        test::writeVaultFile(f.cache.filePath(), *platform::Crypto::aesGcmSeal(key, payload));

        const auto loaded = f.load();
        ASSERT_EQ(loaded.outcome, Outcome::loaded);
        EXPECT_FALSE(loaded.unloadable);
        EXPECT_EQ(loaded.cached->snapshot.accounts.size(), 1);
        ASSERT_EQ(loaded.cached->snapshot.unreadAccounts.size(), 1);
        const auto aside = platform::Crypto::aesGcmOpen(key, test::vaultFileBytes(f.cache.setAsidePath()));
        ASSERT_TRUE(aside) << "sealed under the vault's key";
        EXPECT_TRUE(aside->contains(digits));
        EXPECT_EQ(test::modeOf(f.cache.setAsidePath()), 0600u);

        ASSERT_TRUE(f.save(*loaded.cached));
        EXPECT_FALSE(QFile::exists(f.cache.backupPath())) << "the vault as a whole was sound";
        EXPECT_EQ(f.load().cached->snapshot.unreadAccounts, loaded.cached->snapshot.unreadAccounts) << "the save wrote it back";
        test::waitFor(f.cache.clear());
        EXPECT_FALSE(QFile::exists(f.cache.setAsidePath())) << "a cleared vault leaves no copy";
    }
}

TEST(AuthVaultCache, AVaultOfAnotherUserWaitsAsideForItsOwner)
{
    CacheFixture f;
    const auto alice = f.record(QStringLiteral("alice"), 3);
    ASSERT_TRUE(f.save(alice));
    const QByteArray bytes = f.fileBytes();
    ASSERT_TRUE(f.cache.keepForOwner(QStringLiteral("alice")));
    const QString pending = f.cache.pendingPath(QStringLiteral("alice"));
    EXPECT_TRUE(pending.endsWith(".pending"));
    EXPECT_FALSE(pending.contains("alice")) << "outside ids stay out of path names";
    EXPECT_EQ(test::vaultFileBytes(pending), bytes);

    EXPECT_EQ(f.load(QStringLiteral("bob")).outcome, Outcome::unreadable);
    ASSERT_TRUE(f.save(f.record(QStringLiteral("bob"))));
    test::waitFor(f.cache.clear());
    EXPECT_TRUE(f.key(Place::login)) << "the waiting file needs the key";

    const auto loaded = f.load(QStringLiteral("alice"));
    EXPECT_EQ(loaded.outcome, Outcome::loaded);
    EXPECT_EQ(loaded.cached, alice);
    EXPECT_FALSE(QFile::exists(pending));
}

// A writer killed at any moment leaves the old or the new vault, never a torn one.
TEST(AuthVaultCache, AKilledWriterLeavesAWholeVault)
{
    CacheFixture f;
    ASSERT_TRUE(f.save(f.record("u-1", 1)));
    const QByteArray key = *f.key(Place::login);
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(test::killWriterAfter(round % 3, [&](int n) { return f.save(f.record("u-1", 1 + n % 7)); }));
        const auto plain = platform::Crypto::aesGcmOpen(key, f.fileBytes());
        ASSERT_TRUE(plain) << "torn vault in round " << round;
        const auto cached = AuthVaultCache::Cached::fromJson(JsonReader(JsonReader::parse(*plain)));
        EXPECT_EQ(cached, f.record("u-1", int(cached.snapshot.accounts.size())));
    }
    QDirIterator files(f.cache.dir(), QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_EQ(test::modeOf(path) & 077, 0u) << path.toStdString();
    }
}
