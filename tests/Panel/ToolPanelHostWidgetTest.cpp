#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/Panel/ToolPanelHost.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QDialog>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::FakeScreens;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;

namespace {

// A search field that counts the Escapes it is given.
class Field : public QLineEdit {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        escapes += event->key() == Qt::Key_Escape;
        QLineEdit::keyPressEvent(event);
    }
};

class ToolPanelHostTest : public ::testing::Test {
protected:

    ToolPanelHost &host(ToolPanelHost::EscapeInTextField rule = ToolPanelHost::EscapeInTextField::closesPanel)
    {
        if (!m_host) {
            ToolPanelHost::Options options{QStringLiteral("panel.test"), QSizeF(300, 200), 18, QSize(300, 200), rule};
            m_host = std::make_unique<ToolPanelHost>(
                themeStore, options,
                ToolPanelHost::Services{scheduler, screens, [this] { return std::function<void()>([this] { ++focusReturns; }); }},
                [this] {
                    auto *content = new QWidget;
                    auto *layout = new QVBoxLayout(content);
                    layout->addWidget(new QLabel(QStringLiteral("Tool")));
                    field = new Field;
                    layout->addWidget(field);
                    return content;
                });
        }
        return *m_host;
    }

    void showSettled(ToolPanelHost &panel)
    {
        panel.show();
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }

    void press(Qt::Key key) { QTest::keyClick(host().window()->windowHandle(), key); }

    void expectHiddenPanelStaysHiddenWhenAWindowOfOursGoes()
    {
        host().hide(false);
        scheduler.advance(1);
        QWidget other(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        other.show();
        other.activateWindow();
        QCoreApplication::processEvents();
        other.hide();
        QCoreApplication::processEvents();
        EXPECT_FALSE(host().window()->isVisible());
    }

    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    int focusReturns = 0;
    Field *field = nullptr;

private:
    std::unique_ptr<ToolPanelHost> m_host;
};

} // namespace

TEST_F(ToolPanelHostTest, ANewLanguageMakesTheContentAnewAtOnceOutOfSightAndAtTheNextShowInFront)
{
    int made = 0;
    ToolPanelHost panel(themeStore, {QStringLiteral("panel.test"), QSizeF(300, 200), 18, QSize(300, 200)}, {scheduler, screens, {}}, [&made] {
        ++made;
        return new QLabel(L10n::string(QStringLiteral("menu.quit")));
    });
    const auto shownText = [&panel] {
        const auto *label = panel.card()->card()->widget()->findChild<QLabel *>();
        return label ? label->text() : QString();
    };
    LocalizationManager::shared().set(AppLanguage::en);
    EXPECT_EQ(made, 0) << "nothing is made before the first show";
    showSettled(panel);
    panel.hide(false);
    scheduler.advance(1);
    EXPECT_EQ(shownText(), QStringLiteral("Quit Tavrix"));

    LocalizationManager::shared().set(AppLanguage::zhHans);
    EXPECT_EQ(shownText(), QStringLiteral("退出 Tavrix")) << "a hidden panel keeps the old language";
    EXPECT_EQ(made, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    showSettled(panel);
    LocalizationManager::shared().set(AppLanguage::en);
    EXPECT_EQ(shownText(), QStringLiteral("退出 Tavrix")) << "what the user is using stays while it is in front";
    panel.hide(false);
    scheduler.advance(1);
    showSettled(panel);
    EXPECT_EQ(shownText(), QStringLiteral("Quit Tavrix")) << "the next show has the new language";
    EXPECT_EQ(made, 3);
    LocalizationManager::shared().set(AppLanguage::system);
}

// A dialog the panel opened, or the eyedropper's cover, takes the keyboard; when it goes, the
// keyboard comes back to the panel, not to nowhere.
TEST_F(ToolPanelHostTest, TheKeyboardComesBackToThePanelWhenAWindowOfOursInFrontOfItGoes)
{
    showSettled(host());
    QWindow *panel = host().window()->windowHandle();
    ASSERT_EQ(QGuiApplication::focusWindow(), panel);
    for (const bool deleted : {false, true}) {
        auto cover = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        cover->resize(100, 100);
        cover->show();
        cover->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusWindow(), cover->windowHandle());
        cover->hide();
        if (deleted)
            cover.reset();
        // On X11 the window manager then leaves the keyboard with no window of the application;
        // the offscreen platform says nothing, so the test says it.
        emit qGuiApp->focusWindowChanged(nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::focusWindow(), panel) << (deleted ? "deleted" : "hidden");
    }

    // Once the panel is gone, nothing is brought back.
    expectHiddenPanelStaysHiddenWhenAWindowOfOursGoes();
}

// The eyedropper's cover takes the keyboard with a grab and goes without Qt ever saying that
// the application lost the keyboard: its going alone brings the keyboard back to the panel.
TEST_F(ToolPanelHostTest, TheKeyboardComesBackWhenTheWindowThatHadItGoesUnannounced)
{
    showSettled(host());
    QWindow *panel = host().window()->windowHandle();
    for (const bool deleted : {false, true}) {
        auto cover = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        cover->resize(100, 100);
        cover->show();
        cover->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(QGuiApplication::focusWindow(), cover->windowHandle());
        if (deleted)
            cover.reset();
        else
            cover->hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::focusWindow(), panel) << (deleted ? "deleted" : "hidden");
    }

    // Once the panel is gone, a window of ours that had the keyboard goes without bringing it back.
    expectHiddenPanelStaysHiddenWhenAWindowOfOursGoes();
}

// A file dialog of the panel keeps the keyboard when its completion list (a popup, which holds
// the keyboard through a grab while it is up) closes: the typing goes on in the dialog's field.
TEST_F(ToolPanelHostTest, ADialogKeepsTheKeyboardWhenItsPopupCloses)
{
    showSettled(host());
    QWindow *panel = host().window()->windowHandle();
    QDialog dialog(host().window());
    dialog.setWindowModality(Qt::WindowModal);
    auto *typed = new QLineEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QGuiApplication::focusWindow(), dialog.windowHandle());

    for (const bool deleted : {false, true}) {
        auto list = std::make_unique<QWidget>(typed, Qt::Popup);
        list->resize(100, 60);
        list->show();
        // On X11 the popup's keyboard grab makes it the focus window; the offscreen platform says
        // nothing, so the test says it.
        emit qGuiApp->focusWindowChanged(list->windowHandle());
        QCoreApplication::processEvents();
        if (deleted)
            list.reset();
        else
            list->hide();
        QCoreApplication::processEvents();
        EXPECT_NE(QGuiApplication::focusWindow(), panel) << (deleted ? "deleted" : "hidden") << ": the panel took the keyboard";
        EXPECT_TRUE(dialog.isActiveWindow()) << (deleted ? "deleted" : "hidden");
    }
}

TEST_F(ToolPanelHostTest, OfTwoQuickHidesTheLaterActsWithItsOwnFocusRule)
{
    struct Case {
        bool first;
        bool second;
        int focusReturns;
    };
    for (const Case c : {Case{false, true, 1}, Case{true, false, 0}, Case{true, true, 1}}) {
        focusReturns = 0;
        showSettled(host());
        host().hide(c.first);
        scheduler.advance(0.1);
        host().hide(c.second);
        scheduler.advance(0.2);
        EXPECT_TRUE(host().isVisible()) << "the first hide's order-out is void";
        EXPECT_EQ(focusReturns, 0);
        scheduler.advance(0.04);
        EXPECT_FALSE(host().isVisible());
        EXPECT_EQ(focusReturns, c.focusReturns) << c.first << " then " << c.second;

        host().hide(true);
        EXPECT_EQ(focusReturns, c.focusReturns) << "a hide of a hidden panel has no application left to return to";
    }
}

TEST_F(ToolPanelHostTest, EscapeInAFocusedFieldFollowsThePanelsRule)
{
    struct Case {
        ToolPanelHost::EscapeInTextField rule;
        bool fieldFocused;
        bool closes;
    };
    using Rule = ToolPanelHost::EscapeInTextField;
    for (const Case c : {Case{Rule::closesPanel, true, true}, Case{Rule::toField, true, false}, Case{Rule::toField, false, true}}) {
        ToolPanelHost panel(themeStore, {QStringLiteral("panel.test"), QSizeF(300, 200), 18, QSize(300, 200), c.rule},
                            {scheduler, screens, {}}, [&] {
                                field = new Field;
                                return field;
                            });
        showSettled(panel);
        if (c.fieldFocused) {
            field->setFocus();
            ASSERT_TRUE(ToolPanelHost::textFieldFocused(panel.window()));
        } else {
            field->clearFocus();
        }
        QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(panel.interaction().isActive(), !c.closes);
        EXPECT_EQ(field->escapes, c.closes ? 0 : 1) << "the field hears the Escape it keeps";
        scheduler.advance(1);
        EXPECT_EQ(panel.isVisible(), !c.closes);
    }
}

// A field's edit menu up in front takes the Escape and closes; the panel stays, and a second
// Escape closes it.
TEST_F(ToolPanelHostTest, EscapeInAFieldsEditMenuClosesOnlyTheMenu)
{
    ToolPanelHost &panel = host();
    showSettled(panel);
    field->setFocus();
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    menu->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == menu.get(); }, 2000));
    QTest::keyClick(menu.get(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, 2000)) << "the menu stayed up";
    EXPECT_TRUE(panel.interaction().isActive()) << "the menu's Escape closed the panel";
    scheduler.advance(1);
    EXPECT_TRUE(panel.isVisible());

    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(ToolPanelHostTest, APressBesideTheFieldEndsItsEditingSoEscapeClosesThePanel)
{
    ToolPanelHost &panel = host(ToolPanelHost::EscapeInTextField::toField);
    showSettled(panel);
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("typed"));
    ASSERT_TRUE(ToolPanelHost::textFieldFocused(panel.window()));

    const auto *card = panel.window()->findChild<PanelCardView *>();
    ASSERT_TRUE(card);
    const QLabel *label = card->card()->widget()->findChild<QLabel *>();
    const QPoint atLabel = card->mapFromScene(card->card()->mapToScene(QPointF(label->geometry().center())));
    QTest::mouseClick(card->viewport(), Qt::LeftButton, {}, atLabel);
    EXPECT_FALSE(ToolPanelHost::textFieldFocused(panel.window())) << "the press beside the field left it editing";
    EXPECT_EQ(field->text(), QStringLiteral("typed"));

    QTest::keyClick(panel.window()->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(field->escapes, 0);
    scheduler.advance(1);
    EXPECT_FALSE(panel.isVisible()) << "Escape after the press left the panel up";
}

TEST_F(ToolPanelHostTest, KeysGoToThePanelOnlyWhileItIsShownAndNoDialogIsInFront)
{
    QList<int> keys;
    host().setKeyHandler([&](QKeyEvent &event) {
        keys << event.key();
        return event.key() == Qt::Key_Down;
    });
    showSettled(host());
    field->setFocus();
    press(Qt::Key_Down);
    press(Qt::Key_A);
    EXPECT_EQ(keys, (QList<int>{Qt::Key_Down, Qt::Key_A}));
    EXPECT_EQ(field->text(), QStringLiteral("a")) << "an untaken key reaches the field";

    QDialog dialog(host().window());
    dialog.setModal(true);
    dialog.show();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Down);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(keys.size(), 2);
    EXPECT_TRUE(host().interaction().isActive()) << "the dialog's Escape is its own";
    dialog.hide();

    host().hide(false);
    scheduler.advance(1);
    press(Qt::Key_Down);
    EXPECT_EQ(keys.size(), 2);
}

TEST_F(ToolPanelHostTest, AnEscapeHandlerDecidesAndWhatTheShowTracksEndsWithTheHide)
{
    int asked = 0;
    bool take = false;
    host().setEscapeHandler([&] {
        ++asked;
        return take;
    });
    showSettled(host());
    int ticks = 0;
    const auto timer = scheduler.every(1, [&] { ++ticks; });
    host().interaction().track(InteractionLifecycle::ResourceKind::timer, [timer] { timer.cancel(); });

    press(Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(host().isVisible()) << "a declined Escape leaves the panel up";
    scheduler.advance(2);
    EXPECT_EQ(ticks, 2);

    host().hide(true);
    scheduler.advance(5);
    EXPECT_EQ(ticks, 2) << "the hide stopped the panel's timer";
    EXPECT_EQ(focusReturns, 1);
}

// Without a compositing manager nothing translucent can show: the window is the card, cut to
// its rounded outline, opaque throughout and without a shadow. A manager arriving while the
// panel is up changes nothing until its next show.
TEST_F(ToolPanelHostTest, WithoutACompositingManagerTheWindowIsTheOpaqueCardCutToItsOutline)
{
    platform::CompositorWatch &compositor = platform::CompositorWatch::shared();
    struct Restore {
        ~Restore() { platform::CompositorWatch::shared().setPresent(true); }
    } restore;
    compositor.setPresent(false);
    showSettled(host());
    QWidget *window = host().window();
    ASSERT_EQ(window->size(), QSize(300, 200));
    const QRegion mask = window->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "the corner is cut away";
    EXPECT_FALSE(mask.contains(QPoint(299, 199)));
    EXPECT_TRUE(mask.contains(QPoint(18, 0)));
    EXPECT_TRUE(mask.contains(QPoint(150, 100)));
    const QImage image = window->grab().toImage();
    Snapshot::keep(image, QStringLiteral("tool-panel-without-compositor"));
    int translucent = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            translucent += mask.contains(QPoint(x, y)) && qAlpha(image.pixel(x, y)) != 255;
    EXPECT_EQ(translucent, 0) << "glass drawn translucent inside the outline";

    compositor.setPresent(true);
    EXPECT_EQ(window->size(), QSize(300, 200)) << "the shown panel keeps its look";
    host().hide(false);
    scheduler.advance(1);
    showSettled(host());
    EXPECT_EQ(window->size(), QSize(300 + ScaledPanelChrome::shadowMargin, 200 + ScaledPanelChrome::shadowMargin));
    EXPECT_TRUE(window->mask().isEmpty()) << "a composited window is not cut";
    EXPECT_EQ(qAlpha(window->grab().toImage().pixel(0, 0)), 0) << "the shadow margin's corner is clear";
}
