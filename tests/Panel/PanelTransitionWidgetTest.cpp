#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/PanelTransition.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

using tavrix::PanelPresentation;
using tavrix::PanelTransition;
using tavrix::test::ManualScheduler;

namespace {

struct Panel {
    ManualScheduler scheduler;
    PanelPresentation presentation;
    PanelTransition transition{presentation, scheduler};
    QWidget window;
    int finished = 0;
    std::vector<bool> seen;

    Panel()
    {
        QObject::connect(&presentation, &PanelPresentation::visibleChanged, [this](bool visible) { seen.push_back(visible); });
    }
    void show()
    {
        transition.show(window, [](QWidget &w) { w.show(); });
    }
    void hide()
    {
        transition.hide(&window, [this] { ++finished; });
    }
};

} // namespace

TEST(PanelTransition, ShowOrdersInSmallThenPopsInOnTheNextTurn)
{
    Panel p;
    p.show();
    EXPECT_TRUE(p.window.isVisible());
    EXPECT_EQ(p.seen, std::vector<bool>{false});
    p.scheduler.runPending();
    EXPECT_EQ(p.seen, (std::vector<bool>{false, true}));
}

TEST(PanelTransition, ThePopInIsTimedFromTheShowNotFromWhenTheWindowCameUp)
{
    Panel p;
    const double shown = p.scheduler.now();
    p.transition.show(p.window, [&](QWidget &window) {
        window.show();
        p.scheduler.advance(0.05);
    });
    p.scheduler.runPending();
    EXPECT_TRUE(p.presentation.visible());
    EXPECT_EQ(p.presentation.askedAt(), shown);
}

TEST(PanelTransition, HideFadesThenOrdersOutAfterTwentyFourHundredths)
{
    Panel p;
    p.show();
    p.scheduler.runPending();
    p.hide();
    EXPECT_FALSE(p.presentation.visible());
    p.scheduler.advance(0.23);
    EXPECT_TRUE(p.window.isVisible());
    EXPECT_EQ(p.finished, 0);
    p.scheduler.advance(0.01);
    EXPECT_FALSE(p.window.isVisible());
    EXPECT_EQ(p.finished, 1);
}

TEST(PanelTransition, HideThenShowWithinTheDelayKeepsThePanelUp)
{
    Panel p;
    p.show();
    p.scheduler.runPending();
    p.hide();
    p.scheduler.advance(0.1);
    p.show();
    p.scheduler.advance(0.5);
    EXPECT_TRUE(p.window.isVisible());
    EXPECT_TRUE(p.presentation.visible());
    EXPECT_EQ(p.finished, 0);
}

TEST(PanelTransition, ShowThenHideBeforeTheNextTurnNeverRevealsTheCard)
{
    Panel p;
    p.show();
    p.hide();
    p.scheduler.runPending();
    EXPECT_FALSE(p.presentation.visible());
    p.scheduler.advance(0.24);
    EXPECT_FALSE(p.window.isVisible());
    EXPECT_EQ(p.finished, 1);
    EXPECT_EQ(p.seen, (std::vector<bool>{false, false}));
}

TEST(PanelTransition, HidingAHiddenOrMissingWindowFinishesAtOnce)
{
    Panel p;
    p.hide();
    EXPECT_EQ(p.finished, 1);
    p.transition.hide(nullptr, [&] { ++p.finished; });
    EXPECT_EQ(p.finished, 2);
    EXPECT_EQ(p.scheduler.pendingCount(), 0u);
}
