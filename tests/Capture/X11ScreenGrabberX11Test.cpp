#include "Platform/Capture/X11ScreenGrabber.h"
#include "tests/Support/Patience.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/XDisplay.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::ScreenGrab;
using platform::ScreenGrabError;
using platform::X11ScreenGrabber;
using test::PaintedWindow;

namespace {

using tavrix::test::patienceMs;

QCoro::Task<> keep(QCoro::Task<ScreenGrab> task, std::optional<ScreenGrab> &out)
{
    out = co_await std::move(task);
}

class X11ScreenGrabberTest : public ::testing::TestWithParam<X11ScreenGrabber::Transport> {
protected:
    ScreenGrab grab(X11ScreenGrabber &grabber, const QRect &area)
    {
        std::optional<ScreenGrab> result;
        keep(grabber.grab(area), result);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                scheduler.runPending();
                return result.has_value();
            },
            patienceMs));
        return result.value_or(ScreenGrabError{QStringLiteral("no answer")});
    }

    test::XDisplay display;
    test::ManualScheduler scheduler;
};

} // namespace

TEST_P(X11ScreenGrabberTest, ReadsTheRootPixelsOneToOne)
{
    const QRect area(101, 53, 64, 40);
    PaintedWindow window(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), qRgb(255, 0, 0)));
    X11ScreenGrabber grabber(scheduler, GetParam());
    // Twice with one size (the segment is kept), then another size (a new segment).
    for (const QRect &rect : {area, area, area.adjusted(0, 0, -20, -10)}) {
        const ScreenGrab result = grab(grabber, rect);
        ASSERT_TRUE(std::holds_alternative<QImage>(result)) << std::get<ScreenGrabError>(result).message.toStdString();
        const QImage &image = std::get<QImage>(result);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.size(), rect.size());
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_TRUE(PaintedWindow::isChecker(image, QRect(rect.width() - 10, 0, 10, rect.height())));
    }
}

TEST_P(X11ScreenGrabberTest, ARectangleOutsideTheRootFailsWithTheServersError)
{
    X11ScreenGrabber grabber(scheduler, GetParam());
    const ScreenGrab result = grab(grabber, QRect(1400, 850, 100, 100));
    ASSERT_TRUE(std::holds_alternative<ScreenGrabError>(result));
    EXPECT_TRUE(std::get<ScreenGrabError>(result).message.startsWith(QStringLiteral("BadMatch (X error 8)")))
        << std::get<ScreenGrabError>(result).message.toStdString();
    // The connection survives the error.
    EXPECT_TRUE(std::holds_alternative<QImage>(grab(grabber, QRect(0, 0, 10, 10))));
}

INSTANTIATE_TEST_SUITE_P(Transports, X11ScreenGrabberTest,
                         ::testing::Values(X11ScreenGrabber::Transport::sharedMemory,
                                           X11ScreenGrabber::Transport::plainGetImage));

TEST(X11ScreenGrabber, WithoutADisplayEveryGrabFails)
{
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9999");
    test::ManualScheduler scheduler;
    std::optional<ScreenGrab> result;
    {
        X11ScreenGrabber grabber(scheduler);
        keep(grabber.grab(QRect(0, 0, 10, 10)), result);
    } // the grabber's queue finishes its jobs as it goes
    qputenv("DISPLAY", saved);
    scheduler.runPending();
    ASSERT_TRUE(result);
    EXPECT_EQ(std::get<ScreenGrabError>(*result).message, QStringLiteral("cannot connect to the X display"));
}
