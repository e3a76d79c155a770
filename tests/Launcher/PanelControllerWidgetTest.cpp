#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Help/NotchPrefs.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Launcher/PanelSession.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Settings/DiagnosticsSettingsView.h"
#include "DAVev/Settings/SettingsView.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeGlobalEventSource.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintWatch.h"
#include "tests/Support/QtPrinters.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::FakeGlobalEventSource;
using tavrix::test::FakeScreens;
using tavrix::test::ManualScheduler;

namespace {

const LauncherModifier leftOption = LauncherModifier::leftOption;
const LauncherModifier rightOption = LauncherModifier::rightOption;

struct PanelControllerFixture {
    Preferences preferences{Preferences::defaultPath()};
    BindingStore leftStore{leftOption.bindingsFile(), true, preferences};
    BindingStore rightStore{rightOption.bindingsFile(), false, preferences};
    PanelSession session{{{leftOption, &leftStore}, {rightOption, &rightStore}}, preferences};
    ThemeStore themeStore{preferences};
    HotkeyPreferences hotkeyPrefs{preferences};
    ManualScheduler scheduler;
    FakeScreens screens;
    FakeGlobalEventSource globalEvents;
    QList<Binding> runs;
    int focusReturns = 0;
    bool active = true;
    std::unique_ptr<PanelController> controller;

    PanelControllerFixture()
    {
        screens.all = {{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}, {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}};
        screens.main = screens.all.front();
        screens.pointerAt = QPoint(100, 100);
        PanelController::Environment environment{scheduler, screens, preferences,
                                                 [this] { return PanelController::FocusRestore([this] { ++focusReturns; }); },
                                                 [this] { return active; },
                                                 [] { return QList<AppEntry>{{"/x/a.desktop", "Alpha", "/x/a.desktop"}}; },
                                                 [](QWidget &, BindingPickerView::Chooser, const QString &) { return std::optional<QString>(); }};
        controller = std::make_unique<PanelController>(session, themeStore, PanelController::Neighbours{}, hotkeyPrefs,
                                                       [this](const Binding &b) { runs << b; }, environment);
    }

    // The keyboard becomes the key window, as after a real show.
    void focusPanel() { QApplication::setActiveWindow(controller->panel()); }

    QString boundToken() const { return leftStore.bindings().front().chord.token; }

    // The animation's frames over `seconds`, each drawn.
    void frames(double seconds)
    {
        for (double at = 0; at < seconds; at += PanelPop::frameInterval) {
            scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
    }
};

// Sees what reaches the window after the application's monitors.
class Arrivals : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++count;
        return false;
    }
};

// Whether the key monitor swallowed the event: a swallowed event never reaches the window.
bool swallowed(PanelControllerFixture &f, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, quint32 keysym = 0)
{
    QWindow *window = f.controller->panel()->windowHandle();
    Arrivals arrivals;
    window->installEventFilter(&arrivals);
    QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, keysym, 0);
    QCoreApplication::sendEvent(window, &event);
    window->removeEventFilter(&arrivals);
    return arrivals.count == 0;
}

} // namespace

TEST(PanelController, WindowSizeFollowsTheScale)
{
    EXPECT_EQ(PanelController::windowSize(1.0), QSize(1310, 661));
    EXPECT_EQ(PanelController::windowSize(0.5), QSize(687, 363));
    EXPECT_EQ(PanelController::windowSize(1.2), QSize(1559, 780));
}

TEST(PanelController, AtEveryScaleTheLauncherStaysInsideTheVisibleAreaOfItsScreen)
{
    PanelControllerFixture f;
    const QRect visible(0, 32, 1440, 868);
    f.screens.all = {{QRect(0, 0, 1440, 900), visible}};
    f.screens.main = f.screens.all.front();
    f.screens.pointerAt = QPoint(700, 400);
    for (const double scale : {0.5, 0.85, 1.0, 1.1, 1.19, 1.2}) {
        f.themeStore.setPanelScale(scale);
        f.controller->show();
        const QRect frame = f.controller->panel()->geometry();
        EXPECT_TRUE(visible.contains(frame)) << scale << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(f.themeStore.chosenScale(), scale) << "the choice stays as it was made";
        if (PanelController::windowSize(scale).width() <= visible.width())
            EXPECT_EQ(frame.size(), PanelController::windowSize(scale)) << scale << " fits and is drawn as chosen";
        else
            EXPECT_EQ(frame.width(), visible.width()) << scale << " is drawn as large as the screen allows";
        f.controller->hide(false);
        f.scheduler.advance(1);
    }
}

TEST(PanelController, ToggleShowsOnTheScreenUnderThePointerAndHidesWithFocusReturn)
{
    PanelControllerFixture f;
    EXPECT_FALSE(f.controller->isVisible());
    f.controller->toggle(leftOption);
    ASSERT_TRUE(f.controller->isVisible());
    EXPECT_TRUE(f.controller->isLauncherInteractionActive());
    EXPECT_EQ(f.controller->panel()->geometry(), QRect(305, 225, 1310, 661));
    f.scheduler.runPending();

    f.controller->toggle(rightOption);
    EXPECT_TRUE(f.controller->isVisible());
    EXPECT_EQ(f.session.current(), rightOption);

    f.controller->toggle(rightOption);
    EXPECT_FALSE(f.controller->isLauncherInteractionActive());
    EXPECT_TRUE(f.controller->isVisible()); // fading
    f.scheduler.advance(0.23);
    EXPECT_EQ(f.focusReturns, 0);
    f.scheduler.advance(0.02);
    EXPECT_FALSE(f.controller->isVisible());
    EXPECT_EQ(f.focusReturns, 1);

    f.screens.pointerAt = QPoint(2500, 500);
    f.controller->show();
    EXPECT_EQ(f.session.current(), rightOption);
    // At full scale the launcher is wider than this 1280-px screen: it is drawn as wide as the screen.
    EXPECT_EQ(f.controller->panel()->geometry(), QRect(1920, 189, 1280, 647));
}

TEST(PanelController, AShowWithinTheFadeKeepsThePanelAndTheFocus)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.scheduler.runPending();
    f.controller->hide(true);
    f.scheduler.advance(0.1);
    f.controller->show();
    f.scheduler.advance(1);
    EXPECT_TRUE(f.controller->isVisible());
    EXPECT_EQ(f.focusReturns, 0);
}

TEST(PanelController, AHiddenLauncherGivesBackThePictureUnderItsKeysAndDrawsTheSameWithoutIt)
{
    PanelControllerFixture f;
    f.themeStore.setTheme(PanelTheme::spotlight);
    f.controller->show(leftOption);
    f.frames(1);
    KeyboardPanelView *keyboard = f.controller->keyboardView();
    ASSERT_NE(keyboard, nullptr);
    const QImage shown = keyboard->grab().toImage();
    const QSize resting = KeyboardLayout::contentSize().toSize() * keyboard->devicePixelRatioF() * f.themeStore.panelScale();
    EXPECT_EQ(keyboard->heldBackdrop().sizeInBytes(), qsizetype(resting.width()) * resting.height() * 4);
    KeyCapView *cap = keyboard->cap(QStringLiteral("Q"));
    ASSERT_NE(cap, nullptr);

    for (const bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "the pointer leaves a hovered key as the launcher hides" : "nothing changed");
        if (hovered) {
            cap->setHovering(true);
            f.frames(0.5);
        }
        f.controller->hide(true);
        EXPECT_EQ(keyboard->heldBackdrop().sizeInBytes(), 0) << "kept while hidden";
        cap->setHovering(false);
        f.frames(1);
        ASSERT_FALSE(f.controller->isVisible());
        EXPECT_EQ(keyboard->heldBackdrop().sizeInBytes(), 0) << "made again by the fade-out";

        f.controller->show(leftOption);
        f.frames(1);
        if (!hovered) {
            EXPECT_EQ(keyboard->heldBackdrop().sizeInBytes(), 0) << "made again by a pop-in that draws from the still";
        }
        EXPECT_EQ(keyboard->grab().toImage(), shown);
    }
}

// A hovered key is down again when the launcher next shows, wherever the pointer went meanwhile,
// and that show draws from the picture of the card its fade-out took, as a show after a plain one
// does: the pointer's leave, which reaches the key once the window is gone, changes nothing.
TEST(PanelController, AShowAfterAHoveredOneStartsWithNoKeyHoveredAndDrawsNoKeyAnew)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.frames(1);
    KeyboardPanelView *keyboard = f.controller->keyboardView();
    ASSERT_NE(keyboard, nullptr);
    KeyCapView *cap = keyboard->cap(QStringLiteral("S"));
    ASSERT_NE(cap, nullptr);
    for (const bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "the leave arrives" : "no leave");
        cap->setHovering(true);
        f.frames(0.5);
        f.controller->hide(true);
        f.frames(1);
        ASSERT_FALSE(f.controller->isVisible());
        if (leaves) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(cap, &leave);
            f.frames(1);
        }
        test::TreePaints painted(*keyboard);
        f.controller->show(leftOption);
        f.frames(1);
        EXPECT_FALSE(cap->hovering());
        EXPECT_EQ(cap->liftProgress(), 0);
        EXPECT_EQ(painted.paints, 0) << "the pop-in drew the keyboard anew";
    }
}

TEST(PanelController, EscapeHidesTheKeyKeyboardWithFocusReturn)
{
    PanelControllerFixture f;
    EXPECT_FALSE(f.controller->handleEscape());
    f.controller->show(leftOption);
    QApplication::setActiveWindow(nullptr);
    EXPECT_FALSE(f.controller->handleEscape()); // another window of ours is key
    f.active = false;
    EXPECT_TRUE(f.controller->handleEscape()); // we are not active: the Escape is ours
    f.scheduler.advance(0.3);
    EXPECT_EQ(f.focusReturns, 1);

    f.active = true;
    f.controller->show(leftOption);
    f.focusPanel();
    EXPECT_TRUE(swallowed(f, Qt::Key_Escape));
    f.scheduler.advance(0.3);
    EXPECT_FALSE(f.controller->isVisible());
    EXPECT_EQ(f.focusReturns, 2);

    f.controller->show(leftOption);
    f.focusPanel();
    EXPECT_TRUE(swallowed(f, Qt::Key_QuoteLeft, Qt::ShiftModifier));
    f.scheduler.advance(0.3);
    EXPECT_EQ(f.focusReturns, 3);
}

// The window system hands the launcher its activation later than the session hands over an
// Escape pressed right after the show: meanwhile the panel it replaces still counts as key, and
// the Escape is the launcher's all the same. A window of ours that became key after the show
// keeps its own Escape.
TEST(PanelController, AnEscapeBeforeTheLaunchersActivationArrivesHidesIt)
{
    PanelControllerFixture f;
    QWidget replaced;
    replaced.show();
    QApplication::setActiveWindow(&replaced);
    f.controller->show(leftOption);
    ASSERT_EQ(QApplication::activeWindow(), &replaced);
    EXPECT_TRUE(f.controller->handleEscape());
    f.scheduler.advance(0.3);
    EXPECT_FALSE(f.controller->isVisible());

    f.controller->show(leftOption);
    QWidget dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    EXPECT_FALSE(f.controller->handleEscape());
    EXPECT_TRUE(f.controller->isVisible());
}

TEST(PanelController, ABoundKeyRunsWithoutFocusReturnOthersPassThrough)
{
    PanelControllerFixture f;
    f.leftStore.bind("Q", ActionRef::openURL("https://example.com"), "example.com");
    f.controller->show(leftOption);
    f.focusPanel();
    EXPECT_FALSE(swallowed(f, Qt::Key_Q, Qt::ShiftModifier));
    EXPECT_FALSE(swallowed(f, Qt::Key_Q, Qt::AltModifier));
    f.leftStore.removeBinding("W");
    EXPECT_FALSE(swallowed(f, Qt::Key_W));
    EXPECT_FALSE(swallowed(f, Qt::Key_F5));
    EXPECT_TRUE(f.runs.isEmpty());

    EXPECT_TRUE(swallowed(f, Qt::Key_Q));
    ASSERT_EQ(f.runs.size(), 1);
    EXPECT_EQ(f.runs[0].action, ActionRef::openURL("https://example.com"));
    f.scheduler.advance(0.3);
    EXPECT_FALSE(f.controller->isVisible());
    EXPECT_EQ(f.focusReturns, 0);
}

TEST(PanelController, OptionAloneSwitchesTheLayerAndPassesOn)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.focusPanel();
    EXPECT_FALSE(swallowed(f, Qt::Key_AltGr, Qt::NoModifier, 0xfe03));
    EXPECT_EQ(f.session.current(), rightOption);
    EXPECT_FALSE(swallowed(f, Qt::Key_Alt, Qt::ShiftModifier | Qt::AltModifier, 0xffe9));
    EXPECT_EQ(f.session.current(), rightOption);
    EXPECT_FALSE(swallowed(f, Qt::Key_Alt, Qt::AltModifier, 0xffe9));
    EXPECT_EQ(f.session.current(), leftOption);
}

TEST(PanelController, APickerBindsOnTheLayerCurrentWhenChosenAndSuppressesTheKeyboard)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.focusPanel();
    f.controller->presentBindingPicker("Left");
    ASSERT_NE(f.controller->pickerWindow(), nullptr);
    EXPECT_EQ(f.controller->pickerWindow()->windowTitle(), L("panel.bindWindow.title", QStringLiteral("←")));
    EXPECT_EQ(f.controller->suppressCount(), 1);
    EXPECT_EQ(f.controller->pickerView()->filteredApps().size(), 1);

    f.focusPanel();
    EXPECT_FALSE(swallowed(f, Qt::Key_Escape)); // keys in the keyboard do nothing now
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(f.globalEvents.deliver(click), 1);
    EXPECT_TRUE(f.controller->isVisible());

    f.session.setCurrent(rightOption);
    f.controller->pickerView()->pickApp({"/x/a.desktop", "Alpha", "/x/a.desktop"});
    EXPECT_EQ(f.rightStore.binding("Left")->action, ActionRef::launchApp("/x/a.desktop"));
    EXPECT_EQ(f.rightStore.binding("Left")->label, "Alpha");
    EXPECT_EQ(f.controller->pickerWindow(), nullptr);
    EXPECT_EQ(f.controller->suppressCount(), 0);

    QMouseEvent middle(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::MiddleButton, Qt::MiddleButton,
                       Qt::NoModifier);
    f.globalEvents.deliver(middle);
    f.scheduler.advance(0.3);
    EXPECT_TRUE(f.controller->isVisible()) << "only left and right clicks elsewhere hide the launcher";

    f.globalEvents.deliver(click);
    f.scheduler.advance(0.3);
    EXPECT_FALSE(f.controller->isVisible());
    EXPECT_EQ(f.focusReturns, 0); // focus goes where the user clicked
}

TEST(PanelController, ClosingThePickerWindowLeavesNothingSuppressed)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.controller->presentBindingPicker("A");
    f.controller->presentBindingPicker("B"); // replaces the first
    EXPECT_EQ(f.controller->suppressCount(), 1);
    f.controller->pickerWindow()->close();
    EXPECT_EQ(f.controller->pickerWindow(), nullptr);
    EXPECT_EQ(f.controller->suppressCount(), 0);
}

TEST(PanelController, EscapeClosesOnlyTheKeyPicker)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.controller->presentBindingPicker("A");
    QApplication::setActiveWindow(f.controller->panel());
    EXPECT_FALSE(f.controller->handleEscape());
    EXPECT_NE(f.controller->pickerWindow(), nullptr);
    QApplication::setActiveWindow(f.controller->pickerWindow());
    EXPECT_TRUE(f.controller->handleEscape());
    EXPECT_EQ(f.controller->pickerWindow(), nullptr);
    EXPECT_TRUE(f.controller->isVisible());
    EXPECT_TRUE(f.controller->isLauncherInteractionActive());
}

TEST(PanelController, SettingsOpenOnASectionFollowNavigationAndCloseWithTheKeyboard)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.controller->openSettings(SettingsSection::appearance);
    QWidget *window = f.controller->settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(870, 800));
    EXPECT_EQ(window->pos(), QPoint(525, 155));
    auto *view = window->findChild<SettingsView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownSection(), SettingsSection::appearance);
    f.controller->openSettings(SettingsSection::weather);
    EXPECT_EQ(f.controller->settingsWindow(), window);
    EXPECT_EQ(view->shownSection(), SettingsSection::weather);
    ASSERT_NE(view->page(), nullptr);
    EXPECT_EQ(view->page()->objectName(), QStringLiteral("settings.page.weather"));
    EXPECT_EQ(f.controller->suppressCount(), 1);

    f.themeStore.setAdjustingScale(true);
    EXPECT_EQ(f.controller->panel()->size(), QSize(1559, 780));
    f.controller->hide(false);
    EXPECT_EQ(f.controller->settingsWindow(), nullptr);
    EXPECT_EQ(f.controller->suppressCount(), 0);
    EXPECT_FALSE(f.themeStore.isAdjustingScale());
    EXPECT_EQ(f.controller->panel()->size(), QSize(1310, 661));
}

TEST(PanelController, AClosedSettingsWindowLeavesNothingFollowingTheDiagnostics)
{
    PanelControllerFixture f;
    f.controller->openSettings(SettingsSection::diagnostics);
    QPointer<DiagnosticsSettingsView> page = f.controller->settingsWindow()->findChild<DiagnosticsSettingsView *>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isFollowing());
    QApplication::setActiveWindow(f.controller->settingsWindow());
    EXPECT_TRUE(f.controller->handleEscape());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.controller->settingsWindow(), nullptr);
    EXPECT_EQ(page, nullptr) << "the page, and with it its subscription, is gone";
    DiagnosticsCenter::shared().beginInteraction("panel.after", "visible");
    DiagnosticsCenter::shared().endInteraction("panel.after", "dismissed");
    f.scheduler.runPending();
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
}

TEST(PanelController, AHiddenPanelFollowsTheScaleCentredOnItsScreen)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.controller->hide(false);
    f.scheduler.advance(0.3);
    f.themeStore.setPanelScale(0.5);
    EXPECT_EQ(f.controller->panel()->geometry(), QRect(617, 374, 687, 363));
}

TEST(PanelController, AClickOnABoundCapHidesWithoutFocusReturnAndRuns)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.scheduler.runPending();
    const QString token = f.boundToken();
    KeyCapView *cap = f.controller->keyboardView()->cap(token);
    ASSERT_NE(cap, nullptr);
    QTest::mouseClick(cap, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(f.runs.size(), 1);
    EXPECT_EQ(f.runs[0].chord.token, token);
    f.scheduler.advance(0.3);
    EXPECT_FALSE(f.controller->isVisible());
    EXPECT_EQ(f.focusReturns, 0);
}

TEST(PanelController, NotchPreferenceIsReadAndReplaceable)
{
    PanelControllerFixture f;
    EXPECT_FALSE(f.controller->notchPrefs().enabled());
    f.preferences.set(NotchPrefs::preferenceKey, true);
    NotchPrefs shells(f.preferences);
    f.controller->setNotchPrefs(shells);
    EXPECT_EQ(&f.controller->notchPrefs(), &shells);
    EXPECT_TRUE(f.controller->notchPrefs().enabled());
}

TEST(PanelController, TheRenameDialogKeepsEscapeAndKeysForItself)
{
    PanelControllerFixture f;
    f.controller->show(leftOption);
    f.focusPanel();
    f.controller->keyboardView()->beginRename(rightOption);
    f.scheduler.runPending();
    ASSERT_NE(f.controller->keyboardView()->renameDialog(), nullptr);
    EXPECT_FALSE(f.controller->handleEscape());
    EXPECT_FALSE(swallowed(f, Qt::Key_Escape));
    EXPECT_TRUE(f.controller->isVisible());
    EXPECT_TRUE(f.controller->isLauncherInteractionActive());
}
