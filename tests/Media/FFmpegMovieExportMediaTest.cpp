#include "Platform/Media/FFmpegMovieExport.h"

#include "tests/Media/MovieFixtures.h"
#include "tests/Media/MovieProbe.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <pthread.h>
#include <set>

using namespace tavrix::platform;
using tavrix::test::moviePath;

namespace {

const QString exportQueue = QStringLiteral("tavrix.export.");

std::set<QString> exportThreads()
{
    std::set<QString> names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name.startsWith(exportQueue))
            names.insert(name);
    }
    return names;
}

QString currentThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return QString::fromUtf8(name);
}

MovieExportSpec spanOf(const QString &source, const QString &output, bool passThrough)
{
    MovieExportSpec spec;
    spec.sourcePath = source;
    spec.outputPath = output;
    spec.start600 = 300;
    spec.end600 = 900;
    spec.width = 320;
    spec.height = 180;
    spec.videoBitRate = 2'000'000;
    spec.passThroughAudio = passThrough;
    return spec;
}

// Runs the export to its end; the completion must come exactly once.
MovieExportResult exportNow(MovieExportSpec spec)
{
    std::promise<MovieExportResult> done;
    std::future<MovieExportResult> result = done.get_future();
    std::atomic<int> completions = 0;
    {
        FFmpegMovieExport movieExport(std::move(spec));
        movieExport.start([&](MovieExportResult finished) {
            if (++completions == 1)
                done.set_value(std::move(finished));
        });
        result.wait();
    }
    EXPECT_EQ(completions, 1);
    return result.get();
}

} // namespace

// The picture on queue 0 and the sound tracks on 1, 2 … in track order, all pumping at once;
// none of their threads outlives the export.
TEST(FFmpegMovieExport, PumpsEveryTrackOnAQueueOfItsOwn)
{
    const QString source = tavrix::test::writeTwoToneMovie(moviePath(QStringLiteral("source.mov")));
    struct Row {
        bool passThrough;
        std::set<QString> queues;
    };
    for (const Row &row : {Row{true, {exportQueue + "0", exportQueue + "1", exportQueue + "2"}}, Row{false, {exportQueue + "0", exportQueue + "1"}}}) {
        SCOPED_TRACE(row.passThrough);
        const QString output = moviePath(row.passThrough ? QStringLiteral("copied.mov") : QStringLiteral("mixed.mov"));
        MovieExportSpec spec = spanOf(source, output, row.passThrough);
        std::mutex mutex;
        std::set<QString> composedOn, seenWhileComposing;
        spec.compose = [&](YuvPicture &) {
            std::lock_guard lock(mutex);
            composedOn.insert(currentThreadName());
            // Every pump's thread names itself as it starts; give them a moment, never forever.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (exportThreads() != row.queues && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            const std::set<QString> now = exportThreads();
            seenWhileComposing.insert(now.begin(), now.end());
        };
        const MovieExportResult result = exportNow(spec);
        ASSERT_FALSE(result.failure) << result.failure->toStdString();
        EXPECT_EQ(composedOn, std::set<QString>{exportQueue + "0"});
        EXPECT_EQ(seenWhileComposing, row.queues);
        EXPECT_TRUE(exportThreads().empty());
        EXPECT_EQ(result.audioSources, 2);
        EXPECT_EQ(result.audioTracksWritten, row.passThrough ? 2 : 1);
        const tavrix::test::Movie movie = tavrix::test::readMovie(output);
        ASSERT_EQ(movie.tracks.size(), row.passThrough ? 3u : 2u);
        EXPECT_EQ(movie.tracks[0].decodeTimes.size(), 30u);
    }
}

// A file that cannot be made fails the export before any pump reads, and leaves no thread.
TEST(FFmpegMovieExport, WritingThatCannotStartReadsNothing)
{
    const QString source = tavrix::test::writeTwoToneMovie(moviePath(QStringLiteral("source.mov")));
    MovieExportSpec spec = spanOf(source, moviePath(QStringLiteral("missing/folder/out.mov")), false);
    int composed = 0;
    spec.compose = [&](YuvPicture &) { ++composed; };
    const MovieExportResult result = exportNow(spec);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(composed, 0);
    EXPECT_TRUE(exportThreads().empty());
}

// A source cut in the middle of its samples: the pump that meets the cut fails, the others stop,
// the file is abandoned and the reading error is the reason.
TEST(FFmpegMovieExport, ASourceCutMidFileFailsTheWholeExport)
{
    const QString whole = tavrix::test::writeTwoToneMovie(moviePath(QStringLiteral("whole.mov")));
    // A copy with its index first, so that the cut leaves the index and loses samples.
    const QString indexed = moviePath(QStringLiteral("indexed.mov"));
    const MovieExportResult copied = exportNow(spanOf(whole, indexed, true));
    ASSERT_FALSE(copied.failure);
    QFile file(indexed);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() * 6 / 10));
    file.close();
    MovieExportSpec spec = spanOf(indexed, moviePath(QStringLiteral("out.mov")), true);
    spec.start600 = 0;
    spec.end600.reset();
    const MovieExportResult result = exportNow(spec);
    ASSERT_TRUE(result.failure);
    EXPECT_TRUE(result.failure->contains(indexed)) << result.failure->toStdString();
    EXPECT_TRUE(exportThreads().empty());
}

// A take's pictures come as the screen changes, here 1/60 s and 2/60 s apart in turn; the span
// still lasts exactly its length.
TEST(FFmpegMovieExport, AnUnevenlyTimedSourceKeepsTheSpansExactLength)
{
    using namespace tavrix::test;
    const QString source = moviePath(QStringLiteral("uneven.mov"));
    auto writer = std::get<std::shared_ptr<MediaWriter>>(FFmpegMediaWriter::create(source, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 180});
    writer->add(video);
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(MediaTime::zero());
    int64_t time = 0;
    for (int i = 0; time < 2 * second; ++i) {
        const int64_t gap = (i % 2 ? 2 : 1) * second / 60;
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(QColor(i % 256, 40, 200));
        appendAll(*video, frameBuffer(image, time, gap));
        time += gap;
    }
    ASSERT_EQ(finish(*writer), MediaWriterStatus::completed);

    const QString output = moviePath(QStringLiteral("uneven-span.mov"));
    const MovieExportResult result = exportNow(spanOf(source, output, false));
    ASSERT_FALSE(result.failure) << result.failure->toStdString();
    const Movie movie = readMovie(output);
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_NEAR(movie.tracks[0].streamSeconds, 1.0, 1e-9);
}
