#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/SafeStore.h"
#include "DAVev/Scratchpad/ScratchpadDoc.h"
#include "DAVev/Scratchpad/ScratchpadStore.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tavrix;
using tavrix::test::ManualScheduler;

namespace {

class ScratchpadStoreTest : public ::testing::Test {
protected:
    ScratchpadStore &store()
    {
        if (!m_store)
            m_store = std::make_unique<ScratchpadStore>(scheduler, platform::SerialQueue::Mode::synchronous);
        return *m_store;
    }
    static QString path() { return AppPaths::scratchpadFile(); }
    // What the file holds; "missing" when there is none.
    static QString file(const QString &name = path())
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("missing");
    }
    static void put(const QString &name, const QByteArray &bytes)
    {
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static void quit()
    {
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        qApp->exec();
    }
    // Marks the file so that a later write shows.
    static void mark() { put(path(), "marked"); }

    ManualScheduler scheduler;

private:
    std::unique_ptr<ScratchpadStore> m_store;
};

} // namespace

TEST_F(ScratchpadStoreTest, AMissingFileStartsEmptyAndAnEmptyNoteIsWrittenAsAnEmptyText)
{
    EXPECT_EQ(store().text(), QString());
    EXPECT_EQ(file(), QStringLiteral("missing")) << "loading writes nothing";
    store().saveNow();
    EXPECT_EQ(file(), QStringLiteral(R"({"text":""})"));
    EXPECT_EQ(test::modeOf(path()), 0600u);
    EXPECT_EQ(test::modeOf(AppPaths::supportDirectory()), 0700u);
}

TEST_F(ScratchpadStoreTest, AChangeIsWrittenOnceAfterEachPauseAndTheSameTextSchedulesNothing)
{
    store().setText(QStringLiteral("a"));
    scheduler.advance(0.5);
    store().setText(QStringLiteral("ab"));
    scheduler.advance(0.5);
    EXPECT_EQ(file(), QStringLiteral("missing")) << "each change moves the deadline";
    scheduler.advance(0.1);
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"ab"})"));

    mark();
    scheduler.advance(5);
    EXPECT_EQ(file(), QStringLiteral("marked")) << "one write per pause";
    store().setText(QStringLiteral("ab"));
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "the same text schedules nothing";

    store().setText(QStringLiteral("line one\nline \"two\""));
    scheduler.advance(0.7);
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"line one\nline \"two\""})"));
}

TEST_F(ScratchpadStoreTest, SavingNowWritesOnceAndThePendingSaveNeverFires)
{
    store().setText(QStringLiteral("typed"));
    store().saveNow();
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"typed"})"));
    mark();
    scheduler.advance(1);
    EXPECT_EQ(file(), QStringLiteral("marked"));
    store().saveNow();
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"typed"})")) << "a save without a change still writes";
}

TEST_F(ScratchpadStoreTest, UnknownKeysAreDroppedAndUndecodableFilesAreSetAsideForTheBackup)
{
    struct Case {
        QByteArray file;
        QByteArray backup; // empty: none
        QString loaded;
    };
    const Case cases[] = {
        {R"({"text":"a","other":1})", {}, QStringLiteral("a")},
        {R"({"text":5})", R"({"text":"from backup"})", QStringLiteral("from backup")},
        {"[]", R"({"text":"from backup"})", QStringLiteral("from backup")},
        {"[]", {}, QString()},
        {"not json", {}, QString()},
    };
    for (const Case &c : cases) {
        QDir(AppPaths::supportDirectory()).removeRecursively();
        put(path(), c.file);
        if (!c.backup.isEmpty())
            put(SafeStore::backupPath(path()), c.backup);
        ScratchpadStore loaded(scheduler, platform::SerialQueue::Mode::synchronous);
        EXPECT_EQ(loaded.text(), c.loaded) << c.file.constData();
        const QStringList aside = QDir(AppPaths::supportDirectory()).entryList({QStringLiteral("scratchpad.json.corrupt-*")});
        EXPECT_EQ(aside.size(), c.loaded == QStringLiteral("a") ? 0 : 1) << c.file.constData();
        loaded.saveNow();
        EXPECT_EQ(file(), ScratchpadDoc::encode(c.loaded)) << c.file.constData();
    }
}

TEST_F(ScratchpadStoreTest, AnUnreadableNoteIsNotReplacedUntilTheUserEdits)
{
    // A folder where the file should be cannot be read, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(path()));
    store().saveNow();
    EXPECT_TRUE(QFileInfo(path()).isDir()) << "a hide before any edit writes nothing";
    scheduler.advance(1);
    EXPECT_TRUE(QFileInfo(path()).isDir());

    store().setText(QStringLiteral("new"));
    store().saveNow();
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"new"})"));
    const QStringList aside = QDir(AppPaths::supportDirectory()).entryList({QStringLiteral("scratchpad.json.corrupt-*")}, QDir::Dirs);
    EXPECT_EQ(aside.size(), 1) << "the unreadable one was moved aside, not written over";
}

TEST_F(ScratchpadStoreTest, QuittingWithASavePendingWritesIt)
{
    store().setText(QStringLiteral("last words"));
    quit();
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"last words"})"));
    mark();
    quit();
    EXPECT_EQ(file(), QStringLiteral("marked")) << "nothing pending, nothing written";
}

// A note that cannot be saved must not look saved.
TEST_F(ScratchpadStoreTest, AFailedWriteIsAnnouncedOnceAndWrittenAgainAtQuit)
{
    store();
    QSignalSpy failures(&store().saveState(), &platform::SaveState::failed);
    QSignalSpy recovered(&store().saveState(), &platform::SaveState::recovered);
    {
        const test::BlockedDataFolder blocked;
        store().setText(QStringLiteral("first words"));
        store().saveNow();
        store().setText(QStringLiteral("second words"));
        store().saveNow();
        scheduler.runPending();
        EXPECT_EQ(failures.count(), 1) << "one notice until a write succeeds";
        EXPECT_EQ(store().saveState().name(), "scratchpad.json");
        EXPECT_TRUE(store().saveState().reason().startsWith("Cannot create a temporary file beside "))
            << store().saveState().reason().toStdString();
        EXPECT_FALSE(store().saveState().reason().contains("words")) << "never the note itself";
        EXPECT_EQ(store().text(), QStringLiteral("second words"));
    }
    quit();
    scheduler.runPending();
    EXPECT_EQ(file(), QStringLiteral(R"({"text":"second words"})")) << "the quit writes what could not be written";
    EXPECT_EQ(recovered.count(), 1);

    const test::BlockedDataFolder again;
    store().setText(QStringLiteral("third"));
    store().saveNow();
    scheduler.runPending();
    EXPECT_EQ(failures.count(), 2) << "a new failure after a success is announced again";
}

// A stray huge file would keep the start busy: it is set aside unread.
TEST_F(ScratchpadStoreTest, AFileOverTheLimitIsSetAsideAndTheBackupServes)
{
    put(path(), "{}");
    ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), ScratchpadStore::maxFileBytes + 1), 0);
    put(SafeStore::backupPath(path()), R"({"text":"kept"})");
    test::LogCapture log;
    EXPECT_EQ(store().text(), QStringLiteral("kept"));
    ASSERT_FALSE(log.errors().isEmpty());
    EXPECT_TRUE(log.errors().front().startsWith(QStringLiteral("store: scratchpad.json too large (%1 bytes, limit %2 bytes) → quarantined ")
                                                    .arg(ScratchpadStore::maxFileBytes + 1)
                                                    .arg(ScratchpadStore::maxFileBytes)))
        << log.errors().front().toStdString();
}
