#include "DAVev/ImageTools/ImageToolsControls.h"
#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/ImageTools/ImageToolsPanelView.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/ImageTools/ImageFixtures.h"
#include "tests/Support/FakeImageToolsFileChooser.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/Patience.h"
#include "tests/Support/TestHome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

class ImageToolsPanelTest : public ::testing::Test {
protected:
    void showSettled()
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
    void press(Qt::Key key) { QTest::keyClick(panel.window()->windowHandle(), key); }
    // Runs what the worker hands back until `done` holds.
    bool runUntil(const std::function<bool()> &done)
    {
        const QDeadlineTimer deadline(test::patienceMs);
        while (!done() && !deadline.hasExpired())
            scheduler.runPending();
        return done();
    }

    platform::Preferences preferences{platform::Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    test::ManualScheduler scheduler;
    test::FakeScreens screens{QRect(0, 0, 1440, 900)};
    test::FakePasteboard pasteboard;
    test::FakeWorkspace workspace;
    test::FakeImageToolsFileChooser chooser;
    test::LogCapture log;
    int focusReturns = 0;
    ImageToolsPanelController panel{themeStore,
                                    {scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); },
                                     pasteboard, workspace, chooser, {}}};
};

} // namespace

TEST_F(ImageToolsPanelTest, TheWindowFollowsTheScaleAndTheFirstShowIsLogged)
{
    EXPECT_FALSE(panel.window()) << "nothing before the first show";
    showSettled();
    EXPECT_EQ(log.events(), QStringList{QStringLiteral("imgtools: panel show")});
    EXPECT_EQ(panel.interaction().id(), QStringLiteral("panel.imageTools"));
    EXPECT_EQ(panel.window()->size(), QSize(504, 576));
    themeStore.setPanelScale(0.5);
    EXPECT_EQ(panel.window()->size(), QSize(220 + 64, 256 + 64));
}

TEST_F(ImageToolsPanelTest, EscapeInANumberFieldStaysThereAndElsewhereHides)
{
    showSettled();
    const QString photo = QDir(test::TestHome::path()).filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(test::ImageFixtures::write(photo, test::ImageFixtures::jpeg(test::ImageFixtures::cornerPhoto(64, 48, 1))));
    chooser.images = {QUrl::fromLocalFile(photo)};
    QTest::mouseClick(&panel.view()->choosePill(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return panel.state().sources().size() == 1; }));
    ImageSettings settings = panel.state().settings();
    settings.mode = ResizeMode::longest;
    panel.state().setSettings(settings);

    panel.view()->longestField().setFocus();
    ASSERT_TRUE(panel.view()->longestField().hasFocus());
    press(Qt::Key_Escape);
    EXPECT_TRUE(panel.interaction().isActive()) << "the number field keeps its Escape";

    panel.show();
    scheduler.advance(1);
    panel.view()->setFocus();
    press(Qt::Key_Escape);
    EXPECT_FALSE(panel.interaction().isActive()) << "two shows left one monitor, and it hid the panel";
    scheduler.advance(0.24);
    EXPECT_EQ(focusReturns, 1);
    EXPECT_EQ(chooser.cancels, 1) << "a hide closes a chooser still up";
}

TEST_F(ImageToolsPanelTest, NothingIsLeftRunningAfterAHide)
{
    showSettled();
    const QString photo = QDir(test::TestHome::path()).filePath(QStringLiteral("b.jpg"));
    ASSERT_TRUE(test::ImageFixtures::write(photo, test::ImageFixtures::jpeg(test::ImageFixtures::cornerPhoto(64, 48, 1))));
    chooser.images = {QUrl::fromLocalFile(photo)};
    QTest::mouseClick(&panel.view()->choosePill(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return panel.state().sources().size() == 1; }));
    panel.state().copyProcessed();
    pasteboard.copyText(QStringLiteral("no image"));
    panel.state().paste();
    panel.hide(true);
    scheduler.advance(ImageToolsPanelState::estimateDelay);
    ASSERT_TRUE(runUntil([&] { return !panel.state().estimating() && !panel.state().copyBusy(); }));
    scheduler.advance(ImageToolsPanelState::hintSeconds);
    EXPECT_EQ(panel.state().pendingCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_EQ(vips_cache_get_size(), 0);
}
