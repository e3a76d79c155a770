#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/AppPaths.h"
#include "tests/Clipboard/ClipboardFixtures.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

TEST_F(ClipboardStoreTest, ReadingAcceptsLowerCaseIdsAndUnknownKeysButNotARecordWithoutPin)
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
        R"({"items":[]})",
    };
    for (const QString &document : broken)
        EXPECT_FALSE(ClipboardItem::decodeIndex(document.toUtf8())) << document.toStdString();

    // One bad record fails the whole file, and the backup serves.
    fixtures::writeFile(indexPath(), QByteArray("[") + good.mid(1, good.size() - 2) + "," + broken[0].mid(1).toUtf8());
    fixtures::writeFile(indexPath() + ".bak", good);
    EXPECT_EQ(store().items().size(), 1);
    EXPECT_EQ(store().items().front().text, QStringLiteral("kept"));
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

TEST_F(ClipboardStoreTest, ATextAddedWhileAPictureIsWrittenLandsBelowIt)
{
    store().addImage(fixtures::png(QSize(2, 2)));
    store().addText(QStringLiteral("meanwhile"));
    scheduler.runPending();
    ASSERT_EQ(store().items().size(), 2);
    EXPECT_EQ(store().items().front().kind, ClipboardKind::image);
    EXPECT_EQ(store().items().back().text, QStringLiteral("meanwhile"));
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
    EXPECT_TRUE(store().items().isEmpty());
    EXPECT_NE(printed.find("ClipboardStore: failed to write image blob: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("ClipboardStore: failed to write text blob: "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("sss"), std::string::npos);

    const QString support = AppPaths::supportDirectory();
    ASSERT_TRUE(QDir().rename(support, support + ".away"));
    fixtures::writeFile(support, "in the way");
    testing::internal::CaptureStderr();
    store().addText(QStringLiteral("secret words"));
    scheduler.advance(1);
    printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("ClipboardStore: save failed: "), std::string::npos) << printed;
    EXPECT_EQ(printed.find("secret words"), std::string::npos);
    EXPECT_EQ(store().items().size(), 1) << "the list is kept";

    QFile::remove(support);
    ASSERT_TRUE(QDir().rename(support + ".away", support));
    store().addText(QStringLiteral("next"));
    scheduler.advance(1);
    EXPECT_EQ(index().size(), 2u);
}

TEST_F(ClipboardStoreTest, APendingWriteIsOnDiskAfterQuit)
{
    store().addText(QStringLiteral("last words"));
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    qApp->exec();
    EXPECT_EQ(index()[0]["text"], "last words");
}
