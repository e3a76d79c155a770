#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/AppPaths.h"
#include "tests/Clipboard/ClipboardFixtures.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/HeapPeak.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace tavrix;
using tavrix::test::ManualScheduler;
using tavrix::test::modeOf;
namespace fixtures = tavrix::test::clipboard;

namespace {

class ClipboardStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<ClipboardStore> makeStore(int limit = 20)
    {
        return std::make_unique<ClipboardStore>(limit, false, scheduler, platform::SerialQueue::Mode::synchronous);
    }
    ClipboardStore &store()
    {
        if (!m_store)
            m_store = makeStore();
        return *m_store;
    }

    static QString indexPath() { return AppPaths::clipboardStoreFile(); }
    static QString blobPath(const QString &name) { return AppPaths::clipboardBlobsDirectory() + '/' + name; }
    static nlohmann::json index() { return nlohmann::json::parse(fixtures::readFile(indexPath()).toStdString()); }
    static QStringList blobs() { return QDir(AppPaths::clipboardBlobsDirectory()).entryList(QDir::Files); }
    QStringList previews() const
    {
        QStringList out;
        for (const ClipboardItem &item : m_store->items())
            out << item.preview;
        return out;
    }

    ManualScheduler scheduler;

private:
    std::unique_ptr<ClipboardStore> m_store;
};

} // namespace

TEST_F(ClipboardStoreTest, TheIndexIsACompactArrayNewestFirstWithoutNulls)
{
    store().addText(QStringLiteral("first"));
    scheduler.advance(1);
    store().addImage(fixtures::png(QSize(3, 2)));
    scheduler.advance(1);
    const QByteArray bytes = fixtures::readFile(indexPath());
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_EQ(modeOf(indexPath()), 0600u);
    const nlohmann::json written = index();
    ASSERT_EQ(written.size(), 2u);
    const nlohmann::json &image = written[0];
    EXPECT_EQ(image["kind"], "image");
    EXPECT_FALSE(image.contains("text"));
    EXPECT_FALSE(image.contains("textFileName"));
    const std::string id = image["id"];
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toUpper());
    EXPECT_EQ(written[1]["text"], "first");
    EXPECT_EQ(written[1]["pinned"], false);
    EXPECT_DOUBLE_EQ(written[1]["createdAt"].get<double>(), 1'700'000'000.0 - 978'307'200);
    EXPECT_FALSE(written[1].contains("imageFileName"));
}

TEST_F(ClipboardStoreTest, ReadingAcceptsLowerCaseIdsAndUnknownKeysButSetsAsideARecordWithoutPin)
{
    const QByteArray good = R"([{"id":"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9","kind":"text","text":"kept","preview":"kept",)"
                            R"("pinned":true,"createdAt":10.5,"future":{"x":1}}])";
    const auto decoded = ClipboardItem::decodeIndex(good);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ(decoded->front().id, QUuid::fromString(QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9")));
    EXPECT_TRUE(decoded->front().pinned);
    EXPECT_DOUBLE_EQ(decoded->front().createdAt, 10.5);

    const QStringList broken = {
        R"([{"id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","kind":"text","preview":"p","createdAt":1}])",
        R"([{"id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","kind":"file","preview":"p","pinned":false,"createdAt":1}])",
        R"([{"id":"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}","kind":"text","preview":"p","pinned":false,"createdAt":1}])",
        R"([{"id":"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9","kind":"text","preview":"p","pinned":false,"createdAt":"now"}])",
    };
    for (const QString &document : broken) {
        UnreadRecords unread;
        EXPECT_EQ(ClipboardItem::decodeIndex(document.toUtf8(), &unread), QList<ClipboardItem>()) << document.toStdString();
        EXPECT_EQ(unread.size(), 1) << document.toStdString();
    }
    EXPECT_FALSE(ClipboardItem::decodeIndex(R"({"items":[]})")) << "an index that is no list fails whole";

    // One bad record costs only itself: the good one loads, the bad one is set aside and kept.
    fixtures::writeFile(indexPath(), QByteArray("[") + good.mid(1, good.size() - 2) + "," + broken[0].mid(1).toUtf8());
    fixtures::writeFile(indexPath() + ".bak", "[]");
    EXPECT_EQ(store().items().size(), 1);
    EXPECT_EQ(store().items().front().text, QStringLiteral("kept"));
    EXPECT_EQ(store().setAside().count, 1);
    EXPECT_EQ(nlohmann::json::parse(fixtures::readFile(indexPath() + ".set-aside").toStdString()),
              nlohmann::json::parse(broken[0].toStdString()));
    store().addText(QStringLiteral("new"));
    store().flushNow();
    ASSERT_EQ(index().size(), 3u) << "the write keeps the record it could not read";
    EXPECT_EQ(index()[2], nlohmann::json::parse(broken[0].toStdString())[0]);
}

TEST_F(ClipboardStoreTest, OnlyTheTopRecordIsComparedAndBlankTextIsIgnored)
{
    for (const QString &text : {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral(" \n\t "), QStringLiteral("B"),
                                QStringLiteral("A"), QStringLiteral("  A  ")})
        store().addText(text);
    QStringList texts;
    for (const ClipboardItem &item : store().items())
        texts << *item.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("  A  "), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(store().items().front().preview, QStringLiteral("A"));
}

TEST_F(ClipboardStoreTest, PreviewsAreTrimmedOneLineAndCountGraphemes)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    struct Case {
        QString text;
        QString preview;
    };
    const Case cases[] = {
        {QStringLiteral("  a\nb \n"), QStringLiteral("a b")},
        {QStringLiteral("a\r\nb\tc"), QStringLiteral("a\r b\tc")},
        {QString(200, QLatin1Char('x')), QString(120, QLatin1Char('x'))},
        {family.repeated(130), family.repeated(120)},
        {QStringLiteral("e\u0301").repeated(121), QStringLiteral("e\u0301").repeated(120)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClipboardItem::makePreview(c.text), c.preview) << c.text.left(20).toStdString();
}

TEST_F(ClipboardStoreTest, TextsOverOneMebibyteSpillToATextBlob)
{
    const QString atLimit(1'048'576, QLatin1Char('a'));
    const QString over = atLimit + QLatin1Char('b');
    store().addText(atLimit);
    store().addText(over);
    store().addText(over);
    scheduler.advance(1);
    ASSERT_EQ(store().items().size(), 3) << "a spilled top record never matches";
    EXPECT_EQ(store().items().at(2).text, atLimit);
    EXPECT_FALSE(store().items().front().text);
    const QString name = *store().items().front().textFileName;
    EXPECT_TRUE(name.endsWith(QLatin1String(".txt")));
    EXPECT_EQ(modeOf(blobPath(name)), 0600u);
    EXPECT_EQ(store().text(store().items().front()), over);
    EXPECT_EQ(blobs().size(), 2);
    const nlohmann::json written = index();
    EXPECT_FALSE(written[0].contains("text"));
    EXPECT_EQ(written[2]["text"].get<std::string>().size(), 1'048'576u);
}

TEST_F(ClipboardStoreTest, EveryPictureMakesARecordAndNonPngBecomesPng)
{
    const QByteArray png = fixtures::png(QSize(40, 30));
    store().addImage(png);
    store().addImage(png);
    store().addImage(fixtures::encoded(QSize(7, 5), "BMP"));
    store().addImage("not a picture");
    scheduler.runPending();
    ASSERT_EQ(store().items().size(), 3);
    EXPECT_EQ(previews(), (QStringList{QStringLiteral("Image 7 × 5"), QStringLiteral("Image 40 × 30"), QStringLiteral("Image 40 × 30")}));
    EXPECT_EQ(store().imageBytes(store().items().at(1)), png) << "PNG is kept as it came";
    const auto converted = store().imageBytes(store().items().front());
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(*converted).size(), QSize(7, 5));
    EXPECT_EQ(blobs().size(), 3);
}

TEST_F(ClipboardStoreTest, APictureThatIsNotRecordedIsLoggedWithTheReason)
{
    test::LogCapture log;
    // Qt's limit stands at 128 MB, which an 8000 × 8000 copy passes; a lower one keeps the test small.
    const int limit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    store().addImage(fixtures::png(QSize(1000, 600)));
    QImageReader::setAllocationLimit(limit);
    store().addImage("not a picture");
    scheduler.runPending();
    EXPECT_TRUE(store().items().isEmpty());
    EXPECT_TRUE(blobs().isEmpty());
    EXPECT_EQ(log.errors(), (QStringList{
                                QStringLiteral("clip: picture not recorded: its 1000 × 600 pixels need 2 MB, more than "
                                               "the 1 MB allowed for one picture"),
                                QStringLiteral("clip: picture not recorded: Unsupported image format"),
                            }));
}

// A copy whose blob is still being written when the next copy comes keeps its place below it.
TEST_F(ClipboardStoreTest, CopiesAreListedInTheOrderTheyWereAddedWhateverTheirWritesTake)
{
    const QString spilled(5'800'000, u'j');
    struct Case {
        const char *name;
        std::function<void(ClipboardStore &)> first;
        QString firstPreview;
    };
    const Case cases[] = {
        {"a picture", [](ClipboardStore &store) { store.addImage(fixtures::png(QSize(2, 2))); }, QStringLiteral("Image 2 × 2")},
        {"a text of megabytes", [&](ClipboardStore &store) { store.addText(spilled); }, ClipboardItem::makePreview(spilled)},
    };
    for (const Case &c : cases) {
        store().clearUnpinned();
        scheduler.runPending();
        c.first(store());
        store().addText(QStringLiteral("meanwhile"));
        store().addText(QStringLiteral("and then"));
        scheduler.runPending();
        EXPECT_EQ(previews(), (QStringList{QStringLiteral("and then"), QStringLiteral("meanwhile"), c.firstPreview})) << c.name;
    }
}

TEST_F(ClipboardStoreTest, ACopyThatIsNotRecordedHoldsUpNoLaterOne)
{
    test::LogCapture log;
    store().addImage("not a picture");
    store().addText(QStringLiteral("after"));
    scheduler.runPending();
    EXPECT_EQ(previews(), QStringList{QStringLiteral("after")});
}

TEST_F(ClipboardStoreTest, TheLimitCountsUnpinnedRecordsPerKind)
{
    struct Case {
        int limit;
        int texts;
    };
    for (const Case c : {Case{20, 20}, Case{0, 0}, Case{-3, 0}}) {
        auto limited = makeStore(c.limit);
        limited->addText(QStringLiteral("pinned"));
        if (!limited->items().isEmpty())
            limited->togglePin(limited->items().front().id);
        for (int i = 0; i < 25; ++i)
            limited->addText(QStringLiteral("text %1").arg(i));
        limited->addImage(fixtures::png(QSize(1, 1)));
        scheduler.runPending();
        int texts = 0, images = 0;
        for (const ClipboardItem &item : limited->items())
            (item.kind == ClipboardKind::image ? images : texts) += !item.pinned;
        EXPECT_EQ(texts, c.texts) << c.limit;
        EXPECT_EQ(images, c.limit > 0 ? 1 : 0) << c.limit;
        if (c.limit > 0) {
            EXPECT_EQ(limited->items().at(1).text, QStringLiteral("text 24"));
            EXPECT_EQ(limited->items().at(20).text, QStringLiteral("text 5"));
            EXPECT_TRUE(limited->items().back().pinned) << "pinned records do not count";
        }
        EXPECT_EQ(blobs().size(), c.limit > 0 ? 1 : 0) << "a dropped picture's blob goes with it";
        limited->flushNow();
    }
}

TEST_F(ClipboardStoreTest, AnOverFullIndexIsTrimmedAtLoadAndRewrittenAtOnce)
{
    {
        auto big = makeStore(5);
        for (int i = 0; i < 3; ++i)
            big->addImage(fixtures::png(QSize(1, 1)));
        scheduler.runPending();
        big->flushNow();
    }
    ASSERT_EQ(blobs().size(), 3);
    auto small = makeStore(1);
    EXPECT_EQ(small->items().size(), 1);
    EXPECT_EQ(index().size(), 1u) << "written without waiting";
    EXPECT_EQ(blobs(), QStringList{*small->items().front().imageFileName});
}

TEST_F(ClipboardStoreTest, WritesAreCoalescedAndAPromotionOfTheTopWritesNothing)
{
    store().addText(QStringLiteral("a"));
    scheduler.advance(0.3);
    store().addText(QStringLiteral("b"));
    scheduler.advance(0.19);
    EXPECT_FALSE(QFile::exists(indexPath()));
    scheduler.advance(0.01);
    EXPECT_EQ(index().size(), 2u) << "0.5 s after the first change";
    scheduler.advance(0.1);
    store().addText(QStringLiteral("c"));
    scheduler.advance(0.49);
    EXPECT_EQ(index().size(), 2u);
    scheduler.advance(0.01);
    EXPECT_EQ(index().size(), 3u) << "at 1.1 s";

    QFile::remove(indexPath());
    store().promote(store().items().front().id);
    scheduler.advance(1);
    EXPECT_FALSE(QFile::exists(indexPath()));
    store().promote(store().items().back().id);
    scheduler.advance(1);
    EXPECT_EQ(index()[0]["text"], "a");
}

TEST_F(ClipboardStoreTest, FailedWritesAreReportedWithoutContentAndTheNextChangeWritesAgain)
{
    store();
    const QString folder = AppPaths::clipboardBlobsDirectory();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    fixtures::writeFile(folder, "in the way");
    testing::internal::CaptureStderr();
    store().addImage(fixtures::png(QSize(2, 2)));
    store().addText(QString(1'048'577, QLatin1Char('s')));
    scheduler.runPending();
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(store().items().size(), 2) << "the picture and the long text wait in memory";
    EXPECT_NE(printed.find("ClipboardStore: failed to write image blob: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("ClipboardStore: failed to write text blob: "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("sss"), std::string::npos);

    const QString support = AppPaths::supportDirectory();
    ASSERT_TRUE(QDir().rename(support, support + ".away"));
    fixtures::writeFile(support, "in the way");
    store().addText(QStringLiteral("secret words"));
    scheduler.advance(1);
    EXPECT_TRUE(store().saveState().failing());
    EXPECT_FALSE(store().saveState().reason().contains("secret words"));
    EXPECT_EQ(store().items().size(), 3) << "the list is kept";

    QFile::remove(support);
    ASSERT_TRUE(QDir().rename(support + ".away", support));
    store().addText(QStringLiteral("next"));
    scheduler.advance(1);
    EXPECT_EQ(index().size(), 4u);
}

TEST_F(ClipboardStoreTest, APendingWriteIsOnDiskAfterQuit)
{
    store().addText(QStringLiteral("last words"));
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    qApp->exec();
    EXPECT_EQ(index()[0]["text"], "last words");
}

// A damaged index is set aside on one start; on every later start its blobs must still be there.
TEST_F(ClipboardStoreTest, BlobsADamagedIndexNamesOutliveEveryLaterStart)
{
    {
        auto first = makeStore();
        first->addImage(fixtures::png(QSize(2, 2)));
        first->addText(QString(1'048'577, QLatin1Char('l')));
        scheduler.runPending();
        first->togglePin(first->items().back().id);
        first->flushNow();
    }
    ASSERT_EQ(blobs().size(), 2);
    ASSERT_FALSE(QFile::exists(indexPath() + ".bak")) << "only the damaged index names them";
    const QByteArray whole = fixtures::readFile(indexPath());
    fixtures::writeFile(indexPath(), whole.left(whole.size() - 3));
    for (int start = 1; start <= 3; ++start) {
        auto next = makeStore();
        next->flushNow();
        EXPECT_EQ(blobs().size(), 2) << "start " << start;
    }
}

TEST_F(ClipboardStoreTest, ASweepNamesWhatItRemovedAndWaitsWhileACopyOfTheIndexCannotBeRead)
{
    const QString orphan = BlobFolder::newName(QStringLiteral("png"));
    fixtures::writeFile(blobPath(orphan), fixtures::png(QSize(1, 1)));
    const QString unreadable = indexPath() + ".corrupt-100";
    ASSERT_TRUE(QDir().mkpath(unreadable));
    test::LogCapture log;
    makeStore()->flushNow();
    EXPECT_EQ(blobs(), QStringList{orphan});
    EXPECT_EQ(log.events(), QStringList{"store: clipboard-blobs not swept: clipboard.json.corrupt-100 cannot be read, and it may name blobs"});

    ASSERT_TRUE(QDir(unreadable).removeRecursively());
    log.clear();
    makeStore()->flushNow();
    EXPECT_TRUE(blobs().isEmpty());
    EXPECT_EQ(log.events(), QStringList{"store: clipboard-blobs: removed 1 blob(s) no record names: " + orphan});
}

// A 50 MB copy once cost twenty times its size and seconds of a frozen application: all the
// work on its whole length runs on the store's queue, and only its head makes the preview.
TEST_F(ClipboardStoreTest, AFiftyMegabyteTextIsRecordedOffTheMainThreadInLittleMemory)
{
    constexpr qsizetype size = 50 * 1000 * 1000;
    const QString text = QStringLiteral("  a fifty megabyte copy\n") + QString(size - 24, QLatin1Char('x')) + QStringLiteral("\n");
    ClipboardStore threaded(20, false, scheduler);
    double longest = 0;
    const auto onTheMainThread = [&](const std::function<void()> &step) {
        QElapsedTimer clock;
        clock.start();
        step();
        longest = std::max(longest, clock.nsecsElapsed() / 1e6);
    };
    const test::HeapPeak heap;
    onTheMainThread([&] { threaded.addText(text); });
    threaded.flushNow(); // waits for the queue, as the main thread never does
    onTheMainThread([&] { scheduler.runPending(); });
    onTheMainThread([&] { scheduler.advance(ClipboardStore::saveDelay); });
    threaded.flushNow();
    const double peakMegabytes = heap.bytes() / 1e6;

    ASSERT_EQ(threaded.items().size(), 1);
    const ClipboardItem &item = threaded.items().front();
    EXPECT_EQ(item.preview, QStringLiteral("a fifty megabyte copy ") + QString(98, QLatin1Char('x')));
    EXPECT_TRUE(threaded.text(item) == text);
    std::printf("[ figures  ] longest main-thread step %.1f ms; heap peak above the text %.1f MB\n", longest, peakMegabytes);
    EXPECT_LT(longest, 50);
    if (test::HeapPeak::available()) {
        EXPECT_LT(peakMegabytes, 3 * size / 1e6);
    }
}

// A stray huge file would keep the start busy: it is set aside unread.
TEST_F(ClipboardStoreTest, AnIndexOverTheLimitIsSetAsideUnread)
{
    fixtures::writeFile(indexPath(), "[]");
    ASSERT_EQ(::truncate(QFile::encodeName(indexPath()).constData(), ClipboardStore::maxIndexBytes + 1), 0);
    test::LogCapture log;
    EXPECT_TRUE(store().items().isEmpty());
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors().front().startsWith(QStringLiteral("store: clipboard.json too large (%1 bytes, limit %2 bytes) → quarantined ")
                                                    .arg(ClipboardStore::maxIndexBytes + 1)
                                                    .arg(ClipboardStore::maxIndexBytes)))
        << log.errors().front().toStdString();
}

// A history that cannot be saved says so once, keeps the list and writes it again at quit.
TEST_F(ClipboardStoreTest, AFailedIndexWriteIsAnnouncedOnceAndWrittenAgainAtQuit)
{
    store();
    QSignalSpy failures(&store().saveState(), &platform::SaveState::failed);
    {
        const test::BlockedDataFolder blocked;
        testing::internal::CaptureStderr();
        store().addText(QStringLiteral("secret words"));
        scheduler.advance(1);
        store().addText(QStringLiteral("more"));
        scheduler.advance(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once, by the store's save state";
        EXPECT_EQ(failures.count(), 1) << "one notice until a write succeeds";
        EXPECT_EQ(store().saveState().name(), "clipboard.json");
        EXPECT_TRUE(store().saveState().reason().contains("Not a directory")) << store().saveState().reason().toStdString();
        EXPECT_FALSE(store().saveState().reason().contains("secret"));
    }
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    qApp->exec();
    EXPECT_EQ(index().size(), 2u) << "the quit writes what could not be written";
}

// A picture's write cut off by a kill leaves a hidden temporary beside its blob: the start
// removes exactly those, and nothing that only looks like one.
TEST_F(ClipboardStoreTest, TheStartRemovesPartialBlobsAndNothingElse)
{
    const QString blob = QStringLiteral("0F0E0D0C-0B0A-0908-0706-050403020100.png");
    const QStringList partial = {"." + blob + ".tmp-Ab12Cd", "." + blob + ".tmp-999zzz"};
    const QStringList others = {"." + blob + ".backup", "." + blob.toLower() + ".tmp-Ab12Cd", ".notes.txt.tmp-Ab12Cd",
                                "." + blob + ".tmp-Ab12C"};
    QDir().mkpath(AppPaths::clipboardBlobsDirectory());
    for (const QString &name : partial + others)
        fixtures::writeFile(blobPath(name), "x");
    store();
    QStringList left = QDir(AppPaths::clipboardBlobsDirectory()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(left, expected);
}

// A picture copied while its folder takes no writes is recorded all the same: served from
// memory, said through the save state, and written with the index once there is room.
TEST_F(ClipboardStoreTest, APictureTheDiskDoesNotTakeIsKeptSaidAndWrittenOnceThereIsRoom)
{
    store();
    QDir().mkpath(AppPaths::clipboardBlobsDirectory());
    QSignalSpy failures(&store().saveState(), &platform::SaveState::failed);
    const QByteArray png = fixtures::png(QSize(3, 2));
    {
        const test::BlockedDataFolder blocked(AppPaths::clipboardBlobsDirectory());
        testing::internal::CaptureStderr();
        store().addImage(png);
        scheduler.runPending();
        ASSERT_EQ(store().items().size(), 1) << "the picture reached the history";
        EXPECT_EQ(store().imageBytes(store().items().front()), png) << "and can be chosen meanwhile";
        store().flushNow();
        scheduler.runPending();
        EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStderr()).contains("kept in memory"));
        EXPECT_EQ(failures.count(), 1) << "said once";
        EXPECT_TRUE(store().saveState().failing());
    }
    store().saveState().writeAgain();
    store().flushNow();
    scheduler.runPending();
    EXPECT_FALSE(store().saveState().failing());
    const std::optional<QString> name = store().items().front().imageFileName;
    ASSERT_TRUE(name);
    EXPECT_EQ(fixtures::readFile(blobPath(*name)), png);
    EXPECT_EQ(QString::fromStdString(index()[0]["imageFileName"].get<std::string>()), *name);
}
