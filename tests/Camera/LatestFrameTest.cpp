#include "Platform/Camera/LatestFrame.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

QImage latestFrameOfWidth(int width)
{
    QImage frame(width, 1, QImage::Format_RGB32);
    frame.fill(Qt::black);
    return frame;
}

} // namespace

TEST(LatestFrame, ASlowTakerGetsTheNewestFrameAndNeverAQueue)
{
    test::ManualScheduler scheduler;
    QList<int> taken;
    const auto latest = platform::LatestFrame::make(scheduler, [&](const QImage &frame) { taken << frame.width(); });
    for (int width = 1; width <= 5; ++width)
        latest->put(latestFrameOfWidth(width));
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "frames were queued for the main thread";
    scheduler.runPending();
    EXPECT_EQ(taken, QList<int>{5});
    latest->put(latestFrameOfWidth(6));
    scheduler.runPending();
    EXPECT_EQ(taken, (QList<int>{5, 6}));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(LatestFrame, NothingIsTakenOnceClosedNorAfterItIsGone)
{
    test::ManualScheduler scheduler;
    int taken = 0;
    auto latest = platform::LatestFrame::make(scheduler, [&](const QImage &) { ++taken; });
    latest->put(latestFrameOfWidth(1));
    latest->close();
    latest->put(latestFrameOfWidth(2));
    scheduler.runPending();
    EXPECT_EQ(taken, 0);

    latest = platform::LatestFrame::make(scheduler, [&](const QImage &) { ++taken; });
    latest->put(latestFrameOfWidth(1));
    latest.reset();
    scheduler.runPending();
    EXPECT_EQ(taken, 0);
}
