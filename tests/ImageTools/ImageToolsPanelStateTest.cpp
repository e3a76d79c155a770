#include "DAVev/ImageTools/ImageToolsPanelState.h"
#include "Platform/Runtime/SerialQueue.h"
#include "tests/ImageTools/ImageFixtures.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Patience.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>

using namespace tavrix;
using test::ImageFixtures;

namespace {

QString writePhoto(const QString &relativePath, int w = 60, int h = 40)
{
    const QString path = QDir(test::TestHome::path()).filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(ImageFixtures::write(path, ImageFixtures::jpeg(ImageFixtures::cornerPhoto(w, h, 1))));
    return path;
}

QStringList namesOf(const QList<SourceImage> &sources)
{
    QStringList names;
    for (const SourceImage &source : sources)
        names << source.displayName;
    return names;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A panel state on a manual clock, its worker running jobs inline unless asked otherwise.
struct StateFixture {
    explicit StateFixture(ImageToolsPanelState::Convert convert = {},
                          platform::SerialQueue::Mode mode = platform::SerialQueue::Mode::synchronous,
                          ImageToolsPanelState::Load load = {})
        : worker(QStringLiteral("me.melnor.tavrix.imgtools"), scheduler, mode)
        , state({scheduler, worker, pasteboard, std::move(convert), std::move(load)})
    {
    }

    // Runs what falls due until `done` holds, for work on a real worker thread.
    template <typename Condition>
    bool runUntil(Condition done)
    {
        const QDeadlineTimer deadline(test::patienceMs);
        while (!done() && !deadline.hasExpired())
            scheduler.runPending();
        return done();
    }

    test::ManualScheduler scheduler;
    test::FakePasteboard pasteboard;
    platform::SerialQueue worker;
    ImageToolsPanelState state;
};

} // namespace

TEST(ImageToolsPanelState, DropsResolveFoldersFilesAndLinks)
{
    StateFixture fixture;
    ImageToolsPanelState &state = fixture.state;

    state.handleDrop({QUrl(QStringLiteral("https://example.com/cat.jpg"))}, {});
    EXPECT_TRUE(state.loadHint());
    EXPECT_TRUE(state.sources().isEmpty());
    fixture.scheduler.advance(ImageToolsPanelState::hintSeconds);
    EXPECT_FALSE(state.loadHint());

    const QString folder = QFileInfo(writePhoto(QStringLiteral("Trip/a2.jpg"))).absolutePath();
    writePhoto(QStringLiteral("Trip/a10.jpg"));
    const QString loose = writePhoto(QStringLiteral("loose.jpg"), 1200, 800);
    state.handleDrop({QUrl::fromLocalFile(loose)}, {});
    fixture.scheduler.runPending();
    EXPECT_EQ(namesOf(state.sources()), QStringList{"loose.jpg"});
    EXPECT_EQ(state.settings().longest, 1200);
    EXPECT_EQ(state.settings().width, 1200);
    EXPECT_EQ(state.settings().height, 800);

    state.handleDrop({QUrl::fromLocalFile(folder)}, {});
    fixture.scheduler.runPending();
    EXPECT_EQ(namesOf(state.sources()), (QStringList{"a2.jpg", "a10.jpg"}));
    EXPECT_EQ(state.sourceFolder(), folder);

    state.reset();
    state.handleDrop({QUrl::fromLocalFile(folder), QUrl(QStringLiteral("https://example.com/x.png")), QUrl::fromLocalFile(loose)}, {});
    fixture.scheduler.runPending();
    EXPECT_EQ(namesOf(state.sources()), (QStringList{"loose.jpg", "a2.jpg", "a10.jpg"}));
    EXPECT_FALSE(state.sourceFolder());
}

// Files that load one by one, each waiting at its gate until the test opens it.
struct GatedLoads {
    std::optional<SourceImage> load(const QUrl &url)
    {
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        std::unique_lock lock(mutex);
        started << name;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(test::patienceMs), [&] { return open.contains(name); });
        lock.unlock();
        return ImageTools::load(url);
    }

    void letThrough(const QStringList &names)
    {
        const std::lock_guard lock(mutex);
        open << names;
        changed.notify_all();
    }

    bool haveStarted(const QStringList &names)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(test::patienceMs), [&] {
            return std::all_of(names.begin(), names.end(), [&](const QString &name) { return started.contains(name); });
        });
    }

    std::mutex mutex;
    std::condition_variable changed;
    QStringList started;
    QStringList open;
};

// A folder's files load several at once, and each row shows as soon as those before it have:
// the panel fills while the last file is still loading.
TEST(ImageToolsPanelState, AFolderLoadsSeveralFilesAtOnceAndShowsRowsAsTheyArrive)
{
    GatedLoads loads;
    StateFixture fixture({}, platform::SerialQueue::Mode::threaded, [&](const QUrl &url) { return loads.load(url); });
    const QString folder = QFileInfo(writePhoto(QStringLiteral("Arriving/p0.jpg"), 300, 200)).absolutePath();
    const QStringList names{"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"};
    for (const QString &name : names.mid(1))
        writePhoto(QStringLiteral("Arriving/") + name);
    fixture.state.handleDrop({QUrl::fromLocalFile(folder)}, {});
    if (QThread::idealThreadCount() >= 2) {
        EXPECT_TRUE(loads.haveStarted({"p0.jpg", "p1.jpg"})) << "the second file waited for the first";
    }
    loads.letThrough(names.mid(0, 4));
    ASSERT_TRUE(fixture.runUntil([&] { return fixture.state.sources().size() == 4; }));
    EXPECT_EQ(namesOf(fixture.state.sources()), names.mid(0, 4));
    EXPECT_TRUE(fixture.state.loading());
    EXPECT_EQ(fixture.state.sourceFolder(), folder);
    EXPECT_EQ(fixture.state.settings().width, 300) << "seeded by the first";

    loads.letThrough({"p4.jpg"});
    ASSERT_TRUE(fixture.runUntil([&] { return !fixture.state.loading(); }));
    EXPECT_EQ(namesOf(fixture.state.sources()), names);
    EXPECT_FALSE(fixture.state.loadHint());
}

// A reset or another load while a load still arrives drops the rest of it; rows removed
// meanwhile do not; files added to a list skip those it holds.
TEST(ImageToolsPanelState, ALoadStillArrivingYieldsToAResetOrANewerLoad)
{
    GatedLoads loads;
    StateFixture fixture({}, platform::SerialQueue::Mode::threaded, [&](const QUrl &url) { return loads.load(url); });
    const QString folder = QFileInfo(writePhoto(QStringLiteral("Yield/a.jpg"))).absolutePath();
    writePhoto(QStringLiteral("Yield/b.jpg"));
    writePhoto(QStringLiteral("Yield/c.jpg"));
    const QString loose = writePhoto(QStringLiteral("loose.jpg"));
    ImageToolsPanelState &state = fixture.state;

    state.handleDrop({QUrl::fromLocalFile(folder)}, {});
    loads.letThrough({"a.jpg", "b.jpg"});
    ASSERT_TRUE(fixture.runUntil([&] { return state.sources().size() == 2; }));
    state.remove(0);
    state.reset();
    loads.letThrough({"c.jpg"});
    ASSERT_TRUE(fixture.runUntil([&] { return !state.loading(); }));
    EXPECT_TRUE(state.sources().isEmpty());
    EXPECT_FALSE(state.loadHint());

    loads.letThrough({"loose.jpg"});
    state.handleDrop({QUrl::fromLocalFile(folder)}, {});
    ASSERT_TRUE(fixture.runUntil([&] { return !state.loading(); }));
    state.remove(0);
    state.handleDrop({QUrl::fromLocalFile(loose), QUrl::fromLocalFile(folder + QStringLiteral("/c.jpg")), QUrl::fromLocalFile(loose)}, {});
    ASSERT_TRUE(fixture.runUntil([&] { return !state.loading(); }));
    EXPECT_EQ(namesOf(state.sources()), (QStringList{"b.jpg", "c.jpg", "loose.jpg"}));
    EXPECT_FALSE(state.sourceFolder());
}

// What a drop leaves out is named in the panel with its reason: a FIFO, a link to a device, a
// text, and a picture whose header claims more pixels than the tools decode.
TEST(ImageToolsPanelState, FilesLeftOutAreNamedWithTheirReason)
{
    StateFixture fixture;
    const QDir home(test::TestHome::path());
    const QString photo = writePhoto(QStringLiteral("Left/kept.jpg"));
    const QString fifo = home.filePath(QStringLiteral("Left/pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = home.filePath(QStringLiteral("Left/zero.jpg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString text = home.filePath(QStringLiteral("Left/notes.txt"));
    ASSERT_TRUE(ImageFixtures::write(text, "just words"));
    // A PNG whose header says 100,000 by 100,000 pixels.
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray bomb = ImageFixtures::qtPng(small);
    const QByteArray side("\x00\x01\x86\xa0", 4);
    bomb.replace(16, 4, side).replace(20, 4, side);
    const QString bombPath = home.filePath(QStringLiteral("Left/bomb.png"));
    ASSERT_TRUE(ImageFixtures::write(bombPath, bomb));

    fixture.state.handleDrop({QUrl::fromLocalFile(photo), QUrl::fromLocalFile(fifo), QUrl::fromLocalFile(zero), QUrl::fromLocalFile(text),
                              QUrl::fromLocalFile(bombPath)},
                             {});
    fixture.scheduler.runPending();
    EXPECT_EQ(namesOf(fixture.state.sources()), QStringList{"kept.jpg"});
    ASSERT_TRUE(fixture.state.failureHint());
    EXPECT_EQ(*fixture.state.failureHint(),
              "Left out: pipe.png (not a regular file), zero.jpg (not a regular file), notes.txt (not an image), bomb.png (damaged, or"
              " over 268 million pixels)");
}

// A kind of file whose decoder is not trusted is named for its kind, whichever way it came
// (alone, or in a folder), not called damaged.
TEST(ImageToolsPanelState, FilesOfAnUntrustedKindAreNamedForTheirKind)
{
    StateFixture fixture;
    const QDir home(test::TestHome::path());
    ASSERT_TRUE(home.mkpath(QStringLiteral("Kinds")));
    const QString svg = home.filePath(QStringLiteral("Kinds/drawing.svg"));
    ASSERT_TRUE(ImageFixtures::write(svg, R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)"));
    const QString pdf = home.filePath(QStringLiteral("Kinds/page.pdf"));
    ASSERT_TRUE(ImageFixtures::write(pdf, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n"));
    const QString raw = home.filePath(QStringLiteral("Kinds/shot.cr2"));
    ASSERT_TRUE(ImageFixtures::write(raw, QByteArray("II*\x00\x10\x00\x00\x00" "CR\x02\x00", 12)));
    const QString photo = writePhoto(QStringLiteral("Kinds/kept.jpg"));

    fixture.state.handleDrop({QUrl::fromLocalFile(svg), QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(raw), QUrl::fromLocalFile(photo)}, {});
    fixture.scheduler.runPending();
    EXPECT_EQ(namesOf(fixture.state.sources()), QStringList{"kept.jpg"});
    EXPECT_EQ(fixture.state.failureHint(),
              QStringLiteral("Left out: page.pdf (PDF: its decoder is not trusted with dropped files), drawing.svg (SVG: its decoder is not "
                             "trusted with dropped files), shot.cr2 (camera RAW: its decoder is not trusted with dropped files)"));

    fixture.state.reset();
    ASSERT_TRUE(QFile::remove(photo));
    ASSERT_TRUE(QFile::remove(pdf));
    ASSERT_TRUE(QFile::remove(raw));
    fixture.state.handleDrop({QUrl::fromLocalFile(home.filePath(QStringLiteral("Kinds")))}, {});
    fixture.scheduler.runPending();
    EXPECT_TRUE(fixture.state.sources().isEmpty());
    EXPECT_EQ(fixture.state.failureHint(), QStringLiteral("Left out: drawing.svg (SVG: its decoder is not trusted with dropped files)"));
}

// The notice names the first files left out, each short enough to read, counts the others, and
// stays until the user goes on.
TEST(ImageToolsPanelState, TheNoticeOfFilesLeftOutNamesAFewAndStaysUntilTheNextLoad)
{
    const struct {
        QStringList skipped;
        QString said;
    } cases[] = {
        {{"a.svg (x)"}, "Left out: a.svg (x)"},
        {{"a (x)", "b (x)", "c (x)", "d (x)", "e (x)"}, "Left out: a (x), b (x), c (x), d (x), e (x)"},
        {{"a (x)", "b (x)", "c (x)", "d (x)", "e (x)", "f (x)", "g (x)"}, "Left out: a (x), b (x), c (x), d (x), e (x) and 2 more"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImageToolsPanelState::skippedNotice(c.skipped), c.said);
    EXPECT_EQ(ImageToolsPanelState::shortened(QString(100, u'a') + QStringLiteral(".png")),
              QString(30, u'a') + QChar(0x2026) + QString(26, u'a') + QStringLiteral(".png"));
    EXPECT_EQ(ImageToolsPanelState::shortened(QStringLiteral("short.png")), QStringLiteral("short.png"));

    StateFixture fixture;
    ASSERT_TRUE(QDir(test::TestHome::path()).mkpath(QStringLiteral("Stay")));
    const QString text = QDir(test::TestHome::path()).filePath(QStringLiteral("Stay/notes.txt"));
    ASSERT_TRUE(ImageFixtures::write(text, "just words"));
    fixture.state.handleDrop({QUrl::fromLocalFile(text)}, {});
    fixture.scheduler.runPending();
    ASSERT_TRUE(fixture.state.failureHint());
    fixture.scheduler.advance(60);
    EXPECT_EQ(fixture.state.failureHint(), QStringLiteral("Left out: notes.txt (not an image)"));
    fixture.state.handleDrop({QUrl::fromLocalFile(writePhoto(QStringLiteral("Stay/kept.jpg")))}, {});
    fixture.scheduler.runPending();
    EXPECT_FALSE(fixture.state.failureHint()) << "the next load begins without it";
}

TEST(ImageToolsPanelState, APastedImagePastedTwiceIsAddedOnce)
{
    StateFixture fixture;
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    fixture.pasteboard.copy({{platform::Pasteboard::png, ImageFixtures::qtPng(image)}});
    fixture.state.paste();
    fixture.scheduler.runPending();
    fixture.state.paste();
    fixture.scheduler.runPending();
    ASSERT_EQ(fixture.state.sources().size(), 1);
    EXPECT_EQ(fixture.state.sources().first().pixelWidth, 30);

    fixture.pasteboard.copyText(QStringLiteral("just text"));
    fixture.state.reset();
    fixture.state.paste();
    fixture.scheduler.runPending();
    EXPECT_TRUE(fixture.state.loadHint());
}

TEST(ImageToolsPanelState, APasteWhoseOwnerDoesNotAnswerSaysSoAndLoadsNothing)
{
    StateFixture fixture;
    fixture.pasteboard.copy({{platform::Pasteboard::png, ImageFixtures::qtPng(QImage(4, 4, QImage::Format_RGB32))}});
    fixture.pasteboard.holdReads = true;
    fixture.state.paste();
    EXPECT_FALSE(fixture.state.failureHint()) << "said before the owner had its time";
    fixture.pasteboard.leaveUnanswered();
    fixture.scheduler.runPending();
    EXPECT_EQ(fixture.state.failureHint(), QStringLiteral("The clipboard's owner did not answer"));
    EXPECT_TRUE(fixture.state.sources().isEmpty());
}

TEST(ImageToolsPanelState, TheEstimateConvertsOncePerBurstAndDropsStaleResults)
{
    int conversions = 0;
    ImageToolsPanelState *current = nullptr;
    bool moveSettingsDuringConversion = false;
    StateFixture fixture([&](const SourceImage &, const ImageSettings &) -> std::optional<QByteArray> {
        ++conversions;
        if (moveSettingsDuringConversion) {
            ImageSettings moved = current->settings();
            moved.quality = 0.3;
            current->setSettings(moved);
        }
        return QByteArray(250000, 'x');
    });
    ImageToolsPanelState &state = fixture.state;
    current = &state;
    state.commit({ImageFixtures::memorySource(QStringLiteral("a"), 1000000), ImageFixtures::memorySource(QStringLiteral("b"), 3000000)}, std::nullopt);
    for (double quality : {0.5, 0.6, 0.7}) {
        ImageSettings settings = state.settings();
        settings.quality = quality;
        state.setSettings(settings);
        fixture.scheduler.advance(0.1);
    }
    EXPECT_EQ(conversions, 0);
    fixture.scheduler.advance(ImageToolsPanelState::estimateDelay);
    EXPECT_EQ(conversions, 1);
    EXPECT_EQ(state.estimate(), 250000);
    EXPECT_EQ(state.estimatedTotal(), 1000000);
    EXPECT_FALSE(state.estimating());

    moveSettingsDuringConversion = true;
    ImageSettings settings = state.settings();
    settings.format = ImgFormat::png;
    state.setSettings(settings);
    fixture.scheduler.advance(ImageToolsPanelState::estimateDelay);
    EXPECT_EQ(conversions, 2);
    EXPECT_TRUE(state.estimating()); // the stale result was dropped; the newer estimate is due
    moveSettingsDuringConversion = false;
    fixture.scheduler.advance(ImageToolsPanelState::estimateDelay);
    EXPECT_EQ(conversions, 3);
    EXPECT_FALSE(state.estimating());
}

TEST(ImageToolsPanelState, SameNamesAreNumberedInSourceOrderWhateverConvertsFirst)
{
    std::mutex mutex;
    std::condition_variable secondDone;
    bool second = false;
    StateFixture fixture([&](const SourceImage &source, const ImageSettings &) -> std::optional<QByteArray> {
        std::unique_lock lock(mutex);
        if (source.url.path().contains(QStringLiteral("/one/")))
            secondDone.wait_for(lock, std::chrono::milliseconds(test::patienceMs), [&] { return second; });
        else {
            second = true;
            secondDone.notify_all();
        }
        return source.url.path().toUtf8();
    });
    const QString first = writePhoto(QStringLiteral("one/photo.jpg"));
    const QString other = writePhoto(QStringLiteral("two/photo.jpg"));
    fixture.state.handleDrop({QUrl::fromLocalFile(first), QUrl::fromLocalFile(other)}, {});
    fixture.scheduler.runPending();
    fixture.state.exportAll();
    fixture.scheduler.runPending();
    ASSERT_FALSE(fixture.state.exporting());
    ASSERT_TRUE(fixture.state.exportedURL());
    const QString batch = *fixture.state.exportedURL();
    EXPECT_EQ(filesIn(batch), (QStringList{"photo-1.jpg", "photo.jpg"}));
    EXPECT_EQ(ImageFixtures::fileText(batch + QStringLiteral("/photo.jpg")), first);
    EXPECT_EQ(ImageFixtures::fileText(batch + QStringLiteral("/photo-1.jpg")), other);
    EXPECT_EQ(fixture.state.exportedCount(), 2);
    EXPECT_TRUE(QFileInfo(batch).fileName().startsWith(QStringLiteral("Images-")));
}

TEST(ImageToolsPanelState, ACancelKeepsAPrefixOfTheSources)
{
    std::atomic<bool> release{false};
    StateFixture fixture(
        [&](const SourceImage &source, const ImageSettings &) -> std::optional<QByteArray> {
            if (source.displayName >= QStringLiteral("p2")) {
                const QDeadlineTimer deadline(test::patienceMs);
                while (!release && !deadline.hasExpired())
                    QThread::yieldCurrentThread();
            }
            return source.displayName.toUtf8();
        },
        platform::SerialQueue::Mode::threaded);
    QList<SourceImage> sources;
    for (int i = 0; i < 6; ++i)
        sources << ImageFixtures::memorySource(QStringLiteral("p%1").arg(i), 100 + i);
    fixture.state.commit(sources, std::nullopt);
    fixture.state.exportAll();
    ASSERT_TRUE(fixture.runUntil([&] { return fixture.state.exportProgress() >= 2; }));
    fixture.state.cancelExport();
    release = true;
    ASSERT_TRUE(fixture.runUntil([&] { return !fixture.state.exporting(); }));
    const int written = fixture.state.exportedCount();
    EXPECT_GE(written, 2);
    ASSERT_TRUE(fixture.state.exportedURL());
    QStringList expected;
    for (int i = 0; i < written; ++i)
        expected << QStringLiteral("p%1.jpg").arg(i);
    EXPECT_EQ(filesIn(*fixture.state.exportedURL()), expected);
    EXPECT_FALSE(fixture.state.failureHint());
}

TEST(ImageToolsPanelState, AFailedConversionIsToldAndLogged)
{
    StateFixture fixture;
    const QString broken = writePhoto(QStringLiteral("set/b.jpg"));
    writePhoto(QStringLiteral("set/a.jpg"));
    writePhoto(QStringLiteral("set/c.jpg"));
    fixture.state.handleDrop({QUrl::fromLocalFile(QFileInfo(broken).absolutePath())}, {});
    fixture.scheduler.runPending();
    ASSERT_EQ(fixture.state.sources().size(), 3);
    QFile::resize(broken, 100);

    test::LogCapture log;
    fixture.state.exportAll();
    fixture.scheduler.runPending();
    EXPECT_EQ(fixture.state.exportedCount(), 2);
    EXPECT_EQ(filesIn(*fixture.state.exportedURL()), (QStringList{"a.jpg", "c.jpg"}));
    EXPECT_EQ(fixture.state.failureHint(), QStringLiteral("1 could not be written"));
    EXPECT_EQ(log.lines(Log::Level::error), QStringList{QStringLiteral("imgtools: convert failed: b.jpg")});
    fixture.scheduler.advance(10 * ImageToolsPanelState::hintSeconds);
    EXPECT_EQ(fixture.state.failureHint(), QStringLiteral("1 could not be written")) << "gone before it was read";
    fixture.state.reset();
    EXPECT_FALSE(fixture.state.failureHint());
}

TEST(ImageToolsPanelState, AnImageWhoseFileWentAwayIsToldWithThatCause)
{
    StateFixture fixture;
    const QString gone = writePhoto(QStringLiteral("went/b.jpg"));
    writePhoto(QStringLiteral("went/a.jpg"));
    fixture.state.handleDrop({QUrl::fromLocalFile(QFileInfo(gone).absolutePath())}, {});
    fixture.scheduler.runPending();
    ASSERT_EQ(fixture.state.sources().size(), 2);
    ASSERT_TRUE(QFile::remove(gone));

    fixture.state.exportAll();
    fixture.scheduler.runPending();
    EXPECT_EQ(fixture.state.exportedCount(), 1);
    EXPECT_EQ(fixture.state.failureHint(), QStringLiteral("1 could not be written: the original file is gone"));
}

TEST(ImageToolsPanelState, OneSourceGoesStraightToDownloadsAndCopies)
{
    StateFixture fixture;
    ASSERT_TRUE(QDir(ImageTools::downloadsDir()).removeRecursively()) << "a home without Downloads";
    const QString photo = writePhoto(QStringLiteral("single.jpg"));
    fixture.state.handleDrop({QUrl::fromLocalFile(photo)}, {});
    fixture.scheduler.runPending();
    fixture.state.exportAll();
    fixture.scheduler.runPending();
    ASSERT_TRUE(fixture.state.exportedURL());
    EXPECT_EQ(*fixture.state.exportedURL(), QDir(ImageTools::downloadsDir()).filePath(QStringLiteral("single.jpg")));

    fixture.state.copyProcessed();
    fixture.scheduler.runPending();
    EXPECT_TRUE(fixture.state.copied());
    EXPECT_TRUE(fixture.pasteboard.content().value(QStringLiteral("image/jpeg")).startsWith("\xff\xd8"));
    EXPECT_TRUE(fixture.pasteboard.content().value(platform::Pasteboard::png).startsWith("\x89PNG"));
    fixture.scheduler.advance(ImageToolsPanelState::copiedSeconds);
    EXPECT_FALSE(fixture.state.copied());

    fixture.scheduler.advance(ImageToolsPanelState::hintSeconds);
    EXPECT_EQ(fixture.state.pendingCount(), 0);
    EXPECT_EQ(fixture.scheduler.pendingCount(), 0u);
    EXPECT_EQ(vips_cache_get_size(), 0);
}

TEST(ImageToolsPanelState, RemoveAndReset)
{
    StateFixture fixture([](const SourceImage &, const ImageSettings &) { return std::optional<QByteArray>("x"); });
    ImageToolsPanelState &state = fixture.state;
    state.commit({ImageFixtures::memorySource("a", 1), ImageFixtures::memorySource("b", 2), ImageFixtures::memorySource("c", 3)}, std::nullopt);
    const ImageSettings settings = state.settings();
    state.remove(-1);
    state.remove(3);
    EXPECT_EQ(state.sources().size(), 3);
    state.remove(1);
    EXPECT_EQ(namesOf(state.sources()), (QStringList{"a", "c"}));
    state.remove(0);
    state.remove(0);
    EXPECT_TRUE(state.sources().isEmpty());
    EXPECT_EQ(state.settings(), settings);
    EXPECT_FALSE(state.estimating());
}
