#include "DAVev/AirDrop/AirDropPanelController.h"
#include "DAVev/AirDrop/NearbyDevicePicker.h"
#include "DAVev/Binding/BindingStore.h"
#include "DAVev/Binding/FeatureID.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/DevToolsPanelView.h"
#include "DAVev/DevTools/Engine/DevJSON.h"
#include "DAVev/DevTools/JSONToolView.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/DevTools/QRToolView.h"
#include "DAVev/Favorites/BookmarkCaptureModel.h"
#include "DAVev/Favorites/BookmarkCaptureView.h"
#include "DAVev/Favorites/FavoriteRow.h"
#include "DAVev/Favorites/FavoritesDocument.h"
#include "DAVev/Favorites/FavoritesList.h"
#include "DAVev/Favorites/FavoritesPanelModel.h"
#include "DAVev/Favorites/FavoritesPanelView.h"
#include "DAVev/Favorites/FavoritesStore.h"
#include "DAVev/Favorites/FirefoxPlaces.h"
#include "DAVev/Favorites/PopoverMenuRow.h"
#include "DAVev/Hotkey/HotkeyPreferences.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Launcher/PanelController.h"
#include "DAVev/Markdown/MarkdownKeptText.h"
#include "DAVev/Panel/MenuButton.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelPopover.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/ToolField.h"
#include "DAVev/Panel/SegmentChip.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Scratchpad/ScratchpadDoc.h"
#include "DAVev/Screenshot/Recording/AudioToggle.h"
#include "DAVev/Screenshot/Recording/RecordStartBar.h"
#include "DAVev/Settings/AccountSettingsView.h"
#include "DAVev/Settings/PickRow.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Core/AppLanguage.h"
#include "DAVev/Settings/SettingsSidebarRow.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetModel.h"
#include "DAVev/Shortcuts/ShortcutCheatSheetView.h"
#include "DAVev/Translate/TranslateModel.h"
#include "DAVev/Translate/TranslatePanelController.h"
#include "DAVev/Translate/TranslatePanelView.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Desktop/XcbReply.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/App/EditorWindow.h"
#include "tests/App/KeystrokePillOnScreen.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Screenshot/ScrollingPage.h"
#include "tests/Settings/SettingsFixture.h"
#include "tests/Support/Patience.h"
#include "tests/Support/AccessibilitySession.h"
#include "tests/Support/AccountFixture.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/BrowserShapes.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/ClipboardOwner.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakeAtspiBus.h"
#include "tests/Support/FakeFileManager.h"
#include "tests/Favorites/FirefoxPlacesFixture.h"
#include "tests/ImageTools/ImageFixtures.h"
#include "tests/Support/FakeKdeConnect.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeStatusNotifierWatcher.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/FullFilesystem.h"
#include "tests/Support/LoopbackHttpsServer.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/MenuShapes.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ScrollingWindow.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/StatusMenuSettings.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QAbstractButton>
#include <QColorSpace>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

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

namespace {

// Where the image tools' controls sit on their card at scale 1.0.
const QPoint imageToolsPastePill(313, 303);
const QPoint imageToolsExportPill(183, 402);
const QPoint imageToolsCopyPill(391, 402);
const QPoint imageToolsRevealButton(388, 434);
// The middle of the preview row's thumbnail, once an image is loaded.
const QPoint imageToolsThumbnail(52, 95);

} // namespace
using tavrix::test::FakeStatusNotifierWatcher;
using tavrix::test::FocusedTestWindow;
using tavrix::test::PaintedWindow;
using tavrix::test::PrivateBus;
using tavrix::test::ScrollingWindow;
using tavrix::test::Snapshot;
using tavrix::test::TestCompositor;
using tavrix::test::TestHome;
using tavrix::test::XDisplay;

namespace {

// Generous bounds: the machine may be loaded and the application is built with sanitizers.
using tavrix::test::patienceMs;

// A connection of the test's own, for what XDisplay does not read.
xcb_connection_t *xcb()
{
    static xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    return connection;
}

bool isOverrideRedirect(unsigned long window)
{
    const auto attributes = tavrix::platform::adoptReply(
        xcb_get_window_attributes_reply(xcb(), xcb_get_window_attributes(xcb(), xcb_window_t(window)), nullptr));
    return attributes && attributes->override_redirect;
}

// The root's children from the bottom of the stack to the top.
std::vector<xcb_window_t> stackingOrder()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb())).data->root;
    const auto tree = tavrix::platform::adoptReply(xcb_query_tree_reply(xcb(), xcb_query_tree(xcb(), root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// The root's child that holds `window`: the window itself, or the frame a window manager put it in.
xcb_window_t topLevelOf(xcb_window_t window)
{
    for (;;) {
        const auto tree = tavrix::platform::adoptReply(xcb_query_tree_reply(xcb(), xcb_query_tree(xcb(), window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
}

// Where `window` sits in the stack of the root's children, 0 at the bottom; -1 when it is not there.
long stackPlace(unsigned long window)
{
    const std::vector<xcb_window_t> stack = stackingOrder();
    const auto found = std::find(stack.begin(), stack.end(), topLevelOf(xcb_window_t(window)));
    return found == stack.end() ? -1 : long(found - stack.begin());
}

bool hasVisiblePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// The pixels alone, as RGB32: a PNG's colour space tag does not make other pixels.
QImage pixelsOf(const QImage &image)
{
    QImage plain = image.convertToFormat(QImage::Format_RGB32);
    plain.setColorSpace(QColorSpace());
    return plain;
}

// A window the application has not painted yet holds one colour throughout.
bool isOneColour(const QImage &image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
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
        QImage previous;
        QImage current;
        QElapsedTimer sincePrevious;
        const bool rested = QTest::qWaitFor(
            [&] {
                if (!previous.isNull() && sincePrevious.elapsed() < 250)
                    return false;
                current = m_display.image(window);
                const bool same = !previous.isNull() && current == previous;
                previous = current;
                sincePrevious.start();
                return same && !current.isNull() && (!opaqueCentre || qAlpha(current.pixel(current.rect().center())) == 255)
                       && !isOneColour(current);
            },
            patienceMs);
        return rested ? current : QImage();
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

    // Left Alt+F, pressed again until the sending panel shows, and where its clipboard card's
    // button sits: accent text at the right of the row under the drop tray.
    void openSendingPanel(QRect &cardRight)
    {
        const QSize panelSize = AirDropPanelController::baseSize.toSize();
        const QString f = QStringLiteral("#%1").arg(m_display.keycodeAt("AC04"));
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
            ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + f, "up:" + f, "up:Alt_L"}));
            shown = QTest::qWaitFor([&] { return shownWindow(panelSize).has_value(); }, 3000);
        }
        ASSERT_TRUE(shown) << "Left Alt+F showed no sending panel";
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

    // The window's rectangle once the window manager has stopped moving it: it may still move
    // a window it has just mapped. Two looks 200 ms apart agree.
    std::optional<QRect> placedGeometry(unsigned long window) const
    {
        QRect previous;
        QRect now;
        const bool settled = waitUntil([&] {
            now = m_display.geometry(window);
            const bool same = now == previous;
            previous = now;
            QTest::qWait(200);
            return same;
        });
        return settled ? std::optional(now) : std::nullopt;
    }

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

} // namespace

TEST_F(TavrixAppX11, RegistersItsTrayItemAndEndsCleanlyOnSigterm)
{
    const QString item = trayItem();
    ASSERT_FALSE(item.isEmpty()) << "no StatusNotifierItem registered with the tray host";
    EXPECT_EQ(m_watcher->registeredItems().size(), 1);
    const QDBusReply<uint> owner = m_client.interface()->servicePid(item);
    ASSERT_TRUE(owner.isValid()) << owner.error().message().toStdString();
    EXPECT_EQ(qint64(owner.value()), m_first.processId()) << item.toStdString();
    EXPECT_EQ(itemProperty(item, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(itemProperty(item, QStringLiteral("Title")).toString(), QStringLiteral("Tavrix"));
    const QList<QImage> pictures = itemPixmaps(item);
    ASSERT_FALSE(pictures.isEmpty()) << "the item has no picture";
    Snapshot::keepOnDark(pictures.front(), QStringLiteral("app-tray-item"));
    EXPECT_TRUE(hasVisiblePixel(pictures.front())) << "the item's picture is blank";
    EXPECT_EQ(AppProcess::terminate(m_first), 0);
}

// The Markdown preview's web engine is a module loaded by the preview's first show.
TEST_F(TavrixAppX11, AStartedCoordinatorMapsNoWebEngine)
{
    ASSERT_FALSE(trayItem().isEmpty()) << "the application did not finish starting";
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_first.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libQt6WebEngineCore"));
    EXPECT_FALSE(mapped.contains("libtavrix-web.so"));
}

// What only one tool needs is a module opened by the tool's first use: a started application
// maps none of those libraries and runs none of those tools' threads.
TEST_F(TavrixAppX11, AStartedApplicationMapsAndRunsNothingOnlyAnUnopenedToolUses)
{
    ASSERT_FALSE(trayItem().isEmpty()) << "the application did not finish starting";
    const QString process = QStringLiteral("/proc/%1").arg(m_first.processId());
    QFile maps(process + QStringLiteral("/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // The media stack (recording, the camera, the video editor), the sound server's client with
    // its file codecs, the image tools' codecs, the bookmark readers, text recognition, the
    // Markdown preview's web engine, QR codes (the screen scan), the translation's language
    // detection and the weather's location.
    static const char *const toolLibraries[] = {
        "libtavrix-media.so", "libavdevice", "libavfilter", "libavformat", "libavcodec", "libswscale", "libswresample",
        "libtavrix-sound.so", "libpulse", "libsndfile", "libFLAC", "libvorbis", "libopus", "libmpg123", "libmp3lame",
        "libtavrix-images.so", "libvips", "libheif", "librsvg",
        "libtavrix-bookmarks.so", "libsqlite3", "libplist",
        "libtavrix-tesseract.so", "libtesseract",
        "libtavrix-web.so", "libQt6WebEngineCore",
        "libtavrix-qr.so", "libZXing",
        "libtavrix-language.so", "libcld2",
        "libtavrix-location.so", "libQt6Positioning"};
    for (const char *library : toolLibraries)
        EXPECT_FALSE(mapped.contains(library)) << library << " is mapped though no tool that needs it was opened";
    // Thread names keep the end of a queue's name (SerialQueue).
    static const char *const toolThreads[] = {"camera", "editor.frames", "export.", "ocr", "Chrome_", "QtWebEngine", "capture", "dropshelf", "gotofold"};
    const QStringList tasks = QDir(process + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(tasks.isEmpty());
    for (const QString &task : tasks) {
        QFile comm(process + QStringLiteral("/task/") + task + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly))
            continue; // the thread has ended since the folder was listed
        const QByteArray name = comm.readAll().trimmed();
        for (const char *tool : toolThreads)
            EXPECT_FALSE(name.contains(tool)) << "thread " << name.constData() << " runs though no tool that needs it was opened";
    }
}

// The launcher's pictures are the bundle's PNGs, read by Qt's own reader: its first show loads no
// image format plugin, each of which maps a codec library of its own.
TEST_F(TavrixAppX11, TheLaunchersFirstShowLoadsNoImageFormatPlugin)
{
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
    ASSERT_FALSE(restingLauncherImage(*shownLauncher()).isNull()) << "the launcher's card never came to rest";
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_first.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libqjpeg.so", "libqgif.so", "libqico.so", "libqsvg.so", "libjpeg.so"})
        EXPECT_FALSE(mapped.contains(library)) << library << " is mapped though the launcher draws only PNG pictures";
}

TEST_F(TavrixAppX11, ASecondStartExitsAtOnceAndBringsTheLauncherOfTheFirstForward)
{
    ASSERT_FALSE(trayItem().isEmpty());
    ASSERT_NO_FATAL_FAILURE(start(m_second));
    ASSERT_TRUE(waitUntil([&] { return m_second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_EQ(m_watcher->registeredItems().size(), 1) << "the second start built no tray item";
    EXPECT_TRUE(waitUntil([&] { return shownLauncher().has_value(); }))
        << "the running instance did not show its launcher";
}

TEST_F(TavrixAppX11, LeftAltDoubleTapShowsTheLauncherAndEscapeHidesIt)
{
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_FALSE(shownLauncher());
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";

    const QImage panel = restingLauncherImage(*shownLauncher());
    ASSERT_EQ(panel.size(), PanelController::windowSize(1.0, false))
        << "the launcher's card was not drawn opaque or did not come to rest";
    Snapshot::keepOnDark(panel, QStringLiteral("app-launcher-panel"));
    EXPECT_FALSE(m_display.shapeContains(*shownLauncher(), QPoint(0, 0))) << "the window's corner is cut away with the card's";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownLauncher(); })) << "Escape left the launcher on screen";
}

TEST_F(TavrixAppX11, AltWithABoundKeyRunsItsFeature)
{
    FocusedTestWindow front;
    ASSERT_EQ(m_display.rootCardinal("_NET_SHOWING_DESKTOP").value_or(0), 0u);
    ASSERT_TRUE(waitForHotkeys());
    // The left layer binds D to "showDesktop" from the first start. The engine grabs its chords
    // a moment after it starts; until then the chord reaches the front window and nothing runs,
    // so it is pressed again.
    bool reachedFront = true;
    for (int attempt = 0; attempt < 5 && reachedFront; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:d", "up:d", "up:Alt_L"}));
        reachedFront = front.waitForKeyPresses(2, 2000).contains(QStringLiteral("d"));
    }
    ASSERT_FALSE(reachedFront) << "the application never took Alt+D";
    EXPECT_TRUE(waitUntil([&] { return m_display.rootCardinal("_NET_SHOWING_DESKTOP") == 1u; }))
        << "Alt+D did not show the desktop";
    EXPECT_FALSE(shownLauncher()) << "a chord is no double tap";
}

namespace {

// The application started over a data folder whose bindings file and its backup both hold a
// number beyond the range of a double, in a member nobody reads.
class TavrixAppDamagedBindingsX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        const QString folder = TestHome::dataFolder();
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/bindings.json"), QByteArray(R"([{"unknown": 1e400}])"));
        writeFile(folder + QStringLiteral("/bindings.json.bak"), QByteArray(R"([{"unknown": -1e400}])"));
        TavrixAppX11::SetUp();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// A preferences file whose unknown key holds a value nested 20,000 deep (40 KB), as a damaged
// or hostile file may.
class TavrixAppDeepPreferencesX11 : public TavrixAppDamagedBindingsX11 {
protected:
    void SetUp() override
    {
        const QString folder = TestHome::path() + QStringLiteral("/.config/Tavrix");
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(folder + QStringLiteral("/preferences.json"),
                  "{\"tv.future\" : " + QByteArray(20000, '[') + QByteArray(20000, ']') + "}");
        TavrixAppX11::SetUp();
    }
};

// The US layout, whose keys type nothing beyond ASCII with either Alt key held.
class TavrixAppUSLayoutX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("us")}), 0);
        TavrixAppX11::SetUp();
    }

    // Resident kilobytes of the mappings of one file, through /proc/<pid>/smaps.
    qint64 residentKb(const QByteArray &file) const
    {
        QFile smaps(QStringLiteral("/proc/%1/smaps").arg(m_first.processId()));
        if (!smaps.open(QIODevice::ReadOnly))
            return -1;
        qint64 total = 0;
        bool inFile = false;
        for (const QByteArray &line : smaps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 5 && fields.at(0).contains('-') && !fields.at(0).endsWith(':'))
                inFile = fields.size() >= 6 && fields.last().contains(file);
            else if (inFile && line.startsWith("Rss:"))
                total += fields.value(1).toLongLong();
        }
        return total;
    }
};

// A desktop whose tray comes after the application has started.
class TavrixAppLateTrayX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        m_watcher.reset();
        TavrixAppX11::SetUp();
    }
};

} // namespace

// The layout registry (an XML file parsed into megabytes) is read only for a layout whose Alt
// keys type letters beyond ASCII; the XML library stays as the loader left it.
TEST_F(TavrixAppUSLayoutX11, AStartOnALayoutWithoutAltLettersReadsNoLayoutRegistry)
{
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_FALSE(trayItem().isEmpty()) << "the application did not finish starting";
    const qint64 xml = residentKb("libxml2");
    ASSERT_GE(xml, 0);
    EXPECT_LT(xml, 512) << "libxml2 has " << xml << " kB resident: the layout registry was read";
}

TEST_F(TavrixAppLateTrayX11, ATrayThatComesLaterGetsTheItemAndSoDoesATrayThatRestarts)
{
    ASSERT_TRUE(AppProcess::waitForLogLine("[app] no system tray on this desktop")) << "the missing tray was not noticed";
    m_watcher.emplace(m_bus.connect());
    const QString item = trayItem();
    ASSERT_FALSE(item.isEmpty()) << "the item was not registered with the tray that came after the start";
    const QDBusReply<uint> owner = m_client.interface()->servicePid(item);
    ASSERT_TRUE(owner.isValid()) << owner.error().message().toStdString();
    EXPECT_EQ(qint64(owner.value()), m_first.processId());

    m_watcher.reset();
    m_watcher.emplace(m_bus.connect());
    EXPECT_FALSE(trayItem().isEmpty()) << "the item was not registered again with the tray that restarted";
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(TavrixAppDamagedBindingsX11, ADamagedBindingsFileIsSetAsideAndTheLauncherOpens)
{
    ASSERT_TRUE(waitForHotkeys()) << "the application did not get as far as its hotkeys";
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    EXPECT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";

    const QDir folder(TestHome::dataFolder());
    EXPECT_EQ(folder.entryList({QStringLiteral("bindings.json.corrupt-*")}).size(), 1);
    EXPECT_EQ(folder.entryList({QStringLiteral("bindings.json.bak.corrupt-*")}).size(), 1);
    QFile log(folder.filePath(QStringLiteral("logs/tavrix.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[store] undecodable bindings.json \xE2\x86\x92 quarantined bindings.json.corrupt-"));
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(TavrixAppDeepPreferencesX11, APreferencesFileNestedTooDeepIsSetAsideAndTheLauncherOpens)
{
    ASSERT_TRUE(waitForHotkeys()) << "the application did not get as far as its hotkeys";
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    EXPECT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";

    const QDir folder(TestHome::path() + QStringLiteral("/.config/Tavrix"));
    const QStringList kept = folder.entryList({QStringLiteral("preferences.json.corrupt-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(folder.filePath(kept.front())).size(), 40000 + 16);
    EXPECT_TRUE(AppProcess::log().contains("[store] preferences.json unreadable \xE2\x86\x92 kept as preferences.json.corrupt-"));
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

// A key names its place on the keyboard: on a Russian layout the key of D still shows the
// desktop. A chord whose feature has no handler (P, bound to a retired feature) is left to the
// front window, which types it.
namespace {

// The left layer binds P to a feature this version has no handler for, as a bindings file of a
// later version may, before the application starts.
class TavrixAppRetiredKeyX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        bindBeforeStart(QStringLiteral("P"), ActionRef::feature(QStringLiteral("retiredFeature")), QStringLiteral("Retired"));
        TavrixAppX11::SetUp();
    }
};

} // namespace

TEST_F(TavrixAppRetiredKeyX11, ChordsAreTakenByKeyPositionAndOnlyWhereTheyLeadSomewhere)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    // Alt+Left places the front window and leaves it focused: once it is taken, so is every chord.
    ASSERT_TRUE(pressUntilTaken(front, "LEFT")) << "the application never took Alt+Left";
    front.takeKeyPresses();
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:p", "up:p", "up:Alt_L"}));
    EXPECT_EQ(front.waitForKeyPresses(2), QStringList({"Alt_L", "p"})) << "Alt+P was taken though it runs nothing";

    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("ru")}), 0);
    ASSERT_TRUE(pressUntilTaken(front, "AC03")) << "Alt with the key of D never reached the application";
    EXPECT_TRUE(waitUntil([&] { return m_display.rootCardinal("_NET_SHOWING_DESKTOP") == 1u; }))
        << "Alt+D on a Russian layout did not show the desktop";
}

// The grave-accent key closes the launcher with Shift held too, and on a layout that prints
// another character there.
TEST_F(TavrixAppX11, TheGraveKeyWithShiftClosesTheLauncherOnAGermanLayout)
{
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("de")}), 0);
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
    ASSERT_FALSE(restingLauncherImage(*shownLauncher()).isNull());
    const QString grave = QStringLiteral("#%1").arg(m_display.keycodeAt("TLDE"));
    ASSERT_TRUE(XDisplay::postKeys({"down:Shift_L", "down:" + grave, "up:" + grave, "up:Shift_L"}));
    EXPECT_TRUE(waitUntil([&] { return !shownLauncher(); })) << "Shift with the grave-accent key left the launcher up";
}

// A lock that cannot be made is no running instance: the start fails and says why.
TEST_F(TavrixAppX11, AStartThatCannotCreateItsLockFailsAndSaysWhy)
{
    ASSERT_FALSE(trayItem().isEmpty());
    QTemporaryDir runtime;
    ASSERT_TRUE(QDir(runtime.path()).mkpath(QStringLiteral("me.melnor.tavrix.lock")));
    ASSERT_NO_FATAL_FAILURE(start(m_second, runtime.path()));
    ASSERT_TRUE(waitUntil([&] { return m_second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 1);
    EXPECT_TRUE(AppProcess::waitForLogLine("[app] cannot create the single-instance lock in " + runtime.path().toUtf8()
                               + ": Is a directory"));
}

// A start that could not hand its request over must not look as if it had.
TEST_F(TavrixAppX11, ASecondStartThatCannotReachTheFirstFailsAndSaysWhy)
{
    ASSERT_FALSE(trayItem().isEmpty());
    const QString socket = m_runtime.path() + QStringLiteral("/me.melnor.tavrix.socket");
    ASSERT_TRUE(QFile::remove(socket));
    ASSERT_NO_FATAL_FAILURE(start(m_second));
    ASSERT_TRUE(waitUntil([&] { return m_second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 1);
    EXPECT_TRUE(AppProcess::waitForLogLine("[app] Tavrix is running, but it could not be asked to come forward: the running instance could "
                               "not be reached at " + socket.toUtf8()));
}

TEST_F(TavrixAppX11, AltAFreezesTheScreenForARegionAndEscapeGivesItBack)
{
    freezeDragAndEscape();
}

TEST_F(TavrixAppX11, ARegionGetsTheToolbarAndIsDrawnOnThroughIt)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    ASSERT_NO_FATAL_FAILURE(freezeWithAltA(front, picture, area, QPoint(700, 600), screen));
    const auto drag = [&](QPoint from, QPoint to) {
        m_display.movePointer(from);
        m_display.press();
        m_display.movePointer((from + to) / 2);
        m_display.movePointer(to);
        m_display.release();
    };
    drag(QPoint(300, 150), QPoint(700, 450));

    // The toolbar: an unmanaged window of ours 10 below the region, centred, above the overlay.
    std::optional<unsigned long> toolbar;
    ASSERT_TRUE(waitUntil([&] {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.geometry(window) != screen)
                toolbar = window;
        return toolbar.has_value();
    })) << "no toolbar";
    const QRect bar = m_display.geometry(*toolbar);
    EXPECT_EQ(bar.y(), 460);
    EXPECT_NEAR(bar.center().x(), 500, 1);
    EXPECT_TRUE(isOverrideRedirect(*toolbar));
    const std::optional<unsigned long> overlay = windowCovering(screen);
    ASSERT_TRUE(overlay);
    const std::vector<xcb_window_t> stack = stackingOrder();
    const auto place = [&](unsigned long window) { return std::find(stack.begin(), stack.end(), window) - stack.begin(); };
    EXPECT_GT(place(*toolbar), place(*overlay)) << "the toolbar is under the overlay";
    // Without a compositing manager the toolbar is cut to its card: the frozen screen shows around it.
    const QRegion shape = m_display.shape(*toolbar);
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the card's corner is not cut";
    EXPECT_FALSE(shape.contains(QPoint(bar.width() / 2, bar.height() - 1))) << "the padding below the card is not cut";
    EXPECT_TRUE(shape.contains(QPoint(bar.width() / 2, 20)));
    const QPoint below = bar.topLeft() + QPoint(bar.width() / 2, bar.height() - 1);
    EXPECT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(below, QSize(1, 1))).pixel(0, 0) == m_display.image(*overlay).pixel(below);
    })) << "the padding below the card hides the frozen screen";

    // Buttons of the main row: frames 36 wide, 4 apart, 8 in; the divider takes the place of one gap.
    const auto button = [&](int index, int dividers) {
        return QPoint(bar.x() + 8 + 40 * index + 5 * dividers + 18, bar.y() + 8 + 16);
    };
    const QImage clean = PaintedWindow::rootPixels(m_display.get(), screen);
    m_display.clickAt(button(1, 0));
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(*toolbar).height() > bar.height(); }))
        << "the rectangle tool brings no option row";
    drag(QPoint(400, 250), QPoint(600, 400));
    const QRgb blue = qRgb(0, 140, 255);
    const std::vector<QPoint> edges{{400, 325}, {599, 325}, {500, 250}, {500, 399}};
    ASSERT_TRUE(waitUntil([&] { return PaintedWindow::rootPixels(m_display.get(), QRect(400, 325, 1, 1)).pixel(0, 0) == blue; }))
        << "no rectangle drawn";
    for (const QPoint edge : edges)
        EXPECT_EQ(PaintedWindow::rootPixels(m_display.get(), QRect(edge, QSize(1, 1))).pixel(0, 0), blue) << edge.x() << "," << edge.y();
    m_display.clickAt(button(12, 1));
    ASSERT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(400, 325, 1, 1)).pixel(0, 0) == clean.pixel(400, 325);
    })) << "undo left the rectangle";

    // Text: a click, the typed word, Escape: ink in the box, and the move tool again.
    m_display.clickAt(button(5, 0));
    m_display.clickAt(QPoint(450, 300));
    const QRect box(450 + 8, 300 + 8, 220 - 16, 60 - 16);
    // Typing before the box is there would go nowhere: its handles show it is.
    const QRect handles = box.adjusted(-16, -16, 16, 16);
    ASSERT_TRUE(waitUntil([&] { return PaintedWindow::rootPixels(m_display.get(), handles) != clean.copy(handles); }))
        << "the click made no text box";
    QStringList keys{"down:Shift_L", "down:t", "up:t", "up:Shift_L"};
    for (const char *letter : {"a", "v", "r", "i", "x"})
        keys << QStringLiteral("down:") + letter << QStringLiteral("up:") + letter;
    ASSERT_TRUE(XDisplay::postKeys(keys));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(*toolbar).height() == bar.height(); }))
        << "the toolbar did not shrink back to its main row";
    // The committed text is painted after the toolbar has shrunk: on a loaded machine, later.
    const auto ink = [&] {
        const QImage typed = PaintedWindow::rootPixels(m_display.get(), box);
        int changed = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x)
                changed += typed.pixel(x, y) != clean.pixel(box.x() + x, box.y() + y);
        return changed;
    };
    EXPECT_TRUE(waitUntil([&] { return ink() > 50; })) << "no text in the box: " << ink() << " changed pixels";
    EXPECT_TRUE(windowCovering(screen).has_value()) << "the first Escape only ends the typing";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen) && !m_display.isViewable(*toolbar); }))
        << "Escape left the overlay or the toolbar up";
    EXPECT_TRUE(AppProcess::waitForLogLine("[capture] close"));
}

TEST_F(TavrixAppX11, AltSRecordsADraggedRegionUntilStopAndPutsTheMovieOnTheDesktop)
{
    // One colour all round the region: a bar, the outline or the dimming in the movie would show.
    // The server paints the window's background again wherever the overlay was.
    const QRgb colour = qRgb(200, 0, 30);
    FocusedTestWindow front(QRect(200, 120, 600, 500), colour & 0xffffff);
    unsigned long controlBar = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingTake(front, QRect(320, 220, 301, 201), controlBar));
    EXPECT_FALSE(temporaryTakes().isEmpty());

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_EQ(front.waitForKeyPresses(1), QStringList{QStringLiteral("Escape")}) << "Escape did not reach the window in front";
    // The outline lets clicks through to the window being recorded.
    m_display.clickAt(QPoint(400, 300));
    EXPECT_EQ(front.waitForClicks(1).size(), 1) << "a click inside the region did not reach the window underneath";
    // The cursor is recorded where it is: away from the region, the last frame shows the window alone.
    m_display.movePointer(QPoint(250, 150));
    QTest::qWait(1500);
    const std::optional<QPoint> stop = redButton(controlBar);
    ASSERT_TRUE(stop) << "no Stop button";
    m_display.clickAt(*stop);
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_first.processId()));

    ASSERT_TRUE(waitUntil([&] { return desktopMovies().size() == 1; })) << "no movie on the Desktop";
    const QString movie = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/" + desktopMovies().front();
    EXPECT_EQ(test::modeOf(movie), 0600u);
    EXPECT_GT(QFileInfo(movie).size(), 0);
    EXPECT_TRUE(waitUntil([&] { return temporaryTakes().isEmpty(); })) << "the temporary take stayed";
    for (const QByteArray line : {"[record] selection shown", "[record] config region=", "[record] stop requested",
                                  "[record] stopped status=2", "capture.record ended: completed"})
        EXPECT_TRUE(AppProcess::waitForLogLine(line)) << line.constData();
    EXPECT_FALSE(m_display.isViewable(controlBar));

    const test::Movie decoded = test::readMovie(movie);
    ASSERT_TRUE(decoded.opened);
    ASSERT_FALSE(decoded.tracks.empty());
    const test::MovieTrack &video = decoded.tracks.front();
    EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(QSize(video.width, video.height), QSize(300, 200)) << "the region's even pixel size";
    EXPECT_EQ(video.pictures, int(video.decodeTimes.size())) << "the movie does not decode to its last frame";
    EXPECT_LT(test::largestDifference(video.firstPicture, colour), 30) << "the first frame shows more than the window";
    EXPECT_LT(test::largestDifference(video.lastPicture, colour), 30) << "the last frame shows more than the window";
}

// Alt+A during a take takes no screenshot, and a toast says why.
TEST_F(TavrixAppX11, AltADuringATakeSaysThatTheRecordingComesFirst)
{
    FocusedTestWindow front(QRect(200, 120, 600, 500), qRgb(200, 0, 30) & 0xffffff);
    unsigned long controlBar = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingTake(front, QRect(320, 220, 301, 201), controlBar));
    // The toast lasts under two seconds: it is looked for at once, and the chord pressed again
    // until the engine takes it.
    const QString a = QStringLiteral("#%1").arg(m_display.keycodeAt("AC01"));
    const auto toastShown = [&] {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (window != controlBar && m_display.isViewable(window) && m_display.size(window).height() < 80)
                return true;
        return false;
    };
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + a, "up:" + a, "up:Alt_L"}));
        shown = QTest::qWaitFor(toastShown, 3000);
    }
    EXPECT_TRUE(shown) << "no toast said why no screenshot came";
    EXPECT_TRUE(AppProcess::waitForLogLine("[capture] begin ignored"));
    EXPECT_FALSE(AppProcess::log().contains("[capture] begin\n"));
}

TEST_F(TavrixAppX11, AClickedWindowIsRecordedAsThatWindow)
{
    // Mapped first: the window manager focuses what it maps last, and the keys go to `front`.
    test::TestWindow other(m_display.get(), QRect(800, 300, 320, 240), 4242, "recorded");
    ASSERT_TRUE(other.showAndWaitUntilManaged());
    FocusedTestWindow front;
    unsigned long controlBar = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingTake(front, QRect(QPoint(960, 420), QSize(1, 1)), controlBar, "[record] started window"));
    EXPECT_TRUE(AppProcess::log().contains("[record] config window=" + QByteArray::number(qulonglong(other.id()))))
        << "another window was recorded";
    const std::optional<QPoint> stop = redButton(controlBar);
    ASSERT_TRUE(stop) << "no Stop button";
    m_display.clickAt(*stop);
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_first.processId()));
    ASSERT_TRUE(waitUntil([&] { return desktopMovies().size() == 1; })) << "no movie on the Desktop";
    EXPECT_TRUE(AppProcess::waitForLogLine("capture.record ended: completed"));
}

TEST_F(TavrixAppX11, TheGateForARefusedMicrophoneComesAboveTheSelectionWhichThenComesBackWithItsEscape)
{
    FocusedTestWindow front;
    GateSelection selection;
    ASSERT_NO_FATAL_FAILURE(selectRegionForGate(front, selection));
    const QRect &bar = selection.bar;

    // No sound server here: the microphone is refused and the gate explains it. Its chip follows
    // the system audio's, which is on and so drawn in the accent, 12 to the right.
    const std::optional<QPoint> systemChip = restingAccentButton(QRect(bar.x(), bar.y(), 200, bar.height()));
    ASSERT_TRUE(systemChip) << "no system audio chip";
    const int systemChipEnd = 2 * systemChip->x() - (bar.x() + 14);
    m_display.clickAt(QPoint(systemChipEnd + 12 + 30, bar.center().y()));
    ASSERT_NO_FATAL_FAILURE(expectGateAboveTheSelectionUntilItsEscape(front, selection, "app-permission-gate"));
    expectEscapeEndsTheSelection(selection);
    EXPECT_TRUE(AppProcess::waitForLogLine("capture.record ended: "));
    EXPECT_TRUE(desktopMovies().isEmpty());
}

TEST_F(TavrixAppX11, WithoutACameraItsChipGoesBackOffAndTheGateWithItsHowToComesInsteadOfTheBubble)
{
    FocusedTestWindow front;
    GateSelection selection;
    ASSERT_NO_FATAL_FAILURE(selectRegionForGate(front, selection));

    // The chip's place on the bar, laid out here with the application's fonts.
    test::ManualScheduler scheduler;
    RecordStartBar layout({.systemAudio = true}, {}, scheduler);
    ASSERT_EQ(layout.items().at(3), static_cast<QWidget *>(&layout.cameraToggle()));
    const QRect chip = layout.places().at(3).translated(selection.bar.topLeft());
    m_display.clickAt(chip.center());
    ASSERT_NO_FATAL_FAILURE(expectGateAboveTheSelectionUntilItsEscape(front, selection, "app-camera-gate"));
    EXPECT_TRUE(accentPixels(chip).isEmpty()) << "the camera chip stayed on";
    EXPECT_FALSE(shownWindowWhere([&](unsigned long window) {
        return window != selection.overlay && window != selection.startBar && m_display.geometry(window).intersects(gateRegion);
    })) << "a bubble came up without a camera";
    EXPECT_FALSE(AppProcess::log().contains("camera unavailable")) << "a camera was opened though none is there";

    // Its button leads to the how-to text, which stays above the selection until it is closed.
    m_display.clickAt(chip.center());
    const std::optional<unsigned long> gate = waitForGate();
    ASSERT_TRUE(gate) << "no permission gate the second time";
    const QRect card = m_display.geometry(*gate);
    const std::optional<QPoint> allow = restingAccentButton(QRect(card.x(), card.center().y(), card.width(), card.height() / 2));
    ASSERT_TRUE(allow) << "no button on the gate";
    m_display.clickAt(*allow);
    ASSERT_TRUE(AppProcess::waitForLogLine("[perm] camera: denied → settings"));
    std::optional<unsigned long> howTo;
    ASSERT_TRUE(waitUntil([&] {
        return (howTo = shownWindowWhere([&](unsigned long window) { return window != *gate && !isOverrideRedirect(window); }))
            .has_value();
    })) << "no how-to text";
    EXPECT_TRUE(waitUntil([&] { return stackPlace(*howTo) > stackPlace(selection.overlay); }))
        << "the how-to text is under the selection";
    EXPECT_EQ(logCount("[record] selection back on top"), 1) << "the selection came back over the how-to text";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == howTo; })) << "the how-to text never took the focus";
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    EXPECT_TRUE(waitUntil([&] { return logCount("[record] selection back on top") == 2; })) << "the selection stayed aside";
    expectEscapeEndsTheSelection(selection);
}

TEST_F(TavrixAppX11, SigtermDuringATakeSavesItOnTheDesktopBeforeTheApplicationEnds)
{
    const QRect area(300, 200, 400, 300);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    unsigned long controlBar = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingTake(front, QRect(320, 220, 301, 201), controlBar));
    QTest::qWait(1500);
    EXPECT_EQ(AppProcess::terminate(m_first), 0);
    EXPECT_TRUE(AppProcess::log().contains("[record] take saved on quit: tavrix_"));
    ASSERT_EQ(desktopMovies().size(), 1);
    EXPECT_GT(QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + "/" + desktopMovies().front()).size(), 0);
    EXPECT_TRUE(temporaryTakes().isEmpty());
}

// A Desktop that takes nothing when a signal ends a take: the log says where the take is kept,
// and the next start, with the Desktop back, puts it there.
TEST_F(TavrixAppX11, ATakeSigtermCouldNotPutOnTheDesktopGoesThereAtTheNextStart)
{
    const QRect area(300, 200, 400, 300);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    unsigned long controlBar = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingTake(front, QRect(320, 220, 301, 201), controlBar));
    QTest::qWait(1500);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ASSERT_TRUE(QDir().mkpath(desktop));
    {
        const test::BlockedDataFolder blocked(desktop);
        EXPECT_EQ(AppProcess::terminate(m_first), 0);
    }
    EXPECT_TRUE(desktopMovies().isEmpty());
    const QStringList kept = temporaryTakes();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(AppProcess::log().contains("[record] take not saved on the Desktop at quit"));
    // The log writes the home folder as "~".
    EXPECT_TRUE(AppProcess::log().contains("it is kept at ~/.cache/Tavrix/recordings/" + kept.front().toUtf8()));

    start(m_first);
    ASSERT_TRUE(AppProcess::waitForLogLine("[record] take kept at the last quit is now on the Desktop: " + kept.front().toUtf8()))
        << "the next start did not put the take on the Desktop";
    EXPECT_EQ(desktopMovies(), kept);
    EXPECT_TRUE(temporaryTakes().isEmpty());
}

TEST_F(TavrixAppX11, ADoubleClickCopiesTheRegionToTheClipboardAndTheDesktop)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    const QImage still = PaintedWindow::halfAndChecker(area.size(), kRed);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), still);
    ASSERT_NO_FATAL_FAILURE(freezeWithAltA(front, picture, area, QPoint(700, 600), screen));
    const QRect region(250, 210, 120, 80); // across the red half and the checker
    m_display.dragOut(region);
    ASSERT_TRUE(waitUntil([&] { return qRed(PaintedWindow::rootPixels(m_display.get(), area).pixel(10, 10)) == 140; }))
        << "no region";
    m_display.movePointer(region.center());
    ASSERT_TRUE(m_display.doubleClick()) << "the first click was never delivered";

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const auto shots = [&] { return QDir(desktop).entryList({QStringLiteral("tavrix_*.png")}, QDir::Files); };
    ASSERT_TRUE(waitUntil([&] { return shots().size() == 1; })) << "no file on the Desktop";
    ASSERT_TRUE(AppProcess::waitForLogLine("[capture] close"));
    const QString file = QDir(desktop).filePath(shots().first());
    const QImage expected = pixelsOf(still.copy(region.translated(-area.topLeft())));
    EXPECT_EQ(tavrix::test::modeOf(file), 0600u);
    // The file shows only once the picture is in it whole.
    QImage written;
    ASSERT_TRUE(waitUntil([&] { return !(written = QImage(file)).isNull(); })) << "the file never held a picture";
    EXPECT_EQ(pixelsOf(written), expected);
    std::optional<QByteArray> png;
    ASSERT_TRUE(waitUntil([&] { return (png = ClipboardOwner::read(QStringLiteral("image/png"))).has_value(); }))
        << "the clipboard offers no image/png";
    EXPECT_EQ(pixelsOf(QImage::fromData(*png)), expected);
    EXPECT_TRUE(waitUntil([&] { return !windowCovering(screen); })) << "the copy left the overlay up";

    // A capture left with Escape writes nothing.
    ASSERT_TRUE(pressUntilTaken(front, "AC01"));
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); }));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen); }));
    EXPECT_EQ(shots().size(), 1);
}

TEST_F(TavrixAppX11, CopySaveAndRecogniseAfterAnArrowCloseTheCaptureWithItsResult)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    const QRect region(250, 210, 120, 80);
    const QImage still = PaintedWindow::halfAndChecker(area.size(), kRed);
    const QRgb blue = qRgb(0, 140, 255);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), still);
    ASSERT_TRUE(waitForHotkeys());
    const auto drag = [&](QPoint from, QPoint to) {
        m_display.movePointer(from);
        m_display.press();
        m_display.movePointer((from + to) / 2);
        m_display.movePointer(to);
        m_display.release();
    };
    // A level arrow across the region's middle: its blue all along the shaft.
    const auto hasArrow = [&](const QImage &pixels) {
        for (int x = 30; x <= 80; ++x) {
            bool inked = false;
            for (int y = 36; y <= 44; ++y)
                inked = inked || pixels.pixel(x, y) == blue;
            if (!inked)
                return false;
        }
        return true;
    };
    // The region with the arrow: the still everywhere well away from the arrow.
    const auto holdsRegionWithArrow = [&](const QImage &result) {
        const QImage plain = pixelsOf(still.copy(region.translated(-area.topLeft())));
        const QImage pixels = pixelsOf(result);
        if (pixels.size() != region.size() || !hasArrow(pixels))
            return false;
        for (int y = 0; y < region.height(); ++y)
            for (int x = 0; x < region.width(); ++x)
                if (std::abs(y - 40) > 20 && pixels.pixel(x, y) != plain.pixel(x, y))
                    return false;
        return true;
    };
    const auto newShot = [&](const QStringList &before) -> QImage {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        for (const QString &name : desktopShots())
            if (!before.contains(name))
                return QImage(QDir(desktop).filePath(name));
        return {};
    };

    struct Case {
        const char *name;
        int index;
        int dividers;
    };
    // Buttons of the main row: the ten tools, a divider, Recognise, Undo, Clear, a divider, Copy, Save.
    for (const Case &c : {Case{"Copy", 13, 2}, Case{"Save", 14, 2}, Case{"Recognise", 10, 1}}) {
        SCOPED_TRACE(c.name);
        const QStringList shotsBefore = desktopShots();
        // The picture does not repaint what the last overlay covered: paint it once more.
        picture.paint(still);
        m_display.movePointer(QPoint(700, 600));
        ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
        ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
        drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
        // The toolbar: 10 below the region.
        std::optional<unsigned long> toolbar;
        ASSERT_TRUE(waitUntil([&] {
            return (toolbar = shownWindowWhere([&](unsigned long window) {
                        return m_display.geometry(window).y() == region.y() + region.height() + 10;
                    })).has_value();
        })) << "no toolbar";
        const auto button = [&](int index, int dividers) {
            const QRect bar = m_display.geometry(*toolbar);
            return QPoint(bar.x() + 8 + 40 * index + 5 * dividers + 18, bar.y() + 8 + 16);
        };
        // A click that comes while the toolbar is still being placed is lost: click again.
        const int mainRowHeight = m_display.geometry(*toolbar).height();
        bool grew = false;
        for (int attempt = 0; attempt < 5 && !grew; ++attempt) {
            m_display.clickAt(button(3, 0));
            grew = QTest::qWaitFor([&] { return m_display.geometry(*toolbar).height() > mainRowHeight; }, 2000);
        }
        ASSERT_TRUE(grew) << "the arrow tool brings no option row";
        drag(QPoint(region.x() + 20, region.y() + 40), QPoint(region.x() + 100, region.y() + 40));
        ASSERT_TRUE(waitUntil([&] { return hasArrow(pixelsOf(PaintedWindow::rootPixels(m_display.get(), region))); }))
            << "no arrow drawn";

        ASSERT_TRUE(placedGeometry(*toolbar)) << "the toolbar kept moving";
        m_display.clickAt(button(c.index, c.dividers));
        ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen) && !m_display.isViewable(*toolbar); }))
            << "the overlay or the toolbar stayed up";
        ASSERT_EQ(m_first.state(), QProcess::Running) << "the application ended";
        if (c.index == 10) {
            ASSERT_TRUE(AppProcess::waitForLogLine("[capture] ocr"));
            std::optional<unsigned long> panel;
            EXPECT_TRUE(waitUntil([&] { return (panel = shownWindowWhere([](unsigned long) { return true; })).has_value(); }))
                << "no recognised text panel";
            // The panel shows at once and fills in once the text is read.
            EXPECT_TRUE(AppProcess::waitForLogLine("translate.ocr ended: completed")) << "the text was never read";
            if (panel && !restingLauncherImage(*panel, false).isNull())
                Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), m_display.geometry(*panel)), QStringLiteral("app-recognised-text"));
        } else {
            ASSERT_TRUE(waitUntil([&] { return holdsRegionWithArrow(newShot(shotsBefore)); }))
                << "no file with the region and the arrow";
            EXPECT_EQ(desktopShots().size(), shotsBefore.size() + 1);
        }
        if (c.index == 13) {
            std::optional<QByteArray> png;
            ASSERT_TRUE(waitUntil([&] { return (png = ClipboardOwner::read(QStringLiteral("image/png"))).has_value(); }))
                << "the clipboard offers no image/png";
            EXPECT_TRUE(holdsRegionWithArrow(QImage::fromData(*png)));
        }
        EXPECT_EQ(m_first.state(), QProcess::Running) << "the application ended";
    }
}

TEST_F(TavrixAppX11, ASaveTheDesktopRefusesKeepsTheCaptureOpenAndSaysWhyThenSavesOnceItCan)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(200, 200, 200, 100);
    const QRect region(250, 210, 120, 80);
    // White where the toast comes: the overlay shows it dimmed to a light grey there.
    FocusedTestWindow front(screen, 0xFFFFFF);
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    // A file where the Desktop folder should be: no write gets in, whoever runs the test.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QDir(desktop).removeRecursively();
    QFile blocker(desktop);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(waitForHotkeys());
    m_display.movePointer(QPoint(700, 600));
    ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
    m_display.movePointer(region.topLeft());
    m_display.press();
    m_display.movePointer(region.center());
    m_display.movePointer(region.bottomRight() + QPoint(1, 1));
    m_display.release();
    std::optional<unsigned long> toolbar;
    ASSERT_TRUE(waitUntil([&] {
        return (toolbar = shownWindowWhere([&](unsigned long window) {
                    return m_display.geometry(window).y() == region.y() + region.height() + 10;
                })).has_value();
    })) << "no toolbar";
    ASSERT_TRUE(placedGeometry(*toolbar)) << "the toolbar kept moving";
    const QRect bar = m_display.geometry(*toolbar);
    const QPoint save(bar.x() + 8 + 40 * 14 + 5 * 2 + 18, bar.y() + 8 + 16);

    m_display.clickAt(save);
    ASSERT_TRUE(AppProcess::waitForLogLine("[capture] save failed: ")) << "the save did not fail";
    const QByteArray log = AppProcess::log();
    const QByteArray failure = log.mid(log.indexOf("[capture] save failed: "));
    EXPECT_TRUE(failure.left(failure.indexOf('\n')).contains(std::strerror(EEXIST)) ||
                failure.left(failure.indexOf('\n')).contains(std::strerror(ENOTDIR)))
        << failure.left(failure.indexOf('\n')).toStdString();
    std::optional<unsigned long> toast;
    ASSERT_TRUE(waitUntil([&] {
        return (toast = shownWindowWhere([&](unsigned long window) {
                    return window != *toolbar && m_display.geometry(window) != screen;
                })).has_value();
    })) << "no toast was mapped";
    const std::optional<unsigned long> overlay = windowCovering(screen);
    ASSERT_TRUE(overlay.has_value()) << "the overlay went with the failed save";
    // The reason shows over the capture: the toast is above the overlay, and the screen holds
    // its dark capsule where it sits, not the dimmed white of the still under it. The toast
    // lasts under two seconds, so it is looked at at once.
    EXPECT_GT(stackPlace(*toast), stackPlace(*overlay)) << "the toast is under the capture's overlay";
    const QRect place = m_display.geometry(*toast);
    const QRect capsuleEnd(place.x() + 6, place.y() + place.height() / 2 - 2, 6, 4);
    QImage seen;
    const bool dark = QTest::qWaitFor(
        [&] {
            seen = PaintedWindow::rootPixels(m_display.get(), capsuleEnd);
            for (int y = 0; y < seen.height(); ++y)
                for (int x = 0; x < seen.width(); ++x)
                    if (QColor(seen.pixel(x, y)).lightness() > 60)
                        return false;
            return true;
        },
        1000);
    Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), place.adjusted(-20, -20, 20, 20)), QStringLiteral("capture-save-failed-toast"));
    EXPECT_TRUE(dark) << "the screen shows " << QColor(seen.pixel(0, 0)).name().toStdString()
                      << " where the toast's capsule should be";
    EXPECT_TRUE(m_display.isViewable(*toolbar)) << "the toolbar went with the failed save";
    EXPECT_EQ(logCount("[capture] close"), 0);

    ASSERT_TRUE(QFile::remove(desktop));
    m_display.clickAt(save);
    ASSERT_TRUE(waitUntil([&] { return desktopShots().size() == 1; })) << "the second save wrote nothing";
    EXPECT_TRUE(waitUntil([&] { return !windowCovering(screen) && !m_display.isViewable(*toolbar); }))
        << "the overlay or the toolbar stayed up after the save";
    const QImage written(QDir(desktop).filePath(desktopShots().first()));
    EXPECT_EQ(written.size(), region.size());
    EXPECT_EQ(m_first.state(), QProcess::Running) << "the application ended";
}

TEST_F(TavrixAppX11, ALongCaptureStitchesWhatTheWheelScrollsAndReopensItForACopy)
{
    const QRect area(300, 100, 400, 500);
    const QImage page = tavrix::test::scrollingPage(area.width(), 2000);
    FocusedTestWindow front;
    ScrollingWindow scrolling(area, page);
    const QRect region(340, 150, 300, 200);
    ASSERT_NO_FATAL_FAILURE(startLongCapture(front, region));

    const std::optional<int> top = scrollUntilStitched(region, scrolling, 4);
    ASSERT_TRUE(top) << "nothing stitched";
    EXPECT_EQ(logCount("[long] stitched offset="), 4);
    EXPECT_EQ(scrolling.offset, *top + 4 * ScrollingWindow::notch);
    std::optional<unsigned long> bar;
    ASSERT_TRUE(waitUntil([&] {
        return (bar = shownWindowWhere([&](unsigned long window) { return m_display.geometry(window).height() < 100; }))
            .has_value();
    })) << "no control bar";
    const std::optional<QPoint> done = restingAccentButton(m_display.geometry(*bar));
    ASSERT_TRUE(done) << "no Done button";
    m_display.clickAt(*done);
    ASSERT_TRUE(AppProcess::waitForLogLine("[long] finish"));

    std::optional<unsigned long> editor;
    ASSERT_TRUE(waitUntil([&] {
        return (editor = shownWindowWhere([](unsigned long window) { return !isOverrideRedirect(window); })).has_value();
    })) << "the stitched page was not reopened";
    const std::optional<QRect> placed = placedGeometry(*editor);
    ASSERT_TRUE(placed) << "the editor kept moving";
    const QRect shown = *placed;
    m_display.movePointer(shown.center());
    ASSERT_TRUE(waitUntil([&] { return !isOneColour(PaintedWindow::rootPixels(m_display.get(), shown)); }))
        << "the editor shows nothing";
    ASSERT_TRUE(m_display.doubleClick()) << "the first click was never delivered";
    ASSERT_TRUE(waitUntil([&] { return desktopShots().size() == 1; })) << "no file on the Desktop";
    const QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).filePath(desktopShots().first());
    QImage written;
    ASSERT_TRUE(waitUntil([&] { return !(written = QImage(file)).isNull(); }));
    EXPECT_GT(written.height(), region.height());
    const QRect rows(region.x() - area.x(), region.y() - area.y() + *top, region.width(),
                     region.height() + 4 * ScrollingWindow::notch);
    EXPECT_EQ(pixelsOf(written), pixelsOf(page.copy(rows)));
}

TEST_F(TavrixAppX11, EscapeWhileScrollingCancelsTheLongCaptureWithoutAFileOrAToast)
{
    const QRect area(300, 100, 400, 500);
    FocusedTestWindow front;
    ScrollingWindow scrolling(area, tavrix::test::scrollingPage(area.width(), 2000));
    const QRect region(340, 150, 300, 200);
    ASSERT_NO_FATAL_FAILURE(startLongCapture(front, region));
    ASSERT_TRUE(scrollUntilStitched(region, scrolling, 1)) << "nothing stitched";

    std::vector<unsigned long> outlineAndBar;
    for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
        if (m_display.isViewable(window))
            outlineAndBar.push_back(window);
    front.takeKeyPresses();
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(AppProcess::waitForLogLine("[long] cancel"));
    ASSERT_TRUE(waitUntil([&] {
        return std::none_of(outlineAndBar.begin(), outlineAndBar.end(), [&](unsigned long window) { return m_display.isViewable(window); });
    })) << "the outline or the bar stayed up";
    // A toast would have been mapped as they went.
    EXPECT_FALSE(shownWindowWhere([](unsigned long) { return true; })) << "a window of the application is on screen";
    EXPECT_FALSE(front.takeKeyPresses().contains(QStringLiteral("Escape"))) << "Escape reached the focused window";
    EXPECT_EQ(logCount("[long] finish"), 0);
    EXPECT_TRUE(desktopShots().isEmpty());
}

namespace {

// The 1440x900 screen shown as two monitors side by side before the application starts.
class TavrixAppSplitScreenX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(tavrix::test::splitScreenIntoTwoMonitors());
        TavrixAppX11::SetUp();
    }
};

// The application told to draw everything twice as large.
class TavrixAppScaledX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        m_extraEnvironment = {{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}};
        TavrixAppX11::SetUp();
    }
};

} // namespace

TEST_F(TavrixAppSplitScreenX11, AltAFreezesOnlyTheMonitorUnderThePointer)
{
    const QRect right(720, 0, 720, 900);
    const QRect area(900, 200, 200, 100);
    const QRect leftArea(100, 400, 100, 50);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), PaintedWindow::halfAndChecker(area.size(), kRed));
    PaintedWindow leftPicture(leftArea.topLeft(), PaintedWindow::halfAndChecker(leftArea.size(), kRed));
    ASSERT_NO_FATAL_FAILURE(freezeWithAltA(front, picture, area, QPoint(1000, 500), right));

    leftPicture.paint(PaintedWindow::halfAndChecker(leftArea.size(), kGreen));
    EXPECT_EQ(PaintedWindow::rootPixels(m_display.get(), leftArea).pixel(10, 10), kGreen) << "the left monitor froze too";

    escapeGivesTheScreenBack(front, picture, area, right);
}

TEST_F(TavrixAppScaledX11, AtScaleTwoTheOverlayKeepsEveryDevicePixel)
{
    freezeDragAndEscape();
}

TEST_F(TavrixAppX11, TheClipboardHistoryKeepsCopiesButNotSecretsAndPutsAChosenOneBack)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    ClipboardOwner first({QStringLiteral("UTF8_STRING=first")});
    ASSERT_TRUE(first.waitUntilServed(QStringLiteral("UTF8_STRING"))) << "the application never fetched the copy";
    ClipboardOwner second({QStringLiteral("UTF8_STRING=second")});
    ASSERT_TRUE(second.waitUntilServed(QStringLiteral("UTF8_STRING")));
    ClipboardOwner secret({QStringLiteral("UTF8_STRING=hunter2"), QStringLiteral("x-kde-passwordManagerHint=secret")});
    ASSERT_TRUE(secret.waitUntilServed(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_FALSE(secret.served().contains(QStringLiteral("UTF8_STRING"))) << "a secret's text is never fetched";
    // Authenticator links copied plainly, as for the authenticator's add sheet.
    for (const char *link : {"otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP&issuer=Example",
                             "otpauth-migration://offline?data=CjEKCkhlbGxvId6tvu8SBWFsaWNlGgdFeGFtcGxlIAEoATACEAEYASAA"}) {
        ClipboardOwner plain({QStringLiteral("UTF8_STRING=") + QLatin1String(link)});
        ASSERT_TRUE(plain.waitUntilServed(QStringLiteral("UTF8_STRING"))) << link;
    }

    // The left layer binds H to the clipboard history; the chord is pressed again until the
    // engine has grabbed it.
    const QSize panelSize(440, 544);
    bool reachedFront = true;
    for (int attempt = 0; attempt < 5 && reachedFront; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:h", "up:h", "up:Alt_L"}));
        reachedFront = front.waitForKeyPresses(2, 2000).contains(QStringLiteral("h"));
    }
    ASSERT_FALSE(reachedFront) << "the application never took Alt+H";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Alt+H showed no history panel";

    ASSERT_TRUE(XDisplay::postKeys({"down:Down", "up:Down", "down:Return", "up:Return"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Return left the panel on screen";
    EXPECT_EQ(ClipboardOwner::read(), QByteArray("first"));

    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    const QString index = AppPaths::clipboardStoreFile();
    EXPECT_EQ(tavrix::test::modeOf(index), 0600u);
    QFile file(index);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("first"));
    EXPECT_EQ(records.at(1).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("second"));
    QDirIterator written(TestHome::path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (written.hasNext()) {
        QFile any(written.next());
        if (!any.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = any.readAll();
        for (const char *kept : {"hunter2", "JBSWY3DPEHPK3PXP", "CjEKCkhlbGxvId6tvu8"})
            EXPECT_FALSE(bytes.contains(kept)) << kept << " in " << written.filePath().toStdString();
    }
}

TEST_F(TavrixAppX11, RightAltIOpensTheSystemMonitorAndEscapeGivesTheFocusBack)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    // The right layer binds I to the system monitor from the first start.
    const QSize panelSize(320, 300);
    const QString rightAlt = QStringLiteral("#%1").arg(m_display.keycodeAt("RALT"));
    ASSERT_TRUE(pressUntilTaken(front, "AD08", rightAlt)) << "the application never took Right Alt+I";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Right Alt+I showed no system monitor";
    EXPECT_TRUE(AppProcess::waitForLogLine("[sysmon] panel show"));
    QImage image;
    EXPECT_TRUE(waitUntil([&] {
        const auto window = shownWindow(panelSize);
        image = window ? m_display.image(*window) : QImage();
        return !image.isNull() && !isOneColour(image);
    })) << "the system monitor never painted";
    Snapshot::keep(image, QStringLiteral("sysmon-x11"));

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the system monitor on screen";
    EXPECT_FALSE(front.takeKeyPresses().contains(QStringLiteral("Escape"))) << "the panel had the keyboard";
    EXPECT_TRUE(front.keyboardIsBack());
}

TEST_F(TavrixAppX11, RightAltCOpensTheCalendarWhoseTitleOpensTheNavigator)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    // The right layer binds C to the calendar from the first start.
    const QString c = QStringLiteral("#%1").arg(m_display.keycodeAt("AB03"));
    const QSize panelSize(740, 486);
    bool reachedFront = true;
    for (int attempt = 0; attempt < 5 && reachedFront; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_R", "down:" + c, "up:" + c, "up:Alt_R"}));
        reachedFront = front.waitForKeyPresses(2, 2000).size() >= 2;
    }
    ASSERT_FALSE(reachedFront) << "the application never took Right Alt+C";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Right Alt+C showed no calendar";
    const unsigned long panel = *shownWindow(panelSize);
    const QImage card = restingLauncherImage(panel, false);
    ASSERT_EQ(card.size(), panelSize) << "the calendar's card did not come to rest";
    Snapshot::keepOnDark(card, QStringLiteral("app-calendar-panel"));

    // The month title sits at the card's top left, inside the 18-point inset.
    const QRect frame = m_display.geometry(panel);
    m_display.clickAt(frame.topLeft() + QPoint(18 + 40, 18 + 15));
    const auto navigator = [&]() -> std::optional<unsigned long> {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window).width() == 300)
                return window;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return navigator().has_value(); })) << "the title opened no navigator";
    const QRect popup = m_display.geometry(*navigator());
    EXPECT_GT(popup.top(), frame.top() + 18) << "the navigator opens below the title";
    // Once it has drawn itself, the gap between its header and the chips is its even dark ground.
    const auto drawn = [&] {
        const QImage image = m_display.image(*navigator());
        const QColor ground(28, 31, 41);
        for (int y = 8 + 16 + 30 + 3; y < 8 + 16 + 30 + 10; ++y)
            for (int x = 16; x < popup.width() - 16; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - ground.red()) > 2 || std::abs(pixel.blue() - ground.blue()) > 2)
                    return false;
            }
        return true;
    };
    ASSERT_TRUE(waitUntil(drawn)) << "the navigator never drew itself";
    Snapshot::keepOnDark(m_display.image(*navigator()), QStringLiteral("app-calendar-navigator"));

    // A month chip other than the month on show: below the arrow, the inset, the 30-point
    // header and the 12-point gap; four chips a row, 7 apart.
    const int chip = QDate::currentDate().month() == 1 ? 1 : 0;
    const double chipWidth = (300 - 2 * 16 - 3 * 7) / 4.0;
    m_display.clickAt(popup.topLeft() + QPoint(int(16 + chip * (chipWidth + 7) + chipWidth / 2), 8 + 16 + 30 + 12 + 18));
    EXPECT_TRUE(waitUntil([&] { return !navigator(); })) << "a month pick left the navigator open";
    ASSERT_TRUE(shownWindow(panelSize).has_value());
    const QRect monthPage(18, 60, 416, 360);
    EXPECT_TRUE(waitUntil([&] { return m_display.image(panel).copy(monthPage) != card.copy(monthPage); }))
        << "the pick did not change the month on show";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the calendar on screen";
    EXPECT_FALSE(front.takeKeyPresses().contains(QStringLiteral("Escape")));
    EXPECT_TRUE(front.keyboardIsBack());
}

namespace {

// Where the settings window's controls lie, read from the same view laid out in this process:
// the window's content is exactly that view.
struct SettingsSpots : test::SeparateSettingsFolders {
    QPoint sidebarRow(SettingsSection section)
    {
        fixture.view->setAttribute(Qt::WA_DontShowOnScreen);
        fixture.view->show();
        QCoreApplication::processEvents();
        const SettingsSidebarRow *row = fixture.view->sidebarRows()[int(settings_section::allCases().indexOf(section))];
        return row->mapTo(fixture.view.get(), row->rect().center());
    }

    QPoint control(SettingsSection section, const QString &name)
    {
        fixture.navigation.setSection(section);
        QCoreApplication::processEvents();
        const QWidget *widget = fixture.view->findChild<QWidget *>(name);
        return widget ? widget->mapTo(fixture.view.get(), QRect(QPoint(0, 0), widget->size()).center()) : QPoint();
    }

    // A control of the signed-out account page, in the window: the page laid out here over a
    // store of its own in the space the window gives it. Only what lies above the form's error
    // line keeps its place whatever the account's state.
    QRect accountControl(const QString &name)
    {
        sidebarRow(SettingsSection::account);
        const QWidget *slot = fixture.find<QWidget>(QStringLiteral("settings.page.account"));
        test::AccountFixture account;
        AccountSettingsView page(&account.account(), nullptr, account.scheduler, true);
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(slot->size());
        page.show();
        QCoreApplication::processEvents();
        const QWidget *widget = page.findChild<QWidget *>(name);
        return widget ? QRect(slot->mapTo(fixture.view.get(), widget->mapTo(&page, QPoint(0, 0))), widget->size()) : QRect();
    }

    test::SettingsFixture fixture;
};

// The application whose diagnostics report a test exports through the settings window.
class TavrixAppReportX11 : public TavrixAppX11 {
protected:
    // Opens the settings from the status menu and saves the report to `target` through Export's
    // dialog: the report's text, and the settings window's top left in `origin`.
    void exportReport(const QString &target, QPoint &origin, QByteArray &text)
    {
        ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
        SettingsSpots spots;
        m_display.clickAt(origin + spots.sidebarRow(SettingsSection::diagnostics));
        m_display.clickAt(origin + spots.control(SettingsSection::diagnostics, QStringLiteral("diagnostics.export")));
        std::optional<unsigned long> dialog;
        ASSERT_TRUE(waitUntil([&] {
            for (const unsigned long window : m_display.windowsOfProcess(m_first.processId())) {
                if (m_display.isViewable(window) && m_display.size(window) != settingsSize && m_display.activeWindow() == window)
                    dialog = window;
            }
            return dialog.has_value();
        })) << "Export opened no save dialog";
        QStringList keys{"down:Control_L", "down:a", "up:a", "up:Control_L"};
        for (const QChar c : target) {
            static const QHash<QChar, QString> named{{'/', "slash"}, {'.', "period"}, {'-', "minus"}};
            const QString name = named.value(c, c.isDigit() || c.isLower() ? QString(c) : QString(c.toLower()));
            if (c.isUpper() || c == '_')
                keys << "down:Shift_L" << "down:" + (c == '_' ? QStringLiteral("minus") : name) << "up:" + (c == '_' ? QStringLiteral("minus") : name)
                     << "up:Shift_L";
            else
                keys << "down:" + name << "up:" + name;
        }
        keys << "down:Return" << "up:Return";
        // The dialog may be named active a moment before its name field has the keyboard: the path
        // is typed again while the dialog stays open and nothing was written.
        bool written = false;
        for (int attempt = 0; attempt < 3 && !written; ++attempt) {
            ASSERT_TRUE(XDisplay::postKeys(keys));
            written = QTest::qWaitFor([&] { return QFile::exists(target); }, 5000);
            if (!written && !m_display.isViewable(*dialog))
                break;
        }
        ASSERT_TRUE(written) << "the report was not written";
        ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*dialog); }));
        QFile report(target);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        text = report.readAll();
    }
};

// The same with click and keystroke effects on for every take.
class TavrixAppClickFxX11 : public TavrixAppReportX11 {
protected:
    void SetUp() override
    {
        platform::Preferences(platform::Preferences::defaultPath()).set(QStringLiteral("recordClickFx"), true);
        TavrixAppReportX11::SetUp();
    }
};

} // namespace

TEST_F(TavrixAppReportX11, TheSettingsOpenFromTheStatusMenuExportAReportAndKeepAPrivacyChoice)
{
    const QString exports = TestHome::path() + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(exports));
    const QString target = exports + QStringLiteral("/report.txt");
    QPoint origin;
    QByteArray text;
    ASSERT_NO_FATAL_FAILURE(exportReport(target, origin, text));
    const QString appPreferences = platform::Preferences::defaultPath();
    SettingsSpots spots;
    EXPECT_EQ(tavrix::test::modeOf(target), 0600u);
    EXPECT_TRUE(text.startsWith("Tavrix Diagnostics\nGenerated: ")) << text.left(80).constData();
    EXPECT_TRUE(text.contains("[app] launch")) << "the report carries the recent log";
    EXPECT_FALSE(text.contains(TestHome::path().toUtf8())) << "the report shows the home folder";

    m_display.clickAt(origin + spots.sidebarRow(SettingsSection::privacy));
    m_display.clickAt(origin + spots.control(SettingsSection::privacy, QStringLiteral("settings.privacy.clipboard")));
    EXPECT_TRUE(waitUntil([&] { return platform::Preferences(appPreferences).boolValue(QStringLiteral("tv.clipboard.monitoring")) == false; }))
        << "monitoring was not switched off";

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(settingsSize); })) << "Escape left the settings window open";
}

// A setting changed while its folder takes no writes is said on screen, kept, written by itself
// once the folder takes writes again; one changed then is written by the quit.
TEST_F(TavrixAppX11, ASettingThatCannotBeSavedIsSaidAndWrittenOnceThereIsRoomAndAtQuit)
{
    QPoint origin;
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
    // Taken before the spots move this process's settings folder aside.
    const QString appPreferences = platform::Preferences::defaultPath();
    SettingsSpots spots;
    const QString folder = QFileInfo(appPreferences).path();
    const auto forced = [&] { return platform::Preferences(appPreferences).boolValue(HotkeyPreferences::forceLayoutCollisionsKey); };
    m_display.clickAt(origin + spots.sidebarRow(SettingsSection::shortcuts));
    const QPoint toggle = origin + spots.control(SettingsSection::shortcuts, QStringLiteral("settings.shortcuts.forceLayout"));
    QTest::qWait(500);
    const QRect screen(0, 0, 1440, 900);
    // The toast: a window other than the settings, which the screen shows.
    const auto toastShown = [&](const QImage &before) {
        std::optional<unsigned long> toast;
        if (!waitUntil([&] { return (toast = shownWindowWhere([&](unsigned long w) { return m_display.size(w) != settingsSize; })).has_value(); }))
            return false;
        const QRect place = m_display.geometry(*toast);
        return waitUntil([&] { return PaintedWindow::rootPixels(m_display.get(), place) != before.copy(place); });
    };
    {
        const QImage before = PaintedWindow::rootPixels(m_display.get(), screen);
        const test::BlockedDataFolder blocked(folder);
        m_display.clickAt(toggle);
        EXPECT_TRUE(toastShown(before)) << "nothing the user could see said that the setting was not saved";
    }
    EXPECT_TRUE(waitUntil([&] { return forced() == true; })) << "the setting was not written once its folder took writes";
    ASSERT_TRUE(waitUntil([&] { return !shownWindowWhere([&](unsigned long w) { return m_display.size(w) != settingsSize; }); }));
    {
        const QImage before = PaintedWindow::rootPixels(m_display.get(), screen);
        const test::BlockedDataFolder blocked(folder);
        m_display.clickAt(toggle);
        EXPECT_TRUE(toastShown(before));
    }
    EXPECT_EQ(AppProcess::terminate(m_first), 0);
    EXPECT_EQ(forced(), false) << "the quit did not write the setting";
}

namespace {

// The share of pixels of `region` in which two pictures differ by more than a rounding.
double differingShare(const QImage &a, const QImage &b, const QRect &region)
{
    int differing = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            differing += test::channelDistance(a.pixel(x, y) | 0xFF000000, b.pixel(x, y) | 0xFF000000) > 24 ? 1 : 0;
    return double(differing) / double(region.width() * region.height());
}

// The settings window on its language page and the launcher as this process draws them in one
// language, over settings of its own.
struct LanguageViews {
    QImage settingsImage;
    QImage launcherImage;
    QList<QRect> sidebarRows;
    QList<QRect> languageRows;

    // The sidebar's titles; its symbols come from whichever icon theme each process finds.
    QRect sidebarTitles() const
    {
        QRect all;
        for (const QRect &row : sidebarRows)
            all |= row;
        return all.adjusted(40, 0, 0, 0);
    }

    static LanguageViews drawnIn(const QString &code)
    {
        const test::SeparateSettingsFolders folders;
        platform::Preferences(platform::Preferences::defaultPath()).set(QStringLiteral("tv.lang"), code);
        LanguageViews views;
        test::SettingsFixture settings(SettingsSection::language);
        settings.view->setAttribute(Qt::WA_DontShowOnScreen);
        settings.view->show();
        QCoreApplication::processEvents();
        views.settingsImage = settings.view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        for (const SettingsSidebarRow *row : settings.view->sidebarRows())
            views.sidebarRows << QRect(row->mapTo(settings.view.get(), QPoint(0, 0)), row->size());
        for (const PickRow *row : settings.view->page()->findChildren<PickRow *>())
            views.languageRows << QRect(row->mapTo(settings.view.get(), QPoint(0, 0)), row->size());
        KeyboardPanelView launcher(settings.session, settings.themeStore, settings.scheduler, {});
        launcher.setAttribute(Qt::WA_DontShowOnScreen);
        launcher.show();
        QCoreApplication::processEvents();
        views.launcherImage = launcher.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        return views;
    }

    // The launcher's header beside its logo: the product's name and its tagline.
    static QRect launcherHeader()
    {
        const int left = int(KeyboardLayout::padding) + 60;
        const QSize size = KeyboardLayout::contentSize().toSize();
        return QRect(left, int(KeyboardLayout::padding), size.width() - left - 120, 60);
    }
};

} // namespace

// Chosen on the settings window's language page, a language takes over the window at once and
// the launcher shown next: their texts are drawn as this process draws them in that language.
TEST_F(TavrixAppX11, ALanguageChosenInTheSettingsTakesOverTheSettingsAndTheLauncher)
{
    ASSERT_TRUE(waitForHotkeys());
    const LanguageViews english = LanguageViews::drawnIn(QStringLiteral("en"));
    for (const char *code : {"de", "ru", "ja", "zh-Hant"}) {
        SCOPED_TRACE(code);
        const auto language = AppLanguages::fromRawValue(QString::fromLatin1(code));
        ASSERT_TRUE(language);
        QPoint origin;
        ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
        const unsigned long window = *shownWindow(test::StatusMenuSettings::windowSize);
        m_display.clickAt(origin + english.sidebarRows.value(int(settings_section::allCases().indexOf(SettingsSection::language))).center());
        const auto &languages = AppLanguages::allCases();
        const QRect row = english.languageRows.value(int(std::find(languages.begin(), languages.end(), *language) - languages.begin()));
        ASSERT_TRUE(QRect(QPoint(0, 0), test::StatusMenuSettings::windowSize).contains(row)) << "the row lies outside the window";
        m_display.clickAt(origin + row.center());

        const LanguageViews expected = LanguageViews::drawnIn(QString::fromLatin1(code));
        QImage shown;
        const bool followed = waitUntil([&] {
            shown = m_display.image(window).convertToFormat(QImage::Format_ARGB32);
            return shown.size() == expected.settingsImage.size() && differingShare(shown, expected.settingsImage, expected.sidebarTitles()) < 0.01;
        });
        EXPECT_TRUE(followed) << "the settings sidebar is not the one of " << code;
        if (followed) {
            EXPECT_GT(differingShare(shown, english.settingsImage, expected.sidebarTitles()), 0.02) << "the sidebar still reads English";
        }
        Snapshot::keep(shown, QStringLiteral("app-settings-language-") + QString::fromLatin1(code));

        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !shownWindow(test::StatusMenuSettings::windowSize); }));
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
        ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
        const unsigned long launcherWindow = *shownLauncher();
        const QRect header = LanguageViews::launcherHeader();
        QImage launcher;
        // The first paint may come well after the window is mapped on a loaded machine.
        const bool drawn = waitUntil([&] {
            launcher = m_display.image(launcherWindow).convertToFormat(QImage::Format_ARGB32);
            return launcher.size() == expected.launcherImage.size() && differingShare(launcher, expected.launcherImage, header) < 0.01;
        });
        EXPECT_TRUE(drawn) << "the launcher's tagline is not the one of " << code;
        if (drawn) {
            EXPECT_GT(differingShare(launcher, english.launcherImage, header), 0.02) << "the launcher's tagline still reads English";
        }
        Snapshot::keepOnDark(launcher, QStringLiteral("app-launcher-language-") + QString::fromLatin1(code));
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !shownLauncher(); }));
    }
}

TEST_F(TavrixAppClickFxX11, KeysTypedDuringATakeWithEffectsReachNeitherTheLogNorTheDiagnosticsReport)
{
    const QRect screen(0, 0, 1440, 900);
    FocusedTestWindow front(screen, 0x3060a0);
    unsigned long controlBar = 0;
    ASSERT_NO_FATAL_FAILURE(startRecordingTake(front, QRect(320, 220, 301, 201), controlBar));
    // The effects see the keys: the chord's pill comes up.
    ASSERT_TRUE(test::pillAfterChord(m_display, front, screen)) << "no keystroke pill";
    ASSERT_TRUE(XDisplay::postKeys({"down:Super_L", "down:k", "up:k", "up:Super_L", "down:Control_L", "down:e", "up:e", "up:Control_L",
                                    "down:z", "up:z", "down:q", "up:q", "down:x", "up:x", "down:j", "up:j", "down:v", "up:v",
                                    "down:Shift_L", "down:w", "up:w", "up:Shift_L", "down:Return", "up:Return"}));
    EXPECT_TRUE(front.waitForKeyPresses(12).contains(QStringLiteral("Return"))) << "the keys did not reach the window in front";
    const std::optional<QPoint> stop = redButton(controlBar);
    ASSERT_TRUE(stop) << "no Stop button";
    m_display.clickAt(*stop);
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_first.processId()));
    ASSERT_TRUE(AppProcess::waitForLogLine("capture.record ended: completed"));

    const QString exports = TestHome::path() + QStringLiteral("/exports");
    ASSERT_TRUE(QDir().mkpath(exports));
    QPoint origin;
    QByteArray report;
    ASSERT_NO_FATAL_FAILURE(exportReport(exports + QStringLiteral("/report.txt"), origin, report));
    EXPECT_TRUE(report.contains("[app] launch")) << "the report carries the recent log";
    const QByteArray log = AppProcess::log();
    for (const char *typed : {"⌃⇧⇥", "⇥", "⌘K", "⌃E", "zqxjv", "ZQXJV", "zqxjvW", "↩"}) {
        EXPECT_FALSE(log.contains(typed)) << "the log holds " << typed;
        EXPECT_FALSE(report.contains(typed)) << "the report holds " << typed;
    }
}

// The application with a stand-in browser as the default for web addresses in the test's XDG
// folders: it records what it is asked to open. The production origin is never contacted: no
// callback given here passes the state check, so no code is ever exchanged.
// The test's browser is the desktop's default for web addresses and notes each one it is given.
class TavrixAppBrowserX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        const QString home = TestHome::path();
        const QString browser = QFileInfo(test::xtestKeysProgram()).dir().filePath(QStringLiteral("tavrix-test-browser"));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.local/share/applications")));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config")));
        writeFile(home + QStringLiteral("/.local/share/applications/tavrix-test-browser.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + QFile::encodeName(browser) + ' '
                      + QFile::encodeName(visitedFile()) + " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        writeFile(home + QStringLiteral("/.config/mimeapps.list"),
                  "[Default Applications]\nx-scheme-handler/http=tavrix-test-browser.desktop\n"
                  "x-scheme-handler/https=tavrix-test-browser.desktop\n");
        TavrixAppX11::SetUp();
    }

    static void writeFile(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(text);
    }

    static QString visitedFile() { return TestHome::path() + QStringLiteral("/browser-visits.txt"); }
    static QStringList visited()
    {
        QFile file(visitedFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
};

class TavrixAppSignInX11 : public TavrixAppBrowserX11 {
protected:
    // The GitHub button reached from the e-mail field by the keyboard (password, register, Apple,
    // Google, GitHub: the disabled login button takes no focus), then Space; the browser's new
    // address once it has been asked to open one.
    void signInWithGitHub(const QPoint &email, QUrl &address)
    {
        const int before = int(visited().size());
        m_display.clickAt(email);
        QStringList keys;
        for (int i = 0; i < 5; ++i)
            keys << "down:Tab" << "up:Tab";
        keys << "down:space" << "up:space";
        ASSERT_TRUE(XDisplay::postKeys(keys));
        ASSERT_TRUE(waitUntil([&] { return visited().size() > before; })) << "the browser was not asked to open anything";
        address = QUrl(visited().back(), QUrl::StrictMode);
    }

    // The state of the sign-in the browser was sent to, after checking the address's shape: the
    // provider's path with one item, the return path to the service's own page and its five items.
    static QString stateOf(const QUrl &address)
    {
        EXPECT_EQ(address.path(), "/api/v3/auth/oauth/github/authorize");
        const QList<QPair<QString, QString>> items = QUrlQuery(address).queryItems(QUrl::FullyDecoded);
        EXPECT_EQ(items.size(), 1);
        if (items.size() != 1 || items.front().first != QStringLiteral("returnPath"))
            return {};
        const QUrl page(items.front().second);
        EXPECT_EQ(page.path(), "/auth/native");
        const QUrlQuery pageQuery(page);
        EXPECT_EQ(pageQuery.queryItems().size(), 5);
        EXPECT_EQ(pageQuery.queryItems().value(0).first, "client_id");
        return pageQuery.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    }

    // What the browser's redirect does: the desktop opens the address with its handler, here
    // found by xdg-open in the test's XDG folders with no desktop environment named.
    void openCallback(const QByteArray &query)
    {
        QProcess opener;
        QProcessEnvironment environment = sessionEnvironment();
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("DESKTOP_SESSION"));
        environment.insert(QStringLiteral("BROWSER"), QStringLiteral("false")); // no fallback to a real browser
        opener.setProcessEnvironment(environment);
        opener.setProcessChannelMode(QProcess::ForwardedChannels);
        opener.start(QStringLiteral("xdg-open"), {QStringLiteral("me.melnor.tavrix:/oauth2redirect/corvath?") + QString::fromLatin1(query)});
        ASSERT_TRUE(opener.waitForFinished(patienceMs));
        EXPECT_EQ(opener.exitCode(), 0) << "xdg-open found no handler for the callback";
    }

    // Pixels of the error line's red in the window (the Google mark's red is another).
    int errorPixels(unsigned long window) const
    {
        const QImage image = m_display.image(window);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                count += qRed(pixel) > 245 && std::abs(qGreen(pixel) - 107) < 12 && std::abs(qBlue(pixel) - 107) < 12;
            }
        return count;
    }

    // Whether `area` of the screen looks the same twice, a third of a second apart.
    bool restsAt(const QRect &area) const
    {
        const QImage first = PaintedWindow::rootPixels(m_display.get(), area);
        QTest::qWait(330);
        return first == PaintedWindow::rootPixels(m_display.get(), area);
    }
};

TEST_F(TavrixAppSignInX11, ABrowserSignInFromTheSettingsEndsOnlyByItsOwnCallback)
{
    QPoint origin;
    ASSERT_NO_FATAL_FAILURE(openSettingsFromTheStatusMenu(origin));
    const unsigned long settings = *shownWindow(settingsSize);
    const QRect window(origin, settingsSize);
    QPoint email;
    {
        SettingsSpots spots;
        email = origin + spots.accountControl(QStringLiteral("account.email")).center();
    }
    // The private bus has no Secret Service: the page opens on the keyring's message.
    ASSERT_TRUE(waitUntil([&] { return errorPixels(settings) > 10; })) << "the keyring's failure is not shown";

    QUrl address;
    ASSERT_NO_FATAL_FAILURE(signInWithGitHub(email, address));
    const QString state = stateOf(address);
    ASSERT_FALSE(state.isEmpty()) << address.toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return errorPixels(settings) == 0; })) << "starting a sign-in clears the message";
    EXPECT_FALSE(restsAt(window)) << "the GitHub mark gives way to a turning spinner";
    const QString entry = TestHome::path() + QStringLiteral("/.local/share/applications/me.melnor.tavrix-signin.desktop");
    EXPECT_EQ(tavrix::test::modeOf(entry), 0600u);
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QByteArray entryText = entryFile.readAll();
    EXPECT_TRUE(entryText.contains(("\nExec=" + test::tavrixExecutable() + " %u\n").toUtf8())) << entryText.constData();
    EXPECT_TRUE(entryText.contains("\nMimeType=x-scheme-handler/me.melnor.tavrix;\n")) << entryText.constData();
    QFile mimeapps(TestHome::path() + QStringLiteral("/.config/mimeapps.list"));
    ASSERT_TRUE(mimeapps.open(QIODevice::ReadOnly));
    const QByteArray defaults = mimeapps.readAll();
    EXPECT_TRUE(defaults.contains("x-scheme-handler/me.melnor.tavrix=me.melnor.tavrix-signin.desktop")) << defaults.constData();
    EXPECT_TRUE(defaults.contains("x-scheme-handler/https=tavrix-test-browser.desktop")) << "another default was lost";

    // The user turns the sign-in down in the browser, which sits in front of the settings.
    {
        FocusedTestWindow browserWindow;
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() != settings; }));
        ASSERT_NO_FATAL_FAILURE(openCallback("error=access_denied&state=" + QUrl::toPercentEncoding(state)));
        EXPECT_TRUE(waitUntil([&] { return m_display.activeWindow() == settings; })) << "the settings window did not come forward";
    }
    EXPECT_TRUE(waitUntil([&] { return restsAt(window); })) << "the spinner still turns";
    EXPECT_EQ(errorPixels(settings), 0) << "a cancelled sign-in shows no error";

    // A callback whose state belongs to no sign-in of ours fails the one that waits.
    ASSERT_NO_FATAL_FAILURE(signInWithGitHub(email, address));
    const QString secondState = stateOf(address);
    ASSERT_FALSE(secondState.isEmpty());
    EXPECT_NE(secondState, state);
    QString foreign = secondState;
    foreign[0] = foreign[0] == 'A' ? 'B' : 'A';
    const QByteArray foreignCallback = "error=access_denied&state=" + QUrl::toPercentEncoding(foreign);
    ASSERT_NO_FATAL_FAILURE(openCallback(foreignCallback));
    EXPECT_TRUE(waitUntil([&] { return errorPixels(settings) > 10; })) << "the sign-in failure is not shown";
    ASSERT_TRUE(waitUntil([&] { return restsAt(window); }));
    const QImage failed = m_display.image(settings);

    // The same callback again finds nothing waiting and changes nothing.
    const int dropped = logCount("callback arrived while no browser sign-in waited");
    ASSERT_NO_FATAL_FAILURE(openCallback(foreignCallback));
    EXPECT_TRUE(waitUntil([&] { return logCount("callback arrived while no browser sign-in waited") == dropped + 1; }));
    EXPECT_EQ(m_display.image(settings), failed);

    QFile log(TestHome::dataFolder() + QStringLiteral("/logs/tavrix.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    for (const QString &secret : {state, secondState, foreign})
        EXPECT_FALSE(logged.contains(secret.toUtf8())) << "the log holds a sign-in state";
    EXPECT_FALSE(logged.contains("oauth2redirect")) << "the log holds a callback";
    EXPECT_EQ(visited().size(), 2) << "nothing else was opened in the browser";
}

// Where the capture and favourites panels put their controls, measured on the same views made
// here. Without a compositor a panel's window is its card: window and view coordinates agree.
struct FavoritesSpots {

    FavoritesSpots()
    {
        store.add(QStringLiteral("https://one.example"), QStringLiteral("One"), {});
        layOut(capture);
        layOut(favorites);
    }
    // Hidden widgets lay out only what is asked, top down.
    static void layOut(QWidget &widget)
    {
        widget.ensurePolished();
        if (widget.layout())
            widget.layout()->activate();
        for (QWidget *child : widget.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            layOut(*child);
    }
    static QPoint centreOf(const QWidget &control, const QWidget &view)
    {
        return control.mapTo(&view, control.rect().center());
    }
    QPoint importButton() const { return centreOf(capture.importButton(), capture); }
    QPoint favoritesButton() const { return centreOf(capture.favoritesButton(), capture); }
    // The first row of the list, over its title.
    QPoint firstRow() const
    {
        const QPoint list = favorites.list().mapTo(&favorites, QPoint(0, 0));
        return list + QPoint(10 + 80, 8 + FavoriteRow::rowHeight / 2);
    }
    // The first entry of a popover menu, from the popover's top left.
    static QPoint firstMenuEntry(int menuWidth)
    {
        const favorites::PopoverMenuRow row(QStringLiteral("F"), {}, [] {}, false, favorites::PopoverMenuRow::Chip{"F", Qt::red});
        return {menuWidth / 2, PanelPopover::contentMargins(6).top() + row.sizeHint().height() / 2};
    }

    test::ManualScheduler scheduler;
    test::FakePasteboard pasteboard;
    FavoritesStore store{FavoritesStore::Storage::inMemory};
    BookmarkCaptureModel model;
    FavoritesPanelModel search;
    BookmarkCaptureView capture{model, store, scheduler, {[] {}, [] {}, [] {}, [](BookmarkBrowser) {}, [](FavoritesSync::Mode) {}}};
    FavoritesPanelView favorites{store, search, {store, scheduler, pasteboard, {}, [](const QString &) {}}, [] {}};
};

// Firefox in front, its page on a fake accessibility bus on the session bus, three bookmarks in
// its profile, and the test's browser as the default one.
class TavrixAppFavoritesX11 : public TavrixAppBrowserX11 {
protected:
    // No compositor: the windows have no shadow margin.
    static inline const QSize captureSize = ScaledPanelChrome::windowSize(BookmarkCaptureView::contentSize, 1.0, false);
    static inline const QSize favoritesSize = ScaledPanelChrome::windowSize(FavoritesPanelView::contentSize, 1.0, false);
    static inline const QString pageAddress = QStringLiteral("https://example.org/Page?q=1");

    void SetUp() override
    {
        const QString profile = QDir::homePath() + QStringLiteral("/.mozilla/firefox");
        ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/p")));
        writeFile(profile + QStringLiteral("/profiles.ini"), "[Profile0]\nName=default\nIsRelative=1\nPath=p\nDefault=1\n");
        {
            test::FirefoxPlacesFixture places(profile + QStringLiteral("/p/places.sqlite"));
            places.bookmark(test::FirefoxPlacesFixture::menu, 0, "Debian", QStringLiteral("https://www.debian.org/"));
            places.bookmark(test::FirefoxPlacesFixture::menu, 1, "Qt", QStringLiteral("https://www.qt.io/"));
            places.bookmark(test::FirefoxPlacesFixture::toolbar, 0, "Kernel", QStringLiteral("https://kernel.org/"));
            places.checkpoint();
        }
        using Browser = test::BrowserShapes::Browser;
        const qint64 ownPid = QCoreApplication::applicationPid();
        test::BrowserShapes::addWindow(m_tree, test::BrowserShapes::addApplication(m_tree, ownPid, Browser::firefox), Browser::firefox,
                                       test::BrowserShapes::frameName(Browser::firefox, QStringLiteral("Example Page")),
                                       {{pageAddress, QStringLiteral("Example Page")}});
        m_atspi.emplace(m_tree, m_bus.connect(), m_bus.connect(), std::vector<QDBusConnection>{m_bus.connect()}, m_bus.address());
        TavrixAppBrowserX11::SetUp();
    }

    static QJsonArray storedFavorites()
    {
        QFile file(AppPaths::favoritesStoreFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("favorites")).toArray();
    }

    // Alt+C, pressed again until the engine has taken it, and the capture panel's window.
    void openCapture(FocusedTestWindow &front, unsigned long &window, int patience = patienceMs)
    {
        ASSERT_TRUE(pressUntilTaken(front, "AB03")) << "the application never took Alt+C";
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownWindow(captureSize).has_value(); }, patience)) << "Alt+C showed no capture panel";
        window = *shownWindow(captureSize);
    }
    // Alt+C over the page in front, which fills the form, and Return, which keeps it.
    void keepTheFrontPage(FocusedTestWindow &front, unsigned long &window)
    {
        ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
        ASSERT_TRUE(AppProcess::waitForLogLine("[lifecycle] bookmark.prefill ended: completed")) << "the page was never read";
        ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
        ASSERT_TRUE(waitUntil([&] { return storedFavorites().size() == 1; })) << "Return saved nothing";
    }
    // A click at `spot` of `window` once its card has come to rest.
    void clickIn(unsigned long window, QPoint spot)
    {
        QImage previous;
        ASSERT_TRUE(waitUntil([&] {
            QTest::qWait(150);
            const QImage current = m_display.image(window);
            const bool rested = !current.isNull() && !isOneColour(current) && current == previous;
            previous = current;
            return rested;
        })) << "the card never came to rest";
        m_display.clickAt(m_display.geometry(window).topLeft() + spot);
    }
    // The viewable window of the application `width` wide (a popover menu), when one is mapped.
    // The popover menu over the capture panel: at least its made width, wider for a long title.
    std::optional<QRect> shownMenu() const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window) != captureSize && m_display.size(window).width() >= 180)
                return m_display.geometry(window);
        return std::nullopt;
    }

    test::FakeAccessibleTree m_tree;
    std::optional<test::FakeAtspiBus> m_atspi;
};

TEST_F(TavrixAppFavoritesX11, AltCKeepsTheFrontPageImportsFirefoxAndTheListOpensItInTheBrowser)
{
    FocusedTestWindow front({QStringLiteral("firefox"), test::BrowserShapes::frameName(test::BrowserShapes::Browser::firefox, "Example Page"),
                             QCoreApplication::applicationPid()});
    ASSERT_TRUE(waitForHotkeys());
    std::optional<FavoritesSpots> spots(std::in_place);
    unsigned long window = 0;

    ASSERT_NO_FATAL_FAILURE(keepTheFrontPage(front, window));
    const QJsonObject saved = storedFavorites().at(0).toObject();
    EXPECT_EQ(saved.value("url").toString(), pageAddress);
    EXPECT_EQ(saved.value("title").toString(), "Example Page");
    EXPECT_EQ(saved.value("group").toString(), "");
    const QString id = saved.value("id").toString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(QUuid(id).isNull());
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "saving left the panel up";

    // Import from Firefox through the import menu.
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->importButton()));
    ASSERT_TRUE(waitUntil([&] { return shownMenu().has_value(); })) << "the import button opened no menu";
    m_display.clickAt(shownMenu()->topLeft() + FavoritesSpots::firstMenuEntry(shownMenu()->width()));
    ASSERT_TRUE(waitUntil([&] { return storedFavorites().size() == 4; })) << "Firefox's bookmarks were not imported";

    // The list button trades the capture panel for the favourites; a click opens the page.
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->favoritesButton()));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize) && shownWindow(favoritesSize); })) << "no favourites panel";
    const unsigned long list = *shownWindow(favoritesSize);
    QStringList typing;
    for (const QChar letter : QStringLiteral("example"))
        typing << QStringLiteral("down:") + letter << QStringLiteral("up:") + letter;
    ASSERT_TRUE(XDisplay::postKeys(typing));
    ASSERT_NO_FATAL_FAILURE(clickIn(list, spots->firstRow()));
    ASSERT_TRUE(waitUntil([&] { return visited().contains(pageAddress); })) << visited().join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(favoritesSize); })) << "opening left the favourites up";

    // Escape in the favourites leads back to the capture panel; Escape there gives the keyboard back.
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->favoritesButton()));
    ASSERT_TRUE(waitUntil([&] { return shownWindow(favoritesSize).has_value(); }));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(favoritesSize) && shownWindow(captureSize); })) << "Escape did not lead back";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "Escape left the capture panel up";
    EXPECT_TRUE(front.keyboardIsBack());
    spots.reset();
}

// An import that would pass the favourites' read limit adds only what fits: the next start
// reads every favourite back, the user's own among them (a 116 MB file was set aside before).
TEST_F(TavrixAppFavoritesX11, AnImportPastTheReadLimitIsCutAndTheNextStartShowsEveryFavourite)
{
    FocusedTestWindow front({QStringLiteral("firefox"), test::BrowserShapes::frameName(test::BrowserShapes::Browser::firefox, "Example Page"),
                             QCoreApplication::applicationPid()});
    ASSERT_TRUE(waitForHotkeys());
    std::optional<FavoritesSpots> spots(std::in_place);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(keepTheFrontPage(front, window));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "saving left the panel up";

    // 12,000 bookmarks whose titles of control characters take six bytes a character when saved.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir::homePath() + "/.mozilla/firefox/p/places.sqlite").constData(), &db), SQLITE_OK);
    const int inserted = sqlite3_exec(
        db,
        "INSERT INTO moz_places (id, url, guid) WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 12000)"
        " SELECT 1000 + n, 'https://h' || n || '.example/', 'big' || n FROM r;"
        "INSERT INTO moz_bookmarks (type, fk, parent, position, title, guid) WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1"
        " FROM r LIMIT 12000) SELECT 1, 1000 + n, 5, n, replace(hex(zeroblob(1000)), '00', char(1)), 'bigmark' || n FROM r;",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(inserted, SQLITE_OK);

    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->importButton()));
    ASSERT_TRUE(waitUntil([&] { return shownMenu().has_value(); })) << "the import button opened no menu";
    m_display.clickAt(shownMenu()->topLeft() + FavoritesSpots::firstMenuEntry(shownMenu()->width()));
    // Read as the store reads it: a document of some 60 MB.
    const auto favourites = [] {
        QFile file(AppPaths::favoritesStoreFile());
        try {
            return file.open(QIODevice::ReadOnly) ? FavoritesDocument::decode(file.readAll()).favorites : QList<Favorite>();
        } catch (const JsonReader::Error &) {
            return QList<Favorite>();
        }
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return favourites().size() > 1000; }, 3 * patienceMs)) << "Firefox's bookmarks were not imported";
    const qsizetype kept = favourites().size();
    EXPECT_LT(kept, 12'000 + 4) << "the import was not cut";
    EXPECT_LE(QFileInfo(AppPaths::favoritesStoreFile()).size(), FavoritesStore::maxFileBytes);
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(captureSize); })) << "Escape left the capture panel up";

    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    start(m_first);
    ASSERT_TRUE(waitUntil([&] { return logCount("[hotkey] event tap installed") == 2; })) << "the second start got no hotkeys";
    // The panel comes once the store of some 60 MB is read back, which the sanitised build takes its time over.
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window, 3 * patienceMs));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->favoritesButton()));
    ASSERT_TRUE(waitUntil([&] { return shownWindow(favoritesSize).has_value(); })) << "no favourites panel";
    EXPECT_EQ(QDir(TestHome::dataFolder()).entryList({QStringLiteral("favorites.json.corrupt-*")}), QStringList());
    EXPECT_FALSE(AppProcess::log().contains("favorites.json")) << "the store had something to say about its file";
    const QList<Favorite> after = favourites();
    EXPECT_EQ(after.size(), kept);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.last().url, pageAddress) << "the user's own favourite is kept";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    spots.reset();
}

// SIGTERM while a Firefox import is still reading a database SQLite reads slowly (about a
// minute here): the read stops and the application ends within seconds (it once took minutes).
TEST_F(TavrixAppFavoritesX11, SigtermDuringASlowImportEndsTheApplicationPromptly)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(QDir::homePath() + "/.mozilla/firefox/p/places.sqlite").constData(), &db), SQLITE_OK);
    const int made = sqlite3_exec(db, test::FirefoxPlacesFixture::slowJoin(40'000).constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(made, SQLITE_OK);
    FocusedTestWindow front({QStringLiteral("firefox"), test::BrowserShapes::frameName(test::BrowserShapes::Browser::firefox, "Example Page"),
                             QCoreApplication::applicationPid()});
    ASSERT_TRUE(waitForHotkeys());
    std::optional<FavoritesSpots> spots(std::in_place);
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openCapture(front, window));
    ASSERT_NO_FATAL_FAILURE(clickIn(window, spots->importButton()));
    ASSERT_TRUE(waitUntil([&] { return shownMenu().has_value(); })) << "the import button opened no menu";
    m_display.clickAt(shownMenu()->topLeft() + FavoritesSpots::firstMenuEntry(shownMenu()->width()));
    // The private copy of the database lives while the read runs.
    const auto reading = [] {
        return !QDir(FirefoxPlaces::cacheFolder()).entryList({QStringLiteral("bookmarks-*")}, QDir::Dirs).isEmpty();
    };
    ASSERT_TRUE(waitUntil(reading)) << "the import never started";

    QElapsedTimer ending;
    ending.start();
    EXPECT_EQ(AppProcess::terminate(m_first), 0);
    EXPECT_LT(ending.elapsed(), 8'000) << "the application took " << ending.elapsed() << " ms to end";
    EXPECT_TRUE(AppProcess::log().contains("firefox: the read of places.sqlite was stopped at quit"));
    EXPECT_FALSE(reading()) << "the private copy was left behind";
    EXPECT_EQ(storedFavorites().size(), 0);
    spots.reset();
}

TEST_F(TavrixAppX11, RightAltTOpensTheToolboxWhoseJSONEditorFormatsAndKeepsEscape)
{
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));
    EXPECT_TRUE(AppProcess::waitForLogLine("[devtools] panel show"));

    const QRect frame = m_display.geometry(window);
    m_display.clickAt(frame.center());
    ASSERT_TRUE(XDisplay::postKeys({"down:bracketleft", "up:bracketleft", "down:1", "up:1", "down:comma", "up:comma", "down:2",
                                    "up:2", "down:bracketright", "up:bracketright"}));
    m_display.clickAt(frame.topLeft() + QPoint(24, 442));
    const QStringList copyAll{"down:Control_L", "down:a", "up:a", "down:c", "up:c", "up:Control_L"};
    const QByteArray formatted("[\n  1,\n  2\n]");
    // Format runs off the main thread: the text is copied again until the formatted one is in.
    EXPECT_TRUE(waitUntil([&] { return XDisplay::postKeys(copyAll) && ClipboardOwner::read() == formatted; }))
        << "Format did not reach the editor: " << ClipboardOwner::read().value_or("nothing").toStdString();

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    {
        // Another owner in between: the editor's copy must come from the panel still up.
        ClipboardOwner other({QStringLiteral("UTF8_STRING=other")});
        ASSERT_TRUE(other.owns());
    }
    EXPECT_TRUE(shownWindow(toolboxSize).has_value()) << "Escape in the editor closed the panel";
    ASSERT_TRUE(XDisplay::postKeys(copyAll));
    EXPECT_TRUE(waitUntil([&] { return ClipboardOwner::read() == formatted; })) << "the editor lost its text";

    ASSERT_TRUE(XDisplay::postKeys(rightAltT()));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(toolboxSize); })) << "Right Alt+T left the toolbox up";
    front.takeKeyPresses();
    EXPECT_TRUE(front.keyboardIsBack());
}

namespace {

// Where the JSON tool's Format and Minify stand in the toolbox's card: the same view laid out here.
struct JSONSpots {
    QPoint format, minify;

    JSONSpots()
    {
        test::devtools::ToolHarness harness;
        PanelPresentation presentation;
        DevToolsPanelView view(harness.services, presentation);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(440, 468);
        view.show();
        QCoreApplication::processEvents();
        auto *json = qobject_cast<JSONToolView *>(view.toolView());
        const auto at = [&view](QWidget &widget) { return widget.mapTo(&view, widget.rect().center()); };
        format = at(json->formatPill());
        minify = at(json->minifyPill());
    }
};

} // namespace

// A minified document of 5 MB, one line, pasted from another program goes in while a chord
// still answers at once; Format makes it many lines and Minify one again, each copied out whole.
TEST_F(TavrixAppX11, TheJSONToolTakesFormatsAndMinifiesAFiveMegabyteDocument)
{
    const QString minified = QStringLiteral("[") + QStringLiteral("{\"key\":12345,\"name\":\"value\"},").repeated(180'000)
        + QStringLiteral("{}]");
    const qsizetype roomy = 4 * minified.size();
    const DevJSON::Rewrite formatted = DevJSON::format(minified, 2, TextBound{roomy, roomy});
    ASSERT_TRUE(formatted.text);
    const QString file = TestHome::path() + QStringLiteral("/minified.json");
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(minified.toUtf8()) == minified.size());
    }
    const JSONSpots spots;
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));
    const QRect frame = m_display.geometry(window);
    // How long the launcher's chord takes to bring its window right after `before`; the toolbox,
    // which the launcher puts away, is back with its editor clicked afterwards.
    const auto launcherAnswersMs = [&](const std::function<bool()> &before) {
        QElapsedTimer answering;
        const bool started = before();
        answering.start();
        const bool shown = started && XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"})
            && waitUntil([&] { return shownLauncher().has_value(); });
        const qint64 elapsed = shown ? answering.elapsed() : patienceMs;
        if (!XDisplay::postKeys({"down:Escape", "up:Escape"}) || !waitUntil([&] { return !shownLauncher(); }))
            return qint64(patienceMs);
        if (!shownWindow(toolboxSize) && (!XDisplay::postKeys(rightAltT()) || !waitUntil([&] { return shownWindow(toolboxSize).has_value(); })))
            return qint64(patienceMs);
        m_display.clickAt(frame.center());
        return elapsed;
    };
    const auto click = [&](QPoint spot) {
        return [this, spot] {
            m_display.clickAt(spot);
            return true;
        };
    };
    m_display.clickAt(frame.center());
    // The sanitised build's chord takes a while of its own, and a machine running the other
    // tests beside it adds more to every step: 0.3 s at rest, up to 0.9 s during the work, were
    // seen. A step may add a second: work held on the main thread takes many (Format held it 11 s).
    // Within 0.3 s in all is the release build's figure.
    const qint64 idle = launcherAnswersMs([] { return true; });
    constexpr qint64 allowance = 1000;
    {
        ClipboardOwner owner({QStringLiteral("UTF8_STRING=@") + file});
        ASSERT_TRUE(owner.owns());
        // The clipboard history reads every new offer as it comes: the paste follows that read.
        ASSERT_TRUE(owner.waitUntilServed(QStringLiteral("UTF8_STRING")));
        const qint64 pasting = launcherAnswersMs([] { return XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"}); });
        EXPECT_LT(pasting - idle, allowance) << "the chord took " << pasting << " ms during the paste, " << idle << " ms before";
    }

    const QStringList copyAll{"down:Control_L", "down:a", "up:a", "down:c", "up:c", "up:Control_L"};
    const auto copied = [&] { return XDisplay::postKeys(copyAll) ? ClipboardOwner::read() : std::nullopt; };
    // Each look copies megabytes through the sanitised app, which a loaded machine makes slow.
    const auto holds = [&](const QString &text) { return QTest::qWaitFor([&] { return copied() == text.toUtf8(); }, 3 * patienceMs); };
    // The owner has gone: what is read now the editor copied.
    EXPECT_TRUE(holds(minified)) << "the paste did not go in whole";
    const qint64 formatting = launcherAnswersMs(click(frame.topLeft() + spots.format));
    EXPECT_LT(formatting - idle, allowance) << "the chord took " << formatting << " ms during Format, " << idle << " ms before";
    EXPECT_TRUE(holds(*formatted.text)) << "Format did not reach the editor";
    const qint64 minifying = launcherAnswersMs(click(frame.topLeft() + spots.minify));
    EXPECT_LT(minifying - idle, allowance) << "the chord took " << minifying << " ms during Minify, " << idle << " ms before";
    EXPECT_TRUE(holds(minified)) << "Minify did not reach the editor";
}

namespace {

// Key events that type `text` on a US layout: lower-case letters, digits and a few signs.
QStringList typing(const QString &text)
{
    static const QHash<QChar, QPair<QString, bool>> signs{
        {u'#', {QStringLiteral("numbersign"), true}}, {u'!', {QStringLiteral("exclam"), true}},
        {u' ', {QStringLiteral("space"), false}},     {u'.', {QStringLiteral("period"), false}},
        {u'\n', {QStringLiteral("Return"), false}},   {u'/', {QStringLiteral("slash"), false}},
        {u'-', {QStringLiteral("minus"), false}},     {u'_', {QStringLiteral("minus"), true}},
    };
    QStringList events;
    for (const QChar c : text) {
        const auto [key, shifted] = signs.value(c, {QString(c.toLower()), c.isUpper()});
        if (shifted)
            events << QStringLiteral("down:Shift_L");
        events << QStringLiteral("down:") + key << QStringLiteral("up:") + key;
        if (shifted)
            events << QStringLiteral("up:Shift_L");
    }
    return events;
}

// Where the QR tool's controls lie in the toolbox's card: the same view laid out here.
struct QRSpots {
    QPoint tab, text, save, readMode, choose, copyText;

    QRSpots()
    {
        test::devtools::ToolHarness harness;
        PanelPresentation presentation;
        DevToolsPanelView view(harness.services, presentation);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(440, 468);
        view.show();
        QCoreApplication::processEvents();
        const auto at = [&view](QWidget &widget) { return widget.mapTo(&view, widget.rect().center()); };
        tab = at(view.tabButton(DevToolsPanelView::Tab::qr));
        view.tabButton(DevToolsPanelView::Tab::qr).click();
        harness.scheduler.advance(1);
        QCoreApplication::processEvents();
        auto *qr = qobject_cast<QRToolView *>(view.toolView());
        qr->textField().setText(QStringLiteral("x"));
        QCoreApplication::processEvents();
        text = at(qr->textField());
        save = at(qr->savePill());
        readMode = at(qr->modeBar().chip(1));
        const std::optional<QImage> code = qr->code();
        qr->setDecodeMode(true);
        QCoreApplication::processEvents();
        choose = at(qr->choosePill());
        // Copy text stands where it stands once a code has been read.
        if (code) {
            QMimeData read;
            read.setImageData(*code);
            qr->drop(read);
            QCoreApplication::processEvents();
        }
        copyText = at(qr->copyTextPill());
    }
};

} // namespace

// The QR tool's Save PNG… and Choose image… open real, working dialogs: a typed path saves the
// code there, and the same path read back gives the text.
TEST_F(TavrixAppX11, TheQRToolSavesAndReadsThroughDialogsThatTakeATypedPath)
{
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));
    const QRSpots spots;
    const QPoint card = m_display.geometry(window).topLeft();
    m_display.clickAt(card + spots.tab);
    QTest::qWait(300);
    m_display.clickAt(card + spots.text);
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("hello-qr"))));
    QTest::qWait(300);
    const QString path = TestHome::path() + QStringLiteral("/qr-saved.png");
    const auto dialogShown = [&] {
        for (const unsigned long shown : m_display.windowsOfProcess(m_first.processId()))
            if (shown != window && m_display.isViewable(shown) && m_display.size(shown).width() > 300)
                return true;
        return false;
    };
    const auto typePathIntoDialog = [&] {
        ASSERT_TRUE(waitUntil(dialogShown)) << "no dialog came up";
        QTest::qWait(500);
        ASSERT_TRUE(XDisplay::postKeys(QStringList{"down:Control_L", "down:a", "up:a", "up:Control_L"} + typing(path)
                                       + QStringList{"down:Return", "up:Return"}));
        ASSERT_TRUE(waitUntil([&] { return !dialogShown(); })) << "the dialog stayed up";
    };

    m_display.clickAt(card + spots.save);
    ASSERT_NO_FATAL_FAILURE(typePathIntoDialog());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path).size() > 0; })) << "nothing was saved at the typed path";
    EXPECT_FALSE(QImage(path).isNull());

    m_display.clickAt(card + spots.readMode);
    QTest::qWait(300);
    m_display.clickAt(card + spots.choose);
    ASSERT_NO_FATAL_FAILURE(typePathIntoDialog());
    QTest::qWait(500);
    m_display.clickAt(card + spots.copyText);
    EXPECT_TRUE(waitUntil([&] { return ClipboardOwner::read() == QByteArray("hello-qr"); }))
        << "the code read back is " << ClipboardOwner::read().value_or("nothing").toStdString();
}

TEST_F(TavrixAppX11, TheToolboxEyedropperCoversTheScreenAndEscapeLeavesTheToolboxOpen)
{
    FocusedTestWindow front;
    unsigned long window = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, window));

    // The colour tab (the fifth label of the tab bar), then the eyedropper at the end of its input row.
    const QRect frame = m_display.geometry(window);
    m_display.clickAt(frame.topLeft() + QPoint(254, 51));
    QTest::qWait(300);
    m_display.clickAt(frame.topLeft() + QPoint(440 - 14 - 15, 80 + 14 + 18));
    const QRect screen(0, 0, 1440, 900);
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "the eyedropper put up no overlay";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen); })) << "Escape left the overlay up";
    QTest::qWait(500);
    EXPECT_TRUE(shownWindow(toolboxSize).has_value()) << "the sampler's Escape closed the toolbox";
}

// The weather with one saved place, its forecast service on a loopback host the application
// does not trust, and no system bus to ask for the device's position.
class TavrixAppWeatherX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        platform::Preferences preferences(platform::Preferences::defaultPath());
        WeatherSettings(preferences).setPlaces({{QStringLiteral("Oslo"), 59.9139, 10.7522}});
        const QUrl origin = m_weatherHost.url(QStringLiteral("/"));
        m_extraEnvironment = {
            {QStringLiteral("TAVRIX_WEATHER_BASE"), origin.scheme() + QStringLiteral("://") + origin.authority()},
            {QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_runtime.path() + QStringLiteral("/no-system-bus")},
        };
        TavrixAppX11::SetUp();
    }

    // The panel's pixels once two grabs a quarter second apart agree.
    QImage settledImage(unsigned long window) const
    {
        QImage previous;
        QImage current;
        waitUntil([&] {
            current = m_display.image(window);
            const bool same = !current.isNull() && current == previous;
            previous = current;
            if (!same)
                QTest::qWait(250);
            return same;
        });
        return current;
    }

    tavrix::test::LoopbackHttpsServer m_weatherHost{[](const tavrix::test::LoopbackHttpsServer::Request &) {
        return tavrix::test::LoopbackHttpsServer::response(200, "{}");
    }};
};

TEST_F(TavrixAppWeatherX11, RightAltWShowsTheWeatherPagesAndEscapeGivesTheFocusBack)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    const QSize panelSize(380, 640);
    ASSERT_TRUE(pressUntilTaken(front, "AD02", QStringLiteral("Alt_R"))) << "the application never took Right Alt+W";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Right Alt+W showed no weather panel";
    const unsigned long panel = *shownWindow(panelSize);
    Snapshot::keep(settledImage(panel), QStringLiteral("x11-weather-location-refused"));

    ASSERT_TRUE(XDisplay::postKeys({"down:Right", "up:Right"}));
    EXPECT_TRUE(AppProcess::waitForLogLine("[weather] GET 127.0.0.1")) << "the saved place's request never left";
    EXPECT_TRUE(AppProcess::waitForLogLine("[weather] fetch failed: URLError 6")) << "the untrusted host was not refused";
    EXPECT_EQ(m_weatherHost.requestCount(), 0) << "nothing may be asked of a host whose certificate is not trusted";
    Snapshot::keep(settledImage(panel), QStringLiteral("x11-weather-failure"));

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the weather panel on screen";
    EXPECT_TRUE(front.keyboardIsBack());
}

namespace {

// The key events that type `text` on the US layout of the test display.
QStringList keysTyping(const QString &text)
{
    static const QHash<QChar, QString> named{{'/', "slash"}, {'-', "minus"}, {'.', "period"}, {'_', "underscore"}};
    QStringList events;
    for (const QChar c : text) {
        const bool shifted = c.isUpper() || c == '_';
        const QString key = named.value(c, QString(c.toLower()));
        if (shifted)
            events << "down:Shift_L";
        events << "down:" + key << "up:" + key;
        if (shifted)
            events << "up:Shift_L";
    }
    return events;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(TavrixAppX11, AltPConvertsAPastedPhotoIntoDownloadsAndRevealsIt)
{
    FocusedTestWindow front;
    QDBusConnection service = m_bus.connect();
    FakeFileManager fileManager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // Stored 1200 × 800 and turned by its orientation, with a position and a red block in the
    // corner a viewer sees top-left.
    const QString photo = TestHome::path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(ImageFixtures::write(photo, ImageFixtures::jpeg(ImageFixtures::withCameraMetadata(ImageFixtures::cornerPhoto(1200, 800, 6)))));
    ASSERT_TRUE(waitForHotkeys());

    // The card alone: without a compositing manager the window has no shadow margin.
    const QSize panelSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0, false);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Alt+P showed no image tools";
    EXPECT_TRUE(AppProcess::waitForLogLine("[imgtools] panel show"));
    const QPoint card = m_display.geometry(*shownWindow(panelSize)).topLeft();

    ClipboardOwner copied({QStringLiteral("text/uri-list=") + QString::fromUtf8(QUrl::fromLocalFile(photo).toEncoded())});
    ASSERT_TRUE(copied.owns());
    m_display.clickAt(card + imageToolsPastePill);
    QImage image;
    ASSERT_TRUE(waitUntil([&] {
        image = m_display.image(*shownWindow(panelSize));
        const QColor thumbnail = image.pixelColor(imageToolsThumbnail);
        return thumbnail.red() > 100 && thumbnail.green() > 100;
    })) << "the pasted photo did not load";
    Snapshot::keep(image, QStringLiteral("imgtools-loaded-x11"));

    m_display.clickAt(card + imageToolsExportPill);
    const QString written = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(written); })) << "no photo.jpg in Downloads";
    EXPECT_EQ(tavrix::test::modeOf(written), 0600u);
    ImageTools::start();
    const vips::VImage exported = ImageFixtures::decode(fileContents(written));
    EXPECT_EQ(exported.width(), 800);
    EXPECT_EQ(exported.height(), 1200);
    EXPECT_TRUE(ImageFixtures::isRedAt(exported, 20, 20));
    EXPECT_EQ(exported.get_typeof("exif-ifd3-GPSLatitude"), 0u);
    const QString orientation = ImageFixtures::field(exported, "exif-ifd0-Orientation");
    EXPECT_TRUE(orientation.isEmpty() || orientation.startsWith(QLatin1Char('1'))) << orientation.toStdString();

    m_display.clickAt(card + imageToolsRevealButton);
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(written).toEncoded());
    EXPECT_TRUE(waitUntil([&] { return fileManager.calls.contains(QStringLiteral("items ") + uri); })) << fileManager.calls.join('\n').toStdString();

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(panelSize); })) << "Escape left the image tools on screen";
    EXPECT_TRUE(front.keyboardIsBack());
}

namespace {

// The application's runtime folder on a filesystem with no block left, as on a full disk.
class TavrixAppFullRuntimeX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        m_first.setChildProcessModifier(test::FullFilesystem::over(m_runtime.path()));
        TavrixAppX11::SetUp();
    }
};

} // namespace

// libvips' vector code would be mapped through a file in the full runtime folder, whose first
// write faults: the image tools load and export a photo all the same, and the application lives.
TEST_F(TavrixAppFullRuntimeX11, TheImageToolsLoadAndExportAPhotoWhenTheRuntimeFolderIsFull)
{
    FocusedTestWindow front;
    const QString photo = TestHome::path() + QStringLiteral("/full.jpg");
    ASSERT_TRUE(ImageFixtures::write(photo, ImageFixtures::jpeg(ImageFixtures::cornerPhoto(1200, 800, 1))));
    ASSERT_TRUE(waitForHotkeys()) << "the application did not start in its namespace";

    const QSize panelSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0, false);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Alt+P showed no image tools";
    const QPoint card = m_display.geometry(*shownWindow(panelSize)).topLeft();

    ClipboardOwner copied({QStringLiteral("text/uri-list=") + QString::fromUtf8(QUrl::fromLocalFile(photo).toEncoded())});
    ASSERT_TRUE(copied.owns());
    m_display.clickAt(card + imageToolsPastePill);
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = shownWindow(panelSize);
        return shown && m_display.image(*shown).pixelColor(imageToolsThumbnail).red() > 100;
    })) << "the pasted photo did not load";

    m_display.clickAt(card + imageToolsExportPill);
    const QString written = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/full.jpg");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(written); })) << "no full.jpg in Downloads";
    const vips::VImage exported = ImageFixtures::decode(fileContents(written));
    EXPECT_EQ(exported.width(), 1200);
    EXPECT_TRUE(ImageFixtures::isRedAt(exported, 20, 20));
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

// A quick click on the card's header leaves the panel where it is; a drag there moves it.
TEST_F(TavrixAppX11, AShortClickOnAPanelsBackgroundLeavesItInPlace)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    const QSize panelSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0, false);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Alt+P showed no image tools";
    const unsigned long window = *shownWindow(panelSize);
    const std::optional<QRect> placed = placedGeometry(window);
    ASSERT_TRUE(placed) << "the panel kept moving";
    const QPoint header = placed->topLeft() + QPoint(220, 20);

    // The window manager takes the pointer in its own time: the pointer goes on moving for a
    // while, and the panel must not follow it.
    ASSERT_TRUE(m_display.clickAt(header));
    bool stuck = false;
    for (int step = 1; step <= 15 && !stuck; ++step) {
        m_display.movePointer(header + QPoint(10 * step, 6 * step));
        stuck = QTest::qWaitFor([&] { return m_display.geometry(window) != *placed; }, 100);
    }
    EXPECT_FALSE(stuck) << "the panel followed the pointer after a click";
    if (stuck)
        m_display.click(); // ends the move
    ASSERT_TRUE(waitUntil([&] { return placedGeometry(window).has_value(); }));
    const QRect resting = *placedGeometry(window);

    const QPoint grip = resting.topLeft() + QPoint(220, 20);
    m_display.movePointer(grip);
    m_display.press();
    bool followed = false;
    for (int step = 1; step <= 40 && !followed; ++step) {
        m_display.movePointer(grip + QPoint(4 * step, 2 * step));
        followed = QTest::qWaitFor([&] { return m_display.geometry(window).x() > resting.x() + 20; }, 100);
    }
    m_display.release();
    EXPECT_TRUE(followed) << "a drag of the header did not move the panel";
}

TEST_F(TavrixAppX11, TheScratchpadTheDropShelfAndGoToFolderOpenByTheirChords)
{
    FocusedTestWindow front;
    QDBusConnection service = m_bus.connect();
    FakeFileManager fileManager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ASSERT_TRUE(waitForHotkeys());

    // Alt+N: the note is written as the panel goes.
    const QSize scratchpad(380, 440);
    ASSERT_TRUE(pressUntilTaken(front, "AB06")) << "the application never took Alt+N";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(scratchpad).has_value(); })) << "Alt+N showed no scratchpad";
    ASSERT_TRUE(XDisplay::postKeys(keysTyping(QStringLiteral("hello")) << "down:Escape" << "up:Escape"));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(scratchpad); })) << "Escape left the scratchpad on screen";
    const QString note = AppPaths::scratchpadFile();
    EXPECT_TRUE(waitUntil([&] { return fileContents(note) == R"({"text":"hello"})"; })) << fileContents(note).constData();
    EXPECT_EQ(tavrix::test::modeOf(note), 0600u);

    // Alt+B: the stash button parks what another client copied.
    const QSize shelf(340, 460);
    ASSERT_TRUE(pressUntilTaken(front, "AB05")) << "the application never took Alt+B";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(shelf).has_value(); })) << "Alt+B showed no drop shelf";
    ClipboardOwner parked({QStringLiteral("UTF8_STRING=parked")});
    ASSERT_TRUE(parked.owns());
    // The stash button sits at the footer's left end.
    const QRect window = m_display.geometry(*shownWindow(shelf));
    m_display.clickAt(window.topLeft() + QPoint(40, 437));
    const QString shelfFile = AppPaths::dropShelfFile();
    ASSERT_TRUE(waitUntil([&] {
        const QJsonArray items = QJsonDocument::fromJson(fileContents(shelfFile)).array();
        return items.size() == 1;
    })) << fileContents(shelfFile).constData();
    const QJsonObject kind = QJsonDocument::fromJson(fileContents(shelfFile)).array().at(0).toObject().value("kind").toObject();
    EXPECT_EQ(kind.value("text").toObject().value("_0").toString(), QStringLiteral("parked"));

    // Alt+.: a typed folder goes to the file manager and is remembered.
    const QString target = TestHome::path() + QStringLiteral("/Target-folder");
    ASSERT_TRUE(QDir().mkpath(target));
    const QSize goToFolder(460, 340);
    ASSERT_TRUE(pressUntilTaken(front, "AB09")) << "the application never took Alt+.";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(goToFolder).has_value(); })) << "Alt+. showed no go-to-folder panel";
    EXPECT_FALSE(shownWindow(shelf)) << "one tool panel at a time";
    ASSERT_TRUE(XDisplay::postKeys(keysTyping(target) << "down:Return" << "up:Return"));
    const QString uri = QString::fromUtf8(QUrl::fromLocalFile(target).toEncoded());
    EXPECT_TRUE(waitUntil([&] { return fileManager.calls.contains(QStringLiteral("folders ") + uri); })) << fileManager.calls.join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(goToFolder); })) << "the panel stayed after opening";

    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    const QJsonObject preferences =
        QJsonDocument::fromJson(fileContents(TestHome::path() + QStringLiteral("/.config/Tavrix/preferences.json"))).object();
    EXPECT_EQ(preferences.value("goToFolderRecents").toObject().value("value").toArray(), QJsonArray{target});
}

namespace {

// What the editor in front holds, copied out: nothing when it is empty.
std::optional<QByteArray> copiedOut()
{
    if (!XDisplay::postKeys({"down:Control_L", "down:a", "up:a", "down:c", "up:c", "up:Control_L"}))
        return std::nullopt;
    std::optional<QByteArray> copied;
    return QTest::qWaitFor([&] { return (copied = ClipboardOwner::read()).has_value(); }, 3000) ? copied : std::nullopt;
}

// Pastes from `paste`, each offer's owner (CLIPBOARD's, or PRIMARY's) answering one and then
// two requests and leaving, as `xclip -loops` does (the history has read the clipboard's offer
// before each paste), then an owner that stays. The application lives through each, and the
// editor then holds whole offers only, the last one among them.
void pasteFromLeavingOwners(const QProcess &app, bool primary, const std::function<void()> &paste)
{
    for (int requests = 1; requests <= 2; ++requests) {
        ClipboardOwner owner({QStringLiteral("UTF8_STRING=offer%1").arg(requests)}, primary, requests);
        ASSERT_TRUE(owner.owns());
        if (!primary) {
            ASSERT_TRUE(owner.waitUntilServed(QStringLiteral("TARGETS"))) << "the history never read the offer";
        }
        paste();
        ASSERT_TRUE(owner.waitUntilLeft()) << "the owner was asked fewer than " << requests << " times";
        QTest::qWait(500);
        ASSERT_EQ(app.state(), QProcess::Running) << "a paste whose owner left after " << requests << " answers ended the application";
    }
    ClipboardOwner staying({QStringLiteral("UTF8_STRING=kept")}, primary);
    ASSERT_TRUE(staying.owns());
    paste();
    const QRegularExpression whole(QStringLiteral("^(offer1)?(offer2)?kept$"));
    std::optional<QByteArray> held;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (held = copiedOut()) && whole.match(QString::fromUtf8(*held)).hasMatch(); }, patienceMs))
        << held.value_or("nothing").constData();
}

} // namespace

// The scratchpad and the toolbox's JSON editor paste another program's offer whose owner
// leaves midway: what it offered goes in, or nothing.
TEST_F(TavrixAppX11, APasteWhoseOwnerLeavesMidwayInsertsWhatWasOfferedOrNothing)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    const auto controlV = [] { ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"})); };

    const QSize scratchpad(380, 440);
    ASSERT_TRUE(pressUntilTaken(front, "AB06")) << "the application never took Alt+N";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(scratchpad).has_value(); })) << "Alt+N showed no scratchpad";
    ASSERT_NO_FATAL_FAILURE(pasteFromLeavingOwners(m_first, false, controlV)) << "in the scratchpad";

    unsigned long toolbox = 0;
    ASSERT_NO_FATAL_FAILURE(openToolbox(front, toolbox));
    m_display.clickAt(m_display.geometry(toolbox).center());
    ASSERT_NO_FATAL_FAILURE(pasteFromLeavingOwners(m_first, false, controlV)) << "in the JSON editor";
}

// A minified document of 6 MB, one line, pasted into the scratchpad leaves the app answering:
// the clipboard history's chord right after the paste, the scratchpad shown again and a letter
// typed into the long line each answer within a second, and the note is saved whole.
TEST_F(TavrixAppX11, TheScratchpadTakesASixMegabyteLineAndStaysResponsive)
{
    const QString line = QStringLiteral("[") + QStringLiteral("{\"key\":12345,\"name\":\"value\"},").repeated(215'000)
        + QStringLiteral("{}]");
    ASSERT_GT(line.size(), 6'000'000);
    const QString file = TestHome::path() + QStringLiteral("/minified.json");
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(line.toUtf8()) == line.size());
    }
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    const QSize scratchpad(380, 440);
    const QSize history(440, 544);
    // How long a left-Alt chord at `key` takes to bring up a window of `size`, right after
    // `before`; the window is first gone, from the hide the last chord began.
    const auto answersMs = [&](const std::function<bool()> &before, const char *key, QSize size) {
        const QString chord = QStringLiteral("#%1").arg(m_display.keycodeAt(key));
        if (!waitUntil([&] { return !shownWindow(size); }))
            return qint64(patienceMs);
        QElapsedTimer answering;
        const bool started = before();
        answering.start();
        const bool shown = started && XDisplay::postKeys({"down:Alt_L", "down:" + chord, "up:" + chord, "up:Alt_L"})
            && waitUntil([&] { return shownWindow(size).has_value(); });
        return shown ? answering.elapsed() : qint64(patienceMs);
    };
    const auto nothing = [] { return true; };
    ASSERT_TRUE(pressUntilTaken(front, "AB06")) << "the application never took Alt+N";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(scratchpad).has_value(); })) << "Alt+N showed no scratchpad";
    // The sanitised build's chord takes a while of its own: each step may add a second to the
    // chord at rest; work held on the main thread takes many (the paste held it over 30 s).
    const qint64 idle = answersMs(nothing, "AC06", history);
    ASSERT_LT(idle, patienceMs) << "Alt+H showed no clipboard history";
    ASSERT_LT(answersMs(nothing, "AB06", scratchpad), patienceMs) << "Alt+N did not bring the scratchpad back";
    constexpr qint64 allowance = 1000;
    {
        ClipboardOwner owner({QStringLiteral("UTF8_STRING=@") + file});
        ASSERT_TRUE(owner.owns());
        // The clipboard history reads every new offer as it comes: the paste follows that read.
        ASSERT_TRUE(owner.waitUntilServed(QStringLiteral("UTF8_STRING")));
        const qint64 pasting =
            answersMs([] { return XDisplay::postKeys({"down:Control_L", "down:v", "up:v", "up:Control_L"}); }, "AC06", history);
        EXPECT_LT(pasting - idle, allowance) << "the history's chord took " << pasting << " ms after the paste, " << idle << " ms at rest";
        const qint64 showing = answersMs(nothing, "AB06", scratchpad);
        EXPECT_LT(showing - idle, allowance) << "the scratchpad took " << showing << " ms to come back, " << idle << " ms at rest";
    }
    const qint64 typing = answersMs([] { return XDisplay::postKeys({"down:x", "up:x"}); }, "AC06", history);
    EXPECT_LT(typing - idle, allowance) << "the history's chord took " << typing << " ms after a typed letter, " << idle << " ms at rest";

    // The letter went in after the pasted line, and the note holds both once written.
    const auto saved = [] { return ScratchpadDoc::decode(fileContents(AppPaths::scratchpadFile())); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return saved() == line + QStringLiteral("x"); }, 3 * patienceMs))
        << "the note was not saved whole: " << saved().value_or(QStringLiteral("nothing")).size() << " characters";
}

// Qt's own edit menu of a panel's text field is a window of its own, not drawn inside the
// panel's card and cut off at its edge, and is drawn on the panels' dark menu ground, not in the
// field's white ink over the desktop's pale grey.
TEST_F(TavrixAppX11, TheScratchpadsEditMenuIsAWindowOnTheMenusDarkGround)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    const QSize scratchpad(380, 440);
    ASSERT_TRUE(pressUntilTaken(front, "AB06")) << "the application never took Alt+N";
    std::optional<unsigned long> pad;
    ASSERT_TRUE(waitUntil([&] { return (pad = shownWindow(scratchpad)).has_value(); })) << "Alt+N showed no scratchpad";

    QList<unsigned long> before;
    for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
        if (m_display.isViewable(window))
            before.append(window);
    ASSERT_TRUE(m_display.clickAt(m_display.geometry(*pad).center(), 3));
    std::optional<unsigned long> menu;
    ASSERT_TRUE(waitUntil([&] { return (menu = shownWindowWhere([&](unsigned long window) { return !before.contains(window); })).has_value(); }))
        << "a right click in the scratchpad opened no menu window";
    const auto darkShare = [](const QImage &image) {
        qsizetype dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 80;
        return image.isNull() ? 0.0 : double(dark) / double(image.width() * image.height());
    };
    double seen = 0;
    EXPECT_TRUE(waitUntil([&] { return (seen = darkShare(m_display.image(*menu))) > 0.6; }))
        << "only " << seen * 100 << " % of the menu is dark";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
}

namespace {

// The left layer binds J to the colour picker before the application starts; the chord has
// no seeded binding.
class TavrixAppColorPickerX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        bindBeforeStart(QStringLiteral("J"), ActionRef::feature(FeatureID::colorPicker), QStringLiteral("Colour picker"));
        TavrixAppX11::SetUp();
    }

    // The picker's display while it is on screen: a viewable window of its width.
    std::optional<QRect> shownHUD() const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && m_display.size(window).width() == 268)
                return m_display.geometry(window);
        return std::nullopt;
    }
};

} // namespace

TEST_F(TavrixAppColorPickerX11, AltJPicksAPixelIntoTheClipboardAndAClickElsewhereEndsTheDisplay)
{
    FocusedTestWindow front;
    const QRect screen(0, 0, 1440, 900);
    const QRect area(500, 300, 240, 160);
    PaintedWindow picture(area.topLeft(), [&] {
        QImage fill(area.size(), QImage::Format_RGB32);
        fill.fill(qRgb(0x1E, 0x90, 0xFF));
        return fill;
    }());
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_TRUE(pressUntilTaken(front, "AC07")) << "the application never took Alt+J";
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "the picker put up no overlay";
    m_display.clickAt(area.center());
    ASSERT_TRUE(waitUntil([&] { return ClipboardOwner::read() == QByteArray("#1E90FF"); }))
        << "the clipboard holds " << ClipboardOwner::read().value_or("nothing").toStdString();
    std::optional<QRect> hud;
    ASSERT_TRUE(waitUntil([&] { return (hud = shownHUD()).has_value(); })) << "no display after the pick";
    EXPECT_EQ(hud->x(), qRound((1440 - hud->width()) / 2.0));
    EXPECT_EQ(hud->y() + hud->height(), 720);
    Snapshot::keep(PaintedWindow::rootPixels(m_display.get(), *hud), QStringLiteral("app-color-picker-display"));

    const QRect frontFrame = m_display.geometry(front.window());
    m_display.clickAt(frontFrame.center());
    EXPECT_TRUE(waitUntil([&] { return !shownHUD(); })) << "a press in another application left the display up";

    ASSERT_TRUE(pressUntilTaken(front, "AC07"));
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "the second pick put up no overlay";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowCovering(screen); })) << "Escape left the overlay up";
    QTest::qWait(500);
    EXPECT_FALSE(shownHUD()) << "a cancelled pick showed a display";
    EXPECT_EQ(ClipboardOwner::read(), QByteArray("#1E90FF"));
}

namespace {

// A white picture with one line of black 28 px Inter text, as another application would show it.
QImage textPicture(const QSize &size, const QString &text)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}

} // namespace

TEST_F(TavrixAppX11, RecognisedSpanishIsTranslatedIntoTheEnglishPickedInThePickerAndCopied)
{
    const QRect screen(0, 0, 1440, 900);
    const QRect area(300, 300, 800, 80);
    FocusedTestWindow front;
    PaintedWindow picture(area.topLeft(), textPicture(area.size(), QStringLiteral("El gato duerme en la casa grande y el perro come")));
    ASSERT_TRUE(waitForHotkeys());
    m_display.movePointer(QPoint(700, 600));
    ASSERT_TRUE(pressUntilTaken(front, "AC01")) << "the application never took Alt+A";
    ASSERT_TRUE(waitUntil([&] { return windowCovering(screen).has_value(); })) << "no overlay over the screen";
    m_display.movePointer(area.topLeft() + QPoint(4, 4));
    m_display.press();
    m_display.movePointer(area.center());
    m_display.movePointer(area.bottomRight() - QPoint(4, 4));
    m_display.release();
    std::optional<unsigned long> toolbar;
    ASSERT_TRUE(waitUntil([&] {
        return (toolbar = shownWindowWhere([&](unsigned long window) { return m_display.geometry(window) != screen; })).has_value();
    })) << "no toolbar";
    ASSERT_TRUE(placedGeometry(*toolbar)) << "the toolbar kept moving";
    // Recognise: the main row's eleventh button, after one divider.
    const QRect bar = m_display.geometry(*toolbar);
    m_display.clickAt(QPoint(bar.x() + 8 + 40 * 10 + 5 + 18, bar.y() + 8 + 16));

    // Recognition in the default languages takes a while under the sanitizers.
    ASSERT_TRUE(AppProcess::waitForLogLine("[lifecycle] translate.ocr ended: completed")) << "the recognition never ended";
    const QSize panelSize = ScaledPanelChrome::windowSize(TranslatePanelController::baseSize, 1.0, false);
    ASSERT_TRUE(waitUntil([&] { return shownWindow(panelSize).has_value(); })) << "Recognise opened no translation panel";
    const unsigned long panel = *shownWindow(panelSize);
    ASSERT_FALSE(restingLauncherImage(panel).isNull()) << "the panel never came to rest";
    const QPoint origin = m_display.geometry(panel).topLeft();

    // Where the picker and the footer's buttons sit: the same view laid out here.
    TranslateModel probeModel;
    test::FakePasteboard probePasteboard;
    test::ManualScheduler probeScheduler;
    TranslatePanelView probe(probeModel, probePasteboard, probeScheduler, [] {});
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.show();
    const auto centreOf = [&](const QWidget *widget) { return origin + widget->mapTo(&probe, widget->rect().center()); };
    const MenuButton *picker = probe.findChild<MenuButton *>();
    const QList<QPushButton *> footer = probe.findChildren<QPushButton *>();
    ASSERT_TRUE(picker);
    ASSERT_EQ(footer.size(), 2);

    // The picker's menu opens below it as a window of its own; English is its third row.
    const std::unique_ptr<QMenu> probeMenu = const_cast<MenuButton *>(picker)->makeMenu();
    probeMenu->ensurePolished();
    probeMenu->adjustSize();
    const QPoint menuOrigin = origin + picker->mapTo(&probe, QPoint(0, picker->height()));
    const QPoint englishRow = menuOrigin + probeMenu->actionGeometry(probeMenu->actions().at(2)).center();
    const QRgb underEnglish = PaintedWindow::rootPixels(m_display.get(), QRect(englishRow, QSize(1, 1))).pixel(0, 0);
    m_display.clickAt(centreOf(picker));
    ASSERT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(englishRow, QSize(1, 1))).pixel(0, 0) != underEnglish;
    })) << "the picker opened no menu";
    m_display.clickAt(englishRow);
    ASSERT_TRUE(waitUntil([&] {
        return PaintedWindow::rootPixels(m_display.get(), QRect(englishRow, QSize(1, 1))).pixel(0, 0) == underEnglish;
    })) << "the menu stayed open";
    ASSERT_FALSE(restingLauncherImage(panel).isNull()) << "the panel never came to rest after the menu";

    // Retranslate is clicked until the result changes; Copy is enabled once the translation
    // has come, so it is clicked until the clipboard has it.
    const QRect aboveFooter(0, 0, probe.width(), footer.at(0)->mapTo(&probe, QPoint(0, 0)).y() - 8);
    const QImage failed = m_display.image(panel).copy(aboveFooter);
    ASSERT_TRUE(waitUntil([&] {
        m_display.clickAt(centreOf(footer.at(0)));
        return QTest::qWaitFor([&] { return m_display.image(panel).copy(aboveFooter) != failed; }, 1000);
    })) << "retranslate did nothing";
    const QByteArray english("The cat sleeps in the big house and the dog eats");
    EXPECT_TRUE(waitUntil([&] {
        m_display.clickAt(centreOf(footer.at(1)));
        return QTest::qWaitFor([&] { return ClipboardOwner::read() == english; }, 1000);
    })) << "the clipboard holds " << ClipboardOwner::read().value_or("nothing").toStdString();
    Snapshot::keep(m_display.image(panel), QStringLiteral("app-translate-english"));
}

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

namespace {

// The desktop's accessibility bus runs on the session before the application starts, and the
// Qt menu window is in front.
class TavrixAppCheatSheetX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_accessibility.emplace(sessionEnvironment(), m_bus.connect());
        ASSERT_TRUE(m_accessibility->isUp()) << "at-spi-bus-launcher is installed by scripts/bootstrap (at-spi2-core)";
        TavrixAppX11::SetUp();
    }
    void TearDown() override
    {
        TavrixAppX11::TearDown();
        AppProcess::terminate(m_menus);
        m_accessibility.reset();
    }

    // The cheat sheet of the fixture's menus as this process draws it, on the card's glass of
    // `glass`.
    static QImage expectedCheatSheet(QSize size, QRgb glass)
    {
        // The application's symbols come from the full icon theme it chooses.
        const QString theme = QIcon::themeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        PanelImageCache::shared().clear();
        test::ManualScheduler scheduler;
        ShortcutCheatSheetModel model;
        model.setAppName(QStringLiteral("Menus"));
        model.apply(ShortcutScan::ready(QStringLiteral("Menus"), test::MenuShapes::fixtureGroups()));
        ShortcutCheatSheetView view(model, scheduler, [] {});
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(glass);
        view.render(&picture);
        QIcon::setThemeName(theme);
        PanelImageCache::shared().clear();
        return picture;
    }

    std::optional<test::AccessibilitySession> m_accessibility;
    QProcess m_menus;
};

} // namespace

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
    std::optional<unsigned long> showLauncher() const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}))
                return std::nullopt;
            if (QTest::qWaitFor([&] { return anyShown().has_value(); }, 5000))
                return anyShown();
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

TEST_F(TavrixAppCheatSheetX11, AltKShowsTheFrontApplicationsShortcutsAndEscapeGivesItTheFocusBack)
{
    const unsigned long menus = m_accessibility->startMenuWindow(m_menus, test::AccessibilitySession::Toolkit::qt);
    ASSERT_NE(menus, 0u) << "the menu window never came onto the accessibility bus";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == menus; })) << "the menu window is not in front";
    ASSERT_TRUE(waitForHotkeys());

    // Without a compositing manager the window is the card alone.
    const QSize card = ShortcutCheatSheetView::contentSize;
    const QString k = QStringLiteral("#%1").arg(m_display.keycodeAt("AC08"));
    for (int attempt = 0; attempt < 5 && !shownWindow(card); ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "down:" + k, "up:" + k, "up:Alt_L"}));
        static_cast<void>(QTest::qWaitFor([&] { return shownWindow(card).has_value(); }, 3000));
    }
    ASSERT_TRUE(shownWindow(card).has_value()) << "Alt+K showed no cheat sheet";
    EXPECT_TRUE(AppProcess::waitForLogLine("[shortcuts] show"));
    const unsigned long panel = *shownWindow(card);
    ASSERT_TRUE(AppProcess::waitForLogLine("[lifecycle] shortcuts.scan ended: completed")) << "the scan never completed";
    // Once it has settled the window shows the groups as this process draws them on the card's
    // glass, inside the rounded corners where the window's cut does not reach.
    const QRect inner = QRect(QPoint(0, 0), card).adjusted(16, 16, -16, -16);
    QImage shown;
    QImage expected;
    QRgb glassDrawnOn = 0;
    int distance = 256;
    const bool matched = waitUntil([&] {
        shown = pixelsOf(m_display.image(panel));
        if (shown.size() != card)
            return false;
        if (const QRgb glass = shown.pixel(card.width() / 2, card.height() - 40); expected.isNull() || glass != glassDrawnOn) {
            glassDrawnOn = glass;
            expected = pixelsOf(expectedCheatSheet(card, glass));
        }
        distance = test::worstChannelDistance(shown.copy(inner), expected.copy(inner));
        return distance <= 6;
    });
    Snapshot::keep(shown, QStringLiteral("app-cheat-sheet"));
    Snapshot::keep(expected, QStringLiteral("app-cheat-sheet-expected"));
    EXPECT_TRUE(matched) << "worst channel distance " << distance;

    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !shownWindow(card); })) << "Escape left the cheat sheet on screen";
    EXPECT_TRUE(waitUntil([&] { return m_display.activeWindow() == menus; })) << "the focus did not go back to the menu window";
}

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

// Left Alt+F shows the sending panel; the card's button hands what was copied to the device
// picker, and Return gives it to the paired phone through KDE Connect on the session bus.
TEST_F(TavrixAppX11, ACopiedFileGoesToThePairedPhoneFromTheSendingPanel)
{
    FakeKdeConnect kdeConnect(m_bus.connect());
    kdeConnect.devices = {{QStringLiteral("phone_1"), QStringLiteral("Test Phone")}};
    QFile file(TestHome::path() + QStringLiteral("/for the phone.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello phone");
    file.close();
    const QByteArray uri = QUrl::fromLocalFile(file.fileName()).toEncoded();
    ClipboardOwner owner({QStringLiteral("text/uri-list=") + QString::fromLatin1(uri)});
    ASSERT_TRUE(owner.owns());

    ASSERT_TRUE(waitForHotkeys());
    QRect cardRight;
    ASSERT_NO_FATAL_FAILURE(openSendingPanel(cardRight));
    const std::optional<QPoint> pill = restingAccentButton(cardRight);
    ASSERT_TRUE(pill) << "the clipboard card shows no send button";
    EXPECT_TRUE(kdeConnect.calls.empty()) << "nothing asks KDE Connect before a send";

    ASSERT_TRUE(m_display.clickAt(*pill));
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(AirDropPanelController::baseSize.toSize()); })) << "the panel stayed up";
    const QSize pickerSize = NearbyDevicePicker::baseSize.toSize();
    ASSERT_TRUE(waitUntil([&] { return shownWindow(pickerSize).has_value(); })) << "no device picker appeared";
    ASSERT_TRUE(waitUntil([&] { return !kdeConnect.callsOf(QStringLiteral("hasPlugin")).empty(); }))
        << "the picker did not ask for devices";
    bool handedOff = false;
    for (int attempt = 0; attempt < 5 && !handedOff; ++attempt) {
        ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
        handedOff = QTest::qWaitFor([&] { return !kdeConnect.callsOf(QStringLiteral("shareUrl")).empty(); }, 3000);
    }
    ASSERT_TRUE(handedOff) << "Return handed nothing to KDE Connect";
    EXPECT_TRUE(waitUntil([&] {
        return shownWindowWhere([&](unsigned long window) { return m_display.size(window).height() < 80; }).has_value();
    })) << "no toast told of the hand-off";
    const auto shares = kdeConnect.callsOf(QStringLiteral("shareUrl"));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].path, QStringLiteral("/modules/kdeconnect/devices/phone_1/share"));
    EXPECT_EQ(shares[0].arguments, QVariantList{QString::fromLatin1(uri)});
    EXPECT_TRUE(AppProcess::waitForLogLine("[airdrop] handed off 1 items")) << "no hand-off was told";
    EXPECT_TRUE(waitUntil([&] { return !shownWindow(pickerSize); })) << "the picker stayed up";
}

// An image the image tools copied is Tavrix's own offer on the clipboard: Left Alt+F still
// offers it as the clipboard card, as it does an image another program copied.
TEST_F(TavrixAppX11, AnImageTavrixCopiedIsOfferedByTheSendingPanel)
{
    FocusedTestWindow front;
    const QString photo = TestHome::path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(ImageFixtures::write(photo, ImageFixtures::jpeg(ImageFixtures::cornerPhoto(600, 400, 1))));
    ASSERT_TRUE(waitForHotkeys());
    const QSize toolsSize = ScaledPanelChrome::windowSize(ImageToolsPanelController::baseSize, 1.0, false);
    ASSERT_TRUE(pressUntilTaken(front, "AD10")) << "the application never took Alt+P";
    ASSERT_TRUE(waitUntil([&] { return shownWindow(toolsSize).has_value(); })) << "Alt+P showed no image tools";
    const QPoint card = m_display.geometry(*shownWindow(toolsSize)).topLeft();
    {
        ClipboardOwner copied({QStringLiteral("text/uri-list=") + QString::fromUtf8(QUrl::fromLocalFile(photo).toEncoded())});
        ASSERT_TRUE(copied.owns());
        m_display.clickAt(card + imageToolsPastePill);
        ASSERT_TRUE(waitUntil([&] {
            const QColor thumbnail = m_display.image(*shownWindow(toolsSize)).pixelColor(imageToolsThumbnail);
            return thumbnail.red() > 100 && thumbnail.green() > 100;
        })) << "the pasted photo did not load";
    }
    m_display.clickAt(card + imageToolsCopyPill);
    ASSERT_TRUE(waitUntil([&] { return ClipboardOwner::read(QStringLiteral("image/png")).has_value(); })) << "Copy put no PNG on the clipboard";

    QRect cardRight;
    ASSERT_NO_FATAL_FAILURE(openSendingPanel(cardRight));
    EXPECT_TRUE(waitUntil([&] { return restingAccentButton(cardRight).has_value(); })) << "our own copied image has no clipboard card";
}

namespace {

// A window's _NET_WM_NAME, empty when it has none.
QString windowName(unsigned long window)
{
    const xcb_atom_t name = tavrix::platform::internAtom(xcb(), "_NET_WM_NAME");
    const xcb_atom_t utf8 = tavrix::platform::internAtom(xcb(), "UTF8_STRING");
    const auto reply = tavrix::platform::adoptReply(
        xcb_get_property_reply(xcb(), xcb_get_property(xcb(), 0, xcb_window_t(window), name, utf8, 0, 1024), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

// Asks the window manager to close `window`, as its close button does.
void closeThroughWindowManager(unsigned long window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb())).data->root;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = tavrix::platform::internAtom(xcb(), "_NET_CLOSE_WINDOW");
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager: the user's own request
    xcb_send_event(xcb(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(xcb());
}

// The processes below `pid`, at any depth, zombies left out.
QList<qint64> descendantProcesses(qint64 pid)
{
    QHash<qint64, qint64> parents;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 child = entry.fileName().toLongLong(&number);
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z")
            parents.insert(child, fields[1].toLongLong());
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        qint64 ancestor = it.value();
        while (ancestor > 1 && ancestor != pid)
            ancestor = parents.value(ancestor, 0);
        if (ancestor == pid)
            found.append(it.key());
    }
    return found;
}

// The web engine's renderer processes below `pid`, at any depth.
QList<qint64> rendererProcesses(qint64 pid)
{
    QList<qint64> renderers = descendantProcesses(pid);
    renderers.removeIf([](qint64 process) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(process));
        return !command.open(QIODevice::ReadOnly) || !command.readAll().contains("--type=renderer");
    });
    return renderers;
}

// The resident megabytes of the processes below `pid` (the web engine's).
double descendantsRssMb(qint64 pid)
{
    double megabytes = 0;
    for (const qint64 process : descendantProcesses(pid)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(process));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                megabytes += line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return megabytes;
}

// The voluntary context switches of each thread of process `pid` by thread id, with its name.
QHash<QString, std::pair<QByteArray, qint64>> threadSwitches(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    QHash<QString, std::pair<QByteArray, qint64>> threads;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue; // the thread has ended since the folder was listed
        std::pair<QByteArray, qint64> thread;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                thread.first = line.mid(5).trimmed();
            else if (line.startsWith("voluntary_ctxt_switches:"))
                thread.second = line.mid(24).trimmed().toLongLong();
        }
        threads.insert(task, thread);
    }
    return threads;
}

// How often each thread of process `pid` woke over the next `ms` milliseconds, by its name and id.
QMap<QByteArray, qint64> wakeUpsOver(qint64 pid, int ms)
{
    const auto before = threadSwitches(pid);
    QTest::qWait(ms);
    const auto after = threadSwitches(pid);
    QMap<QByteArray, qint64> woke;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        woke.insert(it->first + '/' + it.key().toLatin1(), it->second - before.value(it.key(), {it->first, 0}).second);
    return woke;
}

// How many pixels of `image` in `area` are near white: text of the dark preview.
int brightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 180 ? 1 : 0;
    return count;
}

// The Markdown editor with its real preview: the web engine draws without a GPU under Xvfb.
class TavrixAppMarkdownX11 : public TavrixAppX11 {
protected:
    void SetUp() override
    {
        m_extraEnvironment = {
            {QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu")},
            // The titles the test reads are the English ones.
            {QStringLiteral("LANGUAGE"), QStringLiteral("en")},
            // Chromium inside Qt WebEngine is not instrumented: its own sized deletes trip that one
            // check, and the blocks it keeps until exit have stacks the sanitizer cannot unwind past
            // their first frame, so no suppression can name them.
            {QStringLiteral("ASAN_OPTIONS"),
             qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":new_delete_type_mismatch=0:detect_leaks=0")},
        };
        TavrixAppX11::SetUp();
    }

    // The first instance's viewable window titled `title`.
    std::optional<unsigned long> windowTitled(const QString &title) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_first.processId()))
            if (m_display.isViewable(window) && windowName(window) == title)
                return window;
        return std::nullopt;
    }

    static bool pressLeftAltM()
    {
        return XDisplay::postKeys({"down:Alt_L", "down:m", "up:m", "up:Alt_L"});
    }

    bool mapsWebEngine() const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_first.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
    }

    // Where the preview draws the top of its page, on the editor's right half.
    QRect previewArea(unsigned long editor) const
    {
        const QSize size = m_display.size(editor);
        return {size.width() / 2 + 10, 110, size.width() / 2 - 30, size.height() / 3};
    }

    // An empty editor opened by Left Alt+M, holding the keyboard, with `heading` typed into it.
    void openEditorTyping(FocusedTestWindow &front, const QString &heading, unsigned long &editor)
    {
        ASSERT_TRUE(waitForHotkeys());
        // The log keeps the line of an instance before a restart: this one may not have its chords yet.
        ASSERT_TRUE(waitUntil([&] { return pressUntilTaken(front, "AB07"); })) << "the application never took Left Alt+M";
        std::optional<unsigned long> untitled;
        ASSERT_TRUE(waitUntil([&] { return (untitled = windowTitled(QStringLiteral("Untitled"))).has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == untitled; })) << "the editor did not take the focus";
        ASSERT_TRUE(XDisplay::postKeys(typing(heading)));
        editor = *untitled;
    }

    static QString longDocument() { return TestHome::path() + QStringLiteral("/long.md"); }

    // The application, once up, ended by a signal and started again under `modifier`.
    void restart(const std::function<void()> &modifier = {})
    {
        // Its item on the tray comes once it answers signals.
        ASSERT_FALSE(trayItem().isEmpty());
        ASSERT_EQ(AppProcess::terminate(m_first), 0);
        m_first.setChildProcessModifier(modifier);
        const qsizetype items = m_watcher->registeredItems().size();
        start(m_first);
        ASSERT_TRUE(waitUntil([&] { return m_watcher->registeredItems().size() > items; })) << "the application did not start again";
    }

    // A document of 20,000 lines, long enough to go in over several turns, written at
    // `longDocument()`; an editor opened by Left Alt+M; its top bar's open button clicked and the
    // document chosen in the dialog.
    void openLongDocument(FocusedTestWindow &front, QByteArray &lines, unsigned long &editor)
    {
        for (int line = 0; line < 20000; ++line)
            lines += "Line " + QByteArray::number(line) + " of a document long enough to go in over several turns.\n";
        openDocument(front, lines, editor);
    }

    // `lines` written at `file` and opened as `openLongDocument` does.
    void openDocument(FocusedTestWindow &front, const QByteArray &lines, unsigned long &editor, const QString &file = longDocument())
    {
        {
            QFile written(file);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write(lines) == lines.size());
        }
        ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QString(), editor));
        // The second button, after New.
        ASSERT_TRUE(m_display.clickAt(m_display.geometry(editor).topLeft() + QPoint(59, 20), 1));
        std::optional<unsigned long> dialog;
        ASSERT_TRUE(waitUntil([&] { return (dialog = windowTitled(QStringLiteral("Open"))).has_value(); }))
            << "the open button opened no dialog";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == dialog; }));
        ASSERT_TRUE(XDisplay::postKeys(typing(file + u'\n')));
        // The window manager names the editor active as soon as the dialog is unmapped; keys sent
        // before the application is through with the dialog can still reach the dialog. It is
        // gone once the application has its answer.
        ASSERT_TRUE(waitUntil([&] { return !m_display.size(*dialog).isValid(); })) << "the dialog was never closed";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == editor; })) << "the dialog did not give the focus back";
    }
};

} // namespace

TEST_F(TavrixAppMarkdownX11, LeftAltMOpensTheEditorWhoseEditsReachThePreviewTheFileAndSurviveASignal)
{
    FocusedTestWindow front;
    ASSERT_TRUE(waitForHotkeys());
    EXPECT_FALSE(mapsWebEngine()) << "the web engine was loaded before the editor opened";

    ASSERT_TRUE(pressUntilTaken(front, "AB07")) << "the application never took Left Alt+M";
    std::optional<unsigned long> editor;
    ASSERT_TRUE(waitUntil([&] { return (editor = windowTitled(QStringLiteral("Untitled"))).has_value(); }))
        << "Left Alt+M mapped no window titled Untitled";
    EXPECT_TRUE(waitUntil([&] { return m_display.activeWindow() == editor; })) << "the editor did not take the focus";
    EXPECT_TRUE(mapsWebEngine());
    ASSERT_TRUE(pressLeftAltM());

    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("# Hello\nworld"))));
    ASSERT_TRUE(XDisplay::postKeys({"down:Shift_L", "down:Home", "up:Home", "up:Shift_L", "down:Control_L", "down:b", "up:b",
                                    "up:Control_L"}));
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• Untitled")).has_value(); }))
        << "the title shows no unsaved edits; the second Alt+M may have hidden the window";
    EXPECT_TRUE(QTest::qWaitFor([&] { return brightPixels(m_display.image(*editor), previewArea(*editor)) > 60; }, 10000))
        << "the preview never showed the heading";

    // Another application's copy goes in through the source's context menu.
    ClipboardOwner copied({QStringLiteral("UTF8_STRING=pasted")});
    ASSERT_TRUE(copied.owns());
    ASSERT_TRUE(XDisplay::postKeys({"down:End", "up:End", "down:Return", "up:Return"}));
    const auto viewableWindows = [&] {
        const QList<unsigned long> windows = m_display.windowsOfProcess(m_first.processId());
        return std::count_if(windows.begin(), windows.end(), [&](unsigned long window) { return m_display.isViewable(window); });
    };
    const auto before = viewableWindows();
    const QRect frame = m_display.geometry(*editor);
    ASSERT_TRUE(m_display.clickAt(frame.topLeft() + QPoint(frame.width() / 4, frame.height() / 2), 3));
    ASSERT_TRUE(waitUntil([&] { return viewableWindows() > before && m_display.keyboardGrabbed(); }))
        << "a right click opened no menu";
    ASSERT_TRUE(XDisplay::postKeys({"down:p", "up:p"}));

    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:s", "up:s", "up:Control_L"}));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("Save As…")).has_value(); })) << "Ctrl+S opened no save dialog";
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("note.md\n"))));
    const QString file = TestHome::path() + QStringLiteral("/note.md");
    const auto contents = [&file] {
        QFile saved(file);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return contents() == "# Hello\n**world**\npasted"; })) << contents().constData();
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("note.md")).has_value(); }));

    const QList<qint64> renderers = rendererProcesses(m_first.processId());
    EXPECT_FALSE(renderers.isEmpty()) << "the preview ran no renderer";
    closeThroughWindowManager(*editor);
    EXPECT_TRUE(waitUntil([&] { return !m_display.isViewable(*editor); })) << "closing left the editor on screen";
    EXPECT_EQ(m_first.state(), QProcess::Running);
    EXPECT_TRUE(waitUntil([&] {
        const QList<qint64> left = rendererProcesses(m_first.processId());
        return std::none_of(renderers.begin(), renderers.end(), [&left](qint64 pid) { return left.contains(pid); });
    })) << "the closed editor's renderers kept running";

    ASSERT_TRUE(pressLeftAltM());
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("note.md")).has_value(); }))
        << "Left Alt+M did not bring the document back";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == windowTitled(QStringLiteral("note.md")); }));
    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:End", "up:End", "up:Control_L"}));
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("!"))));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• note.md")).has_value(); }));
    ::kill(pid_t(m_first.processId()), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return m_first.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_first.exitCode(), 0);
    EXPECT_EQ(contents(), "# Hello\n**world**\npasted!") << "the edit younger than autosave was lost at SIGTERM";
}

// Open and idle: while nobody types, no thread of the application wakes more than once a second,
// neither for the caret nor for drawing the window beside the preview.
TEST_F(TavrixAppMarkdownX11, AnOpenEditorNobodyTypesInLetsEveryThreadSleep)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Idle"), editor));
    ASSERT_TRUE(QTest::qWaitFor([&] { return brightPixels(m_display.image(editor), previewArea(editor)) > 60; }, 10000))
        << "the preview never showed the heading";
    // The engine's own work after a load (its first frames, and a burst of its threads some
    // seconds later) is over 12 s later, once two seconds pass in which no thread woke twice; a
    // blinking caret lets none pass.
    const qint64 pid = m_first.processId();
    const auto calm = [](const QMap<QByteArray, qint64> &woke) {
        return std::all_of(woke.cbegin(), woke.cend(), [](qint64 times) { return times <= 1; });
    };
    QElapsedTimer settling;
    settling.start();
    QTest::qWait(12000);
    for (int calmSeconds = 0; calmSeconds < 2 && settling.elapsed() < 30000;)
        calmSeconds = calm(wakeUpsOver(pid, 1000)) ? calmSeconds + 1 : 0;

    constexpr int idleSeconds = 4;
    const QMap<QByteArray, qint64> woke = wakeUpsOver(pid, idleSeconds * 1000);
    ASSERT_FALSE(woke.isEmpty());
    for (auto it = woke.cbegin(); it != woke.cend(); ++it) {
        // One wake a second, and a little room for a stray one.
        EXPECT_LE(it.value(), idleSeconds + 2) << it.key().constData() << " woke " << it.value() << " times in "
                                               << idleSeconds << " s while nobody typed";
    }
}

// Each keystroke redraws the window around the preview; the picture goes to the screen without a
// GL rasteriser, whose threads would all wake for every frame.
TEST_F(TavrixAppMarkdownX11, KeystrokesRedrawTheEditorWithoutAGLRasteriser)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Keys"), editor));
    const QRect page = previewArea(editor);
    // The text's pixels on the dark page; the page is white until its theme comes.
    const auto text = [&] {
        const int bright = brightPixels(m_display.image(editor), page);
        return bright < page.width() * page.height() / 4 ? bright : 0;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return text() > 60; }, 10000)) << "the preview never showed the heading";

    const int heading = text();
    const qint64 pid = m_first.processId();
    const auto before = threadSwitches(pid);
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral(" and more keys"))));
    ASSERT_TRUE(waitUntil([&] { return text() > 2 * heading; })) << "the preview never showed the new words";
    const auto after = threadSwitches(pid);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const qint64 woke = it->second - before.value(it.key(), {it->first, 0}).second;
        EXPECT_FALSE(it->first.startsWith("llvmpipe") && woke > 0) << it->first.constData() << " woke " << woke << " times";
    }
}

// A file chosen with the open button is read and goes in while the app goes on: keys typed as
// soon as the editor has the focus again wait for it and go into it, not into the document it
// replaces.
TEST_F(TavrixAppMarkdownX11, KeysTypedRightAfterAnOpenGoIntoTheFileOpened)
{
    const QString file = longDocument();
    QByteArray lines;
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openLongDocument(front, lines, editor));
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("Typed at once. "))));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• long.md")).has_value(); }))
        << "the keys typed after the open did not reach the opened file";
    EXPECT_TRUE(waitUntil([&] { return fileContents(file) == "Typed at once. " + lines; }))
        << "autosave wrote " << fileContents(file).left(80).constData();
}

// A long document of headings, math and code: the preview holds what is near its view, not
// the whole document, so the web engine's processes stay small.
TEST_F(TavrixAppMarkdownX11, ALongDocumentsPreviewHoldsWhatIsInView)
{
    QByteArray lines;
    for (int part = 0; part < 5000; ++part) {
        const QByteArray n = QByteArray::number(part);
        lines += "## Part " + n + "\n\nText of part " + n + " with $x_{" + n + "}^2$ math and `code`.\n\n```cpp\nint f" + n
                 + "(int x) { return x * " + n + "; }\n```\n\n";
    }
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openDocument(front, lines, editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("long.md")).has_value(); })) << "the file did not open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return brightPixels(m_display.image(editor), previewArea(editor)) > 60; }, 30000))
        << "the preview never showed the first part";
    // The engine's processes once the render and its garbage are over.
    QTest::qWait(5000);
    const double megabytes = descendantsRssMb(m_first.processId());
    RecordProperty("webEngineRssMb", std::to_string(megabytes));
    EXPECT_LT(megabytes, 500.0) << "the web engine's processes hold " << megabytes << " MB for a 40,000-line document";
}

// A whole long document deleted comes back through the context menu's Undo a slice a turn; keys
// typed while it comes back wait for it and go where they were typed.
TEST_F(TavrixAppMarkdownX11, ALongDocumentDeletedComesBackThroughTheMenusUndo)
{
    const QString file = longDocument();
    QByteArray lines;
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openLongDocument(front, lines, editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("long.md")).has_value(); })) << "the file did not open";

    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:a", "up:a", "up:Control_L", "down:BackSpace", "up:BackSpace"}));
    ASSERT_TRUE(waitUntil([&] { return fileContents(file).isEmpty(); })) << "autosave did not write the emptied document";

    // The menu is the application's window that comes up with the click (the open button's tip
    // goes as the pointer leaves it); grabbing the keyboard to test for the menu's grab could take
    // it from the menu.
    const auto viewableWindows = [&] {
        QList<unsigned long> windows = m_display.windowsOfProcess(m_first.processId());
        windows.removeIf([&](unsigned long window) { return !m_display.isViewable(window); });
        return windows;
    };
    const QList<unsigned long> withoutMenu = viewableWindows();
    const QRect frame = m_display.geometry(editor);
    ASSERT_TRUE(m_display.clickAt(frame.topLeft() + QPoint(frame.width() / 4, frame.height() / 2), 3));
    std::optional<unsigned long> menu;
    ASSERT_TRUE(waitUntil([&] {
        for (const unsigned long window : viewableWindows()) {
            if (!withoutMenu.contains(window))
                menu = window;
        }
        return menu.has_value();
    })) << "a right click opened no menu";
    // Undo is the menu's first entry.
    ASSERT_TRUE(XDisplay::postKeys({"down:Down", "up:Down", "down:Return", "up:Return"}));
    ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*menu); })) << "the menu stayed open";
    ASSERT_TRUE(XDisplay::postKeys(QStringList{"down:Control_L", "down:Home", "up:Home", "up:Control_L"}
                                   + typing(QStringLiteral("Back again. "))));
    EXPECT_TRUE(waitUntil([&] { return fileContents(file) == "Back again. " + lines; }))
        << "autosave wrote " << fileContents(file).size() << " bytes: " << fileContents(file).left(80).constData();
}

// A signal ends the application while the editor holds an untitled text: the next start offers
// it, and taking the offer brings the text back into the editor, from which it can be saved.
TEST_F(TavrixAppMarkdownX11, AnUntitledTextASignalEndedIsOfferedAtTheNextStartAndComesBack)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Typed before the logout"), editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("• Untitled")).has_value(); })) << "the typing never arrived";
    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    ASSERT_EQ(MarkdownKeptText::all().size(), 1);
    EXPECT_EQ(tavrix::test::modeOf(MarkdownKeptText::all().front().file), 0600u);

    start(m_first);
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(QStringLiteral("Restore the untitled text?"))).has_value(); }))
        << "the next start offered nothing";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    // Restore is the default button.
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    std::optional<unsigned long> restored;
    ASSERT_TRUE(waitUntil([&] { return (restored = windowTitled(QStringLiteral("• Untitled"))).has_value(); }))
        << "restoring showed no editor with the text";
    EXPECT_FALSE(MarkdownKeptText::exists()) << "the text taken back is still kept";

    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == restored; })) << "the editor did not take the focus";
    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:s", "up:s", "up:Control_L"}));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("Save As…")).has_value(); })) << "Ctrl+S opened no save dialog";
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("kept.md\n"))));
    const QString file = TestHome::path() + QStringLiteral("/kept.md");
    EXPECT_TRUE(waitUntil([&] { return fileContents(file) == "# Typed before the logout"; })) << fileContents(file).constData();
}

// The data folder has no room for the untitled text a signal's quit keeps: the cache takes it,
// and the next start offers it from there.
TEST_F(TavrixAppMarkdownX11, AnUntitledTextTheDataFolderHasNoRoomForIsKeptInTheCacheAndOffered)
{
    ASSERT_NO_FATAL_FAILURE(restart(test::FullFilesystem::over(TestHome::dataFolder())));
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("# Typed on a full disk"), editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 Untitled")).has_value(); })) << "the typing never arrived";
    ASSERT_NO_FATAL_FAILURE(restart());
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(QStringLiteral("Restore the untitled text?"))).has_value(); }))
        << "the next start offered nothing";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 Untitled")).has_value(); }))
        << "restoring showed no editor with the text";
}

namespace {

// The document's folder read-only to the application, or the file changed on disk meanwhile.
class TavrixAppMarkdownRefusedX11 : public TavrixAppMarkdownX11, public ::testing::WithParamInterface<bool> {};

} // namespace

// Edits the document's file refused when a signal ended the application (its folder read-only,
// or the file changed on disk by another program) are offered at the next start and, restored,
// saved to the document.
TEST_P(TavrixAppMarkdownRefusedX11, EditsADocumentRefusedAtASignalAreOfferedAtTheNextStartAndSavedToIt)
{
    const bool readOnly = GetParam();
    const QString folder = TestHome::path() + QStringLiteral("/docs");
    const QString file = folder + QStringLiteral("/doc.md");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_NO_FATAL_FAILURE(restart(readOnly ? test::MountNamespace::readOnly(folder) : std::function<void()>()));
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openDocument(front, "# Doc\n", editor, file));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("doc.md")).has_value(); })) << "the file did not open";
    ASSERT_TRUE(XDisplay::postKeys(typing(QStringLiteral("words typed before the end "))));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 doc.md")).has_value(); })) << "the typing never arrived";
    if (!readOnly) {
        QFile theirs(file);
        ASSERT_TRUE(theirs.open(QIODevice::WriteOnly | QIODevice::Truncate) && theirs.write("# Theirs\n") > 0);
    }
    const QString told = readOnly ? QStringLiteral("The document could not be saved") : QStringLiteral("The file changed on disk");
    ASSERT_TRUE(waitUntil([&] { return windowTitled(told).has_value(); })) << "the editor never said the file refused the edits";

    ASSERT_NO_FATAL_FAILURE(restart());
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(QStringLiteral("Restore the unsaved changes of doc.md?"))).has_value(); }))
        << "the next start offered nothing";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    // Restore is the default button.
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    EXPECT_TRUE(waitUntil([&] { return fileContents(file).contains("words typed before the end"); })) << fileContents(file).constData();
    EXPECT_TRUE(fileContents(file).contains("# Doc")) << "the restored edits are not the document's";
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("doc.md")).has_value(); })) << "the document is not shown saved";
}

INSTANTIATE_TEST_SUITE_P(Refusals, TavrixAppMarkdownRefusedX11, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "ReadOnlyFolder" : "ChangedOnDisk"; });

// A kept text the editor cannot open (over its bound) is offered as a file; left for later, the
// next quit keeps its own text beside it rather than over it, and the next start offers it again.
TEST_F(TavrixAppMarkdownX11, AKeptTextOverTheEditorsBoundSurvivesTheNextQuitAndIsOfferedAsAFile)
{
    const QByteArray large = QByteArray("a line of a text kept at an earlier quit\n").repeated(130'000);
    ASSERT_FALSE(trayItem().isEmpty());
    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    {
        QFile kept(AppPaths::keptMarkdownFile());
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write(large) == large.size());
    }
    start(m_first);
    const QString offerTitle = QStringLiteral("Save the kept text as a file?");
    std::optional<unsigned long> offer;
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(offerTitle)).has_value(); })) << "the text was not offered";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; })) << "the offer did not take the focus";
    // Escape is the last button: ask next time.
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !windowTitled(offerTitle).has_value(); }));

    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QStringLiteral("second text"), editor));
    ASSERT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("\u2022 Untitled")).has_value(); })) << "the typing never arrived";
    ASSERT_EQ(AppProcess::terminate(m_first), 0);
    EXPECT_EQ(fileContents(AppPaths::keptMarkdownFile()).size(), large.size()) << "the next quit wrote over the kept text";

    start(m_first);
    ASSERT_TRUE(waitUntil([&] { return (offer = windowTitled(offerTitle)).has_value(); })) << "the next start did not offer it again";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == offer; }));
    // Save As is the default button.
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));
    std::optional<unsigned long> dialog;
    ASSERT_TRUE(waitUntil([&] { return (dialog = windowTitled(QStringLiteral("Save As\u2026"))).has_value(); })) << "no save dialog";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == dialog; }));
    const QString saved = TestHome::path() + QStringLiteral("/rescued.md");
    ASSERT_TRUE(XDisplay::postKeys(typing(saved + u'\n')));
    EXPECT_TRUE(waitUntil([&] { return fileContents(saved).size() == large.size(); })) << "the kept text was not saved whole";
    EXPECT_TRUE(waitUntil([&] { return windowTitled(QStringLiteral("Restore the untitled text?")).has_value(); }))
        << "the second quit's text was not offered after it";
}

// A middle click in the source pastes the selection of another program whose owner leaves
// midway: what it offered goes in, or nothing.
TEST_F(TavrixAppMarkdownX11, AMiddleClickWhoseOwnerLeavesMidwayInsertsWhatWasOfferedOrNothing)
{
    FocusedTestWindow front;
    unsigned long editor = 0;
    ASSERT_NO_FATAL_FAILURE(openEditorTyping(front, QString(), editor));
    const QPoint source = m_display.geometry(editor).topLeft() + QPoint(200, 200);
    ASSERT_NO_FATAL_FAILURE(pasteFromLeavingOwners(m_first, true, [&] { ASSERT_TRUE(m_display.clickAt(source, 2)); }));
}

namespace {

// Where the launcher's keys lie in its window at scale 1.0, which without a compositing manager
// is its card: the centre of the key `token` of the four rows.
QPoint launcherKey(const QString &token)
{
    const auto &rows = KeyboardLayout::rows();
    double y = KeyboardLayout::padding + KeyboardLayout::headerHeight;
    for (int row = 0; row < rows.size(); ++row) {
        const double side = KeyboardLayout::keyWidth(row);
        for (int index = 0; index < rows[row].size(); ++index)
            if (rows[row][index].token == token)
                return QPointF(KeyboardLayout::padding + KeyboardLayout::rowIndents[row] + index * (side + KeyboardLayout::gap) + side / 2,
                               y + side / 2)
                    .toPoint();
        y += KeyboardLayout::rowHeight(row) + KeyboardLayout::gap;
    }
    return {};
}

// The left layer's key, first of the bottom row, which is centred under the rows.
QPoint leftLayerKey()
{
    const QSizeF content = KeyboardLayout::contentSize();
    const double inner = content.width() - 2 * KeyboardLayout::padding;
    const double row = KeyboardLayout::spaceWidth + 2 * (KeyboardPanelView::optionKeyWidth + KeyboardLayout::gap);
    return QPointF(KeyboardLayout::padding + (inner - row) / 2 + KeyboardPanelView::optionKeyWidth / 2,
                   content.height() - KeyboardLayout::padding - KeyboardLayout::keyHeight / 2)
        .toPoint();
}

// Where the binding picker's root rows and its application list's first row lie in its window:
// the same view laid out here.
struct PickerSpots {
    PickerSpots()
    {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        QCoreApplication::processEvents();
    }

    QPoint row(const char *titleKey)
    {
        view.setStage(BindingPickerView::Stage::root);
        QCoreApplication::processEvents();
        for (const QAbstractButton *button : view.findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text() == L10n::string(QString::fromLatin1(titleKey)))
                return button->mapTo(&view, button->rect().center());
        return {};
    }

    QPoint anyApplication()
    {
        view.setStage(BindingPickerView::Stage::apps);
        QCoreApplication::processEvents();
        const QListWidget &list = *view.appList();
        return list.viewport()->mapTo(&view, list.visualItemRect(list.item(0)).center());
    }

    BindingPickerView view{QStringLiteral("1"), {}, {}, {}, [](QWidget &, BindingPickerView::Chooser, const QString &) {
                               return std::optional<QString>();
                           }};
};

} // namespace

// A right click on a bound key, on a key without a binding and on the left layer's key each
// brings up its menu, and each item does what it names: Rebind and Bind open the picker, Delete
// unbinds the key, Rename renames the layer. Escape then still closes the launcher.
TEST_F(TavrixAppX11, ARightClickOnALauncherKeyBringsUpItsMenuWhoseItemsAct)
{
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
    const unsigned long launcher = *shownLauncher();
    ASSERT_FALSE(restingLauncherImage(launcher).isNull());
    const QPoint origin = m_display.geometry(launcher).topLeft();

    // The menu of the key at `key`, its item `item` (counted from 1) chosen by the keyboard.
    const auto choose = [&](const QPoint &key, int item) -> ::testing::AssertionResult {
        std::optional<unsigned long> menu;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            m_display.movePointer(origin + key);
            if (!m_display.clickAt(origin + key, 3))
                return ::testing::AssertionFailure() << "the right click was never delivered";
            const bool up = QTest::qWaitFor(
                [&] {
                    menu = shownWindowWhere([&](unsigned long window) { return window != launcher && isOverrideRedirect(window); });
                    return menu && m_display.keyboardGrabbed();
                },
                3000);
            if (!up)
                menu.reset();
        }
        if (!menu || !m_display.keyboardGrabbed())
            return ::testing::AssertionFailure() << "no menu came up and took the keyboard";
        QStringList keys;
        for (int step = 0; step < item; ++step)
            keys << "down:Down" << "up:Down";
        if (!XDisplay::postKeys(keys << "down:Return" << "up:Return"))
            return ::testing::AssertionFailure() << "the keys were not posted";
        if (!waitUntil([&] { return !m_display.isViewable(*menu); }))
            return ::testing::AssertionFailure() << "the menu stayed up";
        return ::testing::AssertionSuccess();
    };
    const auto titled = [&](const QString &title) {
        return shownWindowWhere([&](unsigned long window) { return windowName(window) == title; });
    };
    const auto pickerOpensAndCloses = [&](const QString &title) {
        std::optional<unsigned long> picker;
        ASSERT_TRUE(waitUntil([&] { return (picker = titled(title)).has_value(); })) << "no window titled " << title.toStdString();
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == picker; })) << "the picker did not take the keyboard";
        // The server gives the picker the keyboard a moment before the app hears of it; an Escape
        // in between reaches the launcher, which leaves a picker over it alone.
        const auto escapeCloses = [&] {
            for (int tries = 0; tries < 3; ++tries) {
                if (XDisplay::postKeys({"down:Escape", "up:Escape"}) && QTest::qWaitFor([&] { return !m_display.isViewable(*picker); }, 5000))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(escapeCloses()) << "Escape left the picker up";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == launcher; })) << "the launcher did not take the keyboard back";
    };

    ASSERT_TRUE(choose(launcherKey(QStringLiteral("S")), 1)) << "Rebind of the bound S key";
    ASSERT_NO_FATAL_FAILURE(pickerOpensAndCloses(QStringLiteral("Bind S")));
    ASSERT_TRUE(choose(launcherKey(QStringLiteral("G")), 1)) << "Bind of the empty G key";
    ASSERT_NO_FATAL_FAILURE(pickerOpensAndCloses(QStringLiteral("Bind G")));

    const auto bindsS = [] { return fileContents(AppPaths::bindingsFile()).contains(R"("token" : "S")"); };
    ASSERT_TRUE(bindsS());
    ASSERT_TRUE(choose(launcherKey(QStringLiteral("S")), 2)) << "Delete of the bound S key";
    EXPECT_TRUE(waitUntil([&] { return !bindsS(); })) << "Delete left S bound";

    // The rename dialog gives the keyboard back to the launcher however it closes.
    const auto renameAndClose = [&](const QStringList &keys) {
        ASSERT_TRUE(choose(leftLayerKey(), 1)) << "Rename of the left layer's key";
        std::optional<unsigned long> rename;
        ASSERT_TRUE(waitUntil([&] { return (rename = m_display.activeWindow()) && rename != launcher; })) << "Rename brought up no dialog";
        ASSERT_TRUE(XDisplay::postKeys(keys));
        ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*rename); })) << "the dialog stayed up";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == launcher; })) << "the launcher did not take the keyboard back";
    };
    ASSERT_NO_FATAL_FAILURE(renameAndClose(QStringList{"down:Control_L", "down:a", "up:a", "up:Control_L"} + keysTyping(QStringLiteral("work"))
                                           << "down:Return" << "up:Return"));
    const QString preferences = TestHome::path() + QStringLiteral("/.config/Tavrix/preferences.json");
    EXPECT_TRUE(waitUntil([&] {
        return QJsonDocument::fromJson(fileContents(preferences)).object().value("panelName.leftOption").toObject().value("value") == "work";
    })) << fileContents(preferences).constData();
    ASSERT_NO_FATAL_FAILURE(renameAndClose(keysTyping(QStringLiteral("x")) << "down:Escape" << "up:Escape"));
    ASSERT_TRUE(shownLauncher().has_value()) << "the launcher went away";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownLauncher(); })) << "Escape left the launcher up";
}

// Folder…, File… and Any application… of the binding picker open their chooser in front of the
// picker and the launcher, holding the keyboard; Escape gives it back to the picker. The
// settings opened from the account menu and closed by Escape give the keyboard back to the
// launcher, which the next Escape hides.
TEST_F(TavrixAppX11, WindowsTheLauncherOpensStandInFrontWithTheKeyboardAndGiveItBack)
{
    ASSERT_TRUE(waitForHotkeys());
    ASSERT_TRUE(XDisplay::postKeys({"down:Alt_L", "up:Alt_L", "down:Alt_L", "up:Alt_L"}));
    ASSERT_TRUE(waitUntil([&] { return shownLauncher().has_value(); })) << "a double tap of left Alt showed nothing";
    const unsigned long launcher = *shownLauncher();
    ASSERT_FALSE(restingLauncherImage(launcher).isNull());
    const QPoint origin = m_display.geometry(launcher).topLeft();
    const auto titled = [&](const QString &title) {
        return shownWindowWhere([&](unsigned long window) { return windowName(window) == title; });
    };

    ASSERT_TRUE(m_display.clickAt(origin + launcherKey(QStringLiteral("1"))));
    std::optional<unsigned long> picker;
    ASSERT_TRUE(waitUntil([&] { return (picker = titled(QStringLiteral("Bind 1"))).has_value(); })) << "the empty 1 key opened no picker";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == picker; })) << "the picker did not take the keyboard";
    const std::optional<QRect> placed = placedGeometry(*picker);
    ASSERT_TRUE(placed);
    PickerSpots spots;
    const QString key = BindingPickerView::keyText(QStringLiteral("1"));
    const struct {
        QString title;
        std::vector<QPoint> clicks;
    } choosers[] = {
        {L("binding.panel.msgFolder", key), {spots.row("binding.cat.folder.title")}},
        {L("binding.panel.msgFile", key), {spots.row("binding.cat.file.title")}},
        {L("binding.panel.msgApp", key), {spots.row("binding.cat.apps.title"), spots.anyApplication()}},
    };
    for (const auto &chooser : choosers) {
        SCOPED_TRACE(chooser.title.toStdString());
        for (const QPoint &click : chooser.clicks)
            ASSERT_TRUE(m_display.clickAt(placed->topLeft() + click));
        std::optional<unsigned long> dialog;
        ASSERT_TRUE(waitUntil([&] { return (dialog = titled(chooser.title)).has_value(); })) << "no chooser came up";
        EXPECT_TRUE(waitUntil([&] { return stackPlace(*dialog) > stackPlace(*picker) && stackPlace(*dialog) > stackPlace(launcher); }))
            << "the chooser is behind the picker or the launcher";
        EXPECT_TRUE(waitUntil([&] { return m_display.activeWindow() == dialog; })) << "the chooser did not take the keyboard";
        ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
        ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*dialog); })) << "Escape left the chooser up";
        ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == picker; })) << "the picker did not take the keyboard back";
    }
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(*picker); })) << "Escape left the picker up";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == launcher; })) << "the launcher did not take the keyboard back";

    // The account button at the card's top right; the menu's second row is Settings.
    bool menu = false;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        ASSERT_TRUE(m_display.clickAt(origin + QPoint(1190, 66)));
        menu = QTest::qWaitFor([&] { return m_display.keyboardGrabbed(); }, 3000);
    }
    ASSERT_TRUE(menu) << "the account button opened no menu";
    ASSERT_TRUE(XDisplay::postKeys({"down:Down", "up:Down", "down:Down", "up:Down", "down:Return", "up:Return"}));
    ASSERT_TRUE(waitUntil([&] { return shownWindow(settingsSize).has_value(); })) << "the menu's Settings opened no settings window";
    const unsigned long settings = *shownWindow(settingsSize);
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == settings; })) << "the settings did not take the keyboard";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !m_display.isViewable(settings); })) << "Escape left the settings up";
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == launcher; })) << "the launcher did not take the keyboard back";
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitUntil([&] { return !shownLauncher(); })) << "Escape left the launcher up";
}
