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
using test::CoordinatorHarness;

TEST_F(AppCoordinatorPanels, AToolToggleShowsItsPanelAloneAndASecondToggleGivesFocusBack)
{
    coordinator->togglePanel();
    settle();
    focusReturned();
    runFeature(FeatureID::appDock);
    EXPECT_EQ(visiblePanels(), QStringList{"appDock"});
    EXPECT_FALSE(focusReturned()) << "the launcher went without giving focus back";

    runFeature(FeatureID::folderDock);
    EXPECT_EQ(visiblePanels(), QStringList{"folderDock"});
    EXPECT_FALSE(focusReturned());

    runFeature(FeatureID::folderDock);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned());
}

TEST_F(AppCoordinatorPanels, TheClipboardFeatureTogglesItsHistoryPanelAlone)
{
    harness.pasteboard.copyText("copied in the editor");
    harness.scheduler.runPending();
    runFeature(FeatureID::appDock);
    runFeature(FeatureID::clipboard);
    EXPECT_EQ(visiblePanels(), QStringList{"clipboard"});
    EXPECT_EQ(coordinator->clipboardPanel().model().currentItem()->preview, "copied in the editor");
    focusReturned();

    runFeature(FeatureID::clipboard);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned());
}

TEST_F(AppCoordinatorPanels, TheCalendarIsMadeByItsFirstToggleAndShownAlone)
{
    coordinator->togglePanel();
    settle();
    coordinator->togglePanel();
    settle();
    EXPECT_EQ(coordinator->calendarPanel(), nullptr) << "hiding the tool panels made no calendar";

    runFeature(FeatureID::clipboard);
    runFeature(FeatureID::calendar);
    ASSERT_NE(coordinator->calendarPanel(), nullptr);
    EXPECT_EQ(visiblePanels(), QStringList{"calendar"});
    CalendarInfoColumn &column = coordinator->calendarPanel()->view()->column();
    EXPECT_TRUE(column.isLive());
    focusReturned();

    runFeature(FeatureID::calendar);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned());
    EXPECT_FALSE(column.isLive()) << "the clock stops with the panel";

    runFeature(FeatureID::calendar);
    runFeature(FeatureID::appDock);
    EXPECT_EQ(visiblePanels(), QStringList{"appDock"});
}

TEST_F(AppCoordinatorPanels, TheCheatSheetIsMadeByItsFirstToggleAndReadsTheMenusOfTheApplicationInFront)
{
    const int editor = harness.accessibility.addApplication(CoordinatorHarness::editorPid, QStringLiteral("Qt"));
    test::MenuShapes::addWindow(harness.accessibility, editor, test::MenuShapes::fixtureMenus(), test::MenuShapes::Shape::qt);
    runFeature(FeatureID::appDock);
    EXPECT_EQ(coordinator->shortcutsPanel(), nullptr);
    runFeature(FeatureID::shortcuts);
    ASSERT_NE(coordinator->shortcutsPanel(), nullptr);
    EXPECT_EQ(visiblePanels(), QStringList{"shortcuts"});
    const ShortcutCheatSheetModel &model = coordinator->shortcutsPanel()->model();
    // The scan runs on its own queue.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        harness.scheduler.runPending();
        return model.state() == ShortcutCheatSheetModel::State::ready;
    }));
    EXPECT_EQ(test::MenuShapes::lines(model.groups()), test::MenuShapes::fixtureLines());
    focusReturned();

    runFeature(FeatureID::shortcuts);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned());
}

TEST_F(AppCoordinatorPanels, TheToolboxTogglesAloneAndGoesForAnotherToolOrTheLauncher)
{
    runFeature(FeatureID::appDock);
    focusReturned();
    runFeature(FeatureID::toolbox);
    EXPECT_EQ(visiblePanels(), QStringList{"toolbox"});
    EXPECT_FALSE(focusReturned()) << "the dock went without giving focus back";
    runFeature(FeatureID::folderDock);
    EXPECT_EQ(visiblePanels(), QStringList{"folderDock"});
    EXPECT_FALSE(focusReturned());

    struct Case {
        const char *name;
        std::function<void(AppCoordinator &)> toggle;
        bool givesFocusBack;
    };
    const Case cases[] = {
        {"status item", [](AppCoordinator &c) { c.togglePanel(); }, true},
        {"double tap", [](AppCoordinator &c) { c.toggleKeyboardPanel(LauncherModifier::rightOption); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runFeature(FeatureID::toolbox);
        focusReturned();
        c.toggle(*coordinator);
        settle();
        EXPECT_EQ(visiblePanels(), QStringList{"launcher"});
        EXPECT_EQ(focusReturned(), c.givesFocusBack);
        c.toggle(*coordinator);
        settle();
    }

    runFeature(FeatureID::toolbox);
    focusReturned();
    runFeature(FeatureID::toolbox);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned());
}

TEST_F(AppCoordinatorPanels, LauncherTogglesHideTheToolPanelsInTheirOwnWays)
{
    struct Case {
        const char *name;
        std::function<void(AppCoordinator &)> toggle;
        bool toolPanelGivesFocusBack;
    };
    const Case cases[] = {
        {"status item", [](AppCoordinator &c) { c.togglePanel(); }, true},
        {"double tap", [](AppCoordinator &c) { c.toggleKeyboardPanel(LauncherModifier::rightOption); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runFeature(FeatureID::appDock);
        focusReturned();
        c.toggle(*coordinator);
        settle();
        EXPECT_EQ(visiblePanels(), QStringList{"launcher"});
        EXPECT_EQ(focusReturned(), c.toolPanelGivesFocusBack);

        c.toggle(*coordinator);
        settle();
        EXPECT_EQ(visiblePanels(), QStringList{});
        focusReturned();
    }
}

TEST_F(AppCoordinatorPanels, TheStatusItemHidesAVisibleLauncherWithoutGivingFocusBack)
{
    coordinator->togglePanel();
    settle();
    focusReturned();
    coordinator->togglePanel();
    settle();
    EXPECT_FALSE(coordinator->panel().isVisible());
    EXPECT_FALSE(focusReturned());
}

TEST_F(AppCoordinatorPanels, DoubleTapsToggleAndSwitchTheLauncherLayers)
{
    doubleTap(platform::SessionKeyboard::KeyEvent::Kind::leftAlt, 1000);
    ASSERT_TRUE(coordinator->panel().isVisible());
    EXPECT_EQ(coordinator->session().current(), LauncherModifier::leftOption);

    doubleTap(platform::SessionKeyboard::KeyEvent::Kind::rightAlt, 3000);
    EXPECT_TRUE(coordinator->panel().isVisible());
    EXPECT_EQ(coordinator->session().current(), LauncherModifier::rightOption);

    doubleTap(platform::SessionKeyboard::KeyEvent::Kind::rightAlt, 5000);
    EXPECT_FALSE(coordinator->panel().isVisible());
}

TEST_F(AppCoordinatorPanels, EscapeIsTakenFromTheSessionOnlyWhileTheLauncherIsUp)
{
    EXPECT_FALSE(harness.keyboard.escapeGrabbed);
    EXPECT_FALSE(coordinator->handleEscape()) << "nothing answers: the key goes on";

    coordinator->toggleKeyboardPanel(LauncherModifier::leftOption);
    settle();
    EXPECT_TRUE(harness.keyboard.escapeGrabbed);
    EXPECT_TRUE(coordinator->handleEscape());
    settle();
    EXPECT_FALSE(coordinator->panel().isVisible());
    EXPECT_FALSE(harness.keyboard.escapeGrabbed);
}

TEST_F(AppCoordinatorPanels, TheAuthenticatorIsMadeByItsFirstToggleAndTakesEscapeWhileUp)
{
    runFeature(FeatureID::clipboard);
    EXPECT_EQ(coordinator->authenticatorPanel(), nullptr) << "nothing of it before its key";
    runFeature(FeatureID::authenticator);
    ASSERT_NE(coordinator->authenticatorPanel(), nullptr);
    AuthenticatorPanelController &panel = *coordinator->authenticatorPanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(visiblePanels(), QStringList{}) << "the other panels went";
    EXPECT_TRUE(harness.keyboard.escapeGrabbed) << "Escape is taken while the panel is up";

    EXPECT_TRUE(coordinator->handleEscape());
    settle();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(harness.keyboard.escapeGrabbed);
    EXPECT_TRUE(focusReturned());

    runFeature(FeatureID::authenticator);
    EXPECT_TRUE(panel.isVisible());
    coordinator->toggleKeyboardPanel(LauncherModifier::leftOption);
    settle();
    EXPECT_FALSE(panel.isVisible()) << "the launcher hides it";
    EXPECT_EQ(coordinator->authenticatorPanel(), &panel) << "made once";
}

TEST_F(AppCoordinatorPanels, ASecondStartBringsTheLeftLayerForward)
{
    coordinator->toggleKeyboardPanel(LauncherModifier::rightOption);
    settle();
    coordinator->bringForward();
    EXPECT_TRUE(coordinator->panel().isVisible());
    EXPECT_EQ(coordinator->session().current(), LauncherModifier::leftOption);

    coordinator->panel().hide(false);
    settle();
    coordinator->bringForward();
    settle();
    EXPECT_TRUE(coordinator->panel().isVisible());
    EXPECT_EQ(coordinator->session().current(), LauncherModifier::leftOption);
}

TEST_F(AppCoordinatorPanels, OpeningTheSettingsShowsTheAccountSection)
{
    coordinator->openSettings();
    settle();
    ASSERT_NE(coordinator->panel().settingsWindow(), nullptr);
    EXPECT_TRUE(coordinator->panel().settingsWindow()->isVisible());
    EXPECT_EQ(coordinator->panel().settingsNavigation().section(), SettingsSection::account);
}

TEST_F(AppCoordinatorPanels, APickInTheLauncherRunsItsAction)
{
    coordinator->toggleKeyboardPanel(LauncherModifier::leftOption);
    settle();
    QTest::mouseClick(coordinator->panel().keyboardView()->cap("D"), Qt::LeftButton, {}, QPoint(10, 10));
    settle();
    EXPECT_TRUE(harness.windowSystem.showingDesktop);
    EXPECT_FALSE(coordinator->panel().isVisible());
}

TEST_F(AppCoordinatorPanels, AnEscapeNobodyTakesReachesTheDialogInFront)
{
    coordinator->toggleKeyboardPanel(LauncherModifier::leftOption);
    settle();
    QDialog dialog(coordinator->panel().panel());
    dialog.setModal(true);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &dialog);

    EXPECT_FALSE(coordinator->handleEscape()) << "the launcher leaves Escape to its dialog";
    EXPECT_FALSE(dialog.isVisible()) << "the dialog got the Escape and closed";
    EXPECT_TRUE(coordinator->panel().isVisible());
}

TEST_F(AppCoordinatorPanels, TheWeatherPanelIsBuiltAtItsFirstToggleAndThenHidesLikeTheOthers)
{
    runFeature(FeatureID::appDock);
    EXPECT_EQ(coordinator->weatherPanel(), nullptr) << "a hide order passes over a panel not built";
    runFeature(FeatureID::weather);
    ASSERT_NE(coordinator->weatherPanel(), nullptr);
    EXPECT_EQ(visiblePanels(), QStringList{"weather"});
    EXPECT_EQ(coordinator->weatherPanel()->interaction().id(), "panel.weather");
    focusReturned();

    runFeature(FeatureID::folderDock);
    EXPECT_EQ(visiblePanels(), QStringList{"folderDock"});
    EXPECT_FALSE(focusReturned());
    WeatherPanelController *built = coordinator->weatherPanel();
    runFeature(FeatureID::weather);
    EXPECT_EQ(coordinator->weatherPanel(), built) << "built once";
    runFeature(FeatureID::weather);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned());
}

TEST_F(AppCoordinatorPanels, TheImageToolsAreBuiltAtTheirFirstToggleAndHideInBothOrders)
{
    runFeature(FeatureID::appDock);
    EXPECT_EQ(coordinator->imageToolsPanel(), nullptr) << "a hide order passes over a panel not built";
    runFeature(FeatureID::imageTools);
    ASSERT_NE(coordinator->imageToolsPanel(), nullptr);
    EXPECT_EQ(visiblePanels(), QStringList{"imageTools"});
    EXPECT_EQ(coordinator->imageToolsPanel()->interaction().id(), "panel.imageTools");
    focusReturned();

    runFeature(FeatureID::folderDock);
    EXPECT_EQ(visiblePanels(), QStringList{"folderDock"}) << "the tools' hide order";
    EXPECT_FALSE(focusReturned());
    runFeature(FeatureID::imageTools);
    coordinator->toggleKeyboardPanel(LauncherModifier::leftOption);
    settle();
    EXPECT_EQ(visiblePanels(), QStringList{"launcher"}) << "the launcher's hide order";
    coordinator->togglePanel();
    settle();
    focusReturned();

    ImageToolsPanelController *built = coordinator->imageToolsPanel();
    runFeature(FeatureID::imageTools);
    EXPECT_EQ(coordinator->imageToolsPanel(), built) << "built once";
    runFeature(FeatureID::imageTools);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned());
}

TEST_F(AppCoordinatorPanels, TheTranslationPanelIsMadeByARecognitionAndEveryOtherPanelHidesIt)
{
    runFeature(FeatureID::appDock);
    runFeature(FeatureID::appDock);
    EXPECT_EQ(coordinator->translatePanelIfMade(), nullptr) << "hide orders make no translation panel";
    EXPECT_FALSE(coordinator->router().canRun(ActionRef::feature("translate"))) << "no key opens it";

    struct Case {
        const char *name;
        std::function<void(AppCoordinator &)> open;
    };
    const Case cases[] = {
        {"tool toggle", [](AppCoordinator &c) { c.router().run(ActionRef::feature(FeatureID::folderDock)); }},
        {"status item", [](AppCoordinator &c) { c.togglePanel(); }},
        {"double tap", [](AppCoordinator &c) { c.toggleKeyboardPanel(LauncherModifier::leftOption); }},
        {"settings", [](AppCoordinator &c) { c.openSettings(); }},
    };
    QImage capture(40, 20, QImage::Format_RGB32);
    capture.fill(Qt::white);
    harness.textRecognizer.text = "recognised";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        coordinator->translatePanel().recognizeAndShow(capture);
        settle();
        ASSERT_TRUE(coordinator->translatePanel().isVisible());
        focusReturned();
        c.open(*coordinator);
        settle();
        EXPECT_FALSE(coordinator->translatePanel().isVisible());
        EXPECT_FALSE(focusReturned()) << "the translation panel goes without giving focus back";
        coordinator->panel().hide(false);
        coordinator->folderDockPanel().hide(false);
        settle();
    }
    EXPECT_EQ(harness.textRecognizer.requests.size(), 4);
    EXPECT_EQ(harness.textRecognizer.requests.front().languages, (QStringList{"zh-Hans", "zh-Hant", "en-US"}));
}

// The sampler stills the screen at once: a launcher that ran the picker must be out of the
// picture first, while a chord from another application picks at once.
TEST_F(AppCoordinatorPanels, TheColourPickerSamplesOnceTheLauncherIsOrderedOut)
{
    coordinator->router().run(ActionRef::feature(FeatureID::colorPicker));
    EXPECT_EQ(harness.colorSampler.requests, 1);
    harness.colorSampler.answer(platform::ColorSampleCancelled{});

    coordinator->toggleKeyboardPanel(LauncherModifier::leftOption);
    settle();
    QWidget *launcher = coordinator->panel().panel();
    ASSERT_TRUE(launcher && launcher->isVisible());
    // What running a key of the launcher does: the launcher hides, then the feature runs.
    coordinator->panel().hide(false);
    coordinator->router().run(ActionRef::feature(FeatureID::colorPicker));
    EXPECT_EQ(harness.colorSampler.requests, 1) << "sampling began under the fading launcher";
    settle();
    EXPECT_FALSE(launcher->isVisible());
    EXPECT_EQ(harness.colorSampler.requests, 2);
}

TEST_F(AppCoordinatorPanels, TheCaptureLeadsToTheFavouritesWhoseEscapeLeadsBackAndBothHideLikeTheOthers)
{
    runFeature(FeatureID::appDock);
    EXPECT_EQ(coordinator->bookmarkPanel(), nullptr);
    EXPECT_EQ(coordinator->favorites().storeIfMade(), nullptr) << "nothing of the favourites before the first toggle";
    runFeature(FeatureID::bookmark);
    ASSERT_NE(coordinator->bookmarkPanel(), nullptr);
    EXPECT_NE(coordinator->favorites().storeIfMade(), nullptr);
    EXPECT_EQ(visiblePanels(), QStringList{"bookmark"});
    EXPECT_EQ(coordinator->bookmarkPanel()->interaction().id(), "panel.bookmarkCapture");
    focusReturned();

    coordinator->bookmarkPanel()->view()->favoritesButton().click();
    settle();
    ASSERT_NE(coordinator->favoritesPanel(), nullptr);
    EXPECT_EQ(visiblePanels(), QStringList{"favorites"});
    EXPECT_FALSE(focusReturned()) << "the capture panel went without giving focus back";

    QTest::keyClick(coordinator->favoritesPanel()->window()->windowHandle(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(visiblePanels(), QStringList{"bookmark"}) << "Escape in the favourites leads back to the capture";
    EXPECT_FALSE(focusReturned());

    coordinator->bookmarkPanel()->view()->favoritesButton().click();
    settle();
    runFeature(FeatureID::folderDock);
    EXPECT_EQ(visiblePanels(), QStringList{"folderDock"}) << "the tools' hide order takes the favourites";
    runFeature(FeatureID::bookmark);
    coordinator->toggleKeyboardPanel(LauncherModifier::leftOption);
    settle();
    EXPECT_EQ(visiblePanels(), QStringList{"launcher"}) << "the launcher's hide order takes the capture";
    coordinator->togglePanel();
    settle();
    focusReturned();

    runFeature(FeatureID::bookmark);
    runFeature(FeatureID::bookmark);
    EXPECT_EQ(visiblePanels(), QStringList{});
    EXPECT_TRUE(focusReturned()) << "the second toggle gives focus back";
    EXPECT_EQ(harness.scheduler.pendingCount(), 0u) << "nothing wakes while both panels are hidden";
}

namespace {

// The Markdown editor over scripted dialogs and web views in memory; nothing of it before the
// first "markdown".
class AppCoordinatorSessionEnd : public ::testing::Test {
protected:
    AppCoordinatorSessionEnd()
    {
        AppCoordinator::Services services = harness.services();
        services.makeMarkdownWebView = [] {
            return platform::WebEngine::Outcome(std::make_unique<test::FakeWebView>());
        };
        services.markdownDialogs = &dialogs;
        coordinator.emplace(std::move(services));
        harness.scheduler.runPending();
    }

    // Whether the session end asked to cancel the shutdown.
    bool commit(bool allowsInteraction)
    {
        bool cancelled = false;
        coordinator->commitSessionData(allowsInteraction, [&cancelled] { cancelled = true; });
        return cancelled;
    }

    CoordinatorHarness harness;
    test::FakeMarkdownDialogs dialogs;
    std::optional<AppCoordinator> coordinator;
};

} // namespace

TEST_F(AppCoordinatorSessionEnd, NothingIsAskedOrCancelledBeforeTheEditorIsMade)
{
    EXPECT_FALSE(commit(true));
    EXPECT_FALSE(commit(false));
    EXPECT_EQ(coordinator->markdownEditor(), nullptr);
    EXPECT_TRUE(dialogs.alerts.empty());
}

TEST_F(AppCoordinatorSessionEnd, AnEndThatMayAskRunsTheDiscardCheckAndOneThatMayNotSavesSilently)
{
    using Alert = MarkdownDialogs::Alert;
    struct Case {
        const char *name;
        bool titled;
        bool allowsInteraction;
        std::deque<int> answers;
        std::vector<Alert> alerts;
        bool cancelled;
    };
    const std::vector<Case> cases{
        {"untitled spaces, cancel", false, true, {2}, {Alert::close}, true},
        {"untitled spaces, discard", false, true, {1}, {Alert::close}, false},
        {"untitled spaces, no one to ask", false, false, {}, {}, false},
        {"titled dirty, no one to ask", true, false, {}, {}, false},
        {"titled dirty, may ask", true, true, {}, {}, false},
    };
    const QString file = test::TestHome::path() + QStringLiteral("/notes.md");
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        coordinator->router().run(ActionRef::feature(FeatureID::markdown));
        MarkdownEditorWindowController *editor = coordinator->markdownEditor();
        ASSERT_NE(editor, nullptr);
        editor->model().newDocument();
        if (each.titled) {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
            written.write("one");
            written.close();
            ASSERT_TRUE(test::openNow(editor->model(), harness.scheduler, file));
            editor->model().setText(QStringLiteral("two"));
            ASSERT_TRUE(editor->model().isDirty());
        } else {
            editor->model().setText(QStringLiteral("   "));
        }
        dialogs.alerts.clear();
        dialogs.alertAnswers = each.answers;

        EXPECT_EQ(commit(each.allowsInteraction), each.cancelled);
        EXPECT_EQ(dialogs.alerts, each.alerts);
        EXPECT_EQ(editor->isVisible(), each.cancelled) << "only a cancel keeps the editor up";
        EXPECT_EQ(harness.quits, 0);
        if (each.titled) {
            QFile read(file);
            ASSERT_TRUE(read.open(QIODevice::ReadOnly));
            EXPECT_EQ(read.readAll(), "two");
            EXPECT_FALSE(editor->model().isDirty());
        }
    }
}

namespace {

// Whether the card in `window` shows a Chinese text: a label, a button or a field's placeholder.
bool showsChinese(const QWidget *window)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const auto *card = window ? window->findChild<PanelCardView *>() : nullptr;
    if (!card)
        return false;
    const QWidget *content = card->card()->widget();
    for (const QLabel *label : content->findChildren<QLabel *>())
        if (han.match(label->text()).hasMatch())
            return true;
    for (const QAbstractButton *button : content->findChildren<QAbstractButton *>())
        if (han.match(button->text()).hasMatch())
            return true;
    for (const QLineEdit *field : content->findChildren<QLineEdit *>())
        if (han.match(field->placeholderText()).hasMatch())
            return true;
    return false;
}

} // namespace

// Every panel already made follows a language chosen in the settings, without a restart.
TEST_F(AppCoordinatorPanels, APanelMadeBeforeALanguageChangeShowsTheNewLanguage)
{
    const std::pair<QString, std::function<QWidget *()>> panels[] = {
        {FeatureID::clipboard, [this] { return coordinator->clipboardPanel().window(); }},
        {FeatureID::toolbox, [this] { return coordinator->toolboxPanel().window(); }},
        {FeatureID::scratchpad, [this] { return coordinator->scratchpadPanel().window(); }},
        {FeatureID::dropShelf, [this] { return coordinator->dropShelfPanel().window(); }},
        {FeatureID::goToFolder, [this] { return coordinator->goToFolderPanel().window(); }},
        {FeatureID::appDock, [this] { return coordinator->appDockPanel().window(); }},
        {FeatureID::folderDock, [this] { return coordinator->folderDockPanel().window(); }},
    };
    LocalizationManager::shared().set(AppLanguage::en);
    for (const auto &[feature, window] : panels) {
        runFeature(feature);
        ASSERT_TRUE(window()) << feature.toStdString();
        EXPECT_FALSE(showsChinese(window())) << feature.toStdString();
        runFeature(feature);
    }
    LocalizationManager::shared().set(AppLanguage::zhHans);
    for (const auto &[feature, window] : panels) {
        runFeature(feature);
        EXPECT_TRUE(showsChinese(window())) << feature.toStdString() << " kept its English texts";
        runFeature(feature);
    }
    LocalizationManager::shared().set(AppLanguage::system);
}
