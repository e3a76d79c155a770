#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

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
