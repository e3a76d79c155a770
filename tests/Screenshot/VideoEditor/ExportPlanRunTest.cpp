#include "DAVev/Screenshot/VideoEditor/ExportError.h"
#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/FakeExportPipeline.h"
#include "tests/Support/FakeMovieAssets.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::MovieInfo;

namespace {

MovieInfo takeWithSound(int audioTracks)
{
    MovieInfo info;
    info.duration = 4.0;
    info.videoTracks.push_back({1920, 1080, 0, 30.0});
    for (int i = 0; i < audioTracks; ++i)
        info.audioTracks.push_back({48'000, 2});
    return info;
}

VideoAnnotation annotationOf(VideoAnnotation::Kind kind, std::vector<QPointF> points)
{
    VideoAnnotation annotation;
    annotation.kind = kind;
    annotation.points = std::move(points);
    return annotation;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportPlanRun : public testing::Test {
protected:
    ExportPlanRun()
    {
        QDir().mkpath(folder);
        assets.script(source, takeWithSound(2));
    }

    ExportPlan::Result run(std::vector<VideoAnnotation> annotations = {}, bool separate = false,
                           ExportRange range = {600, 1800})
    {
        ExportPlan::Request request{range, std::move(annotations), source, destination, platform::MediaFileType::mov,
                                    separate};
        return test::waitFor(plan.run(std::move(request)));
    }

    // Every entry of the destination's folder, hidden ones too.
    QStringList folderEntries() const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    const QString folder = test::TestHome::path() + "/Movies";
    const QString source = test::TestHome::path() + "/take.mov";
    const QString destination = folder + "/tavrix_2026-12-14_10.00.00.mov";
    test::FakeMovieAssets assets;
    test::FakeExportPipeline pipeline;
    ExportPlan plan{assets, pipeline};
};

} // namespace

TEST_F(ExportPlanRun, WithoutAnnotationsNoSizeNoLogLineNoComposition)
{
    test::LogCapture log;
    const ExportPlan::Result result = run();
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(result));
    EXPECT_EQ(std::get<ExportPlan::Saved>(result).path, destination);
    EXPECT_EQ(contentOf(destination), "movie");
    EXPECT_EQ(folderEntries(), QStringList{"tavrix_2026-12-14_10.00.00.mov"});
    ASSERT_EQ(pipeline.jobs.size(), 1u);
    const ExportJob &job = pipeline.jobs[0];
    EXPECT_EQ(job.sourcePath, source);
    EXPECT_EQ(job.composition, nullptr);
    EXPECT_EQ(job.range, (ExportRange{600, 1800}));
    EXPECT_TRUE(QFileInfo(job.outputPath).fileName().startsWith(".tavrix_2026-12-14_10.00.00.mov."));
    EXPECT_EQ(QFileInfo(job.outputPath).absolutePath(), folder);
    EXPECT_TRUE(log.events().filter("export pixel=").isEmpty());
}

TEST_F(ExportPlanRun, AnnotationsAreLoggedAndComposedOnce)
{
    test::LogCapture log;
    const VideoAnnotation mosaic = annotationOf(VideoAnnotation::Kind::mosaic, {{0.1, 0.2}, {0.3, 0.4}});
    const VideoAnnotation arrow = annotationOf(VideoAnnotation::Kind::arrow, {{0.5, 0.5}, {0.9, 0.1}});
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(run({mosaic, arrow})));
    EXPECT_EQ(log.events().filter("export pixel="),
              QStringList{"videoedit: export pixel=1920x1080 annos=2 pts=0.100,0.200 0.300,0.400 | 0.500,0.500 0.900,0.100"});
    ASSERT_NE(pipeline.jobs[0].composition, nullptr);
    EXPECT_GT(pipeline.jobs[0].composition->tileCount(), 0u);

    // Mosaics alone: a composition without an overlay.
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(run({mosaic})));
    ASSERT_NE(pipeline.jobs[1].composition, nullptr);
    EXPECT_EQ(pipeline.jobs[1].composition->tileCount(), 0u);
}

// Mixed or single sound is encoded at the first track's rate (44,100 without one).
TEST_F(ExportPlanRun, SoundIsPassedThroughOnlyFromTwoTracksWithTheOptionOn)
{
    struct Row {
        int tracks;
        bool separate;
        bool passThrough;
        int sampleRate;
    };
    for (const Row &row : std::vector<Row>{{2, true, true, 48'000},
                                           {2, false, false, 48'000},
                                           {1, true, false, 48'000},
                                           {0, true, false, 44'100},
                                           {3, true, true, 48'000}}) {
        SCOPED_TRACE(testing::Message() << row.tracks << " tracks, separate " << row.separate);
        assets.script(source, takeWithSound(row.tracks));
        ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(run({}, row.separate)));
        EXPECT_EQ(pipeline.jobs.back().passThroughAudio, row.passThrough);
        EXPECT_EQ(pipeline.jobs.back().sampleRate, row.sampleRate);
    }
}

TEST_F(ExportPlanRun, TheSpanIsClampedToTheTake)
{
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(run({}, false, {-30, 9000})));
    EXPECT_EQ(pipeline.jobs[0].range, (ExportRange{0, std::nullopt}));
    const ExportPlan::Result openEnd = run({}, false, {600, std::nullopt});
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(openEnd)) << std::get<ExportPlan::Failed>(openEnd).reason.toStdString();
    EXPECT_EQ(pipeline.jobs[1].range, (ExportRange{600, std::nullopt}));
}

TEST_F(ExportPlanRun, AFileAlreadyAtTheDestinationKeepsItsBytes)
{
    QFile mine(destination);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own movie");
    mine.close();

    const ExportPlan::Result saved = run();
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Saved>(saved));
    EXPECT_EQ(std::get<ExportPlan::Saved>(saved).path, folder + "/tavrix_2026-12-14_10.00.00 (2).mov");
    EXPECT_EQ(contentOf(destination), "the user's own movie");
    EXPECT_EQ(contentOf(folder + "/tavrix_2026-12-14_10.00.00 (2).mov"), "movie");

    test::LogCapture log;
    pipeline.failure = QStringLiteral("the encoder stopped");
    const ExportPlan::Result failed = run();
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Failed>(failed));
    EXPECT_EQ(std::get<ExportPlan::Failed>(failed).reason, "the encoder stopped");
    EXPECT_EQ(log.errors(), QStringList{"record: export failed: the encoder stopped"});
    EXPECT_EQ(contentOf(destination), "the user's own movie");
    // Only the partial file went.
    EXPECT_EQ(folderEntries(), (QStringList{"tavrix_2026-12-14_10.00.00 (2).mov", "tavrix_2026-12-14_10.00.00.mov"}));
}

// A written movie counts as saved only once it reads back with its whole picture; otherwise
// nothing is left at the destination and the editor falls back to the unedited take.
TEST_F(ExportPlanRun, AWrittenMovieWithoutItsWholePictureIsNotSaved)
{
    MovieInfo take = takeWithSound(2);
    take.videoTracks[0].seconds = 3.9;
    assets.script(source, take);
    struct Case {
        platform::MovieInfoResult written;
        ExportRange range;
        QString fault; // empty: saved
    };
    const MovieInfo soundOnly{2.0, {}, {{48'000, 2}, {48'000, 2}}};
    const MovieInfo twoSeconds{2.0, {{1920, 1080, 0, 30.0, 2.0}}, {}};
    const MovieInfo oneSecond{2.0, {{1920, 1080, 0, 30.0, 1.0}}, {}};
    const MovieInfo unmeasured{2.0, {{1920, 1080, 0, 30.0, std::nullopt}}, {}};
    for (const Case &c : {Case{soundOnly, {600, 1800}, "The saved movie holds no picture."},
                          Case{platform::MediaError{"Could not read it"}, {600, 1800}, "The saved movie cannot be read back: Could not read it"},
                          Case{oneSecond, {600, 1800}, "The saved movie's picture lasts 1.00 s instead of 2.00 s."},
                          Case{unmeasured, {600, 1800}, "The saved movie's picture lasts 0.00 s instead of 2.00 s."},
                          Case{twoSeconds, {600, 1800}, ""},
                          // An open end runs to the take's last picture.
                          Case{MovieInfo{2.9, {{1920, 1080, 0, 30.0, 2.9}}, {}}, {600, std::nullopt}, ""},
                          Case{twoSeconds, {600, std::nullopt}, "The saved movie's picture lasts 2.00 s instead of 2.90 s."}}) {
        SCOPED_TRACE(c.fault.toStdString());
        QDir(folder).removeRecursively();
        test::LogCapture log;
        assets.written = c.written;
        const ExportPlan::Result result = run({}, true, c.range);
        if (c.fault.isEmpty()) {
            EXPECT_TRUE(std::holds_alternative<ExportPlan::Saved>(result));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ExportPlan::Failed>(result));
        EXPECT_EQ(std::get<ExportPlan::Failed>(result).reason, c.fault);
        EXPECT_EQ(log.errors(), QStringList{"record: export failed: " + c.fault});
        EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(' ').toStdString();
    }
}

TEST_F(ExportPlanRun, FailuresBeforeWritingAreReportedAndLogged)
{
    test::ChosenLanguage english(QStringLiteral("en"));
    test::LogCapture log;
    assets.script(source, MovieInfo{4.0, {}, {{48'000, 2}}});
    const ExportPlan::Result noVideo = run();
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Failed>(noVideo));
    EXPECT_EQ(std::get<ExportPlan::Failed>(noVideo).reason, description(ExportError::trackWriteFailed));

    assets.script(source, platform::MediaError{QStringLiteral("Could not open the movie")});
    const ExportPlan::Result unreadable = run();
    ASSERT_TRUE(std::holds_alternative<ExportPlan::Failed>(unreadable));
    EXPECT_EQ(std::get<ExportPlan::Failed>(unreadable).reason, "Could not open the movie");
    EXPECT_EQ(log.errors(), (QStringList{"record: export failed: " + description(ExportError::trackWriteFailed),
                                         "record: export failed: Could not open the movie"}));
    EXPECT_TRUE(pipeline.jobs.empty());
    EXPECT_TRUE(folderEntries().isEmpty());
}
