#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::FocusedTestWindow;
using tavrix::test::PaintedWindow;
using tavrix::test::TestCompositor;
using tavrix::test::XDisplay;

namespace {

using tavrix::test::patienceMs;

const QRect firstShowScreen(0, 0, 1440, 900);

// A window of `size` centred on the screen, as the launcher and the panels are placed.
QRect centredOnScreen(QSize size)
{
    return QRect(QPoint(qRound((firstShowScreen.width() - size.width()) / 2.0), qRound((firstShowScreen.height() - size.height()) / 2.0)), size);
}

// Where a compositor's box or ring under `window` would show over the white window below: strips
// just beyond its edges, within the reach of xcompmgr's shadow, and its top corners, which every
// window leaves clear.
QList<QRect> groundAround(const QRect &window)
{
    return {QRect(window.left() - 12, window.top() - 12, window.width() + 24, 10), QRect(window.left() - 12, window.top(), 10, window.height()),
            QRect(window.left(), window.bottom() + 3, window.width(), 10), QRect(window.topLeft(), QSize(1, 1)),
            QRect(window.topRight(), QSize(1, 1))};
}

QRect boundsOf(const QList<QRect> &areas)
{
    QRect bounds;
    for (const QRect &area : areas)
        bounds |= area;
    return bounds;
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 249 && qGreen(pixel) > 249 && qBlue(pixel) > 249;
}

// How long after its mapping a window may still show the box a moment: xcompmgr paints the new
// frame once before the application can tell it to drop the shadow.
constexpr int settleMs = 150;
// Longer than the pop-in and the fade-in.
constexpr int restMs = 800;

// What the screen showed about a window from its key until it rested or went: the looks at the
// ground about it that were not all white, just after its mapping and at any other time.
struct GroundWatch {
    int looks = 0;
    int boxedAtTheMapping = 0;
    int boxedOtherwise = 0;
    QImage firstBoxed;
    bool finished = false;
};

// The application under test with a white window in front, on the test display's window manager.
class TavrixCompositedFirstShowX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        m_front.emplace(firstShowScreen, 0xFFFFFF);
        ASSERT_NO_FATAL_FAILURE(AppProcess::startReady(m_app, m_runtime, m_bus.address()));
    }

    void TearDown() override
    {
        if (HasFailure())
            AppProcess::printLog();
        if (m_app.state() != QProcess::NotRunning) {
            EXPECT_EQ(AppProcess::terminate(m_app), 0) << "the application ends cleanly on SIGTERM";
        }
    }

    void startCompositor() { ASSERT_TRUE(m_compositor.start(TestCompositor::Shadows::client)) << "xcompmgr did not take the display"; }

    // The application's viewable window covering exactly `area`, when one is mapped.
    bool shownAt(const QRect &area) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && m_display.geometry(window) == area)
                return true;
        return false;
    }

    // The application's viewable window lower than `height`, when one is mapped.
    std::optional<QRect> shownLowerThan(int height) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && m_display.geometry(window).height() < height)
                return m_display.geometry(window);
        return std::nullopt;
    }

    // Samples `ground` as often as the display answers until `finished` holds, told whether
    // the window is up and for how long. The compositor may paint the new frame's box once
    // before the application tells it to drop the shadow: looks at the box in the look before
    // the window is first seen up, the first look that sees it up, or within `settleMs` of it,
    // count apart.
    GroundWatch watchGround(const QList<QRect> &ground, const std::function<bool()> &shown,
                            const std::function<bool(bool up, qint64 upMs)> &finished) const
    {
        GroundWatch watch;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer up;
        std::optional<int> firstUp;
        QList<int> boxedBeforeUp;
        while (clock.elapsed() < patienceMs && !watch.finished) {
            const int look = watch.looks++;
            bool white = true;
            for (const QRect &area : ground) {
                const QImage pixels = PaintedWindow::rootPixels(m_display.get(), area);
                for (int y = 0; white && y < pixels.height(); ++y)
                    for (int x = 0; white && x < pixels.width(); ++x)
                        white = isWhite(pixels.pixel(x, y));
                if (!white)
                    break;
            }
            const bool isUp = shown();
            if (isUp && !up.isValid())
                up.start();
            if (!isUp)
                up.invalidate();
            if (isUp && !firstUp)
                firstUp = look;
            if (!white && watch.boxedAtTheMapping + watch.boxedOtherwise + int(boxedBeforeUp.size()) == 0)
                watch.firstBoxed = PaintedWindow::rootPixels(m_display.get(), boundsOf(ground));
            if (!white && !firstUp)
                boxedBeforeUp.append(look);
            else if (!white)
                ++(look == *firstUp || (isUp && up.elapsed() < settleMs) ? watch.boxedAtTheMapping : watch.boxedOtherwise);
            QCoreApplication::processEvents();
            watch.finished = finished(isUp, isUp ? up.elapsed() : 0);
        }
        for (const int look : boxedBeforeUp)
            ++(firstUp && look == *firstUp - 1 ? watch.boxedAtTheMapping : watch.boxedOtherwise);
        return watch;
    }

    static void expectNoBox(const GroundWatch &watch, const QString &name)
    {
        ASSERT_TRUE(watch.finished) << name.toStdString() << " never came to rest, or never went";
        if (watch.boxedAtTheMapping + watch.boxedOtherwise > 0)
            test::Snapshot::keep(watch.firstBoxed, name + QStringLiteral("-boxed"));
        EXPECT_EQ(watch.boxedOtherwise, 0) << name.toStdString() << ": " << watch.boxedOtherwise << " of " << watch.looks
                                           << " looks found the compositor's shadow about the window (and " << watch.boxedAtTheMapping
                                           << " just after its mapping)";
    }

    // Keys that show the window at `area`, watched from the keys until it rests; Escape then
    // takes it away.
    void expectNoBoxAround(const QStringList &keys, const QRect &area, const QString &name)
    {
        ASSERT_TRUE(XDisplay::postKeys(keys));
        const GroundWatch watch = watchGround(
            groundAround(area), [&] { return shownAt(area); }, [](bool, qint64 upMs) { return upMs > restMs; });
        ASSERT_NO_FATAL_FAILURE(expectNoBox(watch, name));
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shownAt(area); }, patienceMs)) << "Escape left " << name.toStdString() << " up";
        m_front->takeKeyPresses();
    }

    XDisplay m_display;
    TestCompositor m_compositor;
    QTemporaryDir m_runtime;
    test::PrivateBus m_bus;
    QProcess m_app;
    std::optional<FocusedTestWindow> m_front;
};

const QStringList doubleTapOfLeftAlt{"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"};

} // namespace

// The launcher's window is made anew when a compositor appears: its first show then meets the
// compositor's shadow for the new frame. Each round starts the compositor again after a show
// without one.
TEST_F(TavrixCompositedFirstShowX11, TheLauncherFirstShownAfterTheCompositorStartsSitsInNoBox)
{
    const QRect cut = centredOnScreen(PanelController::windowSize(1.0, false));
    const QRect translucent = centredOnScreen(PanelController::windowSize(1.0, true));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_compositor.stop());
        ASSERT_TRUE(XDisplay::postKeys(doubleTapOfLeftAlt));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownAt(cut); }, patienceMs)) << "a double tap of left Alt showed no launcher";
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shownAt(cut); }, patienceMs));
        ASSERT_NO_FATAL_FAILURE(startCompositor());
        ASSERT_NO_FATAL_FAILURE(expectNoBoxAround(doubleTapOfLeftAlt, translucent, QStringLiteral("launcher-after-compositor-start")));
    }
}

TEST_F(TavrixCompositedFirstShowX11, ThePanelsSitInNoBox)
{
    ASSERT_NO_FATAL_FAILURE(startCompositor());
    const QString rightAlt = QStringLiteral("#%1").arg(m_display.keycodeAt("RALT"));
    const QString i = QStringLiteral("#%1").arg(m_display.keycodeAt("AD08"));
    const QRect monitor = centredOnScreen(ScaledPanelChrome::windowSize(QSizeF(320, 300), 1.0));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(expectNoBoxAround({"down:" + rightAlt, "down:" + i, "up:" + i, "up:" + rightAlt},
                                                  monitor, QStringLiteral("system-monitor")));
    }
}

// Each toast is the first window the compositor takes in after it starts, when it is quickest
// to make a shadow for the new frame.
TEST_F(TavrixCompositedFirstShowX11, TheToastSitsInNoBox)
{
    // Alt+, toggles hidden files, which only a toast answers here: a capsule whose lower edge
    // is a fifth of the way up the screen, centred, at least this wide.
    const QString comma = QStringLiteral("#%1").arg(m_display.keycodeAt("AB08"));
    const QRect toastCore(firstShowScreen.center().x() - 60, 720 - 41, 120, 41);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_compositor.stop());
        ASSERT_NO_FATAL_FAILURE(startCompositor());
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + comma, "up:" + comma, "up:Alt_L"}));
        bool seen = false;
        const GroundWatch watch = watchGround(
            {QRect(toastCore.left(), toastCore.top() - 12, toastCore.width(), 10), QRect(toastCore.left(), toastCore.bottom() + 3, toastCore.width(), 10)},
            [&] { return shownLowerThan(80).has_value(); },
            [&](bool up, qint64) {
                // A look more once it has gone: what it leaves behind.
                const bool gone = seen && !up;
                seen = seen || up;
                return gone;
            });
        ASSERT_TRUE(seen) << "Alt+, showed no toast";
        ASSERT_NO_FATAL_FAILURE(expectNoBox(watch, QStringLiteral("toast")));
    }
}
