#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/SafeStore.h"
#include "DAVev/DropShelf/DropShelfStore.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

using namespace tavrix;
using tavrix::platform::Pasteboard;
using tavrix::test::FakePasteboard;
using tavrix::test::ManualScheduler;
using tavrix::test::TestHome;
using Kind = tavrix::ShelfItem::Kind;

namespace {

QByteArray png(QSize size = QSize(4, 3))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString upperId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

class DropShelfStoreTest : public ::testing::Test {
protected:
    DropShelfStore &store()
    {
        if (!m_store)
            reload();
        return *m_store;
    }
    void reload()
    {
        m_store.reset();
        m_store = std::make_unique<DropShelfStore>(scheduler, platform::SerialQueue::Mode::synchronous);
    }
    // Runs the main-thread steps the queue handed back.
    void settle() { scheduler.runPending(); }
    // The shelf's first look at its entries on disk, as its view takes at a show.
    void look()
    {
        store().inspect(store().items(), QSize(8, 8), [](const QList<DropShelfStore::DiskState> &) {});
        settle();
    }
    static QString path() { return AppPaths::dropShelfFile(); }
    static QByteArray file(const QString &name = path())
    {
        QFile in(name);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("missing");
    }
    static nlohmann::json list() { return nlohmann::json::parse(file().toStdString()); }
    static void put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(name).path());
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static QStringList blobs() { return QDir(AppPaths::dropShelfBlobsDirectory()).entryList(QDir::Files, QDir::Name); }
    QStringList values() const
    {
        QStringList out;
        for (const ShelfItem &item : m_store->items())
            out << item.value;
        return out;
    }
    static QByteArray entry(const QString &kind)
    {
        return QStringLiteral(R"({"id":"%1","kind":%2})").arg(upperId(), kind).toUtf8();
    }

    ManualScheduler scheduler;

private:
    std::unique_ptr<DropShelfStore> m_store;
};

} // namespace

TEST_F(DropShelfStoreTest, TheFileHoldsEachKindUnderItsOneKey)
{
    store().addFile(QStringLiteral("/home/u/report.pdf"));
    store().addText(QStringLiteral("  note\n"));
    store().addImage(QImage::fromData(png()));
    settle();
    const nlohmann::json shelf = list();
    ASSERT_EQ(shelf.size(), 3u);
    const QRegularExpression upper(QStringLiteral("\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\z"));
    for (const nlohmann::json &item : shelf) {
        EXPECT_EQ(item.size(), 2u);
        EXPECT_TRUE(upper.match(QString::fromStdString(item["id"].get<std::string>())).hasMatch()) << item.dump();
        EXPECT_EQ(item["kind"].size(), 1u);
    }
    const std::string blob = shelf[0]["kind"]["image"]["blob"];
    EXPECT_EQ(shelf[1]["kind"], nlohmann::json({{"text", {{"_0", "note"}}}}));
    EXPECT_EQ(shelf[2]["kind"], nlohmann::json({{"file", {{"path", "/home/u/report.pdf"}}}}));
    EXPECT_NE(QString::fromStdString(blob).chopped(4), QString::fromStdString(shelf[0]["id"])) << "the PNG has a name of its own";
    EXPECT_EQ(blobs(), QStringList{QString::fromStdString(blob)});
    EXPECT_EQ(test::modeOf(path()), 0600u);
    EXPECT_EQ(test::modeOf(AppPaths::dropShelfBlobsDirectory() + '/' + QString::fromStdString(blob)), 0600u);
    EXPECT_EQ(test::modeOf(AppPaths::dropShelfBlobsDirectory()), 0700u);

    reload();
    EXPECT_EQ(values(), (QStringList{QString::fromStdString(blob), "note", "/home/u/report.pdf"}));
    EXPECT_EQ(store().items().at(1).kind, Kind::text);
}

TEST_F(DropShelfStoreTest, AKindNeedsExactlyOneKnownKeyOrTheEntryIsSetAside)
{
    const QString keyCount = QStringLiteral("Invalid number of keys found, expected one.");
    struct Case {
        QByteArray kind;
        bool decodes;
        QString error;
    };
    const Case cases[] = {
        {R"({"file":{"path":"/a"},"text":{"_0":"b"}})", false, keyCount},
        {R"({})", false, keyCount},
        {R"({"text":{"_0":"b"},"future":{"x":1}})", true, {}},
        {R"({"image":{"blob":5}})", false, QStringLiteral("Expected a string but found a number.")},
    };
    for (const Case &c : cases) {
        QDir(AppPaths::supportDirectory()).removeRecursively();
        put(path(), "[" + entry(R"({"text":{"_0":"kept"}})") + "," + entry(c.kind) + "]");
        UnreadRecords unread;
        EXPECT_EQ(ShelfItem::decodeList(file(), &unread).size(), 1 + c.decodes) << c.kind.constData();
        if (!c.decodes) {
            ASSERT_EQ(unread.reasons().size(), 1) << c.kind.constData();
            EXPECT_TRUE(unread.reasons().front().endsWith(c.error)) << unread.reasons().front().toStdString();
        }
        reload();
        EXPECT_EQ(store().items().size(), c.decodes ? 2 : 1) << c.kind.constData();
        EXPECT_EQ(store().setAside().count, c.decodes ? 0 : 1) << c.kind.constData();
        const QStringList corrupt = QDir(AppPaths::supportDirectory()).entryList({QStringLiteral("dropshelf.json.corrupt-*")});
        EXPECT_TRUE(corrupt.isEmpty()) << c.kind.constData();
        EXPECT_EQ(QFileInfo::exists(path() + ".set-aside"), !c.decodes) << c.kind.constData();
    }
    // The entry set aside stays in the list through the next write.
    store().addText(QStringLiteral("more"));
    store().flushNow();
    UnreadRecords unread;
    EXPECT_EQ(ShelfItem::decodeList(file(), &unread).size(), 2);
    EXPECT_EQ(unread.size(), 1);
}

TEST_F(DropShelfStoreTest, TwentyEntriesAreKeptAndTheDroppedPicturesGo)
{
    store().addImage(QImage::fromData(png()));
    settle();
    const QString oldest = store().items().front().value;
    for (int i = 1; i < 20; ++i)
        store().addText(QString::number(i));
    EXPECT_EQ(blobs(), QStringList{oldest});
    store().addText(QStringLiteral("twenty-first"));
    EXPECT_EQ(store().items().size(), 20);
    EXPECT_EQ(store().items().front().value, QStringLiteral("twenty-first"));
    EXPECT_EQ(blobs(), QStringList()) << "the dropped picture's PNG is deleted";
    EXPECT_EQ(list().size(), 20u);

    QByteArray thirty = "[";
    for (int i = 0; i < 30; ++i)
        thirty += (i ? "," : "") + entry(QStringLiteral(R"({"text":{"_0":"%1"}})").arg(i));
    put(path(), thirty + "]");
    reload();
    EXPECT_EQ(store().items().size(), 30) << "a long file loads whole";
    store().addText(QStringLiteral("new"));
    EXPECT_EQ(store().items().size(), 20);
    EXPECT_EQ(store().items().at(19).value, QStringLiteral("18"));
}

TEST_F(DropShelfStoreTest, TextIsTrimmedBlankTextAddsNothingAndTheSameFileTwiceGivesTwoEntries)
{
    store().addText(QStringLiteral(" \n \t"));
    EXPECT_EQ(file(), QByteArray("missing")) << "nothing written";
    store().addFile(QStringLiteral("/a/b"));
    store().addFile(QStringLiteral("/a/b"));
    EXPECT_EQ(store().items().size(), 2);
    EXPECT_NE(store().items().at(0).id, store().items().at(1).id);

    store().remove(QUuid::createUuid());
    EXPECT_EQ(store().items().size(), 2);
    QFile::remove(path());
    store().remove(QUuid::createUuid());
    EXPECT_EQ(list().size(), 2u) << "removing an unknown id still writes";
    store().clear();
    store().clear();
    EXPECT_EQ(file(), QByteArray("[]"));
}

TEST_F(DropShelfStoreTest, BlobNamesFromTheFileNeverLeaveTheShelfsFolder)
{
    const QString secret = TestHome::path() + QStringLiteral("/.ssh/id_ed25519");
    put(secret, "key");
    const QString blob = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    put(AppPaths::dropShelfBlobsDirectory() + '/' + blob, png());
    put(path(), "[" + entry(QStringLiteral(R"({"image":{"blob":"../../../../.ssh/id_ed25519"}})")) + ","
                    + entry(QStringLiteral(R"({"image":{"blob":"%1"}})").arg(blob)) + "]");
    reload();
    settle();
    ASSERT_EQ(store().items().size(), 2) << "the other entries stay";
    EXPECT_EQ(store().imageBytes(store().items().at(0)), std::nullopt);
    EXPECT_EQ(store().imagePath(store().items().at(0)), std::nullopt);
    EXPECT_EQ(store().imageBytes(store().items().at(1)), png());
    store().remove(store().items().at(0).id);
    store().clear();
    EXPECT_EQ(file(secret), QByteArray("key")) << "never deleted";
}

// A picture the disk does not take is stashed all the same: shown from memory, said through
// the save state, and written with the list once there is room.
TEST_F(DropShelfStoreTest, APictureTheDiskDoesNotTakeIsStashedAndWrittenOnceThereIsRoom)
{
    // A file where the blob folder should be: no PNG can be written.
    const QString folder = AppPaths::dropShelfBlobsDirectory();
    QDir(folder).removeRecursively();
    put(folder, "in the way");
    QSignalSpy failures(&store().saveState(), &platform::SaveState::failed);
    std::optional<bool> added;
    store().addImage(QImage::fromData(png()), [&](bool result) { added = result; });
    settle();
    EXPECT_EQ(added, true);
    ASSERT_EQ(store().items().size(), 1);
    EXPECT_FALSE(QImage::fromData(store().imageBytes(store().items().front()).value_or(QByteArray())).isNull());

    FakePasteboard pasteboard;
    pasteboard.copy({{Pasteboard::png, png()}});
    added.reset();
    store().addFromClipboard(pasteboard.readAtOnce(DropShelfStore::clipboardFormats()), [&](bool result) { added = result; });
    settle();
    EXPECT_EQ(added, true) << "Stash of a picture fills the shelf";
    EXPECT_EQ(store().items().size(), 2);
    store().flushNow();
    EXPECT_EQ(failures.count(), 1) << "said once";
    EXPECT_TRUE(store().saveState().failing());

    ASSERT_TRUE(QFile::remove(folder));
    store().saveState().writeAgain();
    store().flushNow();
    settle();
    EXPECT_FALSE(store().saveState().failing());
    QStringList named = values();
    named.sort();
    EXPECT_EQ(blobs(), named) << "both PNGs are on disk once there is room";
    EXPECT_EQ(list().size(), 2u);
}

TEST_F(DropShelfStoreTest, StashTakesAPictureThenTheFirstUrlThenTheText)
{
    const QString picture = TestHome::path() + QStringLiteral("/shot.png");
    const QString document = TestHome::path() + QStringLiteral("/a.txt");
    put(picture, png(QSize(7, 5)));
    put(document, "text");
    const QByteArray urls = QUrl::fromLocalFile(document).toEncoded() + "\r\n" + QUrl::fromLocalFile(picture).toEncoded() + "\r\n";
    struct Case {
        FakePasteboard::Content content;
        std::optional<Kind> kind; // nothing: no entry
        QString value;            // for files and texts
    };
    const Case cases[] = {
        {{{Pasteboard::png, png()}, {Pasteboard::plainText, "words"}}, Kind::image, {}},
        {{{"text/uri-list", "https://example.com/a?b=1\r\n"}, {Pasteboard::plainText, "example"}}, Kind::text, "https://example.com/a?b=1"},
        {{{"text/uri-list", urls}, {Pasteboard::plainText, "a.txt"}}, Kind::file, document},
        {{{"text/uri-list", QUrl::fromLocalFile(picture).toEncoded()}}, Kind::image, {}},
        {{{Pasteboard::plainText, "  parked \n"}}, Kind::text, "parked"},
        {{{Pasteboard::plainText, "  \n"}}, std::nullopt, {}},
        {{}, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        store().clear();
        FakePasteboard pasteboard;
        pasteboard.copy(c.content);
        std::optional<bool> added;
        store().addFromClipboard(pasteboard.readAtOnce(DropShelfStore::clipboardFormats()), [&](bool result) { added = result; });
        settle();
        EXPECT_EQ(added, c.kind.has_value()) << c.content.keys().join(' ').toStdString();
        ASSERT_EQ(store().items().size(), c.kind ? 1 : 0);
        if (!c.kind)
            continue;
        EXPECT_EQ(store().items().front().kind, *c.kind);
        if (*c.kind != Kind::image)
            EXPECT_EQ(store().items().front().value, c.value);
        else
            EXPECT_FALSE(QImage::fromData(*store().imageBytes(store().items().front())).isNull());
    }
}

TEST_F(DropShelfStoreTest, LeftOverPicturesAreSweptUnlessTheBackupMayNeedThem)
{
    const auto name = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png"); };
    const QString listed = name();
    const QString inBackup = name();
    const QString orphan = name();
    for (const QString &blob : {listed, inBackup, orphan, QStringLiteral("notes.txt")})
        put(AppPaths::dropShelfBlobsDirectory() + '/' + blob, png());
    put(path(), "[" + entry(QStringLiteral(R"({"image":{"blob":"%1"}})").arg(listed)) + "]");
    put(SafeStore::backupPath(path()), "[" + entry(QStringLiteral(R"({"image":{"blob":"%1"}})").arg(inBackup)) + "]");
    QStringList expected{listed, inBackup, QStringLiteral("notes.txt")};
    expected.sort();
    reload();
    look();
    EXPECT_EQ(blobs(), expected);

    put(AppPaths::dropShelfBlobsDirectory() + '/' + orphan, png());
    put(SafeStore::backupPath(path()), "not a list");
    reload();
    look();
    EXPECT_TRUE(blobs().contains(orphan)) << "an unreadable backup may still name it";
}

// A damaged list is set aside on one start; on every later start its pictures must still be there.
TEST_F(DropShelfStoreTest, PicturesADamagedListNamesOutliveEveryLaterStart)
{
    store().addImage(QImage::fromData(png()));
    settle();
    ASSERT_EQ(blobs().size(), 1);
    ASSERT_FALSE(QFile::exists(SafeStore::backupPath(path()))) << "only the damaged list names the picture";
    const QByteArray whole = file();
    put(path(), whole.left(whole.size() - 2));
    for (int start = 1; start <= 3; ++start) {
        reload();
        look();
        EXPECT_EQ(blobs().size(), 1) << "start " << start;
    }
    EXPECT_TRUE(store().items().isEmpty());
}

TEST_F(DropShelfStoreTest, ASweepNamesWhatItRemoved)
{
    const QString orphan = upperId() + QStringLiteral(".png");
    put(AppPaths::dropShelfBlobsDirectory() + '/' + orphan, png());
    test::LogCapture log;
    reload();
    look();
    EXPECT_TRUE(blobs().isEmpty());
    EXPECT_EQ(log.events(), QStringList{"store: dropshelf-blobs: removed 1 blob(s) no record names: " + orphan});
}

// A start does no disk work for a shelf nobody opens (its queue would start a thread); the
// sweep comes before the shelf's first disk job, whichever it is.
TEST_F(DropShelfStoreTest, LeftOversStayUntilTheShelfFirstTouchesTheDisk)
{
    const QString orphan = upperId() + QStringLiteral(".png");
    for (const bool byText : {false, true}) {
        SCOPED_TRACE(byText ? "a text added" : "the shelf looked at");
        put(AppPaths::dropShelfBlobsDirectory() + '/' + orphan, png());
        reload();
        settle();
        EXPECT_EQ(blobs(), QStringList{orphan}) << "swept at start";
        if (byText) {
            ASSERT_TRUE(store().addText(QStringLiteral("note")));
            settle();
        } else {
            look();
        }
        EXPECT_TRUE(blobs().isEmpty());
    }
}

// A shelf that cannot be saved must not look saved.
TEST_F(DropShelfStoreTest, AFailedListWriteIsAnnouncedOnceAndWrittenAgainAtQuit)
{
    store();
    QSignalSpy failures(&store().saveState(), &platform::SaveState::failed);
    {
        const test::BlockedDataFolder blocked;
        store().addText(QStringLiteral("one"));
        store().addText(QStringLiteral("two"));
        settle();
        EXPECT_EQ(failures.count(), 1) << "one notice until a write succeeds";
        EXPECT_EQ(store().saveState().name(), "dropshelf.json");
        EXPECT_TRUE(store().saveState().reason().contains("Not a directory")) << store().saveState().reason().toStdString();
        EXPECT_EQ(values(), (QStringList{"two", "one"}));
    }
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    qApp->exec();
    ASSERT_EQ(list().size(), 2u) << "the quit writes what could not be written";
    EXPECT_EQ(list()[0]["kind"]["text"]["_0"], "two");
}

// A stray huge file would keep the start busy: it is set aside unread.
TEST_F(DropShelfStoreTest, AListOverTheLimitIsSetAsideUnread)
{
    put(path(), "[]");
    ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), DropShelfStore::maxFileBytes + 1), 0);
    test::LogCapture log;
    reload();
    EXPECT_TRUE(store().items().isEmpty());
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors().front().startsWith(QStringLiteral("store: dropshelf.json too large (%1 bytes, limit %2 bytes) → quarantined ")
                                                    .arg(DropShelfStore::maxFileBytes + 1)
                                                    .arg(DropShelfStore::maxFileBytes)))
        << log.errors().front().toStdString();
    EXPECT_FALSE(QFile::exists(path()));
}
