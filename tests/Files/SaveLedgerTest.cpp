#include "Platform/Files/ReservedNote.h"
#include "Platform/Files/SaveLedger.h"
#include "Platform/Files/SaveState.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tavrix::platform::ReservedNote;
using tavrix::platform::SaveLedger;
using tavrix::platform::SaveState;
using tavrix::test::ManualScheduler;

namespace {

QString notePath()
{
    return tavrix::test::TestHome::path() + QStringLiteral("/data/unsaved-at-quit");
}

// A store whose writes fail while `full` holds; counts its writes.
struct FakeStore {
    explicit FakeStore(const QString &name) : state(name)
    {
        state.setWriter([this] { write(); });
    }
    void write()
    {
        ++writes;
        state.record(full ? std::optional<QString>(QStringLiteral("No space left on device")) : std::nullopt);
    }
    SaveState state;
    bool full = false;
    int writes = 0;
};

// The times, from the first failure, at which a store that keeps failing is written again.
std::vector<double> retryTimes(ManualScheduler &scheduler, FakeStore &store, double span)
{
    std::vector<double> times;
    const double start = scheduler.now();
    int seen = store.writes;
    for (double t = 0; t <= span; t += 1) {
        scheduler.advance(1);
        if (store.writes != seen)
            times.push_back(scheduler.now() - start);
        seen = store.writes;
    }
    return times;
}

} // namespace

TEST(SaveState, SaysAFailureOnceUntilAWriteSucceeds)
{
    FakeStore store(QStringLiteral("bindings.json"));
    QSignalSpy failed(&store.state, &SaveState::failed);
    QSignalSpy recovered(&store.state, &SaveState::recovered);
    store.full = true;
    store.write();
    store.write();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(store.state.reason(), QStringLiteral("No space left on device"));
    store.full = false;
    store.write();
    store.write();
    EXPECT_EQ(recovered.count(), 1);
    EXPECT_FALSE(store.state.failing());
    store.full = true;
    store.write();
    EXPECT_EQ(failed.count(), 2) << "a new failure after a success is said again";
}

TEST(SaveLedger, RetriesQuietlyOnABoundedScheduleUntilThereIsRoom)
{
    ManualScheduler scheduler;
    SaveLedger ledger(scheduler, notePath());
    FakeStore store(QStringLiteral("bindings.json"));
    ledger.watch(store.state);
    QSignalSpy failed(&store.state, &SaveState::failed);
    store.full = true;
    store.write();
    const std::vector<double> first = retryTimes(scheduler, store, 200);
    EXPECT_EQ(first, (std::vector<double>{5, 15, 35, 75, 135, 195})) << "5 s, doubling, then every minute";
    EXPECT_EQ(failed.count(), 1) << "the retries say nothing";

    store.full = false;
    scheduler.advance(SaveLedger::longestRetryDelay);
    EXPECT_FALSE(store.state.failing()) << "written once there is room";
    const int written = store.writes;
    scheduler.advance(3600);
    EXPECT_EQ(store.writes, written) << "nothing more once written";
}

TEST(SaveLedger, GivesUpAfterItsBoundAndTheNextRunOfFailuresStartsAgain)
{
    ManualScheduler scheduler;
    SaveLedger ledger(scheduler, notePath());
    FakeStore store(QStringLiteral("quick.json"));
    ledger.watch(store.state);
    store.full = true;
    store.write();
    scheduler.advance(24 * 3600);
    EXPECT_EQ(store.writes, 1 + SaveLedger::maxRetries);
    store.full = false;
    store.write();
    store.full = true;
    store.write();
    scheduler.advance(SaveLedger::firstRetryDelay);
    EXPECT_EQ(store.writes, 1 + SaveLedger::maxRetries + 3) << "a new failure is retried again";
}

TEST(SaveLedger, AStoreThatFailedBeforeItWasWatchedIsRetried)
{
    ManualScheduler scheduler;
    SaveLedger ledger(scheduler, notePath());
    FakeStore store(QStringLiteral("preferences.json"));
    store.full = true;
    store.write();
    ledger.watch(store.state);
    store.full = false;
    scheduler.advance(SaveLedger::firstRetryDelay);
    EXPECT_FALSE(store.state.failing());
}

TEST(SaveLedger, TheQuitWritesEveryStoreAndTheNextStartHearsOnceWhatWasLost)
{
    ManualScheduler scheduler;
    {
        SaveLedger ledger(scheduler, notePath());
        FakeStore written(QStringLiteral("scratchpad.json"));
        FakeStore lost(QStringLiteral("bindings.json"));
        FakeStore alsoLost(QStringLiteral("preferences.json"));
        int finished = 0;
        written.state.setWriter([&] { written.write(); }, [&] { ++finished; written.write(); });
        for (FakeStore *store : {&written, &lost, &alsoLost})
            ledger.watch(store->state);
        written.full = lost.full = alsoLost.full = true;
        for (FakeStore *store : {&written, &lost, &alsoLost})
            store->write();
        written.full = false;
        QString noteError;
        const QList<SaveLedger::Unsaved> unsaved = ledger.finish(&noteError);
        EXPECT_EQ(finished, 1) << "each store's own way to finish";
        ASSERT_EQ(unsaved.size(), 2);
        EXPECT_EQ(unsaved[0].name, QStringLiteral("bindings.json"));
        EXPECT_EQ(unsaved[0].reason, QStringLiteral("No space left on device"));
        EXPECT_EQ(unsaved[1].name, QStringLiteral("preferences.json"));
        EXPECT_TRUE(noteError.isEmpty()) << noteError.toStdString();
        EXPECT_EQ(lost.writes, 2) << "written once more at quit";
    }
    EXPECT_EQ(SaveLedger(scheduler, notePath()).unsavedLastTime(), (QStringList{"bindings.json", "preferences.json"}));
    EXPECT_EQ(SaveLedger(scheduler, notePath()).unsavedLastTime(), QStringList{}) << "said once";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(notePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_GE(info.st_blocks * 512, ReservedNote::capacity) << "its room is reserved";
}

// Written in place through the descriptor taken at start: a folder that no longer takes writes
// does not stop it.
TEST(ReservedNote, IsWrittenWhenItsFolderNoLongerTakesWrites)
{
    const QString folder = QFileInfo(notePath()).path();
    {
        ReservedNote note(notePath());
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".away")));
        QFile obstacle(folder);
        ASSERT_TRUE(obstacle.open(QIODevice::WriteOnly));
        EXPECT_EQ(note.write(QStringLiteral("clipboard.json")), std::nullopt);
    }
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + QStringLiteral(".away"), folder));
    EXPECT_EQ(ReservedNote(notePath()).leftLastTime(), QStringLiteral("clipboard.json"));
}

TEST(ReservedNote, ALongTextIsCutOnACharacterAndALinkIsNeverFollowed)
{
    {
        ReservedNote note(notePath());
        EXPECT_EQ(note.write(QString(ReservedNote::capacity, QChar(0x4E2D))), std::nullopt);
    }
    const QString left = ReservedNote(notePath()).leftLastTime();
    EXPECT_EQ(left, QString(ReservedNote::capacity / 3, QChar(0x4E2D))) << "three bytes each: the last one that fits whole";

    const QString target = tavrix::test::TestHome::path() + QStringLiteral("/elsewhere");
    QFile::remove(notePath());
    ASSERT_TRUE(QFile::link(target, notePath()));
    ReservedNote linked(notePath());
    EXPECT_TRUE(linked.write(QStringLiteral("x")).has_value());
    EXPECT_FALSE(QFileInfo::exists(target));
}

// A note that has another name as well is another file's too: it is neither read nor written,
// so not one byte of that file changes.
TEST(ReservedNote, AHardLinkedNoteIsNeitherReadNorWritten)
{
    const QString other = tavrix::test::TestHome::path() + QStringLiteral("/precious");
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("favorites.json\nsomeone's own words");
    }
    QDir().mkpath(QFileInfo(notePath()).path());
    QFile::remove(notePath());
    ASSERT_EQ(::link(QFile::encodeName(other).constData(), QFile::encodeName(notePath()).constData()), 0);
    ReservedNote note(notePath());
    EXPECT_TRUE(note.leftLastTime().isEmpty());
    const std::optional<QString> refused = note.write(QStringLiteral("bindings.json"));
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains("hard links")) << refused->toStdString();
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("favorites.json\nsomeone's own words"));
}

// What a damaged or forged note says reaches the log and the screen without its control
// characters: no terminal escape passes.
TEST(ReservedNote, ControlCharactersOfALeftNoteAreReplaced)
{
    QDir().mkpath(QFileInfo(notePath()).path());
    {
        QFile file(notePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("clipboard.json\x1b[2J\x1b]0;owned\x07\nfavorites.json\r\u202e");
    }
    const QString left = ReservedNote(notePath()).leftLastTime();
    EXPECT_EQ(left, QStringLiteral("clipboard.json\uFFFD[2J\uFFFD]0;owned\uFFFD\nfavorites.json\uFFFD\uFFFD"));
}

// On a real full disk: a private tmpfs, filled to the last block after the note was reserved.
TEST(ReservedNote, IsWrittenOnAFullDisk)
{
    const QString mountPoint = tavrix::test::TestHome::path() + QStringLiteral("/small");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QByteArray point = QFile::encodeName(mountPoint);
    const QString path = mountPoint + QStringLiteral("/unsaved-at-quit");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 77 the sandbox allows no mount; 1 the disk was not full; 2 the note failed.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tavrix-test", point.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            ::_exit(77);
        ReservedNote note(path);
        const int filler = ::open((point + "/fill").constData(), O_WRONLY | O_CREAT, 0600);
        const QByteArray block(4096, 'x');
        while (::write(filler, block.constData(), block.size()) > 0) {
        }
        const bool full = errno == ENOSPC && ::write(::open((point + "/more").constData(), O_WRONLY | O_CREAT, 0600), "x", 1) != 1;
        if (!full)
            ::_exit(1);
        if (note.write(QStringLiteral("favorites.json")))
            ::_exit(2);
        ::_exit(ReservedNote(path).leftLastTime() == QStringLiteral("favorites.json") ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
