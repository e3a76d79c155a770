#include "DAVev/Authenticator/AuthenticatorPanelController.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Calendar/CalendarInfoColumn.h"
#include "DAVev/Calendar/CalendarPanelView.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/DropShelf/DropShelfPanelController.h"
#include "DAVev/Favorites/BookmarkCaptureView.h"
#include "DAVev/Favorites/FavoritesHub.h"
#include "DAVev/GoToFolder/GoToFolderPanelController.h"
#include "DAVev/Help/NotchPrefs.h"
#include "DAVev/Hotkey/HotkeyEngine.h"
#include "DAVev/Launcher/KeyCapView.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Markdown/MarkdownEditorWindowController.h"
#include "DAVev/Notch/NotchActivityController.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Permissions/PermissionGatePanelController.h"
#include "DAVev/Scratchpad/ScratchpadPanelController.h"
#include "DAVev/Screenshot/CaptureSession.h"
#include "DAVev/Screenshot/CaptureToolState.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/LongCaptureBar.h"
#include "DAVev/Screenshot/LongCaptureSession.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetModel.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "DAVev/Translate/TranslatePanelView.h"
#include "DAVev/UI/ToastController.h"
#include "DAVev/UI/ToastView.h"
#include "tests/App/AppCoordinatorPanels.h"
#include "tests/Markdown/MarkdownOpenNow.h"
#include "tests/Support/FakeMarkdownDialogs.h"
#include "tests/Support/FakeWebView.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/MenuShapes.h"
#include "tests/Support/QtPrinters.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using test::AppCoordinatorPanels;

TEST_F(AppCoordinatorPanels, TheScreenshotWaitsForTheScreenGate)
{
    runFeature(FeatureID::screenshot);
    EXPECT_TRUE(coordinator->permissionGate().isVisible());
    EXPECT_EQ(coordinator->permissionGate().model().permission(), AppPermission::screenRecording);
    EXPECT_TRUE(harness.grabber.requests.isEmpty());
    EXPECT_FALSE(coordinator->capture()->isActive());
}

TEST_F(AppCoordinatorPanels, AScreenshotTakesEscapeFromTheSessionUntilItCloses)
{
    harness.permissions.screenCapture = true;
    harness.grabber.hold = true;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    runFeature(FeatureID::screenshot);
    ASSERT_TRUE(coordinator->capture()->isActive());
    EXPECT_EQ(harness.grabber.requests.size(), 1);
    EXPECT_TRUE(harness.keyboard.escapeGrabbed);

    EXPECT_TRUE(coordinator->handleEscape());
    settle();
    EXPECT_FALSE(coordinator->capture()->isActive());
    EXPECT_FALSE(harness.keyboard.escapeGrabbed);
    harness.grabber.release();
    settle();
    EXPECT_EQ(coordinator->capture()->overlay(), nullptr) << "the still that came late was shown";
}

TEST_F(AppCoordinatorPanels, AScreenshotOwnsTheScreenAgainstTheLauncherAndSettings)
{
    test::LogCapture log;
    harness.permissions.screenCapture = true;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    runFeature(FeatureID::screenshot);
    ASSERT_NE(coordinator->capture()->overlay(), nullptr);

    doubleTap(platform::SessionKeyboard::KeyEvent::Kind::leftAlt, 1000);
    coordinator->togglePanel();
    coordinator->openSettings();
    settle();
    EXPECT_EQ(visiblePanels(), QStringList());
    EXPECT_EQ(coordinator->panel().settingsWindow(), nullptr);
    EXPECT_EQ(log.events().filter(QStringLiteral("ignored")),
              (QStringList{QStringLiteral("panel: toggle ignored — capture interaction owns the screen"),
                           QStringLiteral("panel: menu toggle ignored — capture interaction owns the screen"),
                           QStringLiteral("settings: open ignored — capture interaction owns the screen")}));
    runFeature(FeatureID::appDock);
    EXPECT_EQ(visiblePanels(), QStringList{"appDock"}) << "tool toggles are not refused";
}

TEST_F(AppCoordinatorPanels, EscapeGoesToTheScreenshotBeforeTheLauncherBehindIt)
{
    coordinator->togglePanel();
    settle();
    harness.permissions.screenCapture = true;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    runFeature(FeatureID::screenshot);
    ASSERT_TRUE(coordinator->capture()->isActive());
    EXPECT_TRUE(coordinator->handleEscape());
    settle();
    EXPECT_FALSE(coordinator->capture()->isActive());
    EXPECT_TRUE(coordinator->panel().isVisible()) << "the launcher behind keeps its Escape";

    // A visible launcher still hides on the status click during a capture.
    runFeature(FeatureID::screenshot);
    coordinator->togglePanel();
    settle();
    EXPECT_FALSE(coordinator->panel().isVisible());
    EXPECT_TRUE(coordinator->capture()->isActive());
}

// A screenshot whose region went on to the long capture; the screenshot has closed.
class AppCoordinatorLongCapture : public AppCoordinatorPanels {
protected:
    AppCoordinatorLongCapture()
    {
        harness.permissions.screenCapture = true;
        harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
        runFeature(FeatureID::screenshot);
        coordinator->capture()->view()->commitSelection(QRectF(300, 200, 400, 300));
        coordinator->capture()->state().onStartLong();
    }
};

TEST_F(AppCoordinatorLongCapture, TheLongCaptureOwnsTheScreenAndTakesEscapeFirst)
{
    harness.scheduler.runPending();
    ASSERT_TRUE(coordinator->longCapture()->isActive());
    EXPECT_FALSE(coordinator->capture()->isActive());
    EXPECT_TRUE(harness.keyboard.escapeGrabbed) << "the focus stays in the application being scrolled";

    test::LogCapture log;
    runFeature(FeatureID::screenshot);
    doubleTap(platform::SessionKeyboard::KeyEvent::Kind::leftAlt, 1000);
    coordinator->openSettings();
    settle();
    EXPECT_FALSE(coordinator->capture()->isActive());
    EXPECT_EQ(visiblePanels(), QStringList());
    EXPECT_EQ(log.events().filter(QStringLiteral("ignored")),
              (QStringList{QStringLiteral("capture: begin ignored — another capture flow is active"),
                           QStringLiteral("panel: toggle ignored — capture interaction owns the screen"),
                           QStringLiteral("settings: open ignored — capture interaction owns the screen")}));

    EXPECT_TRUE(coordinator->handleEscape());
    settle();
    EXPECT_FALSE(coordinator->longCapture()->isActive());
    EXPECT_FALSE(harness.keyboard.escapeGrabbed);
    EXPECT_EQ(coordinator->toast().view(), nullptr) << "a cancel is not a failure";
}

TEST_F(AppCoordinatorLongCapture, ARegionWhoseScreenIsGoneTellsTheUserItFailed)
{
    ASSERT_TRUE(coordinator->longCapture()->isActive());
    harness.screens.all.clear();
    harness.scheduler.runPending();
    EXPECT_FALSE(coordinator->longCapture()->isActive());
    ASSERT_NE(coordinator->toast().view(), nullptr);
    EXPECT_EQ(coordinator->toast().view()->text(), L("longcap.failed"));
    EXPECT_EQ(coordinator->toast().view()->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
}

TEST_F(AppCoordinatorPanels, ARecordingBeingSetUpOwnsTheScreenAndOneRunningDoesNot)
{
    harness.permissions.screenCapture = true;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    runFeature(FeatureID::record);
    RecordSession &record = coordinator->record();
    ASSERT_TRUE(record.isActive());
    EXPECT_TRUE(harness.keyboard.escapeGrabbed);

    test::LogCapture log;
    runFeature(FeatureID::screenshot);
    doubleTap(platform::SessionKeyboard::KeyEvent::Kind::leftAlt, 1000);
    coordinator->openSettings();
    settle();
    EXPECT_FALSE(coordinator->capture()->isActive());
    EXPECT_EQ(visiblePanels(), QStringList());
    EXPECT_EQ(log.events().filter(QStringLiteral("ignored")),
              (QStringList{QStringLiteral("capture: begin ignored — another capture flow is active"),
                           QStringLiteral("panel: toggle ignored — capture interaction owns the screen"),
                           QStringLiteral("settings: open ignored — capture interaction owns the screen")}));
    EXPECT_TRUE(coordinator->handleEscape());
    EXPECT_FALSE(record.isActive());

    // Recording: the launcher opens, Escape passes on, and a screenshot is still refused.
    runFeature(FeatureID::record);
    record.view()->commitSelection(QRectF(300, 200, 400, 300));
    record.setCountdownSeconds(0);
    record.requestStart();
    settle();
    ASSERT_TRUE(record.isRecording());
    EXPECT_FALSE(record.blocksPanelPresentation());
    doubleTap(platform::SessionKeyboard::KeyEvent::Kind::leftAlt, 3000);
    EXPECT_EQ(visiblePanels(), QStringList{"launcher"});
    coordinator->togglePanel();
    settle();
    EXPECT_TRUE(record.isRecording());
    runFeature(FeatureID::screenshot);
    EXPECT_FALSE(coordinator->capture()->isActive());
    record.finishCancel();
    // The recorder answers from its own thread.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        harness.scheduler.runPending();
        return !record.isActive();
    }));
}

TEST_F(AppCoordinatorPanels, TheNotchPreferenceHandsATakesControlsToTheNotchTab)
{
    harness.permissions.screenCapture = true;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    RecordSession &record = coordinator->record();
    EXPECT_FALSE(record.notchOwnsControls());
    coordinator->notchPrefs().setEnabled(true);
    EXPECT_TRUE(record.notchOwnsControls());
    EXPECT_EQ(record.notchWindowNumber(), std::nullopt);

    runFeature(FeatureID::record);
    record.view()->commitSelection(QRectF(300, 200, 400, 300));
    record.setCountdownSeconds(3);
    record.requestStart();
    settle();
    ASSERT_NE(coordinator->notchActivity()->panel(), nullptr);
    EXPECT_TRUE(record.notchWindowNumber().has_value());
    EXPECT_EQ(record.notchWindowNumber(), coordinator->notchActivity()->activeWindowNumber());
    EXPECT_TRUE(coordinator->handleEscape());
    settle();
    EXPECT_EQ(record.notchWindowNumber(), std::nullopt);

    // The providers hold the coordinator weakly.
    const std::function<bool()> owns = record.notchOwnsControls;
    const std::function<std::optional<std::uint32_t>()> number = record.notchWindowNumber;
    coordinator.reset();
    EXPECT_FALSE(owns());
    EXPECT_EQ(number(), std::nullopt);
}

TEST_F(AppCoordinatorPanels, TheSelectionStepsAsideForThePermissionGateAndEscapeIsTheGatesMeanwhile)
{
    harness.permissions.screenCapture = true;
    harness.permissions.camera = platform::AuthorizationStatus::denied;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    runFeature(FeatureID::record);
    RecordSession &record = coordinator->record();
    record.view()->commitSelection(QRectF(300, 200, 400, 300));
    settle();
    ASSERT_TRUE(harness.keyboard.escapeGrabbed);

    test::LogCapture log;
    record.setCamera(true);
    settle();
    EXPECT_FALSE(record.camera());
    ASSERT_TRUE(coordinator->permissionGate().isShown());
    EXPECT_FALSE(harness.keyboard.escapeGrabbed) << "the gate in front takes its own Escape";
    coordinator->permissionGate().model().dismiss();
    settle();
    EXPECT_TRUE(harness.keyboard.escapeGrabbed);
    EXPECT_TRUE(record.isActive());
    EXPECT_EQ(log.events().filter(QStringLiteral("record: selection")),
              (QStringList{QStringLiteral("record: selection stepped aside for a permission window"),
                           QStringLiteral("record: selection back on top")}));
    EXPECT_TRUE(coordinator->handleEscape());
    EXPECT_FALSE(record.isActive());
}

TEST_F(AppCoordinatorPanels, ARecordingDuringAScreenshotIsRefused)
{
    harness.permissions.screenCapture = true;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    runFeature(FeatureID::screenshot);
    ASSERT_TRUE(coordinator->capture()->isActive());
    test::LogCapture log;
    runFeature(FeatureID::record);
    EXPECT_FALSE(coordinator->record().isActive());
    EXPECT_TRUE(log.events().contains(QStringLiteral("record: begin ignored — another capture flow is active")));
    EXPECT_TRUE(coordinator->handleEscape());
    EXPECT_FALSE(coordinator->capture()->isActive()) << "Escape goes to the screenshot first";
}

TEST_F(AppCoordinatorPanels, RecognisedTextFromAScreenshotOpensTheTranslationPanel)
{
    harness.permissions.screenCapture = true;
    harness.grabber.answer = QImage(QSize(1920, 1080), QImage::Format_RGB32);
    harness.textRecognizer.text = QStringLiteral("Hello\nWorld");
    runFeature(FeatureID::screenshot);
    coordinator->capture()->view()->commitSelection(QRectF(300, 200, 200, 100));
    const QImage selection = *coordinator->capture()->view()->renderBaseSelection();
    coordinator->capture()->state().onOCR();
    settle();
    EXPECT_FALSE(coordinator->capture()->isActive());
    ASSERT_NE(coordinator->translatePanelIfMade(), nullptr);
    EXPECT_TRUE(coordinator->translatePanelIfMade()->isVisible());
    ASSERT_EQ(harness.textRecognizer.requests.size(), 1);
    EXPECT_EQ(harness.textRecognizer.requests.front().image, selection);
    EXPECT_EQ(coordinator->translatePanelIfMade()->view()->source().toPlainText(), QStringLiteral("Hello\nWorld"));
}
