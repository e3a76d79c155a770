#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/AppPaths.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::ClipboardOwner;
using tavrix::test::FocusedTestWindow;
using tavrix::test::PaintedWindow;
using tavrix::test::TestCompositor;
using tavrix::test::XDisplay;

namespace {

using tavrix::test::patienceMs;

const QRect wholeScreen(0, 0, 1440, 900);
// The application in front, one colour over the whole screen: anything else in a still came
// from a window of ours.
constexpr QRgb frontColour = qRgb(200, 0, 30);
// Where the pointer rests once the launcher is up: clear of it, so that what the captures
// draw about the pointer stays out of the launcher's place.
const QPoint asideOfTheLauncher(1430, 890);

// The built application with G bound to the colour picker on the left layer, started in the
// test's session, with or without a compositing manager holding the screen.
class TavrixLauncherCaptureX11 : public ::testing::Test {
protected:
    explicit TavrixLauncherCaptureX11(bool composed = false) : m_composed(composed) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        if (m_composed) {
            ASSERT_TRUE(m_compositor.start(TestCompositor::Shadows::client)) << "xcompmgr did not take the display";
        }
        platform::Preferences preferences(platform::Preferences::defaultPath());
        BindingStore(AppPaths::bindingsFile(), true, preferences)
            .bind(QStringLiteral("G"), ActionRef::feature(FeatureID::colorPicker), QStringLiteral("Colour picker"));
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

    static bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, patienceMs); }

    // A viewable window of ours whose rectangle `accept` takes.
    std::optional<QRect> shownWindowWhere(const std::function<bool(const QRect &)> &accept) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(window) && accept(m_display.geometry(window)))
                return m_display.geometry(window);
        return std::nullopt;
    }
    std::optional<QRect> shownLauncher() const
    {
        return shownWindowWhere([](const QRect &area) { return area.width() >= 1246 && area != wholeScreen; });
    }
    bool overlayShown() const
    {
        return shownWindowWhere([](const QRect &area) { return area == wholeScreen; }).has_value();
    }

    // A double tap of left Alt, until the launcher's card rests on the screen (two looks a
    // quarter second apart agree and differ from the application in front).
    std::optional<QRect> showLauncher()
    {
        m_display.movePointer(wholeScreen.center());
        if (!XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}))
            return std::nullopt;
        std::optional<QRect> launcher;
        if (!waitUntil([&] { return (launcher = shownLauncher()).has_value(); }))
            return std::nullopt;
        QImage previous;
        const bool rested = waitUntil([&] {
            QTest::qWait(250);
            const QImage current = PaintedWindow::rootPixels(m_display.get(), *launcher);
            const bool same = current == previous && current.pixel(current.rect().center()) != frontColour;
            previous = current;
            return same;
        });
        return rested ? launcher : std::nullopt;
    }

    // The pixels of the screen's `area` that are not of the colour of `reference`, leaving out
    // the square about the pointer where the captures draw their loupe.
    static int otherPixels(const QImage &pixels, const QRect &area, QRgb reference)
    {
        const QRect aboutThePointer(asideOfTheLauncher - QPoint(200, 200), QSize(400, 400));
        int other = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                if (aboutThePointer.contains(area.topLeft() + QPoint(x, y)))
                    continue;
                const QRgb pixel = pixels.pixel(x, y);
                other += std::abs(qRed(pixel) - qRed(reference)) > 6 || std::abs(qGreen(pixel) - qGreen(reference)) > 6
                         || std::abs(qBlue(pixel) - qBlue(reference)) > 6;
            }
        return other;
    }

    // The launcher, its key at `position` typed, and the capture's overlay: the still it shows
    // over the launcher's place holds nothing but the application in front.
    void expectStillWithoutTheLauncher(const char *position)
    {
        std::optional<QRect> launcher = showLauncher();
        ASSERT_TRUE(launcher) << "a double tap of left Alt showed no launcher at rest";
        m_display.movePointer(asideOfTheLauncher);
        const QString key = QStringLiteral("#%1").arg(m_display.keycodeAt(position));
        ASSERT_TRUE(XDisplay::postKeys({"down:" + key, "up:" + key}));
        ASSERT_TRUE(waitUntil([&] { return overlayShown(); })) << "the key put up no capture over the screen";
        ASSERT_TRUE(waitUntil([&] { return !shownLauncher(); })) << "the launcher stayed";
        // The captures that dim their still do so evenly: the launcher's place holds one colour.
        const QRect place = launcher->intersected(wholeScreen);
        QImage still;
        int other = 0;
        // Wait for the overlay to draw; a launcher caught in the still never goes away.
        waitUntil([&] {
            still = PaintedWindow::rootPixels(m_display.get(), place);
            other = otherPixels(still, place, still.pixel(still.rect().center()));
            return other == 0 && still.pixel(0, 0) != qRgb(0, 0, 0);
        });
        test::Snapshot::keep(still, QStringLiteral("launcher-capture-") + position + (m_composed ? "-composed" : ""));
        EXPECT_EQ(other, 0) << "the still shows the launcher at " << position;
    }

    // Escape, until the capture's overlay has gone.
    void escape()
    {
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !overlayShown(); })) << "Escape left the overlay up";
    }

    // A screenshot (A), a recording's selection (S) and the colour picker (G), each from the
    // launcher; the picker's click where the launcher was takes the front application's colour.
    void runEachCaptureFromTheLauncher()
    {
        FocusedTestWindow front(wholeScreen, frontColour & 0xffffff);
        for (const char *position : {"AC01", "AC02"}) {
            SCOPED_TRACE(position);
            ASSERT_NO_FATAL_FAILURE(expectStillWithoutTheLauncher(position));
            ASSERT_NO_FATAL_FAILURE(escape());
        }
        ASSERT_NO_FATAL_FAILURE(expectStillWithoutTheLauncher("AC05"));
        m_display.clickAt(wholeScreen.center());
        EXPECT_TRUE(waitUntil([&] { return ClipboardOwner::read() == QByteArray("#C8001E"); }))
            << "the picker took " << ClipboardOwner::read().value_or("nothing").toStdString();
    }

    const bool m_composed;
    XDisplay m_display;
    TestCompositor m_compositor;
    QTemporaryDir m_runtime;
    test::PrivateBus m_bus;
    QProcess m_app;
};

class TavrixLauncherCaptureComposedX11 : public TavrixLauncherCaptureX11 {
protected:
    TavrixLauncherCaptureComposedX11() : TavrixLauncherCaptureX11(true) {}
};

} // namespace

TEST_F(TavrixLauncherCaptureX11, ACaptureStartedFromTheLauncherStillsTheScreenWithoutIt)
{
    runEachCaptureFromTheLauncher();
}

TEST_F(TavrixLauncherCaptureComposedX11, UnderACompositorACaptureStartedFromTheLauncherStillsTheScreenWithoutIt)
{
    runEachCaptureFromTheLauncher();
}
