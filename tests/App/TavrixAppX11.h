#pragma once

// The built application driven end to end on the test display: the fixture every
// TavrixApp…X11Test file starts from, and what it reads of the display.

#include "DAVev/AirDrop/AirDropPanelController.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Launcher/PanelController.h"
#include "Platform/Desktop/XcbReply.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/ImageTools/ImageFixtures.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/FakeFileManager.h"
#include "tests/Support/FakeKdeConnect.h"
#include "tests/Support/FakeStatusNotifierWatcher.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/RestingWindow.h"
#include "tests/Support/ScrollingWindow.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/StatusMenuSettings.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::ClipboardOwner;
using tavrix::test::FakeKdeConnect;
using tavrix::test::FakeFileManager;
using tavrix::test::ImageFixtures;
using tavrix::test::FakeStatusNotifierWatcher;
using tavrix::test::FocusedTestWindow;
using tavrix::test::PaintedWindow;
using tavrix::test::PrivateBus;
using tavrix::test::isOneColour;
using tavrix::test::ScrollingWindow;
using tavrix::test::Snapshot;
using tavrix::test::TestCompositor;
using tavrix::test::TestHome;
using tavrix::test::XDisplay;

// Generous bounds: the machine may be loaded and the application is built with sanitizers.
using tavrix::test::patienceMs;

// A connection of the test's own, for what XDisplay does not read.
inline xcb_connection_t *xcb()
{
    static xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    return connection;
}

inline bool isOverrideRedirect(unsigned long window)
{
    const auto attributes = tavrix::platform::adoptReply(
        xcb_get_window_attributes_reply(xcb(), xcb_get_window_attributes(xcb(), xcb_window_t(window)), nullptr));
    return attributes && attributes->override_redirect;
}

// The root's children from the bottom of the stack to the top.
inline std::vector<xcb_window_t> stackingOrder()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb())).data->root;
    const auto tree = tavrix::platform::adoptReply(xcb_query_tree_reply(xcb(), xcb_query_tree(xcb(), root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// The root's child that holds `window`: the window itself, or the frame a window manager put it in.
inline xcb_window_t topLevelOf(xcb_window_t window)
{
    for (;;) {
        const auto tree = tavrix::platform::adoptReply(xcb_query_tree_reply(xcb(), xcb_query_tree(xcb(), window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
}

// Where `window` sits in the stack of the root's children, 0 at the bottom; -1 when it is not there.
inline long stackPlace(unsigned long window)
{
    const std::vector<xcb_window_t> stack = stackingOrder();
    const auto found = std::find(stack.begin(), stack.end(), topLevelOf(xcb_window_t(window)));
    return found == stack.end() ? -1 : long(found - stack.begin());
}

inline bool hasVisiblePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// The pixels alone, as RGB32: a PNG's colour space tag does not make other pixels.
inline QImage pixelsOf(const QImage &image)
{
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    plain.setColorSpace(QColorSpace());
    return plain;
}

// The built application in a session of its own: the Xvfb display with openbox of the x11
// launcher, a private session bus with a tray host on it, and the test's HOME, XDG folders and
// runtime folder. Every process a test starts is ended in TearDown.
class TavrixAppX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(m_runtime.isValid());
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        start(m_first);
    }

    void TearDown() override
    {
        if (m_first.state() != QProcess::NotRunning) {
            EXPECT_EQ(AppProcess::terminate(m_first), 0) << "the application ends cleanly on SIGTERM";
        } else {
            // A crash during the test would otherwise pass unseen.
            EXPECT_TRUE(m_first.exitStatus() == QProcess::NormalExit && m_first.exitCode() == 0)
                << "the application ended on its own with exit code " << m_first.exitCode();
        }
        if (HasFailure())
            AppProcess::printLog();
        AppProcess::terminate(m_second);
    }

    // The runtime folder is the test's own unless `runtime` names another.
    void start(QProcess &process, const QString &runtime = {})
    {
        AppProcess::start(process, test::tavrixExecutable(), sessionEnvironment(runtime));
    }

    // The session's environment, the runtime folder the test's own unless `runtime` names another.
    QProcessEnvironment sessionEnvironment(const QString &runtime = {}) const
    {
        QProcessEnvironment environment =
            AppProcess::sessionEnvironment(runtime.isEmpty() ? m_runtime.path() : runtime, m_bus.address());
        // Freed memory is scribbled over: a use after free inside Qt's own code, which the
        // sanitizer does not watch, then crashes here as it does in a release build.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("max_free_fill_size=4096:free_fill_byte=190"));
        for (const auto &[name, value] : m_extraEnvironment)
            environment.insert(name, value);
        return environment;
    }

    // The item the first instance registered with the tray host, once it has.
    QString trayItem()
    {
        if (!QTest::qWaitFor([&] { return !m_watcher->registeredItems().isEmpty(); }, patienceMs))
            return {};
        return m_watcher->registeredItems().front();
    }

    QVariant itemProperty(const QString &item, const QString &name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply = m_client.call(get, QDBus::BlockWithGui, patienceMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }

    // The item's pictures (IconPixmap: width, height and ARGB32 bytes in network order).
    QList<QImage> itemPixmaps(const QString &item)
    {
        const QVariant property = itemProperty(item, QStringLiteral("IconPixmap"));
        if (property.metaType() != QMetaType::fromType<QDBusArgument>())
            return {};
        const QDBusArgument pixmaps = property.value<QDBusArgument>();
        QList<QImage> images;
        pixmaps.beginArray();
        while (!pixmaps.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray bytes;
            pixmaps.beginStructure();
            pixmaps >> width >> height >> bytes;
            pixmaps.endStructure();
            if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4)
                continue;
            QImage image(width, height, QImage::Format_ARGB32);
            const auto *argb = reinterpret_cast<const uchar *>(bytes.constData());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, argb += 4)
                    image.setPixel(x, y, qRgba(argb[1], argb[2], argb[3], argb[0]));
            images << image;
        }
        pixmaps.endArray();
        return images;
    }

    // The launcher of the first instance while it is on screen: its viewable window of the
    // launcher's size at the default scale.
    std::optional<unsigned long> shownLauncher() const { return shownWindow(PanelController::windowSize(1.0, false)); }

    // A viewable window of the first instance of `size`.
    std::optional<unsigned long> shownWindow(QSize size) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window) == size)
                return window;
        return std::nullopt;
    }

    // The launcher's pixels once its card is drawn opaque (the first paint may come well after
    // the window is mapped, and a loaded machine may stall the fade) and its pop-in has come to
    // rest: two grabs a quarter second apart agree, and are not the unpainted window. A null
    // image when that never happens.
    // A card drawn on translucent glass (`opaqueCentre` false) only has to come to rest.
    QImage restingLauncherImage(unsigned long window, bool opaqueCentre = true) const
    {
        return test::restingImage(m_display, window, [&](const QImage &image) {
            return !opaqueCentre || qAlpha(image.pixel(image.rect().center())) == 255;
        });
    }

    // Hotkeys work once the engine has its event source; it says so in the log.
    static bool waitForHotkeys() { return AppProcess::waitForLogLine("[hotkey] event tap installed"); }

    // Binds `key` on the left layer in the bindings file, for a fixture to call before the
    // application starts.
    static void bindBeforeStart(const QString &key, const ActionRef &action, const QString &name)
    {
        platform::Preferences preferences(platform::Preferences::defaultPath());
        BindingStore(AppPaths::bindingsFile(), true, preferences).bind(key, action, name);
    }

    // Alt (`alt`: a keysym name or "#keycode") with the key at an XKB position, pressed again
    // until the front window no longer receives it: the engine takes its chords a moment after
    // it starts or the layout changes.
    bool pressUntilTaken(FocusedTestWindow &front, const char *keyName, const QString &alt = QStringLiteral("Alt_L"))
    {
        const QString key = QStringLiteral("#%1").arg(m_display.keycodeAt(keyName));
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!XDisplay::postKeys({"down:" + alt, "down:" + key, "up:" + key, "up:" + alt}))
                return false;
            if (front.waitForKeyPresses(2, 2000).size() < 2)
                return true;
        }
        return false;
    }

    static bool waitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, patienceMs); }

    // The application's viewable window covering exactly `area` of the root, when one is mapped.
    std::optional<unsigned long> windowCovering(const QRect &area) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId())) {
            if (m_display.isViewable(window) && m_display.geometry(window) == area)
                return window;
        }
        return std::nullopt;
    }

    // Alt+A with the pointer at `pointer`: the overlay comes up over `screen`, and `picture`,
    // showing red and a checkerboard at `area`, may turn green while the screen keeps the still.
    void freezeWithAltA(FocusedTestWindow &front, PaintedWindow &picture, const QRect &area, const QPoint &pointer,
                        const QRect &screen)
    {
        ASSERT_TRUE(waitForHotkeys());
        m_display.movePointer(pointer);
        ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
        ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";

        picture.paint(PaintedWindow::halfAndChecker(area.size(), kGreen));
        const QImage root = PaintedWindow::rootPixels(m_display.get(), area);
        EXPECT_EQ(root.pixel(10, 10), kRed) << "the screen was not frozen";
        EXPECT_TRUE(PaintedWindow::isChecker(root, QRect(area.width() / 2 + 10, 0, area.width() / 2 - 10, area.height())))
            << "the still is not 1:1";
    }

    // Escape unmaps the overlay, the screen is live again and the keyboard is back with the front window.
    void escapeGivesTheScreenBack(FocusedTestWindow &front, PaintedWindow &picture, const QRect &area, const QRect &screen)
    {
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen); })) << "Escape left the overlay up";
        // The picture does not repaint what the overlay covered: paint it once more.
        picture.paint(PaintedWindow::halfAndChecker(area.size(), kGreen));
        EXPECT_EQ(PaintedWindow::rootPixels(m_display.get(), area).pixel(10, 10), kGreen);
        EXPECT_FALSE(front.takeKeyPresses().contains(QStringLiteral("Escape"))) << "the overlay never had the keyboard";
        EXPECT_TRUE(front.keyboardIsBack());
        for (const QByteArray line : {"[capture] begin", "[capture] overlay shown", "[capture] close"})
            EXPECT_TRUE(AppProcess::waitForLogLine(line)) << line.constData();
    }

    // The whole screenshot on the one 1440x900 monitor: freeze, drag out a region, Escape.
    void freezeDragAndEscape()
    {
        const QRect screen(0, 0, 1440, 900);
        const QRect area(200, 200, 200, 100);
        FocusedTestWindow front;
        PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
        ASSERT_NO_FATAL_FAILURE(freezeWithAltA(front, picture, area, QPoint(700, 600), screen));

        // A drag leaves the overlay up with the outside dimmed to 55 % and the inside untouched.
        m_display.movePointer(QPoint(250, 220));
        m_display.press();
        m_display.movePointer(QPoint(320, 260));
        m_display.movePointer(QPoint(380, 280));
        m_display.release();
        ASSERT_TRUE(waitUntil([&] { return qRed(PaintedWindow::rootPixels(m_display.get(), area).pixel(10, 10)) == 140; }))
            << "outside the region is not dimmed";
        EXPECT_EQ(PaintedWindow::rootPixels(m_display.get(), area).pixel(70, 40), kRed) << "inside the region";
        EXPECT_TRUE(windowCovering(screen).has_value());

        escapeGivesTheScreenBack(front, picture, area, screen);
    }

    // Right Alt+T, pressed again until the engine has taken it, and the toolbox's window once
    // its card rests (two grabs a quarter second apart agree: its glass is translucent).
    void openToolbox(FocusedTestWindow &front, unsigned long &window)
    {
        ASSERT_TRUE(waitForHotkeys());
        bool reachedFront = true;
        for (int attempt = 0; attempt < 5 && reachedFront; ++attempt) {
            ASSERT_TRUE(XDisplay::postKeys(rightAltT()));
            reachedFront = front.waitForKeyPresses(2, 2000).size() >= 2;
        }
        ASSERT_FALSE(reachedFront) << "the application never took Right Alt+T";
        ASSERT_TRUE(waitUntil([&] { return shownWindow(toolboxSize).has_value(); })) << "Right Alt+T showed no toolbox";
        window = *shownWindow(toolboxSize);
        QImage previous;
        ASSERT_TRUE(waitUntil([&] {
            QTest::qWait(250);
            const QImage current = m_display.image(window);
            const bool rested = !current.isNull() && !isOneColour(current) && current == previous;
            previous = current;
            return rested;
        })) << "the card never came to rest";
    }
    QStringList rightAltT() const
    {
        const QString t = QStringLiteral("#%1").arg(m_display.keycodeAt("AD05"));
        return {"down:Alt_R", "down:" + t, "up:" + t, "up:Alt_R"};
    }

    // The bounds of the accent-coloured pixels in `area` of the screen; empty without any.
    QRect accentPixels(const QRect &area) const
    {
        const QImage pixels = PaintedWindow::rootPixels(m_display.get(), area);
        QRect found;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb pixel = pixels.pixel(x, y);
                if (qBlue(pixel) > 200 && qBlue(pixel) - qRed(pixel) > 80)
                    found |= QRect(x, y, 1, 1);
            }
        return found.translated(area.topLeft());
    }

    // Left Alt+F, pressed again until the engine has taken it, and where the sending panel's
    // clipboard card's button sits: accent text at the right of the row under the drop tray. A
    // chord pressed again while a slow machine still brings the panel would put it away.
    void openSendingPanel(FocusedTestWindow &front, QRect &cardRight)
    {
        const QSize panelSize = AirDropPanelController::baseSize.toSize();
        ASSERT_TRUE(pressUntilTaken(front, "AC04")) << "the application never took Left Alt+F";
        ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Left Alt+F showed no sending panel";
        const QRect panel = m_display.geometry(*shownWindow(panelSize));
        cardRight = QRect(panel.x() + panel.width() * 6 / 10, panel.y() + panel.height() * 45 / 100,
                          panel.width() * 35 / 100, panel.height() / 4);
    }

    // The centre of the accent-filled button drawn in `area` of the screen, once it has come
    // to rest (two looks a quarter second apart agree).
    std::optional<QPoint> restingAccentButton(const QRect &area) const
    {
        const auto box = [&] { return accentPixels(area); };
        QRect previous;
        QRect current;
        QElapsedTimer sincePrevious;
        const bool rested = QTest::qWaitFor(
            [&] {
                if (!previous.isNull() && sincePrevious.elapsed() < 250)
                    return false;
                current = box();
                const bool same = !current.isEmpty() && current == previous;
                previous = current;
                sincePrevious.start();
                return same;
            },
            patienceMs);
        return rested ? std::optional(current.center()) : std::nullopt;
    }

    // A viewable window of the first instance that `accept` takes.
    std::optional<unsigned long> shownWindowWhere(const std::function<bool(unsigned long)> &accept) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && accept(window))
                return window;
        return std::nullopt;
    }

    static int logCount(const QByteArray &text) { return int(AppProcess::log().count(text)); }

    static QStringList desktopShots()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return QDir(desktop).entryList({QStringLiteral("tavrix_*.png")}, QDir::Files);
    }

    // Alt+A over the scrolling window, `region` dragged out in it, the long tool and Start: the
    // long capture runs over the region.
    void startLongCapture(FocusedTestWindow &front, const QRect &region)
    {
        const QRect screen(0, 0, 1440, 900);
        ASSERT_TRUE(waitForHotkeys());
        m_display.movePointer(QPoint(1000, 700));
        ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
        ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
        m_display.dragOut(region);
        std::optional<unsigned long> toolbar;
        ASSERT_TRUE(waitUntil([&] {
            return (toolbar = shownWindowWhere([&](unsigned long window) { return m_display.geometry(window) != screen; }))
                .has_value();
        })) << "no toolbar";
        // The long tool is the tenth of the main row's buttons (frames 36 wide, 4 apart, 8 in).
        // A click that comes while the toolbar is still being placed is lost: look where it is
        // and click again.
        QRect bar;
        bool grew = false;
        for (int attempt = 0; attempt < 5 && !grew; ++attempt) {
            bar = m_display.geometry(*toolbar);
            m_display.clickAt(QPoint(bar.x() + 8 + 40 * 9 + 18, bar.y() + 8 + 16));
            grew = QTest::qWaitFor([&] { return m_display.geometry(*toolbar).height() > bar.height(); }, 2000);
        }
        ASSERT_TRUE(grew) << "the long tool brings no Start row";
        // Start sits in the card under the main row, above the bar's bottom padding.
        const QRect grown = m_display.geometry(*toolbar);
        const int mainRow = bar.height() - 34;
        const std::optional<QPoint> start =
            restingAccentButton(QRect(grown.x(), grown.y() + mainRow, grown.width(), grown.height() - mainRow - 34));
        ASSERT_TRUE(start) << "no Start button";
        m_display.clickAt(*start);
        ASSERT_TRUE(AppProcess::waitForLogLine("[long] scrolling region=")) << "the long capture did not start";
        ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*toolbar); })) << "the toolbar stayed over the page";
    }

    // Scrolls the page under `region` a notch at a time until the long capture has stitched
    // `count` stills. A first notch scrolled before the long capture took its first still is
    // part of that still, and nothing is stitched for it: then one more is scrolled. The rows
    // the first still starts below the page's top; none when nothing was stitched.
    std::optional<int> scrollUntilStitched(const QRect &region, const ScrollingWindow &scrolling, int count)
    {
        const int before = scrolling.offset;
        int absorbed = 0;
        for (int step = 1; step <= count; ++step) {
            m_display.movePointer(region.center());
            m_display.click(5); // a notch down
            const auto stitched = [&] { return logCount("[long] stitched offset=") >= step; };
            if (step == 1 && !QTest::qWaitFor(stitched, firstStillMs)) {
                absorbed = ScrollingWindow::notch;
                m_display.click(5);
            }
            if (!waitUntil(stitched))
                return std::nullopt;
        }
        return before + absorbed;
    }


    // Alt+S with the pointer away from where the region goes: the selection's overlay.
    void openRecordSelection(FocusedTestWindow &front, std::optional<unsigned long> &overlay)
    {
        ASSERT_TRUE(waitForHotkeys());
        m_display.movePointer(QPoint(1000, 700));
        ASSERT_TRUE(pressUntilTaken(front, "AC02")) << "the application never took Alt+S";
        ASSERT_TRUE(waitUntil([&] { return (overlay = windowCovering(QRect(0, 0, 1440, 900))).has_value(); }))
            << "no overlay over the screen";
    }

    // Alt+S, `region` dragged out (or, when it is a point, the window under it clicked), system
    // audio switched off on the start bar (no sound server here) and Start: the take runs. The
    // control bar's window.
    void startRecordingTake(FocusedTestWindow &front, const QRect &region, unsigned long &controlBar,
                            const QByteArray &started = "[record] started region")
    {
        const QRect screen(0, 0, 1440, 900);
        std::optional<unsigned long> overlay;
        ASSERT_NO_FATAL_FAILURE(openRecordSelection(front, overlay));
        if (region.size() == QSize(1, 1)) {
            m_display.movePointer(region.topLeft() + QPoint(5, 5));
            m_display.movePointer(region.topLeft());
            m_display.clickAt(region.topLeft());
        } else {
            m_display.dragOut(region);
        }
        std::optional<unsigned long> startBar;
        ASSERT_NO_FATAL_FAILURE(waitForStartBar(startBar));
        const std::optional<QRect> bar = placedGeometry(*startBar);
        ASSERT_TRUE(bar);
        Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), *bar), QStringLiteral("app-record-start-bar"));
        if (region.size() != QSize(1, 1)) {
            EXPECT_NEAR(bar->top(), region.y() + region.height() + 14, 1) << "the start bar is not 14 below the region";
        }
        // The first chip, system audio, sits 14 in from the capsule's left end.
        m_display.clickAt(QPoint(bar->x() + 14 + 10, bar->center().y()));
        // Start ends the row; the chips that are on share its accent.
        const std::optional<QPoint> start = restingAccentButton(QRect(bar->right() - 160, bar->y(), 160, bar->height()));
        ASSERT_TRUE(start) << "no Start button";
        m_display.clickAt(*start);
        ASSERT_TRUE(AppProcess::waitForLogLine(started)) << "the take did not start";
        // The outline covers the screen too, so the overlay is known by its window.
        EXPECT_TRUE(waitUntil([&] { return !m_display.isViewable(*overlay) && !m_display.isViewable(*startBar); }))
            << "the overlay or the start bar stayed up after Start";
        ASSERT_TRUE(AppProcess::waitForLogLine("sys=false")) << "system audio stayed on";
        std::optional<unsigned long> control;
        ASSERT_TRUE(waitUntil([&] {
            return (control = shownWindowWhere([&](unsigned long window) {
                        const QRect area = m_display.geometry(window);
                        return area != screen && area.height() < 80 && area.width() > 100;
                    }))
                .has_value();
        })) << "no control bar";
        controlBar = *control;
        Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), m_display.geometry(controlBar)), QStringLiteral("app-record-control-bar"));
        if (region.size() != QSize(1, 1)) {
            EXPECT_FALSE(m_display.geometry(controlBar).intersects(region)) << "the control bar is over the recorded region";
        }
    }

    // The selection of a take whose chips call the permission gate: Alt+S and a region dragged
    // out, with the start bar beside it.
    static constexpr QRect gateRegion{QPoint(320, 220), QSize(301, 201)};
    struct GateSelection {
        unsigned long overlay = 0;
        unsigned long startBar = 0;
        QRect bar;
    };
    void selectRegionForGate(FocusedTestWindow &front, GateSelection &selection)
    {
        std::optional<unsigned long> overlay;
        ASSERT_NO_FATAL_FAILURE(openRecordSelection(front, overlay));
        m_display.movePointer(gateRegion.topLeft());
        m_display.press();
        m_display.movePointer(gateRegion.center());
        m_display.movePointer(gateRegion.bottomRight() + QPoint(1, 1));
        m_display.release();
        std::optional<unsigned long> startBar;
        ASSERT_NO_FATAL_FAILURE(waitForStartBar(startBar));
        const std::optional<QRect> bar = placedGeometry(*startBar);
        ASSERT_TRUE(bar);
        selection = {*overlay, *startBar, *bar};
    }

    // The permission gate: the application's managed window.
    std::optional<unsigned long> waitForGate()
    {
        std::optional<unsigned long> gate;
        waitUntil([&] { return (gate = shownWindowWhere([](unsigned long window) { return !isOverrideRedirect(window); })).has_value(); });
        return gate;
    }

    // The permission gate comes above the selection, which steps aside; its Escape closes the
    // gate alone, and then the selection is on top again and holds the keyboard.
    void expectGateAboveTheSelectionUntilItsEscape(FocusedTestWindow &front, const GateSelection &selection, const QString &snapshot)
    {
        const std::optional<unsigned long> gate = waitForGate();
        ASSERT_TRUE(gate) << "no permission gate";
        ASSERT_TRUE(AppProcess::waitForLogLine("[record] selection stepped aside for a permission window"));
        EXPECT_TRUE(waitUntil([&] {
            return stackPlace(*gate) > stackPlace(selection.overlay) && stackPlace(*gate) > stackPlace(selection.startBar);
        })) << "the gate is under the overlay or the start bar";
        EXPECT_TRUE(m_display.isViewable(selection.overlay)) << "the selection ended";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == gate; })) << "the gate never took the focus";
        Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), m_display.geometry(*gate)), snapshot);
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*gate); })) << "Escape left the gate up";
        ASSERT_TRUE(AppProcess::waitForLogLine("[record] selection back on top"));
        EXPECT_TRUE(m_display.isViewable(selection.overlay));
        EXPECT_GT(stackPlace(selection.overlay), stackPlace(front.window())) << "the overlay stayed under the window in front";
        EXPECT_GT(stackPlace(selection.startBar), stackPlace(selection.overlay));
        EXPECT_TRUE(front.takeKeyPresses().isEmpty()) << "the Escape went past the gate";
    }

    // A further Escape ends the selection.
    void expectEscapeEndsTheSelection(const GateSelection &selection)
    {
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        EXPECT_TRUE(waitUntil([&] { return !windowCovering(QRect(0, 0, 1440, 900)) && !m_display.isViewable(selection.startBar); }))
            << "Escape did not end the selection";
    }

    // The start bar beside a selection: the application's window that is not the overlay.
    void waitForStartBar(std::optional<unsigned long> &startBar)
    {
        const QRect screen(0, 0, 1440, 900);
        ASSERT_TRUE(waitUntil([&] {
            return (startBar = shownWindowWhere([&](unsigned long window) { return m_display.geometry(window) != screen; }))
                .has_value();
        })) << "no start bar";
    }

    // The centre of the red-filled button in the right half of the control bar.
    std::optional<QPoint> redButton(unsigned long controlBar) const
    {
        const std::optional<QRect> bar = placedGeometry(controlBar);
        if (!bar)
            return std::nullopt;
        const QRect half(bar->center().x(), bar->y(), bar->width() / 2, bar->height());
        const QImage pixels = PaintedWindow::rootPixels(m_display.get(), half);
        QRect found;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb pixel = pixels.pixel(x, y);
                if (qRed(pixel) > 200 && qGreen(pixel) < 110 && qBlue(pixel) < 110)
                    found |= QRect(x, y, 1, 1);
            }
        return found.isEmpty() ? std::nullopt : std::optional(found.translated(half.topLeft()).center());
    }

    static QStringList desktopMovies()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        return QDir(desktop).entryList({QStringLiteral("tavrix_*.mov")}, QDir::Files);
    }

    static QStringList temporaryTakes()
    {
        return QDir(TestHome::path() + QStringLiteral("/.cache/Tavrix/recordings")).entryList(QDir::Files);
    }

    // Stills come every quarter second; this is long past the first one.
    static constexpr int firstStillMs = 3000;

    static constexpr QSize settingsSize = test::StatusMenuSettings::windowSize;

    // The settings window through the status item's menu; its top left once it rests.
    void openSettingsFromTheStatusMenu(QPoint &origin)
    {
        const QString item = trayItem();
        ASSERT_FALSE(item.isEmpty());
        ASSERT_TRUE(AppProcess::waitForLogLine("[app] launch"));
        const std::optional<QRect> placed = test::StatusMenuSettings::open(m_display, m_client, item, m_first.processId());
        ASSERT_TRUE(placed);
        origin = placed->topLeft();
    }

    // Where a panel's card lies once the window manager has placed it and its pop-in has come
    // to rest: a click before may miss what it aims at, moved away or scaled by the pop-in.
    std::optional<QPoint> restingCardOrigin(unsigned long window) const
    {
        if (restingLauncherImage(window, false).isNull())
            return std::nullopt;
        const std::optional<QRect> placed = placedGeometry(window);
        return placed ? std::optional(placed->topLeft()) : std::nullopt;
    }

    std::optional<QRect> placedGeometry(unsigned long window) const { return m_display.placedGeometry(window, patienceMs); }

    static constexpr QSize toolboxSize{440, 468};
    static constexpr QRgb kRed = qRgb(255, 0, 0);
    static constexpr QRgb kGreen = qRgb(0, 255, 0);

    XDisplay m_display;
    QTemporaryDir m_runtime;
    PrivateBus m_bus;
    QDBusConnection m_client = m_bus.connect();
    // Up before the application starts, unless a test brings the tray later.
    std::optional<FakeStatusNotifierWatcher> m_watcher{std::in_place, m_bus.connect()};
    QProcess m_first;
    QProcess m_second;
    std::vector<std::pair<QString, QString>> m_extraEnvironment; // set before SetUp starts the application
};
