#include "DAVev/Screenshot/Recording/ClickEffectsController.h"
#include "DAVev/Screenshot/Recording/KeystrokePill.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "tests/Support/FakeGlobalEventSource.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <map>

using namespace tavrix;
using platform::OverrideRedirectWindow;
using Screen = platform::Screens::Screen;

namespace {

constexpr std::uint32_t shiftBit = 1u << 0;
constexpr std::uint32_t controlBit = 1u << 2;
constexpr std::uint32_t mod1Bit = 1u << 3;
constexpr std::uint32_t mod4Bit = 1u << 6;
constexpr std::uint32_t mod5Bit = 1u << 7;

// The recorded screen sits right of the main one: window points are global points less its origin.
const Screen recorded{QRect(1440, 0, 1440, 900), QRect(1440, 0, 1440, 900), QStringLiteral("right"), 1};

void flushEffectsDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A window of the application that counts the presses and keys it gets.
class CountingWidget : public QWidget {
public:
    int presses = 0;
    int keys = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

QMouseEvent pressOf(Qt::MouseButton button)
{
    return QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
}

// A key press as the global source reports it: the first-group keysym and X's state bits.
QKeyEvent keyOf(std::uint32_t keysym, std::uint32_t state, std::uint32_t keycode = 0)
{
    return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, keycode, keysym, state);
}

class ClickEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        flushEffectsDeletes();
        screens.all = {recorded};
        screens.main = recorded;
        screens.pointerAt = QPoint(1840, 300);
        // Each monitor noted as it comes and goes, with whether the effects window was still up then.
        source.observe([this](const platform::EventTypes &types, bool installed) {
            const QString kind = types.contains(QEvent::KeyPress) ? QStringLiteral("key") : QStringLiteral("press");
            const bool windowUp = effectsWindow() && effectsWindow()->isVisible();
            notes << (installed ? "install " + kind : "remove " + kind + (windowUp ? " (window up)" : " (window gone)"));
        });
    }
    void TearDown() override
    {
        controller.stop();
        flushEffectsDeletes();
        platform::CompositorWatch::shared().setPresent(true);
    }

    QList<OverrideRedirectWindow *> effectsWindows() const
    {
        QList<OverrideRedirectWindow *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = qobject_cast<OverrideRedirectWindow *>(widget); window && window->isVisible()
                && window->findChild<ClickEffectsView *>())
                found << window;
        return found;
    }
    OverrideRedirectWindow *effectsWindow() const { return controller.window(); }
    ClickEffectsView &view() const { return *controller.view(); }
    KeystrokePill &pill() const { return view().pill(); }

    void press(Qt::MouseButton button, QPoint at = QPoint(1840, 300))
    {
        screens.pointerAt = at;
        source.deliver(pressOf(button));
        scheduler.runPending();
    }
    void type(std::uint32_t keysym, std::uint32_t state)
    {
        source.deliver(keyOf(keysym, state));
        scheduler.runPending();
    }
    QImage picture() const { return view().grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    test::ManualScheduler scheduler;
    test::FakeScreens screens;
    test::FakeGlobalEventSource source;
    QStringList notes;
    std::map<std::uint32_t, std::uint32_t> keymap{{39, XKB_KEY_s}, {23, XKB_KEY_Tab}, {38, XKB_KEY_a}};
    ClickEffectsController controller{{scheduler, screens, [this](std::uint32_t keycode) -> std::optional<std::uint32_t> {
                                           const auto found = keymap.find(keycode);
                                           return found == keymap.end() ? std::nullopt : std::optional(found->second);
                                       }}};
};

} // namespace

TEST_F(ClickEffectsTest, NothingListensOrWaitsUntilATakeStarts)
{
    EXPECT_EQ(source.installedCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_FALSE(controller.window());
    EXPECT_FALSE(controller.lifecycle().isActive());
    EXPECT_EQ(controller.lifecycle().id(), "record.clickEffects");
}

TEST_F(ClickEffectsTest, StartTwiceShowsOneClickThroughWindowOverTheScreenWithOneSetOfMonitors)
{
    controller.start(recorded);
    OverrideRedirectWindow *window = effectsWindow();
    ASSERT_TRUE(window);
    controller.start(recorded);
    EXPECT_EQ(effectsWindow(), window);
    EXPECT_EQ(effectsWindows(), QList<OverrideRedirectWindow *>{window});
    EXPECT_EQ(notes, (QStringList{"install press", "install key"}));
    EXPECT_EQ(window->level(), OverrideRedirectWindow::overlayLevel);
    EXPECT_EQ(window->geometry(), recorded.frame);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(view().size(), recorded.frame.size());
    // Nothing shows yet: the window's shape lets nothing through.
    EXPECT_FALSE(window->mask().intersects(window->rect()));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ClickEffectsTest, StoppedReleasesTheMonitorsLastFirstThenTheWindow)
{
    controller.start(recorded);
    QPointer<OverrideRedirectWindow> window = effectsWindow();
    controller.stop();
    EXPECT_EQ(notes, (QStringList{"install press", "install key", "remove key (window up)", "remove press (window up)"}));
    EXPECT_FALSE(controller.lifecycle().isActive());
    EXPECT_FALSE(controller.window());
    flushEffectsDeletes();
    EXPECT_FALSE(window);
    EXPECT_EQ(source.installedCount(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // A new take starts afresh.
    controller.start(recorded);
    EXPECT_TRUE(effectsWindow());
    EXPECT_EQ(source.installedCount(), 2);
}

TEST_F(ClickEffectsTest, APressOrKeyQueuedBeforeTheEndDrawsNothing)
{
    controller.start(recorded);
    QPointer<ClickEffectsView> shown = controller.view();
    QPointer<KeystrokePill> shownPill = &pill();
    source.deliver(pressOf(Qt::LeftButton));
    source.deliver(keyOf(XKB_KEY_s, mod4Bit));
    controller.stop();
    scheduler.runPending();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->rings().empty());
    EXPECT_TRUE(shownPill->text().isEmpty());
    EXPECT_EQ(shownPill->alpha(), 0);

    // Nor does it reach the next take.
    controller.start(recorded);
    source.deliver(pressOf(Qt::LeftButton));
    controller.stop();
    controller.start(recorded);
    scheduler.runPending();
    EXPECT_TRUE(view().rings().empty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ClickEffectsTest, LeftAndRightPressesDrawAmberAndBlueRingsWhereThePointerIs)
{
    const struct {
        Qt::MouseButton button;
        std::optional<QColor> colour;
    } cases[] = {
        {Qt::LeftButton, QColor::fromRgbF(1, 0.8f, 0.18f)},
        {Qt::RightButton, QColor::fromRgbF(0, 0.48f, 1)},
        {Qt::MiddleButton, std::nullopt},
        {Qt::BackButton, std::nullopt},
        {Qt::ForwardButton, std::nullopt},
    };
    controller.start(recorded);
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.button));
        press(c.button, QPoint(1840, 300));
        if (!c.colour) {
            EXPECT_TRUE(view().rings().empty());
            EXPECT_FALSE(effectsWindow()->mask().intersects(effectsWindow()->rect()));
            continue;
        }
        ASSERT_EQ(view().rings().size(), 1u);
        EXPECT_EQ(view().rings().front().centre, QPointF(400, 300));
        scheduler.advance(0.1);
        const QImage image = picture();
        const double radius = view().rings().front().diameter() / 2;
        const QColor stroke = image.pixelColor(int(400 + radius), 300);
        EXPECT_GT(stroke.alpha(), 100);
        EXPECT_NEAR(stroke.red(), c.colour->red(), 12);
        EXPECT_NEAR(stroke.green(), c.colour->green(), 12);
        EXPECT_NEAR(stroke.blue(), c.colour->blue(), 12);
        // Translucent inside, nothing outside.
        EXPECT_GT(image.pixelColor(400, 300).alpha(), 0);
        EXPECT_LT(image.pixelColor(400, 300).alpha(), stroke.alpha());
        EXPECT_EQ(image.pixelColor(int(400 + radius + 8), 300).alpha(), 0);
        EXPECT_TRUE(effectsWindow()->mask().contains(QPoint(400, 300)));
        test::Snapshot::keep(image.copy(360, 260, 80, 80), c.button == Qt::LeftButton ? "clickfx-left-ring" : "clickfx-right-ring");
        scheduler.advance(1);
        EXPECT_TRUE(view().rings().empty());
    }
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ClickEffectsTest, ARingGrowsFrom11To52Point8AndFadesOutIn0Point45Seconds)
{
    controller.start(recorded);
    press(Qt::LeftButton);
    ASSERT_EQ(view().rings().size(), 1u);
    const ClickEffectsView::Ring &ring = view().rings().front();
    EXPECT_DOUBLE_EQ(ring.diameter(), 11);
    EXPECT_DOUBLE_EQ(ring.opacity(), 0.95);
    double lastDiameter = ring.diameter();
    double lastOpacity = ring.opacity();
    QRegion lastShape = view().shape();
    for (int frame = 0; frame < 5; ++frame) {
        scheduler.advance(0.08);
        ASSERT_EQ(view().rings().size(), 1u) << frame;
        EXPECT_GT(ring.diameter(), lastDiameter);
        EXPECT_LT(ring.opacity(), lastOpacity);
        EXPECT_TRUE(view().shape().boundingRect().contains(lastShape.boundingRect()));
        lastDiameter = ring.diameter();
        lastOpacity = ring.opacity();
        lastShape = view().shape();
    }
    EXPECT_GT(lastDiameter, 50);
    EXPECT_LT(lastDiameter, 52.8);
    scheduler.advance(0.06);
    EXPECT_TRUE(view().rings().empty()) << "the ring outlived its 0.45 s";
    EXPECT_TRUE(view().shape().isEmpty());
    EXPECT_FALSE(effectsWindow()->mask().intersects(effectsWindow()->rect()));
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "the animation still ticks";
}

TEST_F(ClickEffectsTest, ThePillNamesChordsAndNamedKeysOnly)
{
    const struct {
        const char *keys;
        std::uint32_t keysym;
        std::uint32_t state;
        const char *shown;
    } cases[] = {
        {"Super+S", XKB_KEY_s, mod4Bit, "⌘S"},
        {"Control+Shift+Tab", XKB_KEY_Tab, controlBit | shiftBit, "⌃⇧⇥"},
        {"Return", XKB_KEY_Return, 0, "↩"},
        {"Alt+E", XKB_KEY_e, mod1Bit, "⌥E"},
        {"F5", XKB_KEY_F5, 0, "F5"},
        {"space", XKB_KEY_space, 0, "␣"},
        {"a", XKB_KEY_a, 0, nullptr},
        {"Shift+A", XKB_KEY_a, shiftBit, nullptr},
        {"Control_L alone", XKB_KEY_Control_L, 0, nullptr},
        {"AltGr+Q", XKB_KEY_q, mod5Bit, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        controller.start(recorded);
        type(c.keysym, c.state);
        scheduler.advance(0.1);
        if (c.shown) {
            EXPECT_EQ(pill().text(), QString::fromUtf8(c.shown));
            EXPECT_EQ(pill().alpha(), 1);
        } else {
            EXPECT_TRUE(pill().text().isEmpty());
            EXPECT_EQ(pill().alpha(), 0);
            EXPECT_TRUE(view().shape().isEmpty());
        }
        controller.stop();
    }
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ClickEffectsTest, ThePillSitsCentred96AboveTheBottomAndDrawsItsLabelWhiteOnBlack)
{
    controller.start(recorded);
    type(XKB_KEY_s, mod4Bit);
    scheduler.advance(0.1);
    const QFontMetricsF metrics(KeystrokePill::font());
    const QSize label(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("⌘S")))), int(std::ceil(metrics.height())));
    const QRect frame = pill().geometry();
    EXPECT_EQ(frame.size(), label + QSize(30, 14));
    EXPECT_NEAR(frame.center().x(), 720, 1);
    EXPECT_EQ(frame.bottom() + 1, 900 - 96);
    EXPECT_EQ(view().shape(), QRegion(frame));
    EXPECT_TRUE(effectsWindow()->mask().contains(frame.center()));

    const QImage image = picture();
    test::Snapshot::keep(image.copy(frame.adjusted(-4, -4, 4, 4)), "clickfx-pill");
    const QColor ground = image.pixelColor(frame.left() + 4, frame.center().y());
    EXPECT_NEAR(ground.alphaF(), 0.72, 0.02);
    EXPECT_LT(ground.red(), 5);
    int white = 0;
    for (int x = frame.left() + 15; x < frame.right() - 15; ++x)
        for (int y = frame.top() + 7; y < frame.bottom() - 7; ++y)
            white += image.pixelColor(x, y).lightness() > 240;
    EXPECT_GT(white, 10) << "no white label";
    // The corners are rounded off.
    EXPECT_EQ(image.pixelColor(frame.topLeft()).alpha(), 0);
}

TEST_F(ClickEffectsTest, KeysInQuickSuccessionKeepThePillUpUntil1Point3SecondsAfterTheLast)
{
    controller.start(recorded);
    type(XKB_KEY_s, mod4Bit);
    scheduler.advance(0.04);
    EXPECT_GT(pill().alpha(), 0);
    EXPECT_LT(pill().alpha(), 1);
    scheduler.advance(0.05);
    EXPECT_EQ(pill().alpha(), 1);
    const int narrow = pill().width();
    scheduler.advance(1.0);
    type(XKB_KEY_Tab, controlBit | shiftBit);
    EXPECT_EQ(pill().text(), "⌃⇧⇥");
    EXPECT_GT(pill().width(), narrow) << "the pill did not grow to its new text";
    EXPECT_NEAR(pill().geometry().center().x(), 720, 1);
    scheduler.advance(1.29);
    EXPECT_EQ(pill().alpha(), 1) << "the pill faded before 1.3 s after the last key";
    scheduler.advance(0.16);
    EXPECT_GT(pill().alpha(), 0);
    EXPECT_LT(pill().alpha(), 1);
    scheduler.advance(0.16);
    EXPECT_EQ(pill().alpha(), 0) << "the pill is still visible 1.6 s after the last key";
    EXPECT_TRUE(view().shape().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    // It stays in the window with its text until the end, which clears it.
    EXPECT_EQ(pill().text(), "⌃⇧⇥");
    QPointer<KeystrokePill> kept = &pill();
    controller.stop();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->text().isEmpty());
}

TEST_F(ClickEffectsTest, PressesAndKeysOnTheApplicationsOwnWindowsShowAndStillReachThem)
{
    CountingWidget own;
    own.resize(200, 100);
    own.show();
    controller.start(recorded);
    screens.pointerAt = QPoint(1500, 40);
    QMouseEvent right = pressOf(Qt::RightButton);
    QCoreApplication::sendEvent(own.windowHandle(), &right);
    // The local key's keysym comes from its keycode through the keymap, not from what Qt made of it.
    QKeyEvent superS(QEvent::KeyPress, Qt::Key_S, Qt::MetaModifier, 39, XKB_KEY_S, mod4Bit | shiftBit);
    QCoreApplication::sendEvent(own.windowHandle(), &superS);
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, XKB_KEY_a, 0);
    QCoreApplication::sendEvent(own.windowHandle(), &plain);
    scheduler.runPending();
    EXPECT_EQ(own.presses, 1) << "a local monitor swallowed the press";
    EXPECT_EQ(own.keys, 2) << "a local monitor swallowed a key";
    ASSERT_EQ(view().rings().size(), 1u);
    EXPECT_TRUE(view().rings().front().right);
    EXPECT_EQ(view().rings().front().centre, QPointF(60, 40));
    scheduler.advance(0.1);
    EXPECT_EQ(pill().text(), "⇧⌘S");
    controller.stop();
    QCoreApplication::sendEvent(own.windowHandle(), &right);
    EXPECT_EQ(own.presses, 2);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "a local monitor outlived the take";
}

TEST_F(ClickEffectsTest, WithoutACompositorRingsAndPillAreOpaqueAndShapedToWhatTheyDraw)
{
    platform::CompositorWatch::shared().setPresent(false);
    controller.start(recorded);
    press(Qt::LeftButton);
    type(XKB_KEY_Return, 0);
    scheduler.advance(0.2);
    ASSERT_EQ(view().rings().size(), 1u);
    const double radius = view().rings().front().diameter() / 2;
    const QImage image = picture();
    EXPECT_EQ(image.pixel(int(400 + radius), 300), QColor::fromRgbF(1, 0.8f, 0.18f).rgba()) << "the ring fades";
    const QRegion shape = effectsWindow()->mask();
    EXPECT_TRUE(shape.contains(QPoint(int(400 + radius), 300)));
    EXPECT_FALSE(shape.contains(QPoint(400, 300))) << "the inside of the ring covers what is under it";
    const QRect frame = pill().geometry();
    EXPECT_TRUE(shape.contains(frame.center()));
    EXPECT_FALSE(shape.contains(frame.topLeft())) << "a black corner";
    EXPECT_EQ(image.pixel(frame.left() + 4, frame.center().y()), qRgb(0, 0, 0));
    test::Snapshot::keep(image.copy(frame.united(QRect(360, 260, 80, 80))), "clickfx-opaque");

    // A compositor that comes reshapes the window to the rings' squares.
    platform::CompositorWatch::shared().setPresent(true);
    EXPECT_TRUE(effectsWindow()->mask().contains(QPoint(400, 300)));
}
