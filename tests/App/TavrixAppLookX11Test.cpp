#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"

class TavrixAppPanelLookX11 : public TavrixAppX11 {
protected:
    static constexpr QRgb white = 0xFFFFFFFF;
    static constexpr QSize systemMonitorCard{320, 300};

    // Alt+A over `front`, then a drag over `region`: the capture toolbar's window where it rests.
    void openCaptureToolbar(FocusedTestWindow &front, const QRect &region, unsigned long &toolbar, QRect &bar)
    {
        const QRect screen(0, 0, 1440, 900);
        m_display.movePointer(QPoint(700, 600));
        ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
        ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
        m_display.dragOut(region);
        std::optional<unsigned long> shown;
        ASSERT_TRUE(waitUntil([&] {
            return (shown = shownWindowWhere([&](unsigned long window) { return m_display.geometry(window) != screen; })).has_value();
        })) << "no toolbar";
        const std::optional<QRect> placed = placedGeometry(*shown);
        ASSERT_TRUE(placed) << "the toolbar kept moving";
        toolbar = *shown;
        bar = *placed;
    }

    // xcompmgr from Debian, running until the test ends.
    void startCompositor(TestCompositor::Shadows shadows = TestCompositor::Shadows::none)
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(m_compositor.start(shadows)) << "xcompmgr did not take the display";
    }

    // The system monitor (Right Alt+I), shown in a window of `size`.
    unsigned long showSystemMonitor(FocusedTestWindow &front, QSize size)
    {
        const QString rightAlt = QStringLiteral("#%1").arg(m_display.keycodeAt("RALT"));
        EXPECT_TRUE(pressUntilTaken(front, "AD08", rightAlt)) << "the application never took Right Alt+I";
        EXPECT_TRUE(waitUntil([&] { return shownWindow(size).has_value(); })) << "Right Alt+I showed no window of the size asked";
        return shownWindow(size).value_or(0);
    }

    void closeWithEscape(QSize size)
    {
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !shownWindow(size); })) << "Escape left the panel on screen";
    }

    // Once `window` has come to rest: it is cut to its card's rounded outline, every pixel
    // beside the outline shows the white window below, and a click there reaches that window.
    void expectCutToItsCard(unsigned long window, FocusedTestWindow &below, const QString &name)
    {
        ASSERT_FALSE(restingLauncherImage(window).isNull()) << name.toStdString() << " never came to rest drawn opaque";
        const QRect frame = m_display.geometry(window);
        const QRegion shape = m_display.shape(window);
        EXPECT_FALSE(shape.contains(QPoint(0, 0))) << name.toStdString() << ": the corner is not cut away";
        EXPECT_TRUE(shape.contains(QRect(QPoint(0, 0), frame.size()).center())) << name.toStdString();
        const QImage screen = PaintedWindow::rootPixels(m_display.get(), frame);
        Snapshot::keep(screen, name + QStringLiteral("-without-compositor"));
        int differing = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (!shape.contains(QPoint(x, y)) && screen.pixel(x, y) != white)
                    ++differing;
        EXPECT_EQ(differing, 0) << name.toStdString() << ": pixels beside the card hide the window below";
        below.waitForClicks(100, 0);
        m_display.clickAt(frame.topLeft() + QPoint(1, 1));
        EXPECT_EQ(below.waitForClicks(1), QList<QPoint>{frame.topLeft() + QPoint(1, 1)})
            << name.toStdString() << ": a click beside the card did not reach the window below";
    }
    // The launcher shown over the white window: the desktop shows through its shadow margin.
    void expectLauncherMarginClear(const QString &name)
    {
        const QSize withShadow = PanelController::windowSize(1.0, true);
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
        ASSERT_TRUE(waitUntil([&] { return shownWindow(withShadow).has_value(); })) << "a double tap of left Alt showed no launcher";
        expectMarginClear(*shownWindow(withShadow), name, true);
        closeWithEscape(withShadow);
    }
    // Once `window` has come to rest over the white window: the desktop shows through the top
    // corners of its shadow margin, beyond the card's own shadow, and through the lower left
    // one where the card's shadow leaves it clear.
    void expectMarginClear(unsigned long window, const QString &name, bool lowerLeftToo = false)
    {
        ASSERT_FALSE(restingLauncherImage(window, false).isNull()) << name.toStdString() << " never came to rest";
        const QImage screen = PaintedWindow::rootPixels(m_display.get(), m_display.geometry(window));
        Snapshot::keep(screen, name);
        QList<QPoint> corners{QPoint(0, 0), QPoint(screen.width() - 1, 0)};
        if (lowerLeftToo)
            corners.append(QPoint(0, screen.height() - 1));
        for (const QPoint corner : corners)
            EXPECT_EQ(screen.pixel(corner), white)
                << name.toStdString() << ": the desktop does not show through the margin at " << corner.x() << "," << corner.y();
    }

    TestCompositor m_compositor;
};

TEST_F(TavrixAppPanelLookX11, WithoutACompositingManagerTheLauncherAToolPanelAndTheToastAreTheirCardsAlone)
{
    ASSERT_FALSE(TestCompositor::runs());
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());

    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
    expectCutToItsCard(*shownLauncher(), front, QStringLiteral("app-launcher"));
    // The click beside it may have closed it already.
    if (shownLauncher()) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    }
    ASSERT_TRUE(waitUntil([&] { return !shownLauncher(); }));
    // An Escape that reached the window below is not taken for a chord it let through.
    front.takeKeyPresses();

    const unsigned long monitor = showSystemMonitor(front, systemMonitorCard);
    ASSERT_NE(monitor, 0u);
    expectCutToItsCard(monitor, front, QStringLiteral("app-sysmon"));
    // The click gave the keyboard to the window below: the chord closes the panel.
    front.takeKeyPresses();
    ASSERT_TRUE(pressUntilTaken(front, "AD08", QStringLiteral("#%1").arg(m_display.keycodeAt("RALT"))));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(systemMonitorCard); })) << "Right Alt+I left the system monitor up";
    front.takeKeyPresses();

    // Alt+, toggles hidden files, which only a toast can answer here. The toast lasts under two
    // seconds: it is looked for at once, and the chord pressed again until the engine takes it.
    const QString comma = QStringLiteral("#%1").arg(m_display.keycodeAt("AB08"));
    std::optional<unsigned long> toast;
    const auto toastShown = [&] {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window).height() < 80)
                toast = window;
        return toast.has_value();
    };
    for (int attempt = 0; attempt < 5 && !toast; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + comma, "up:" + comma, "up:Alt_L"}));
        if (QTest::qWaitFor(toastShown, 3000))
            break;
    }
    ASSERT_TRUE(toast.has_value()) << "Alt+, showed no toast";
    expectCutToItsCard(*toast, front, QStringLiteral("app-toast"));
}

TEST_F(TavrixAppPanelLookX11, ACompositingManagerStartedLaterGivesTheNextShowItsShadowAndItsGoingCutsTheCardAgain)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());
    // The launcher's window is first shown cut to its card.
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
    ASSERT_FALSE(restingLauncherImage(*shownLauncher()).isNull());
    closeWithEscape(PanelController::windowSize(1.0, false));
    // An Escape that reached the window below is not taken for a chord it let through.
    front.takeKeyPresses();
    TestCompositor compositor;
    ASSERT_TRUE(compositor.start()) << "xcompmgr did not take the display";

    const QSize withShadow = ScaledPanelChrome::windowSize(systemMonitorCard, 1.0);
    const unsigned long monitor = showSystemMonitor(front, withShadow);
    ASSERT_NE(monitor, 0u);
    ASSERT_FALSE(restingLauncherImage(monitor, false).isNull());
    const QRect frame = m_display.geometry(monitor);
    EXPECT_TRUE(m_display.shapeContains(monitor, QPoint(0, 0))) << "a composited window is not cut";
    const QImage window = m_display.image(monitor);
    EXPECT_EQ(qAlpha(window.pixel(0, 0)), 0) << "the shadow margin's corner is clear";
    EXPECT_LT(qAlpha(window.pixel(window.rect().center())), 255) << "the glass is translucent";
    const QImage screen = PaintedWindow::rootPixels(m_display.get(), frame);
    Snapshot::keep(screen, QStringLiteral("app-sysmon-with-compositor"));
    const int margin = ScaledPanelChrome::shadowMargin / 2;
    EXPECT_EQ(screen.pixel(0, 0), white) << "the desktop shows through the margin";
    EXPECT_LT(qRed(screen.pixel(frame.width() / 2, frame.height() - margin + 8)), 250) << "the card casts its shadow";
    closeWithEscape(withShadow);

    expectLauncherMarginClear(QStringLiteral("app-launcher-with-compositor"));
    front.takeKeyPresses();

    ASSERT_TRUE(compositor.stop());
    const unsigned long cut = showSystemMonitor(front, systemMonitorCard);
    ASSERT_NE(cut, 0u);
    ASSERT_FALSE(restingLauncherImage(cut).isNull()) << "the card was not drawn opaque";
    EXPECT_FALSE(m_display.shapeContains(cut, QPoint(0, 0))) << "the card is cut again";
    closeWithEscape(systemMonitorCard);
}

namespace {

// A compositing manager runs before the application starts, as on most desktops.
class TavrixAppComposedX11 : public TavrixAppPanelLookX11 {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCompositor());
        TavrixAppPanelLookX11::SetUp();
    }
};

} // namespace

TEST_F(TavrixAppComposedX11, TheDesktopShowsThroughTheLauncherAndPanelMarginsFromTheFirstShow)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());
    expectLauncherMarginClear(QStringLiteral("app-launcher-composed-from-start"));
    front.takeKeyPresses();

    const QSize withShadow = ScaledPanelChrome::windowSize(systemMonitorCard, 1.0);
    const unsigned long monitor = showSystemMonitor(front, withShadow);
    ASSERT_NE(monitor, 0u);
    ASSERT_FALSE(restingLauncherImage(monitor, false).isNull());
    const QImage screen = PaintedWindow::rootPixels(m_display.get(), m_display.geometry(monitor));
    Snapshot::keep(screen, QStringLiteral("app-sysmon-composed-from-start"));
    EXPECT_EQ(screen.pixel(0, 0), white) << "the desktop shows through the system monitor's margin";
    closeWithEscape(withShadow);
}

namespace {

// A compositing manager that casts its own shadows under windows runs before the application
// starts.
class TavrixAppShadowedX11 : public TavrixAppPanelLookX11 {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCompositor(TestCompositor::Shadows::client));
        TavrixAppPanelLookX11::SetUp();
    }
};

} // namespace

// Each panel's first show, when the compositor makes its shadow for the new frame.
TEST_F(TavrixAppShadowedX11, TheCompositorCastsNoBoxUnderTheLauncherAndThePanels)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());
    expectLauncherMarginClear(QStringLiteral("app-launcher-client-shadows"));
    front.takeKeyPresses();

    const QSize monitorSize = ScaledPanelChrome::windowSize(systemMonitorCard, 1.0);
    const unsigned long monitor = showSystemMonitor(front, monitorSize);
    ASSERT_NE(monitor, 0u);
    expectMarginClear(monitor, QStringLiteral("app-sysmon-client-shadows"));
    closeWithEscape(monitorSize);
    front.takeKeyPresses();

    const QSize imageToolsSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(imageToolsSize).has_value(); })) << "Alt+P showed no image tools";
    expectMarginClear(*shownWindow(imageToolsSize), QStringLiteral("app-imgtools-client-shadows"));
    closeWithEscape(imageToolsSize);
}

// With a compositing manager the option row is not cut away around the pointer: appearing, it
// must not take the hover of the button under the pointer, and a button of it still under the
// pointer when the row goes must neither end the application nor keep the capture open.
TEST_F(TavrixAppPanelLookX11, UnderACompositorTheOptionRowLeavesThePointersLabelAndEscapeLeavesTheToolThenTheCapture)
{
    ASSERT_NO_FATAL_FAILURE(startCompositor());
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());
    const QRect screen(0, 0, 1440, 900);
    unsigned long toolbar = 0;
    QRect bar;
    ASSERT_NO_FATAL_FAILURE(openCaptureToolbar(front, QRect(300, 150, 400, 300), toolbar, bar));
    // The rectangle tool, the main row's second button; below it in the option row, the medium width.
    const QPoint rectangleTool(bar.x() + 8 + 40 + 18, bar.y() + 8 + 16);
    m_display.clickAt(rectangleTool);
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(toolbar).height() > bar.height(); })) << "no option row";
    // The label between the rows is the rectangle tool's, as after the pointer comes anew.
    const QRect labels(rectangleTool + QPoint(-60, 16), QSize(120, 30));
    QTest::qWait(600);
    const QImage shownAfterTheClick = PaintedWindow::rootPixels(m_display.get(), labels);
    m_display.movePointer(QPoint(1000, 800));
    m_display.movePointer(rectangleTool);
    QTest::qWait(600);
    EXPECT_EQ(PaintedWindow::rootPixels(m_display.get(), labels), shownAfterTheClick)
        << "the label shown is not the one of the button under the pointer";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(toolbar).height() == bar.height(); }))
        << "the first Escape did not take the option row away";
    // The row fades for a moment before it goes.
    ASSERT_FALSE(QTest::qWaitFor([&] { return m_first.state() != QProcess::Running; }, 1500))
        << "the application ended as the option row went";
    EXPECT_TRUE(windowCovering(screen).has_value()) << "the first Escape only leaves the tool";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(AppProcess::waitForLogLine("[capture] close"));
    EXPECT_TRUE(waitUntil([&] { return !windowCovering(screen) && !m_display.isViewable(toolbar); }))
        << "Escape left the overlay or the toolbar up";
    front.takeKeyPresses();
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    EXPECT_TRUE(waitUntil([&] { return shownWindowWhere([](unsigned long) { return true; }).has_value(); }))
        << "a double tap of left Alt showed no launcher after the capture";
}

namespace {

// Every window a user can reach, kept under TAVRIX_SNAPSHOT_DIR as it shows over a white window
// that covers the screen: with a compositing manager started before the application (the
// parameter) or none. The weather service sits at a closed loopback port and no system bus
// answers for the device's position.
class TavrixAppSnapshotsX11 : public TavrixAppPanelLookX11, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        m_extraEnvironment = {
            {QStringLiteral("TAVRIX_WEATHER_BASE"), QStringLiteral("https://127.0.0.1:1")},
            {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_runtime.path() + QStringLiteral("/no-system-bus")},
        };
        if (GetParam()) {
            ASSERT_NO_FATAL_FAILURE(startCompositor());
        }
        TavrixAppPanelLookX11::SetUp();
    }

    // Where a card lies inside its window: past the shadow margin when a compositor shows it.
    int cardInset() const { return GetParam() ? ScaledPanelChrome::shadowMargin / 2 : 0; }

    QString named(const QString &what) const
    {
        return QStringLiteral("look-") + what + (GetParam() ? QStringLiteral("-composited") : QStringLiteral("-bare"));
    }

    QRgb rootPixel(const QPoint &at) const { return PaintedWindow::rootPixels(m_display.get(), QRect(at, QSize(1, 1))).pixel(0, 0); }

    std::optional<unsigned long> anyShown() const
    {
        return shownWindowWhere([](unsigned long) { return true; });
    }

    // A window of the application on screen other than `besides`, once one is.
    std::optional<unsigned long> waitForShown(std::optional<unsigned long> besides = std::nullopt) const
    {
        std::optional<unsigned long> window;
        return waitUntil([&] { return (window = shownWindowWhere([&](unsigned long w) { return w != besides; })).has_value(); })
                   ? window
                   : std::nullopt;
    }

    // The launcher by a double tap of left Alt; a tap the engine was too busy to take is given again.
    // The log tells a tap taken at once: one given again while a slow machine still brings the
    // launcher would put it away.
    std::optional<unsigned long> showLauncher() const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int shows = logCount("[panel] show");
            if (!XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}))
                return std::nullopt;
            if (!waitUntil([&] { return logCount("[panel] show") > shows; }))
                continue;
            return waitForShown();
        }
        return std::nullopt;
    }

    // The screen's pixels in `area` once three looks a quarter second apart agree and show
    // more than one colour, or the last look after `withinMs`: live figures may never rest.
    QImage restingScreen(const QRect &area, int withinMs = 4000) const
    {
        QElapsedTimer clock;
        clock.start();
        QImage previous = PaintedWindow::rootPixels(m_display.get(), area);
        int agreeing = 0;
        for (;;) {
            QTest::qWait(250);
            const QImage current = PaintedWindow::rootPixels(m_display.get(), area);
            agreeing = current == previous && !isOneColour(current) ? agreeing + 1 : 0;
            if (agreeing == 2 || clock.elapsed() > withinMs)
                return current;
            previous = current;
        }
    }

    // Keeps the screen around `window` once it rests. A card leaves the white window below
    // visible at its window's corners in both modes: no frame, black or other, around it.
    void keepShown(unsigned long window, const QString &what, bool card = true, int withinMs = 4000)
    {
        // A page that grows the window may still be growing when the first look starts.
        QRect frame;
        QImage rested;
        for (int look = 0; look < 3 && frame != m_display.geometry(window); ++look) {
            frame = m_display.geometry(window);
            rested = restingScreen(frame.adjusted(-12, -12, 12, 12) & QRect(0, 0, 1440, 900), withinMs);
        }
        Snapshot::keep(rested, named(what));
        if (!card)
            return;
        // A compositor's shadow may just reach a corner, faintly. The window's cut follows its
        // last resize, which a busy X server may apply a moment after the picture rests.
        for (const QPoint corner : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
            int grey = 0;
            EXPECT_TRUE(waitUntil([&] { return (grey = qGray(rootPixel(corner))) >= 240; }))
                << what.toStdString() << ": the window hides the one below at its corner " << corner.x() << "," << corner.y()
                << " (grey " << grey << ")";
        }
    }

    // A click on `window` at `at` that changes what it shows; the change is kept once it rests.
    void clickAndKeep(unsigned long window, const QPoint &at, const QString &what)
    {
        const QImage before = PaintedWindow::rootPixels(m_display.get(), m_display.geometry(window));
        m_display.clickAt(at);
        EXPECT_TRUE(waitUntil([&] { return PaintedWindow::rootPixels(m_display.get(), m_display.geometry(window)) != before; }))
            << what.toStdString() << ": the click changed nothing";
        keepShown(window, what);
    }

    // Escape until no window of the application is on screen; the keys that reached the front
    // window are dropped.
    void closeAll(FocusedTestWindow &front)
    {
        for (int attempt = 0; attempt < 4 && anyShown(); ++attempt) {
            XDisplay::postKeys({"down:Escape", "up:Escape"});
            if (QTest::qWaitFor([&] { return !anyShown(); }, 3000))
                break;
        }
        EXPECT_FALSE(anyShown()) << "Escape left a window of the application up";
        front.takeKeyPresses();
    }

    // The centres of the labels written on one line across `strip` of the screen: runs of
    // columns holding ink that stands out from the ground at the strip's left end.
    QList<QPoint> labelCentres(const QRect &strip) const
    {
        const QImage pixels = PaintedWindow::rootPixels(m_display.get(), strip);
        const int ground = qGray(pixels.pixel(0, pixels.height() / 2));
        QList<QPoint> centres;
        int start = -1;
        int last = -100;
        for (int x = 0; x <= pixels.width(); ++x) {
            bool ink = false;
            for (int y = 0; x < pixels.width() && y < pixels.height() && !ink; ++y)
                ink = std::abs(qGray(pixels.pixel(x, y)) - ground) > 50;
            if (ink && x - last > 10) {
                if (start >= 0)
                    centres << strip.topLeft() + QPoint((start + last) / 2, strip.height() / 2);
                start = x;
            }
            if (ink)
                last = x;
        }
        if (start >= 0)
            centres << strip.topLeft() + QPoint((start + last) / 2, strip.height() / 2);
        return centres;
    }

    // Opens a panel by its chord and waits for its window.
    std::optional<unsigned long> openByChord(FocusedTestWindow &front, const char *key, const QString &alt)
    {
        EXPECT_TRUE(pressUntilTaken(front, key, alt)) << "the application never took the chord at " << key;
        return waitForShown();
    }

    struct Chord {
        const char *name;
        const char *alt;
        const char *key;
    };
};

} // namespace

TEST_P(TavrixAppSnapshotsX11, TheLauncherEveryToolPanelTheirPopoversAndTheToastAreKept)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());
    // The clipboard panel shows rows with their times.
    ClipboardOwner first({QStringLiteral("UTF8_STRING=first copy")});
    ASSERT_TRUE(first.waitUntilServed(QStringLiteral("UTF8_STRING")));
    ClipboardOwner second({QStringLiteral("UTF8_STRING=second copy")});
    ASSERT_TRUE(second.waitUntilServed(QStringLiteral("UTF8_STRING")));

    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    std::optional<unsigned long> launcher = waitForShown();
    ASSERT_TRUE(launcher) << "a double tap of left Alt showed nothing";
    keepShown(*launcher, QStringLiteral("launcher"));
    closeAll(front);

    const Chord panels[] = {
        {"clipboard", "Alt_L", "AC06"},     {"scratchpad", "Alt_L", "AB06"},      {"drop-shelf", "Alt_L", "AB05"},
        {"go-to-folder", "Alt_L", "AB09"},  {"app-dock", "Alt_L", "TLDE"},        {"folder-dock", "Alt_R", "TLDE"},
        {"authenticator-signed-out", "Alt_L", "AD01"}, {"weather", "Alt_R", "AD02"}, {"system-monitor", "Alt_R", "AD08"},
        {"calendar", "Alt_R", "AB03"},      {"toolbox", "Alt_R", "AD05"},
    };
    for (const Chord &chord : panels) {
        SCOPED_TRACE(chord.name);
        const QString name = QString::fromLatin1(chord.name);
        const std::optional<unsigned long> panel = openByChord(front, chord.key, QString::fromLatin1(chord.alt));
        if (!panel) {
            ADD_FAILURE() << "no window";
            continue;
        }
        keepShown(*panel, name);
        const QPoint card = m_display.geometry(*panel).topLeft() + QPoint(cardInset(), cardInset());
        if (name == "calendar") {
            // The month title opens the date navigator, a window of its own.
            m_display.clickAt(card + QPoint(18 + 40, 18 + 15));
            const std::optional<unsigned long> navigator = waitForShown(panel);
            EXPECT_TRUE(navigator) << "the title opened no navigator";
            // It lies over the calendar: its corners show the card, not the window below.
            if (navigator)
                keepShown(*navigator, QStringLiteral("calendar-navigator"), false);
        } else if (name == "system-monitor") {
            // The processor card opens its detail page, which grows the window.
            const QSize glance = m_display.size(*panel);
            clickAndKeep(*panel, card + QPoint(70, 100), QStringLiteral("system-monitor-processor"));
            EXPECT_GT(m_display.size(*panel).height(), glance.height()) << "the detail page grows the window";
        } else if (name == "toolbox") {
            const QList<QPoint> tabs = labelCentres(QRect(card + QPoint(8, 44), QSize(424, 14)));
            EXPECT_EQ(tabs.size(), 5) << "the tab bar's labels";
            for (int tab = 1; tab < tabs.size(); ++tab)
                clickAndKeep(*panel, tabs.at(tab), QStringLiteral("toolbox-tab-%1").arg(tab + 1));
        }
        closeAll(front);
    }

    // Alt+, toggles hidden files, which only a toast can answer here; it lasts under two seconds.
    const QString comma = QStringLiteral("#%1").arg(m_display.keycodeAt("AB08"));
    std::optional<unsigned long> toast;
    for (int attempt = 0; attempt < 5 && !toast; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + comma, "up:" + comma, "up:Alt_L"}));
        if (QTest::qWaitFor([&] { return (toast = anyShown()).has_value(); }, 3000))
            break;
    }
    ASSERT_TRUE(toast) << "Alt+, showed no toast";
    keepShown(*toast, QStringLiteral("toast"), true, 800);
}

TEST_P(TavrixAppSnapshotsX11, TheCaptureToolbarAndEverySettingsPageAreKept)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());
    unsigned long toolbar = 0;
    QRect bar;
    ASSERT_NO_FATAL_FAILURE(openCaptureToolbar(front, QRect(300, 150, 400, 300), toolbar, bar));
    keepShown(toolbar, QStringLiteral("capture-toolbar"), false);
    // The rectangle tool, the main row's second button, brings its option row.
    m_display.clickAt(QPoint(bar.x() + 8 + 40 + 18, bar.y() + 8 + 16));
    EXPECT_TRUE(waitUntil([&] { return m_display.geometry(toolbar).height() > bar.height(); })) << "no option row";
    keepShown(toolbar, QStringLiteral("capture-toolbar-options"), false);
    closeAll(front);

    // The settings through the launcher's account menu: its button at the card's top right,
    // then the menu's second row (Account, Settings, Quit) by the keyboard.
    const std::optional<unsigned long> launcher = showLauncher();
    ASSERT_TRUE(launcher) << "a double tap of left Alt showed nothing";
    restingScreen(m_display.geometry(*launcher));
    const QPoint account = m_display.geometry(*launcher).topLeft() + QPoint(cardInset() + 1190, cardInset() + 66);
    // On a loaded machine the launcher can still be coming up when the first click lands: it is given again.
    bool menu = false;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        ASSERT_TRUE(m_display.clickAt(account));
        menu = QTest::qWaitFor([&] { return shownWindowWhere([&](unsigned long window) { return window != *launcher; }).has_value(); }, 5000);
    }
    ASSERT_TRUE(menu) << "the account button opened no menu";
    // Keys sent before the menu holds the keyboard would reach the launcher.
    ASSERT_TRUE(waitUntil([&] { return m_display.keyboardGrabbed(); })) << "the account menu never took the keyboard";
    ASSERT_TRUE(XDisplay::postKeys({"down:Down", "up:Down", "down:Down", "up:Down", "down:Return", "up:Return"}));
    ASSERT_TRUE(waitUntil([&] { return shownWindow(settingsSize).has_value(); })) << "the menu's Settings opened no settings window";
    const unsigned long settings = *shownWindow(settingsSize);
    const std::optional<QRect> placed = placedGeometry(settings);
    ASSERT_TRUE(placed);
    const QPoint origin = placed->topLeft();
    SettingsSpots spots;
    for (const SettingsSection section : settings_section::allCases()) {
        m_display.clickAt(origin + spots.sidebarRow(section));
        keepShown(settings, QStringLiteral("settings-") + settings_section::rawValue(section), false);
    }
    closeAll(front);
}

// The translation panel, which Recognise in the capture toolbar opens over text, and the
// binding picker, which a click on a key without a binding opens from the launcher.
TEST_P(TavrixAppSnapshotsX11, TheTranslationPanelAndTheBindingPickerAreKept)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(300, 300, 800, 80);
    FocusedTestWindow front(screen, 0xFFFFFF);
    std::optional<PaintedWindow> picture;
    picture.emplace(area.topLeft(), textPicture(area.size(), QStringLiteral("El gato duerme en la casa grande y el perro come")));
    ASSERT_TRUE(waitForHotkeys());
    unsigned long toolbar = 0;
    QRect bar;
    ASSERT_NO_FATAL_FAILURE(openCaptureToolbar(front, area.adjusted(4, 4, -4, -4), toolbar, bar));
    // The still holds the text; the picture, above every window, would hide the panel.
    picture.reset();
    // Recognise: the main row's eleventh button, after one divider.
    m_display.clickAt(QPoint(bar.x() + 8 + 40 * 10 + 5 + 18, bar.y() + 8 + 16));
    ASSERT_TRUE(AppProcess::waitForLogLine("[lifecycle] translate.ocr ended: completed")) << "the recognition never ended";
    const QSize panelSize = ScaledPanelChrome::windowSize(TranslatePanelController::baseSize, 1.0, GetParam());
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Recognise opened no translation panel";
    keepShown(*shownWindow(panelSize), QStringLiteral("translate"));
    {
        SCOPED_TRACE("the translation panel");
        closeAll(front);
    }

    const std::optional<unsigned long> launcher = showLauncher();
    ASSERT_TRUE(launcher) << "a double tap of left Alt showed nothing";
    restingScreen(m_display.geometry(*launcher));
    // The number row's first key, 1, has no binding.
    const QPoint card = m_display.geometry(*launcher).topLeft() + QPoint(cardInset(), cardInset());
    m_display.clickAt(card + QPointF(KeyboardLayout::padding + KeyboardLayout::keyWidth(0) / 2,
                                     KeyboardLayout::padding + KeyboardLayout::headerHeight + KeyboardLayout::keyWidth(0) / 2)
                                 .toPoint());
    const std::optional<unsigned long> picker = waitForShown(launcher);
    ASSERT_TRUE(picker) << "a click on a key without a binding opened no picker";
    keepShown(*picker, QStringLiteral("binding-picker"), false);
    // Escape closes the picker, then the launcher, which has the keyboard back.
    SCOPED_TRACE("the picker and the launcher");
    closeAll(front);
}

// The label of the tool under the pointer lies between the toolbar's rows, over the top of the
// option row: it shows whole, above that row.
TEST_P(TavrixAppSnapshotsX11, TheLabelOfTheToolUnderThePointerShowsWholeAboveTheOptionRow)
{
    FocusedTestWindow front(QRect(0, 0, 1440, 900), 0xFFFFFF);
    ASSERT_TRUE(waitForHotkeys());
    unsigned long toolbar = 0;
    QRect bar;
    ASSERT_NO_FATAL_FAILURE(openCaptureToolbar(front, QRect(300, 150, 400, 300), toolbar, bar));
    const QPoint rectangleTool(bar.x() + 8 + 40 + 18, bar.y() + 8 + 16);
    m_display.clickAt(rectangleTool);
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(toolbar).height() > bar.height(); })) << "no option row";
    const QRect around(rectangleTool + QPoint(-80, 8), QSize(160, 60));
    m_display.movePointer(QPoint(1000, 800));
    const QImage unlabelled = restingScreen(around);
    m_display.movePointer(rectangleTool);
    const QImage labelled = restingScreen(around);
    Snapshot::keep(labelled, named("capture-toolbar-label"));
    // The label: what the pointer's coming changed below the button's frame.
    QRect label;
    for (int y = 10; y < around.height(); ++y)
        for (int x = 0; x < around.width(); ++x)
            if (labelled.pixel(x, y) != unlabelled.pixel(x, y))
                label |= QRect(x, y, 1, 1);
    ASSERT_GT(label.width(), 40) << "no label under the button";
    // Its top lies in the gap between the rows, where the screen below shows without it; its
    // lower half lies over the option row, and none of it may show that screen.
    const QRgb below = unlabelled.pixel(label.center().x(), label.top());
    int showingBelow = 0;
    int looked = 0;
    for (int y = label.center().y() + 1; y < label.bottom() - 1; ++y)
        for (int x = label.left() + label.width() / 5; x < label.right() - label.width() / 5; ++x, ++looked)
            showingBelow += labelled.pixel(x, y) == below ? 1 : 0;
    EXPECT_LT(showingBelow, looked / 20) << "the label's lower half is cut away over the option row";
    closeAll(front);
}

INSTANTIATE_TEST_SUITE_P(Modes, TavrixAppSnapshotsX11, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Composited" : "Bare"; });
