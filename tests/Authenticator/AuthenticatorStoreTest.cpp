#include "DAVev/Authenticator/AuthenticatorStore.h"
#include "DAVev/Core/L10n.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Authenticator/OTPTestSupport.h"
#include "tests/Authenticator/VaultTestSupport.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FakeKeychain.h"
#include "tests/Support/FakeOwnerAuthentication.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gmock/gmock.h>

#include <gtest/gtest.h>

using namespace tavrix;
using test::FakeKeychain;
using Place = platform::Keychain::Place;
using Operation = FakeKeychain::Operation;
using Filter = AuthenticatorStore::AuthFilter;
using PhaseKind = AuthenticatorStore::Phase::Kind;
using AuthOutcome = platform::OwnerAuthentication::Outcome;

namespace {

struct StoreFixture {
    StoreFixture()
    {
        QDir(cache.dir()).removeRecursively();
        store.setIsLoggedInProvider([this] { return user.has_value(); });
        store.setUserIdProvider([this] { return user; });
    }

    void seed(const VaultSyncSnapshot &snapshot, std::optional<bool> unsynced = std::nullopt, const QString &owner = "u-1")
    {
        ASSERT_TRUE(test::waitFor(cache.save({owner, snapshot, 7, unsynced})).saved);
    }
    // What the file holds for the signed-in user.
    std::optional<AuthVaultCache::Cached> onDisk() { return test::waitFor(cache.load(user)).cached; }
    void load() { test::waitFor(store.loadCache()); }

    test::ManualScheduler scheduler{1'700'000'000.25};
    FakeKeychain keychain;
    platform::Preferences preferences{test::TestHome::path() + "/preferences.json"};
    test::FakeOwnerAuthentication owner;
    std::optional<QString> user = QStringLiteral("u-1");
    AuthenticatorStore store{{QStringLiteral("production"), keychain, preferences, scheduler, owner}};
    AuthVaultCache cache{QStringLiteral("production"), keychain};
};

VaultAccount ordered(const QString &name, std::optional<QString> issuer, QString sortIndex = {}, std::optional<bool> favorite = {})
{
    VaultAccount account = test::vaultRecord(name, std::move(issuer));
    account.sortIndex = std::move(sortIndex);
    account.favorite = favorite;
    return account;
}

QStringList namesOf(const QList<VaultAccount> &accounts)
{
    QStringList names;
    for (const VaultAccount &account : accounts)
        names << account.otp.accountName;
    return names;
}

} // namespace

TEST(AuthenticatorStore, LoadsTheSignedInUsersVault)
{
    StoreFixture f;
    f.load();
    EXPECT_EQ(f.store.phase().kind, PhaseKind::idle) << "no file right after sign-in";
    EXPECT_TRUE(f.store.snapshot().isPristine());

    const Folder gone{QUuid::createUuid(), "Old", {}, {}, 2, true};
    VaultAccount tombstone = test::vaultRecord("gone");
    tombstone.isDeleted = true;
    f.seed({{tombstone}, {gone}, {}});
    f.store.setSelectedFilter(Filter::folder(gone.id));
    f.load();
    EXPECT_EQ(f.store.snapshot().accounts.size(), 1);
    EXPECT_EQ(f.store.phase().kind, PhaseKind::idle) << "a tombstone-only vault keeps the phase";
    EXPECT_EQ(f.store.selectedFilter(), Filter{}) << "a filter on a deleted folder is pruned";
    EXPECT_FALSE(f.store.hasUnsynced()) << "a record without the flag";

    f.seed({{test::vaultRecord("a")}, {}, {}}, true);
    f.load();
    EXPECT_EQ(f.store.phase().kind, PhaseKind::loaded);
    EXPECT_TRUE(f.store.hasUnsynced());

    f.user.reset();
    test::LogCapture log;
    f.load();
    EXPECT_EQ(log.events(), QStringList{"auth: loadCache skipped: signed out"});
}

TEST(AuthenticatorStore, AnotherUsersSyncedVaultIsForgottenButAnUnsyncedOneWaitsForItsOwner)
{
    {
        StoreFixture f;
        f.seed({{test::vaultRecord("theirs")}, {}, {}}, false, "u-2");
        const qint64 gen = f.store.loadGen();
        f.load();
        EXPECT_FALSE(QFile::exists(f.cache.filePath()));
        EXPECT_FALSE(f.keychain.item(Place::login, "vdk"));
        EXPECT_TRUE(f.store.snapshot().isPristine());
        EXPECT_EQ(f.store.loadGen(), gen + 1);
    }
    StoreFixture f;
    f.seed({{test::vaultRecord("alice's")}, {}, {}}, true, "alice");
    const QByteArray bytes = test::vaultFileBytes(f.cache.filePath());
    f.user = "bob";
    f.load();
    EXPECT_TRUE(f.store.snapshot().isPristine());
    EXPECT_EQ(test::vaultFileBytes(f.cache.pendingPath("alice")), bytes);
    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("bob's"))));
    test::waitFor(f.store.clearLocalCache());

    f.user = "alice";
    f.load();
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), QStringList{"alice's"});
    EXPECT_TRUE(f.store.hasUnsynced());
}

TEST(AuthenticatorStore, OrdersAndFiltersTheVisibleAccounts)
{
    struct Case {
        QList<VaultAccount> accounts;
        QStringList expected;
    };
    const Case cases[] = {
        {{ordered("plain", "x", "a"), ordered("fav", "y", "", true)}, {"fav", "plain"}},
        {{ordered("empty", "x", ""), ordered("b", "y", "b")}, {"b", "empty"}},
        {{ordered("nine", "x", "9"), ordered("ten", "y", "10")}, {"ten", "nine"}},
        {{ordered("apple", "apple"), ordered("blank", "")}, {"blank", "apple"}},
        {{ordered("zed", "Yak"), ordered("aaron", std::nullopt), ordered("bee", std::nullopt)}, {"aaron", "bee", "zed"}},
    };
    for (const Case &c : cases) {
        StoreFixture f;
        f.seed({c.accounts, {}, {}});
        f.load();
        EXPECT_EQ(namesOf(f.store.visibleAccounts()), c.expected);
    }

    StoreFixture f;
    const QUuid work = QUuid::createUuid();
    VaultAccount filed = ordered("me@work", "Gitea");
    filed.folderId = work;
    VaultAccount deleted = ordered("deleted", "GitHub");
    deleted.isDeleted = true;
    f.seed({{ordered("octo", "GitHub", "", false), ordered("git-user", std::nullopt), ordered("other", "Bank", "", true), filed, deleted},
            {{QUuid::createUuid(), "Beta", {}, {}, 1, false}, {work, "alpha", {}, {}, 1, false}, {QUuid::createUuid(), "Aardvark", {}, {}, 1, true}},
            {}});
    f.load();
    f.store.setQuery("  GIT\n");
    // "git-user" has no issuer and sorts by its name; the punctuation sorts before letters.
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), (QStringList{"git-user", "me@work", "octo"}));
    f.store.setQuery("   ");
    f.store.setSelectedFilter({Filter::Kind::favorites, {}});
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), QStringList{"other"});
    f.store.setSelectedFilter(Filter::folder(work));
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), QStringList{"me@work"});
    QStringList folderNames;
    for (const Folder &folder : f.store.folders())
        folderNames << folder.name;
    EXPECT_EQ(folderNames, (QStringList{"alpha", "Beta"}));
}

TEST(AuthenticatorStore, UnlockAsksOnceAndASecondAskWaitsForNothing)
{
    StoreFixture f;
    f.store.evaluateLockOnOpen();
    ASSERT_TRUE(f.store.isLocked());
    f.store.unlock();
    f.store.unlock();
    EXPECT_EQ(f.owner.reasons.size(), 1u) << "a second unlock during the prompt asks nothing";
    EXPECT_EQ(f.owner.reasons.front(), L10n::string("auth.lock.reason"));
    EXPECT_TRUE(f.store.isAuthenticating());
    // The prompt takes the focus: the application resigns active while it is up.
    f.store.lockNow();
    f.owner.answer(AuthOutcome::authenticated);
    EXPECT_FALSE(f.store.isLocked());
    EXPECT_FALSE(f.store.isAuthenticating());

    f.scheduler.advance(89);
    f.store.evaluateLockOnOpen();
    EXPECT_FALSE(f.store.isLocked());
    f.scheduler.advance(2);
    f.store.evaluateLockOnOpen();
    EXPECT_TRUE(f.store.isLocked());

    f.store.unlock();
    f.owner.answer(AuthOutcome::authenticated);
    f.store.lockNow();
    EXPECT_TRUE(f.store.isLocked()) << "lockNow ends the grace";

    f.store.setLockEnabled(false);
    EXPECT_FALSE(f.store.isLocked());
    EXPECT_EQ(f.preferences.boolValue(AuthenticatorStore::lockPreference), false);
    f.store.setLockEnabled(true);
    EXPECT_TRUE(f.store.isLocked()) << "switching the lock on locks at once";
}

TEST(AuthenticatorStore, ARefusedOrAgentlessUnlockStaysLocked)
{
    StoreFixture f;
    f.store.evaluateLockOnOpen();
    f.store.unlock();
    f.owner.answer(AuthOutcome::refused);
    EXPECT_TRUE(f.store.isLocked());
    EXPECT_TRUE(f.store.lockNotice().isEmpty());
    f.store.unlock();
    f.owner.answer(AuthOutcome::noAgent);
    EXPECT_TRUE(f.store.isLocked());
    EXPECT_EQ(f.store.lockNotice(), "auth.lock.noAgent");
}

TEST(AuthenticatorStore, TheLockEngagesOnlyWhereTheOwnerCanBeAsked)
{
    StoreFixture f;
    EXPECT_EQ(f.owner.checks, 1) << "asked at start";
    f.owner.available = false;
    f.store.evaluateLockOnOpen();
    EXPECT_EQ(f.owner.checks, 2);
    EXPECT_FALSE(f.store.canLock());
    EXPECT_FALSE(f.store.isLocked()) << "an answer of false unlocks";
    f.store.lockNow();
    EXPECT_FALSE(f.store.isLocked());

    f.preferences.set(AuthenticatorStore::lockPreference, QStringLiteral("yes"));
    StoreFixture fresh;
    fresh.preferences.set(AuthenticatorStore::lockPreference, qint64(0));
    AuthenticatorStore other({QStringLiteral("production"), fresh.keychain, fresh.preferences, fresh.scheduler, fresh.owner});
    EXPECT_TRUE(other.lockEnabled()) << "another type reads as true";
    other.evaluateLockOnOpen();
    EXPECT_FALSE(other.isLocked()) << "signed out: never locked";
}

TEST(AuthenticatorStore, ResetAndTickKeepTheirPromises)
{
    StoreFixture f;
    f.store.setQuery("bank");
    const qint64 gen = f.store.loadGen();
    f.store.resetSession();
    EXPECT_EQ(f.store.query(), "bank");
    EXPECT_EQ(f.store.loadGen(), gen + 1);
    EXPECT_FALSE(f.store.lastSyncedAt());

    const size_t before = f.scheduler.pendingCount();
    f.store.startTicking();
    f.store.startTicking();
    EXPECT_EQ(f.scheduler.pendingCount(), before + 1);
    f.scheduler.advance(0.75);
    EXPECT_EQ(f.store.tick(), 1'700'000'001.0) << "first fired on the next whole second";
    f.scheduler.advance(1);
    EXPECT_EQ(f.store.tick(), 1'700'000'002.0);
    EXPECT_EQ(f.scheduler.pendingCount(), before + 1);
    f.store.stopTicking();
    EXPECT_EQ(f.scheduler.pendingCount(), before);
}

TEST(AuthenticatorStore, AddKeepsOneRecordPerAccount)
{
    StoreFixture f;
    f.load();
    const OTPAccount github = test::vaultOtp("octo");
    ASSERT_TRUE(test::waitFor(f.store.add(QList<OTPAccount>{github, github})));
    ASSERT_EQ(f.store.snapshot().accounts.size(), 1);
    EXPECT_EQ(f.store.snapshot().accounts[0].version, 2) << "two equal accounts in one call";
    EXPECT_EQ(f.store.snapshot().accounts[0].createdAt, 1'700'000'000'250.0);
    EXPECT_EQ(f.store.snapshot().accounts[0].updatedAt, 1'700'000'000'250.0) << "one timestamp per call";

    f.scheduler.advance(10);
    OTPAccount sameButNewId = github;
    sameButNewId.id = QUuid::createUuid();
    ASSERT_TRUE(test::waitFor(f.store.add(sameButNewId)));
    EXPECT_EQ(f.store.snapshot().accounts.size(), 1);
    EXPECT_EQ(f.store.snapshot().accounts[0].version, 3);
    EXPECT_EQ(f.store.snapshot().accounts[0].updatedAt, 1'700'000'010'250.0);

    OTPAccount emptyIssuer = github;
    emptyIssuer.id = QUuid::createUuid();
    emptyIssuer.issuer = QString("");
    OTPAccount noIssuer = emptyIssuer;
    noIssuer.id = QUuid::createUuid();
    noIssuer.issuer.reset();
    ASSERT_TRUE(test::waitFor(f.store.add(QList<OTPAccount>{emptyIssuer, noIssuer})));
    EXPECT_EQ(f.store.snapshot().accounts.size(), 3) << "an absent issuer is not an empty one";

    ASSERT_TRUE(test::waitFor(f.store.deleteAccount(github.id)));
    ASSERT_TRUE(test::waitFor(f.store.add(github)));
    ASSERT_EQ(f.store.snapshot().accounts.size(), 3) << "the same id replaces even a tombstone";
    EXPECT_EQ(f.store.snapshot().accounts.last().id(), github.id);
    EXPECT_EQ(f.store.snapshot().accounts.last().version, 1);

    ASSERT_TRUE(test::waitFor(f.store.deleteAccount(github.id)));
    OTPAccount again = github;
    again.id = QUuid::createUuid();
    ASSERT_TRUE(test::waitFor(f.store.add(again)));
    EXPECT_EQ(f.store.snapshot().accounts.size(), 4) << "an equal tombstone stays beside the new record";

    OTPAccount changed = again;
    changed.accountName = "renamed";
    ASSERT_TRUE(test::waitFor(f.store.add(changed)));
    EXPECT_EQ(f.store.snapshot().accounts.size(), 4);
    EXPECT_EQ(f.store.snapshot().accounts.last().otp.accountName, "renamed");
    EXPECT_FALSE(test::waitFor(f.store.add(QList<OTPAccount>{})));
    EXPECT_EQ(f.onDisk()->snapshot, f.store.snapshot());
    EXPECT_EQ(f.onDisk()->hasUnsynced, true);
}

TEST(AuthenticatorStore, EditsChangeOneRecordAndItsVersion)
{
    StoreFixture f;
    f.seed({{test::vaultRecord("a")}, {}, {}});
    f.load();
    const QUuid id = f.store.snapshot().accounts[0].id();
    for (const std::optional<bool> expected : {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>(true)}) {
        ASSERT_TRUE(test::waitFor(f.store.toggleFavorite(id)));
        EXPECT_EQ(f.store.snapshot().accounts[0].favorite, expected);
    }
    EXPECT_EQ(f.store.snapshot().accounts[0].version, 4);
    ASSERT_TRUE(test::waitFor(f.store.updateAccount(id, std::nullopt, " spaced name\n")));
    EXPECT_EQ(f.store.snapshot().accounts[0].otp.issuer, std::nullopt);
    EXPECT_EQ(f.store.snapshot().accounts[0].otp.accountName, " spaced name\n");

    const auto folder = test::waitFor(f.store.createFolder("  Work\n"));
    ASSERT_TRUE(folder);
    EXPECT_EQ(f.store.folders().at(0).name, "Work");
    EXPECT_FALSE(test::waitFor(f.store.createFolder(" \n ")));
    test::waitFor(f.store.renameFolder(*folder, " Jobs "));
    EXPECT_EQ(f.store.snapshot().folders[0].name, "Jobs");
    EXPECT_EQ(f.store.snapshot().folders[0].version, 2);

    test::waitFor(f.store.setFolder(id, *folder));
    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("b"))));
    const QUuid other = f.store.snapshot().accounts[1].id();
    test::waitFor(f.store.setFolder(other, *folder));
    ASSERT_TRUE(test::waitFor(f.store.deleteAccount(other)));
    const qint64 versionA = f.store.snapshot().accounts[0].version;
    const qint64 versionB = f.store.snapshot().accounts[1].version;
    f.store.setSelectedFilter(Filter::folder(*folder));
    test::waitFor(f.store.deleteFolder(*folder));
    EXPECT_TRUE(f.store.snapshot().folders[0].isDeleted);
    EXPECT_EQ(f.store.snapshot().accounts[0].folderId, std::nullopt);
    EXPECT_EQ(f.store.snapshot().accounts[1].folderId, std::nullopt) << "tombstones are detached too";
    EXPECT_EQ(f.store.snapshot().accounts[0].version, versionA + 1);
    EXPECT_EQ(f.store.snapshot().accounts[1].version, versionB + 1);
    EXPECT_EQ(f.store.selectedFilter(), Filter{});

    const VaultSyncSnapshot before = f.store.snapshot();
    f.store.setHasUnsynced(false);
    ASSERT_TRUE(test::waitFor(f.store.toggleFavorite(QUuid::createUuid())));
    EXPECT_EQ(f.store.snapshot(), before);
    EXPECT_TRUE(f.store.hasUnsynced()) << "an unknown id still marks unsynced";
    EXPECT_EQ(f.onDisk()->snapshot, before);
}

TEST(AuthenticatorStore, SignedOutEveryEditRefuses)
{
    StoreFixture f;
    f.seed({{test::vaultRecord("a")}, {}, {}});
    f.load();
    const QUuid id = f.store.snapshot().accounts[0].id();
    const QUuid folder = *test::waitFor(f.store.createFolder("F"));
    const QByteArray bytes = test::vaultFileBytes(f.cache.filePath());
    const VaultSyncSnapshot before = f.store.snapshot();
    f.store.setSelectedFilter(Filter::folder(folder));
    f.user.reset();
    EXPECT_FALSE(test::waitFor(f.store.add(test::vaultOtp("x"))));
    EXPECT_FALSE(test::waitFor(f.store.deleteAccount(id)));
    EXPECT_FALSE(test::waitFor(f.store.toggleFavorite(id)));
    EXPECT_FALSE(test::waitFor(f.store.updateAccount(id, "i", "n")));
    EXPECT_FALSE(test::waitFor(f.store.createFolder("G")));
    test::waitFor(f.store.deleteFolder(folder));
    EXPECT_EQ(f.store.snapshot(), before);
    EXPECT_EQ(test::vaultFileBytes(f.cache.filePath()), bytes);
    EXPECT_EQ(f.store.selectedFilter(), Filter{}) << "the filter is reset even signed out";
}

TEST(AuthenticatorStore, AVersionThatCannotGrowRefusesTheEdit)
{
    StoreFixture f;
    VaultAccount full = test::vaultRecord("a");
    full.version = std::numeric_limits<qint64>::max();
    f.seed({{full}, {}, {}});
    f.load();
    test::LogCapture log;
    EXPECT_FALSE(test::waitFor(f.store.toggleFavorite(full.id())));
    EXPECT_EQ(f.store.snapshot().accounts[0], full);
    EXPECT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors().front().startsWith("auth: "));
    EXPECT_EQ(f.onDisk()->snapshot.accounts[0], full);
}

TEST(AuthenticatorStore, TheLastCounterIsNotSteppedBackToTheFirst)
{
    StoreFixture f;
    VaultAccount last = test::vaultRecord("a");
    last.otp.type = OTPType::hotp;
    last.otp.counter = std::numeric_limits<quint64>::max();
    f.seed({{last}, {}, {}});
    f.load();
    EXPECT_FALSE(test::waitFor(f.store.advanceCounter(last.id())));
    EXPECT_EQ(f.store.snapshot().accounts[0], last);
    EXPECT_EQ(f.onDisk()->snapshot.accounts[0], last);
}

// Two accounts of one id in a file would be edited and deleted as one.
TEST(AuthenticatorStore, AnAccountWhoseIdIsTakenGetsItsOwnAtLoad)
{
    StoreFixture f;
    const VaultAccount first = test::vaultRecord("first");
    VaultAccount second = test::vaultRecord("second");
    second.otp.id = first.id();
    f.seed({{first, second}, {}, {}});
    f.load();
    ASSERT_EQ(f.store.snapshot().accounts.size(), 2);
    EXPECT_EQ(f.store.snapshot().accounts[0], first);
    const QUuid fresh = f.store.snapshot().accounts[1].id();
    EXPECT_NE(fresh, first.id());
    EXPECT_FALSE(fresh.isNull());
    EXPECT_EQ(f.store.snapshot().accounts[1].otp.accountName, "second");

    ASSERT_TRUE(test::waitFor(f.store.deleteAccount(first.id())));
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), QStringList{"second"});
    f.load();
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), QStringList{"second"}) << "its new id is kept";
    EXPECT_EQ(f.store.snapshot().accounts[1].id(), fresh);
}

TEST(AuthenticatorStore, AFileTheKeyringKeptFromUsIsNeverWrittenOver)
{
    StoreFixture f;
    f.seed({{test::vaultRecord("precious")}, {}, {}}, true);
    const QByteArray bytes = test::vaultFileBytes(f.cache.filePath());
    f.keychain.fail(Place::login, Operation::read, platform::Keychain::locked);
    f.keychain.fail(Place::dataProtection, Operation::read, platform::Keychain::locked);
    f.load();
    EXPECT_EQ(f.store.vaultStorageProblem(), L10n::string("keychain.error.locked"));
    EXPECT_FALSE(test::waitFor(f.store.add(test::vaultOtp("new"))));
    test::waitFor(f.store.clearLocalCache());
    EXPECT_EQ(test::vaultFileBytes(f.cache.filePath()), bytes) << "nothing replaced or deleted";
    EXPECT_FALSE(QFile::exists(f.cache.backupPath()));

    f.load();
    f.keychain.heal();
    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("new")))) << "the edit loads the file first";
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), (QStringList{"precious", "new"}));
    EXPECT_TRUE(f.store.vaultStorageProblem().isEmpty());
    EXPECT_EQ(f.onDisk()->snapshot.accounts.size(), 2);
}

TEST(AuthenticatorStore, AnEditAFailedSaveLostIsWrittenByTheNextLoad)
{
    StoreFixture f;
    f.seed({{test::vaultRecord("old")}, {}, {}});
    f.load();
    f.keychain.fail(Place::login, Operation::read, platform::Keychain::timedOut);
    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("new"))));
    f.keychain.heal();
    f.load();
    EXPECT_EQ(f.store.snapshot().accounts.size(), 2) << "the show's load kept the edit";
    EXPECT_EQ(f.onDisk()->snapshot.accounts.size(), 2) << "and wrote it";
}

TEST(AuthenticatorStore, AFailedSaveIsSaidAndTriedAgainAtEachShowAndAtTheQuit)
{
    StoreFixture f;
    f.seed({{test::vaultRecord("old")}, {}, {}});
    f.load();
    const QByteArray before = test::vaultFileBytes(f.cache.filePath());
    auto blocked = std::make_optional<test::BlockedDataFolder>(f.cache.dir());
    test::LogCapture log;
    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("new")))) << "the edit holds in memory";
    EXPECT_THAT(f.store.vaultSaveFailure().toStdString(), testing::HasSubstr("Not a directory"));
    EXPECT_FALSE(f.store.vaultSaveFailure().contains(f.cache.dir())) << "said short, by file name: a whole path does not fit a toast";
    EXPECT_FALSE(log.errors().filter("vault save failed: ").filter(f.cache.dir()).isEmpty()) << "the log has the whole path";
    EXPECT_EQ(f.store.vaultStorageProblem(), L(QStringLiteral("auth.vault.notSaved"), f.store.vaultSaveFailure()));
    f.load();
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), (QStringList{"old", "new"})) << "a show keeps what the file lacks";
    EXPECT_FALSE(f.store.vaultSaveFailure().isEmpty()) << "and says so while the save still fails";
    EXPECT_FALSE(test::waitFor(f.store.finishSaving(30)));

    blocked.reset();
    EXPECT_EQ(test::vaultFileBytes(f.cache.filePath()), before);
    EXPECT_TRUE(test::waitFor(f.store.finishSaving(30))) << "the quit tries once more";
    EXPECT_EQ(f.onDisk()->snapshot.accounts.size(), 2);
    EXPECT_TRUE(f.store.vaultSaveFailure().isEmpty());
    EXPECT_TRUE(f.store.vaultStorageProblem().isEmpty());
}

TEST(AuthenticatorStore, AFailedSaveIsSaidBesideTheKeptFileWhichIsNamedAsWritten)
{
    StoreFixture f;
    f.seed({{test::vaultRecord("old")}, {}, {}});
    QByteArray damaged = test::vaultFileBytes(f.cache.filePath());
    damaged[30] = char(damaged[30] ^ 0x10);
    test::writeVaultFile(f.cache.filePath(), damaged);
    test::writeVaultFile(f.cache.backupPath(), "an older unreadable vault");
    const QString kept = QStringLiteral("authenticator.vault.unreadable.bak-1");
    const QString keptNotice = L(QStringLiteral("auth.vault.unloadable"), kept);
    f.load();
    EXPECT_EQ(f.store.vaultStorageProblem(), keptNotice) << "the name the next save keeps it under";

    {
        const test::BlockedDataFolder blocked(f.cache.dir());
        ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("new"))));
        EXPECT_EQ(f.store.vaultStorageProblem(),
                  keptNotice + u'\n' + L(QStringLiteral("auth.vault.notSaved"), f.store.vaultSaveFailure()))
            << "the failure does not hide the notice";
    }
    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("newer"))));
    EXPECT_TRUE(f.store.vaultStorageProblem().isEmpty()) << "said until the save is done";
    EXPECT_EQ(test::vaultFileBytes(f.cache.backupPath(1)), damaged) << "kept under the name the notice gave";
    EXPECT_EQ(f.onDisk()->snapshot.accounts.size(), 2);
}

TEST(AuthenticatorStore, PersistsAskedDuringASaveWriteTheLatestVaultOnce)
{
    StoreFixture f;
    f.load();
    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("first"))));
    f.keychain.hold();
    f.store.add(test::vaultOtp("second"));
    f.store.add(test::vaultOtp("third"));
    f.store.add(test::vaultOtp("fourth"));
    f.keychain.calls.clear();
    while (f.keychain.heldCount() > 0)
        f.keychain.release();
    const QStringList reads = f.keychain.calls.filter("read login");
    EXPECT_EQ(f.store.snapshot().accounts.size(), 4);
    EXPECT_EQ(f.onDisk()->snapshot.accounts.size(), 4);
    EXPECT_EQ(reads.size(), 1) << "one more write after the one under way";
}

TEST(AuthenticatorStore, ALoadAppliesOnlyToTheSessionThatAskedAndRefreshWaitsForIt)
{
    StoreFixture f;
    f.seed({{test::vaultRecord("a")}, {}, {}});
    f.keychain.hold();
    f.store.loadCache();
    bool refreshed = false;
    auto refresh = [&]() -> QCoro::Task<void> {
        co_await f.store.refresh();
        refreshed = true;
    };
    refresh();
    EXPECT_FALSE(refreshed) << "a refresh waits for the load in flight";
    f.store.resetSession();
    f.keychain.release();
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(f.store.snapshot().isPristine()) << "the reset made the load stale";

    f.keychain.hold();
    f.store.loadCache();
    f.user = "someone-else";
    f.keychain.release();
    EXPECT_TRUE(f.store.snapshot().isPristine()) << "another user signed in meanwhile";
}

TEST(AuthenticatorStore, AtQuitASaveUnderWayFinishesWithinTheBoundItIsGiven)
{
    StoreFixture f;
    f.load();
    EXPECT_TRUE(test::waitFor(f.store.finishSaving(30))) << "nothing to wait for";
    std::optional<bool> finished;
    auto quit = [&]() -> QCoro::Task<void> { finished = co_await f.store.finishSaving(30); };

    f.keychain.hold();
    f.store.add(test::vaultOtp("first"));
    f.store.add(test::vaultOtp("second"));
    quit();
    f.scheduler.advance(29);
    EXPECT_FALSE(finished) << "the save under way is still waiting for the keyring";
    while (f.keychain.heldCount() > 0)
        f.keychain.release();
    EXPECT_EQ(finished, true);
    EXPECT_EQ(f.onDisk()->snapshot.accounts.size(), 2) << "the save asked for meanwhile was written too";
    const size_t timersBefore = f.scheduler.pendingCount();

    test::LogCapture log;
    finished.reset();
    f.keychain.hold();
    f.store.add(test::vaultOtp("third"));
    quit();
    f.scheduler.advance(29.9);
    EXPECT_FALSE(finished);
    f.scheduler.advance(0.1);
    EXPECT_EQ(finished, false) << "a keyring that never answers does not hold the quit past the bound";
    EXPECT_EQ(log.errors(), QStringList{"auth: vault save still running at quit after 30 s"});
    while (f.keychain.heldCount() > 0)
        f.keychain.release();
    EXPECT_EQ(f.onDisk()->snapshot.accounts.size(), 3);
    EXPECT_EQ(f.scheduler.pendingCount(), timersBefore) << "no timer of the wait is left";
}

// An account this version cannot read costs only itself: the others show, it is said once, kept
// sealed beside the vault, and no later save (an add, a reload) drops it.
TEST(AuthenticatorStore, AnAccountThatDoesNotDecodeIsSetAsideSaidOnceAndKeptByEverySave)
{
    StoreFixture f;
    nlohmann::json document = VaultSyncSnapshot{{test::vaultRecord("kept")}, {}, {}}.toJson();
    nlohmann::json twelveDigits = test::vaultRecord("newer").toJson();
    twelveDigits["otp"]["digits"] = 12;
    document["accounts"].push_back(twelveDigits);
    f.seed(VaultSyncSnapshot::fromJson(JsonReader(document)));
    QSignalSpy said(&f.store, &AuthenticatorStore::recordsSetAside);

    f.load();
    EXPECT_EQ(namesOf(f.store.visibleAccounts()), QStringList{"kept"});
    ASSERT_EQ(said.count(), 1);
    EXPECT_EQ(said.front().at(0).value<qsizetype>(), 1);
    EXPECT_EQ(said.front().at(1).toString(), QFileInfo(f.cache.setAsidePath()).fileName());
    EXPECT_EQ(QFileInfo(f.cache.setAsidePath()).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(test::vaultFileBytes(f.cache.setAsidePath()).contains("newer")) << "sealed as the vault is";

    ASSERT_TRUE(test::waitFor(f.store.add(test::vaultOtp("added"))));
    f.load();
    EXPECT_EQ(said.count(), 1) << "said once";
    QStringList shown = namesOf(f.store.visibleAccounts());
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"added", "kept"}));
    EXPECT_EQ(f.onDisk()->snapshot.unreadAccounts.records(), std::vector<nlohmann::json>{twelveDigits}) << "the add kept it";
}
