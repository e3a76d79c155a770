#include "DAVev/Screenshot/VideoEditor/AnnotationCanvas.h"
#include "DAVev/Screenshot/VideoEditor/AnnotationToolbar.h"
#include "DAVev/Screenshot/VideoEditor/ReaderWriterExport.h"
#include "DAVev/Screenshot/VideoEditor/TrimBar.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorController.h"
#include "Platform/Media/FFmpegFrameGrabber.h"
#include "Platform/Media/FFmpegMovieAssets.h"
#include "Platform/Media/FFmpegMoviePlayer.h"
#include "Platform/Runtime/QtScheduler.h"
#include "tests/Media/MovieFixtures.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Support/FakeAirDrop.h"
#include "tests/Support/FakeSoundOutput.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/Patience.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

constexpr QSize engineTakeSize{320, 180};
constexpr int engineRate = 30;
constexpr int engineSeconds = 4;
const QColor engineBackground(40, 60, 200);

// The left half calm, the right half in vertical stripes of 4 pixels: detail that mosaic cells
// of 10 pixels cannot keep.
QImage engineFrame()
{
    QImage image(engineTakeSize, QImage::Format_RGB32);
    image.fill(engineBackground);
    QPainter painter(&image);
    for (int x = engineTakeSize.width() / 2; x < engineTakeSize.width(); x += 8)
        painter.fillRect(x, 0, 4, engineTakeSize.height(), Qt::white);
    return image;
}

// The mean step between neighbouring pixels of a row inside `area`.
double meanStep(const QImage &image, const QRect &area)
{
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x, ++count)
            sum += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y)));
    return count ? sum / count : 0;
}

} // namespace

TEST(VideoEditorEngine, ATrimmedAnnotatedTakeIsSavedThroughTheRealEngine)
{
    QTemporaryDir folder;
    const QString source = test::writeTwoToneMovie(folder.filePath(QStringLiteral("tavrix_rec_20260303_140509.mov")), false,
                                                   engineSeconds, [](int) { return engineFrame(); });
    platform::QtScheduler scheduler;
    test::FakeWindowSystem windows;
    test::FakeAirDrop airDrop;
    platform::FFmpegMovieAssets assets(scheduler);
    platform::FFmpegFrameGrabber grabber(scheduler);
    ReaderWriterExport exports(scheduler);
    VideoEditorServices services{
        .scheduler = scheduler,
        .windowSystem = windows,
        .toast = {},
        .airDrop = airDrop,
        .assets = assets,
        .grabber = grabber,
        .makePlayer = [&scheduler](const QString &path) -> std::unique_ptr<platform::MoviePlayer> {
            return std::make_unique<platform::FFmpegMoviePlayer>(path, scheduler, std::make_unique<test::FakeSoundOutput>(scheduler));
        },
        .exports = exports,
    };
    QStringList saved;
    int discarded = 0;
    const QString destination = folder.filePath(QStringLiteral("Desktop/tavrix_2026-03-03_14.05.09.mov"));
    VideoEditorController controller(
        services, VideoEditorRequest{.destination = destination}, [&](const QString &path) { saved << path; }, [&] { ++discarded; });
    controller.present();
    controller.attach(source);
    EditorContentView *content = controller.view()->content();
    ASSERT_TRUE(content);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->state().duration > 0; }, test::patienceMs)) << "the take's length never came";

    TrimBar *bar = content->trimBar();
    const int barWidth = bar->width();
    const int y = bar->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseMove(bar, QPoint(2 + barWidth / 8, y));
    QTest::mouseMove(bar, QPoint(2 + barWidth / 4, y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(2 + barWidth / 4, y));
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(barWidth - 2, y));
    QTest::mouseMove(bar, QPoint(barWidth - 2 - barWidth / 4, y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(barWidth - 2 - barWidth / 4, y));
    EXPECT_NEAR(content->state().startFrac, 0.25, 1.0 / barWidth);
    EXPECT_NEAR(content->state().endFrac, 0.75, 1.0 / barWidth);

    AnnotationToolbar *toolbar = content->toolbar();
    const auto choose = [&](AnnotationToolbar::Item item, int index) {
        for (const auto &control : toolbar->controls())
            if (control.item == item && control.index == index)
                QTest::mouseClick(toolbar, Qt::LeftButton, {}, control.rect.center().toPoint());
    };
    AnnotationCanvas *canvas = content->canvas();
    const auto at = [canvas](double x, double y) { return QPoint(qRound(x * canvas->width()), qRound(y * canvas->height())); };
    const auto drag = [canvas](QPoint from, QPoint to) {
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    };
    choose(AnnotationToolbar::Item::tool, 1);
    choose(AnnotationToolbar::Item::thickness, 2);
    drag(at(0.1, 0.2), at(0.4, 0.8));
    choose(AnnotationToolbar::Item::tool, 5);
    drag(at(0.6, 0.2), at(0.9, 0.8));
    choose(AnnotationToolbar::Item::tool, 4);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(0.15, 0.4));
    ASSERT_TRUE(canvas->textField()->isVisible());
    QTest::keyClicks(canvas->textField(), QStringLiteral("Hi"));
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty());
    ASSERT_EQ(content->state().annotations.size(), 3u);
    EXPECT_FALSE(content->state().exporting) << "Return in the text field does not save";
    QTest::keyClick(controller.window()->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !saved.isEmpty(); }, test::patienceMs)) << "the export never ended";

    EXPECT_EQ(saved, QStringList{destination});
    EXPECT_EQ(discarded, 0);
    const test::Movie movie = test::readMovie(destination);
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(movie.tracks.empty());
    const test::MovieTrack &video = movie.tracks[0];
    EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
    EXPECT_NEAR(video.endSeconds(), 2.0, 1.0 / engineRate);
    // The rectangle's left edge, red over the calm half.
    const int stroke = qRound(0.1 * engineTakeSize.width());
    EXPECT_LT(test::largestDifference(video.firstPicture.copy(stroke - 1, 80, 2, 20), RGBAColor::red.toQColor().rgb()), 60);
    EXPECT_LT(test::largestDifference(video.firstPicture.copy(stroke + 25, 120, 10, 15), engineBackground.rgb()), 30)
        << "inside the rectangle the take shows";
    const QRect mosaic(qRound(0.6 * 320) + 12, qRound(0.2 * 180) + 12, qRound(0.3 * 320) - 24, qRound(0.6 * 180) - 24);
    const QRect stripes(qRound(0.92 * 320), 10, 20, 150);
    EXPECT_LT(meanStep(video.firstPicture, mosaic), 12) << "the mosaic averages the stripes in cells";
    EXPECT_GT(meanStep(video.firstPicture, stripes), 30) << "the stripes stay sharp outside it";
}
