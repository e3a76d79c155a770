#include "DAVev/Panel/PanelTween.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tavrix;

TEST(PanelTween, ACubicCurveRunsThroughItsControlPoints)
{
    const QPointF c1(0.3, 0.9);
    const QPointF c2(0.25, 1.0);
    EXPECT_EQ(PanelTween::cubicBezier(0, c1, c2), 0);
    EXPECT_EQ(PanelTween::cubicBezier(1, c1, c2), 1);
    // Steep at first: past 0.8 by a third of the time, and never above 1.
    EXPECT_GT(PanelTween::cubicBezier(1.0 / 3, c1, c2), 0.8);
    for (double t = 0; t <= 1; t += 0.05)
        EXPECT_LE(PanelTween::cubicBezier(t, c1, c2), 1 + 1e-9) << t;
    // The standard ease-in-out is the same curve through its own points.
    EXPECT_DOUBLE_EQ(PanelTween::easeInOut(0.3), PanelTween::cubicBezier(0.3, QPointF(0.42, 0), QPointF(0.58, 1)));
}

TEST(PanelTween, ACubicTweenHandsEachFrameItsProgressAndRestsAtOne)
{
    test::ManualScheduler scheduler;
    PanelTween tween(scheduler);
    QList<double> frames;
    bool done = false;
    tween.start(PanelTween::Curve::cubic(0.34, QPointF(0.3, 0.9), QPointF(0.25, 1.0)), [&](double p) { frames << p; }, [&] { done = true; });
    scheduler.advance(0.1);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
    // Well ahead of an ease-in-out of the same length.
    EXPECT_GT(frames.back(), PanelTween::easeInOut(0.1 / 0.34) + 0.3);
    EXPECT_TRUE(tween.isAnimating());
    scheduler.advance(0.3);
    EXPECT_TRUE(done);
    EXPECT_EQ(frames.back(), 1);
    EXPECT_FALSE(tween.isAnimating());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}
