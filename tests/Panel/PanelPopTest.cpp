#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <cmath>

using tavrix::PanelPop;
using tavrix::PanelPresentation;
using tavrix::test::ManualScheduler;

TEST(PanelPop, SpringOvershootsALittleAndSettles)
{
    double peak = 0;
    for (double t = 0; t < 1; t += 0.005)
        peak = std::max(peak, PanelPop::springProgress(t));
    EXPECT_GT(peak, 1.05);
    EXPECT_LT(peak, 1.15);
    EXPECT_NEAR(PanelPop::springProgress(PanelPop::springSettleTime()), 1, 2e-3);
    EXPECT_LT(PanelPop::springSettleTime(), 1.0);
}

TEST(PanelPop, EaseOutStartsFastAndEndsExactly)
{
    EXPECT_EQ(PanelPop::easeOutProgress(0, 0.2), 0);
    EXPECT_GT(PanelPop::easeOutProgress(0.1, 0.2), 0.6);
    EXPECT_EQ(PanelPop::easeOutProgress(0.2, 0.2), 1);
}

TEST(PanelPop, ShowStartsSmallAndTransparentThenSpringsToFullSize)
{
    ManualScheduler scheduler;
    PanelPresentation presentation;
    PanelPop pop(presentation, scheduler, [] { return false; });
    EXPECT_EQ(pop.scale(), 0.9);
    EXPECT_EQ(pop.opacity(), 0);

    presentation.setVisible(true);
    EXPECT_EQ(pop.scale(), 0.9);
    scheduler.advance(0.1);
    EXPECT_GT(pop.scale(), 0.93);
    double peak = 0;
    for (int i = 0; i < 30; ++i) {
        scheduler.advance(PanelPop::frameInterval);
        peak = std::max(peak, pop.scale());
    }
    EXPECT_GT(peak, 1.0);
    scheduler.advance(1);
    EXPECT_EQ(pop.scale(), 1.0);
    EXPECT_EQ(pop.opacity(), 1.0);
    EXPECT_FALSE(pop.isAnimating());
}

TEST(PanelPop, HideFadesOutOverTwoTenthsBackToNinetyPercent)
{
    ManualScheduler scheduler;
    PanelPresentation presentation;
    presentation.setVisible(true);
    PanelPop pop(presentation, scheduler, [] { return false; });
    presentation.setVisible(false);
    scheduler.advance(0.1);
    EXPECT_GT(pop.opacity(), 0);
    EXPECT_LT(pop.opacity(), 0.4);
    scheduler.advance(0.1);
    EXPECT_EQ(pop.opacity(), 0);
    EXPECT_EQ(pop.scale(), 0.9);
}

TEST(PanelPop, ReduceMotionOnlyFadesOverFifteenHundredths)
{
    ManualScheduler scheduler;
    PanelPresentation presentation;
    PanelPop pop(presentation, scheduler, [] { return true; });
    EXPECT_EQ(pop.scale(), 1.0);
    presentation.setVisible(true);
    scheduler.advance(0.075);
    EXPECT_EQ(pop.scale(), 1.0);
    EXPECT_GT(pop.opacity(), 0.5);
    EXPECT_LT(pop.opacity(), 1);
    scheduler.advance(0.075);
    EXPECT_EQ(pop.opacity(), 1);
    presentation.setVisible(false);
    scheduler.advance(0.15);
    EXPECT_EQ(pop.opacity(), 0);
    EXPECT_EQ(pop.scale(), 1.0);
}

TEST(PanelPop, RestsAtTheEndOfItsCurveNotAtTheNextFrame)
{
    struct Case {
        const char *name;
        bool reduceMotion;
        bool show;
        double duration;
    };
    const Case cases[] = {
        {"spring", false, true, PanelPop::springSettleTime()},
        {"fade-out", false, false, 0.2},
        {"reduced fade-in", true, true, 0.15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualScheduler scheduler;
        PanelPresentation presentation;
        presentation.setVisible(!c.show);
        PanelPop pop(presentation, scheduler, [&] { return c.reduceMotion; });
        int frames = 0;
        QObject::connect(&pop, &PanelPop::frameChanged, [&] { ++frames; });
        presentation.setVisible(c.show);
        scheduler.advance(c.duration - 1e-4);
        EXPECT_TRUE(pop.isAnimating());
        const int before = frames;
        scheduler.advance(1e-4 + 2 * PanelPop::timeTolerance);
        EXPECT_FALSE(pop.isAnimating());
        EXPECT_EQ(frames, before + 1);
        EXPECT_EQ(pop.opacity(), c.show ? 1.0 : 0.0);
        // Frames at 60 Hz until then: the first at once, the last at the end.
        EXPECT_EQ(frames, 1 + int(std::ceil(c.duration / PanelPop::frameInterval - 1e-9)));
    }
}

TEST(PanelPop, AShowIsTimedFromWhenItWasAskedFor)
{
    ManualScheduler scheduler;
    PanelPresentation presentation;
    PanelPop pop(presentation, scheduler, [] { return false; });
    const double asked = scheduler.now();
    // The window system kept the show this long before the card could pop in.
    scheduler.advance(0.1);
    presentation.setVisible(true, asked);
    EXPECT_NEAR(pop.opacity(), PanelPop::springProgress(0.1), 1e-5);
    EXPECT_NEAR(pop.scale(), 0.9 + 0.1 * PanelPop::springProgress(0.1), 1e-5);
    scheduler.advance(PanelPop::springSettleTime() - 0.1 - 1e-4);
    EXPECT_TRUE(pop.isAnimating());
    scheduler.advance(2e-4);
    EXPECT_FALSE(pop.isAnimating());
    EXPECT_EQ(pop.scale(), 1.0);

    // A hide runs from its own announcement.
    presentation.setVisible(false);
    EXPECT_EQ(pop.opacity(), 1.0);
}
