#include "Platform/Camera/FFmpegCameraSource.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrix;
using platform::FFmpegCameraInput;
using platform::FFmpegCameraSource;

namespace {

// A camera-like test picture, paced at its rate as a device is.
const QByteArray cameraTestGraph = "testsrc2=size=320x240:rate=30,format=yuyv422,realtime";

struct CameraRun {
    QList<QImage> frames;
    QStringList failures;

    FFmpegCameraSource::FrameHandler frame()
    {
        return [this](const QImage &picture) { frames << picture; };
    }
    FFmpegCameraSource::FailureHandler failed()
    {
        return [this](const QString &reason) { failures << reason; };
    }
};

bool hasColour(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.saturation() > 100 && colour.value() > 100)
                return true;
        }
    }
    return false;
}

} // namespace

TEST(FFmpegCameraSource, TheLavfiTestPictureArrivesFilledToTheAskedSizeAndFollowsItsChanges)
{
    test::ManualScheduler scheduler;
    FFmpegCameraSource camera(scheduler, FFmpegCameraSource::lavfi(cameraTestGraph));
    CameraRun run;
    camera.start(QSize(640, 480), QSize(160, 120), run.frame(), run.failed());
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return !run.frames.isEmpty(); })) << run.failures.join(", ").toStdString();
    EXPECT_EQ(run.frames.last().size(), QSize(160, 120));
    EXPECT_TRUE(hasColour(run.frames.last())) << "the picture did not come through";

    // Another shape is cropped to fill, not squeezed.
    camera.setFrameSize(QSize(90, 120));
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return run.frames.last().size() == QSize(90, 120); }));
    EXPECT_TRUE(run.failures.isEmpty());
}

TEST(FFmpegCameraSource, StopHandsNothingMoreOverAndSaysClosedOnceTheReadingLoopLeftTheInput)
{
    test::ManualScheduler scheduler;
    FFmpegCameraSource camera(scheduler, FFmpegCameraSource::lavfi(cameraTestGraph));
    CameraRun run;
    camera.start(QSize(640, 480), QSize(64, 48), run.frame(), run.failed());
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return !run.frames.isEmpty(); }));
    bool closed = false;
    camera.stop([&] { closed = true; });
    const qsizetype framesAtStop = run.frames.size();
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return closed; }));
    scheduler.runPending();
    EXPECT_EQ(run.frames.size(), framesAtStop) << "a frame came after the stop";
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(run.failures.isEmpty()) << "a stop is no failure";
}

TEST(FFmpegCameraSource, ACameraThatFailsAtOpenIsTriedAgainAtTheNextStart)
{
    test::ManualScheduler scheduler;
    int opens = 0;
    FFmpegCameraSource camera(scheduler, [&opens](const QSize &mode) -> std::variant<FFmpegCameraInput, QString> {
        if (++opens == 1)
            return QStringLiteral("the device is busy");
        return std::get<FFmpegCameraInput>(FFmpegCameraSource::lavfi(cameraTestGraph)(mode));
    });
    CameraRun first;
    camera.start(QSize(640, 480), QSize(64, 48), first.frame(), first.failed());
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return !first.failures.isEmpty(); }));
    EXPECT_EQ(first.failures, QStringList{"the device is busy"});

    CameraRun second;
    camera.start(QSize(640, 480), QSize(64, 48), second.frame(), second.failed());
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return !second.frames.isEmpty(); }));
    EXPECT_TRUE(second.failures.isEmpty());
    EXPECT_EQ(opens, 2);
}

TEST(FFmpegCameraSource, AFolderWithoutACaptureDeviceSaysSoAndAnInputThatWillNotOpenGivesItsReason)
{
    const QString devices = test::TestHome::path() + "/dev";
    QDir().mkpath(devices);
    QFile notADevice(devices + "/video0");
    ASSERT_TRUE(notADevice.open(QIODevice::WriteOnly));
    notADevice.close();
    const auto chosen = FFmpegCameraSource::videoDevices(devices)(QSize(1280, 720));
    ASSERT_TRUE(std::holds_alternative<QString>(chosen));
    EXPECT_EQ(std::get<QString>(chosen), "no video capture device in " + devices);

    test::ManualScheduler scheduler;
    FFmpegCameraSource camera(scheduler, [&devices](const QSize &) -> std::variant<FFmpegCameraInput, QString> {
        return FFmpegCameraInput{.format = "rawvideo", .url = QFile::encodeName(devices + "/missing"), .options = {}};
    });
    CameraRun run;
    camera.start(QSize(640, 480), QSize(64, 48), run.frame(), run.failed());
    ASSERT_TRUE(test::waitRunning(scheduler, [&] { return !run.failures.isEmpty(); }));
    EXPECT_TRUE(run.failures.front().startsWith(devices + "/missing: ")) << run.failures.front().toStdString();
}

TEST(FFmpegCameraSource, TheMainThreadGoesOnWhileTheDeviceHangsInItsOpen)
{
    // A pipe without a writer blocks its reader's open, as a stuck driver would.
    const QByteArray pipe = QFile::encodeName(test::TestHome::path() + "/camera-pipe");
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    test::ManualScheduler scheduler;
    CameraRun run;
    bool closed = false;
    {
        FFmpegCameraSource camera(scheduler, [&pipe](const QSize &) -> std::variant<FFmpegCameraInput, QString> {
            return FFmpegCameraInput{.format = "rawvideo", .url = pipe, .options = {{"video_size", "4x4"}, {"pixel_format", "gray"}}};
        });
        camera.start(QSize(640, 480), QSize(4, 4), run.frame(), run.failed());
        camera.stop([&] { closed = true; });
        scheduler.runPending();
        EXPECT_FALSE(closed) << "closed while the open still hangs";

        const int writer = ::open(pipe.constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ::close(writer);
        EXPECT_TRUE(test::waitRunning(scheduler, [&] { return closed; })) << "the queue never left the input";
    }
    scheduler.runPending();
    EXPECT_TRUE(run.failures.isEmpty()) << "a stopped start reported its end";
    EXPECT_TRUE(run.frames.isEmpty());
}
