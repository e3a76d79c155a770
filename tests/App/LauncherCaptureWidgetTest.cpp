#include "App/AppCoordinator.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Panel/OffScreenWait.h"
#include "DAVev/Panel/PanelTransition.h"
#include "DAVev/Routing/ActionRouter.h"
#include "tests/App/CoordinatorHarness.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace tavrix;
using test::CoordinatorHarness;

// A capture stills the screen as it begins: run from the launcher, it waits until the
// launcher has left the screen, which it does at once rather than after its fade.
TEST(LauncherCapture, ACaptureRunFromTheLauncherStillsTheScreenOnceTheLauncherIsOffIt)
{
    struct Case {
        QString feature;
        std::function<qsizetype(CoordinatorHarness &)> stills;
    };
    const Case cases[] = {
        {FeatureID::screenshot, [](CoordinatorHarness &harness) { return harness.grabber.requests.size(); }},
        {FeatureID::record, [](CoordinatorHarness &harness) { return harness.grabber.requests.size(); }},
        {FeatureID::colorPicker, [](CoordinatorHarness &harness) { return qsizetype(harness.colorSampler.requests); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.feature.toStdString());
        CoordinatorHarness harness;
        harness.permissions.screenCapture = true;
        AppCoordinator coordinator(harness.services());
        harness.scheduler.runPending();
        coordinator.toggleKeyboardPanel(LauncherModifier::leftOption);
        harness.scheduler.advance(1);
        const QWidget *launcher = coordinator.panel().panel();
        ASSERT_TRUE(launcher && launcher->isVisible());

        // What running a key of the launcher does: the launcher hides, then the feature runs.
        coordinator.panel().hide(false);
        coordinator.router().run(ActionRef::feature(c.feature));
        EXPECT_EQ(c.stills(harness), 0) << "the still was taken under the launcher";
        EXPECT_FALSE(launcher->isVisible()) << "the launcher waits for its fade";
        // The window system's word that the window has left the screen, and the repaint after it.
        QCoreApplication::processEvents();
        harness.scheduler.advance(OffScreenWait::repaintWait);
        ASSERT_LT(OffScreenWait::repaintWait, PanelTransition::orderOutDelay);
        EXPECT_EQ(c.stills(harness), 1);
    }
}
