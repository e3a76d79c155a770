#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"
#include "Platform/Runtime/QtScheduler.h"

#include "tests/Media/MovieFixtures.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Support/ThreadNames.h"
#include "tests/Support/WaitForTask.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace tavrix;
using platform::MediaFileType;
using test::moviePath;

namespace {

const QString exportQueue = QStringLiteral("tavrix.export.");

std::set<QString> exportThreads()
{
    std::set<QString> names;
    for (const QString &name : test::threadNames())
        if (name.startsWith(exportQueue))
            names.insert(name);
    return names;
}

// Every export thread seen while it lives, looked at from a thread of its own.
class ThreadWatch {
public:
    ThreadWatch()
        : m_watcher([this] {
              while (!m_stop) {
                  const std::set<QString> now = exportThreads();
                  std::lock_guard lock(m_mutex);
                  m_seen.insert(now.begin(), now.end());
              }
          })
    {
    }
    ~ThreadWatch() { stop(); }
    std::set<QString> stop()
    {
        m_stop = true;
        if (m_watcher.joinable())
            m_watcher.join();
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::set<QString> m_seen;
    std::thread m_watcher;
};

ExportJob spanOf(const QString &source, const QString &output, bool passThrough)
{
    ExportJob job;
    job.sourcePath = source;
    job.outputPath = output;
    job.range = {300, 900};
    job.passThroughAudio = passThrough;
    job.video = {320, 180, 0, 30.0};
    return job;
}

class ReaderWriterPumps : public testing::Test {
protected:
    std::optional<QString> exportNow(ExportJob job) { return test::waitFor(pipeline.run(std::move(job))); }

    platform::QtScheduler scheduler;
    ReaderWriterExport pipeline{scheduler};
};

} // namespace

// The picture on queue 0 and the sound tracks on 1, 2 … in track order, all pumping at once;
// none of their threads outlives the export.
TEST_F(ReaderWriterPumps, PumpsEveryTrackOnAQueueOfItsOwn)
{
    const QString source = test::writeTwoToneMovie(moviePath(QStringLiteral("source.mov")));
    struct Row {
        bool passThrough;
        std::set<QString> queues;
    };
    for (const Row &row : {Row{true, {exportQueue + "0", exportQueue + "1", exportQueue + "2"}},
                           Row{false, {exportQueue + "0", exportQueue + "1"}}}) {
        SCOPED_TRACE(row.passThrough);
        const QString output = moviePath(row.passThrough ? QStringLiteral("copied.mov") : QStringLiteral("mixed.mov"));
        ThreadWatch watch;
        const std::optional<QString> failure = exportNow(spanOf(source, output, row.passThrough));
        const std::set<QString> seen = watch.stop();
        ASSERT_FALSE(failure) << failure->toStdString();
        EXPECT_EQ(seen, row.queues);
        EXPECT_TRUE(exportThreads().empty());
        const test::Movie movie = test::readMovie(output);
        ASSERT_EQ(movie.tracks.size(), row.passThrough ? 3u : 2u);
        EXPECT_EQ(movie.tracks[0].decodeTimes.size(), 30u);
    }
}

// A file that cannot be made fails the export with the writer's reason, and leaves no thread.
TEST_F(ReaderWriterPumps, WritingThatCannotStartFailsWithItsReason)
{
    const QString source = test::writeTwoToneMovie(moviePath(QStringLiteral("source.mov")));
    const std::optional<QString> failure = exportNow(spanOf(source, moviePath(QStringLiteral("missing/folder/out.mov")), false));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("Could not create the movie file"))) << failure->toStdString();
    EXPECT_TRUE(exportThreads().empty());
}

// A source cut in the middle of its samples: the output that meets the cut fails the reading,
// the others stop, the writing is cancelled and the reading error is the reason.
TEST_F(ReaderWriterPumps, ASourceCutMidFileFailsTheWholeExport)
{
    const QString whole = test::writeTwoToneMovie(moviePath(QStringLiteral("whole.mov")));
    // A copy with its index first, so that the cut leaves the index and loses samples.
    const QString indexed = moviePath(QStringLiteral("indexed.mov"));
    ExportJob copy = spanOf(whole, indexed, true);
    copy.range = {0, std::nullopt};
    ASSERT_FALSE(exportNow(copy));
    QFile file(indexed);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() * 6 / 10));
    file.close();
    ExportJob cut = spanOf(indexed, moviePath(QStringLiteral("out.mov")), true);
    cut.range = {0, std::nullopt};
    const std::optional<QString> failure = exportNow(cut);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(indexed)) << failure->toStdString();
    EXPECT_TRUE(exportThreads().empty());
}

// A take's pictures come as the screen changes, here 1/60 s and 2/60 s apart in turn; the span
// still lasts exactly its length.
TEST_F(ReaderWriterPumps, AnUnevenlyTimedSourceKeepsTheSpansExactLength)
{
    using namespace test;
    const QString source = moviePath(QStringLiteral("uneven.mov"));
    auto writer = std::get<std::shared_ptr<platform::MediaWriter>>(
        platform::FFmpegMediaWriter::create(source, MediaFileType::mov, {}));
    auto video = writer->makeVideoInput({320, 180});
    writer->add(video);
    ASSERT_TRUE(writer->startWriting());
    writer->startSession(platform::MediaTime::zero());
    int64_t time = 0;
    for (int i = 0; time < 2 * second; ++i) {
        const int64_t gap = (i % 2 ? 2 : 1) * second / 60;
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(QColor(i % 256, 40, 200));
        appendAll(*video, frameBuffer(image, time, gap));
        time += gap;
    }
    ASSERT_EQ(finish(*writer), platform::MediaWriterStatus::completed);

    const QString output = moviePath(QStringLiteral("uneven-span.mov"));
    const std::optional<QString> failure = exportNow(spanOf(source, output, false));
    ASSERT_FALSE(failure) << failure->toStdString();
    const Movie movie = readMovie(output);
    ASSERT_EQ(movie.tracks.size(), 1u);
    EXPECT_NEAR(movie.tracks[0].streamSeconds, 1.0, 1e-9);
}
