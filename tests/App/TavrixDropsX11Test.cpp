#include "DAVev/AirDrop/AirDropPanelController.h"
#include "DAVev/Core/AppPaths.h"
#include "DAVev/DropShelf/DropShelfPanelController.h"
#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "tests/Support/AppProcess.h"
#include "Platform/Desktop/X11WindowSystem.h"
#include "tests/Support/FakeStatusNotifierWatcher.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/XDisplay.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::FocusedTestWindow;
using tavrix::test::FakeStatusNotifierWatcher;
using tavrix::test::PrivateBus;
using tavrix::test::TestHome;
using tavrix::test::XDisplay;

namespace {

using tavrix::test::patienceMs;

// Another application's window, GTK's, that starts a drag of its payload when pressed and
// moved (see tools/drag-source-gtk.py), and what it has said on its output.
class DragSource {
public:
    explicit DragSource(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{test::testsDir() + QStringLiteral("/Support/tools/drag-source-gtk.py")} + arguments);
    }

    ~DragSource()
    {
        m_process.kill();
        m_process.waitForFinished(patienceMs);
    }

    qint64 pid() const { return m_process.processId(); }

    bool waitFor(const QByteArray &line, int timeoutMs = patienceMs)
    {
        return QTest::qWaitFor(
            [&] {
                m_said += m_process.readAllStandardOutput();
                return m_said.split('\n').contains(line);
            },
            timeoutMs);
    }

    QByteArray said() const { return m_said; }

private:
    QProcess m_process;
    QByteArray m_said;
};

// The built application in a session of its own (the x11 launcher's display and window manager,
// a private bus with a tray host, the test's HOME), with its hotkeys ready.
class TavrixDropsX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(patienceMs));
        ASSERT_NO_FATAL_FAILURE(AppProcess::startReady(m_app, m_runtime, m_bus.address()));
    }

    void TearDown() override
    {
        EXPECT_EQ(AppProcess::terminate(m_app), 0) << "the application ends cleanly on SIGTERM";
        if (HasFailure())
            AppProcess::printLog();
    }

    // A viewable window of the application of `size`.
    std::optional<QRect> shownWindow(QSize size) const
    {
        if (const std::optional<unsigned long> window = shownWindowId(size))
            return m_display.geometry(*window);
        return std::nullopt;
    }

    std::optional<unsigned long> shownWindowId(QSize size, bool viewable = true) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if ((!viewable || m_display.isViewable(window)) && m_display.size(window) == size)
                return window;
        return std::nullopt;
    }

    // Left Alt with the key at the XKB position `keyName`, pressed again until the panel of
    // `baseSize` shows: the engine takes its chords a moment after it starts. Where it shows.
    std::optional<QRect> openPanel(const char *keyName, QSizeF baseSize) const
    {
        const QSize size = ScaledPanelChrome::windowSize(baseSize, 1.0, false);
        const QString key = QStringLiteral("#%1").arg(m_display.keycodeAt(keyName));
        const auto shown = [&] { return shownWindow(size).has_value(); };
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!XDisplay::postKeys({"down:Alt_L", "down:" + key, "up:" + key, "up:Alt_L"}))
                return std::nullopt;
            if (QTest::qWaitFor(shown, 3000))
                return shownWindow(size);
            // The panel's window exists: the chord was taken and the panel is slow to come up;
            // the same chord again would close it.
            if (shownWindowId(size, false))
                return QTest::qWaitFor(shown, patienceMs) ? shownWindow(size) : std::nullopt;
        }
        return std::nullopt;
    }

    // Presses on the source's window, moves in steps onto `target` and releases there once the
    // target has taken the drag over (the source hears it answer Copy). False when it never did;
    // the drag is then let go over the target all the same.
    bool dragOnto(DragSource &source, const QPoint &target) const
    {
        std::optional<QRect> window;
        if (!QTest::qWaitFor([&] { return (window = sourceWindow(source)).has_value(); }, patienceMs))
            return false;
        const QPoint start = window->center();
        m_display.movePointer(start);
        m_display.press();
        constexpr int steps = 12;
        for (int step = 1; step <= steps; ++step)
            m_display.movePointer(start + (target - start) * step / steps);
        // The target answers each move; one more move near it gets the latest answer.
        bool taken = false;
        for (int nudge = 0; nudge < 5 && !taken; ++nudge) {
            m_display.movePointer(target + QPoint(nudge % 2, 1));
            taken = source.waitFor("over copy", 2000);
        }
        m_display.release();
        return taken;
    }

    std::optional<QRect> sourceWindow(const DragSource &source) const
    {
        for (const unsigned long window : m_display.windowsOfProcess(source.pid()))
            if (m_display.isViewable(window))
                return m_display.geometry(window);
        return std::nullopt;
    }

    static QJsonArray shelfItems()
    {
        QFile file(AppPaths::dropShelfFile());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array() : QJsonArray();
    }

    XDisplay m_display;
    QTemporaryDir m_runtime;
    PrivateBus m_bus;
    FakeStatusNotifierWatcher m_watcher{m_bus.connect()};
    QProcess m_app;
};

QString fileUri(const QString &path)
{
    return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
}

} // namespace

// A file list and a text dragged from another application onto the drop shelf are parked there.
TEST_F(TavrixDropsX11, AFileListAndATextFromAnotherApplicationLandOnTheDropShelf)
{
    const QString note = TestHome::path() + QStringLiteral("/note.txt");
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("note") == 4);
    file.close();

    const std::optional<QRect> shelf = openPanel("AB05", DropShelfPanelController::baseSize);
    ASSERT_TRUE(shelf) << "Left Alt+B showed no drop shelf";
    {
        DragSource files({QStringLiteral("--uri"), fileUri(note)});
        ASSERT_TRUE(files.waitFor("shown"));
        EXPECT_TRUE(dragOnto(files, shelf->center())) << "the shelf never took the file list over";
        EXPECT_TRUE(files.waitFor("dropped copy")) << files.said().constData();
        ASSERT_TRUE(QTest::qWaitFor([] { return shelfItems().size() == 1; }, patienceMs)) << "the file never reached the shelf";
        EXPECT_TRUE(QJsonDocument(shelfItems()).toJson().contains(note.toUtf8()));
    }
    {
        DragSource text({QStringLiteral("--text"), QStringLiteral("dragged words")});
        ASSERT_TRUE(text.waitFor("shown"));
        EXPECT_TRUE(dragOnto(text, shelf->center())) << "the shelf never took the text over";
        EXPECT_TRUE(text.waitFor("dropped copy")) << text.said().constData();
        ASSERT_TRUE(QTest::qWaitFor([] { return shelfItems().size() == 2; }, patienceMs)) << "the text never reached the shelf";
        const QJsonObject kind = shelfItems().at(0).toObject().value("kind").toObject();
        EXPECT_EQ(kind.value("text").toObject().value("_0").toString(), QStringLiteral("dragged words"));
    }
}

// An image file dragged from another application onto the image tools is loaded there.
TEST_F(TavrixDropsX11, AnImageFileFromAnotherApplicationLoadsInTheImageTools)
{
    const QString photo = TestHome::path() + QStringLiteral("/photo.png");
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(230, 200, 40));
    ASSERT_TRUE(picture.save(photo));

    const std::optional<QRect> tools = openPanel("AD10", ImageToolsPanelController::baseSize);
    ASSERT_TRUE(tools) << "Left Alt+P showed no image tools";
    DragSource files({QStringLiteral("--uri"), fileUri(photo)});
    ASSERT_TRUE(files.waitFor("shown"));
    EXPECT_TRUE(dragOnto(files, tools->center())) << "the image tools never took the file over";
    EXPECT_TRUE(files.waitFor("dropped copy")) << files.said().constData();
    // The preview row's thumbnail shows the photo's yellow.
    const QPoint thumbnail(52, 95);
    const auto window = [&] {
        for (const unsigned long shown : m_display.windowsOfProcess(m_app.processId()))
            if (m_display.isViewable(shown) && m_display.geometry(shown) == *tools)
                return shown;
        return 0ul;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QColor shown = m_display.image(window()).pixelColor(thumbnail);
            return shown.red() > 150 && shown.green() > 130 && shown.blue() < 100;
        },
        patienceMs))
        << "the dropped photo did not load";
}

// Files dragged from another application onto the sending panel's tray are sent: the panel
// goes and hands them on.
TEST_F(TavrixDropsX11, FilesFromAnotherApplicationDroppedOnTheSendingTrayAreSent)
{
    const QString note = TestHome::path() + QStringLiteral("/note.txt");
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("note") == 4);
    file.close();

    const std::optional<QRect> panel = openPanel("AC04", AirDropPanelController::baseSize);
    ASSERT_TRUE(panel) << "Left Alt+F showed no sending panel";
    DragSource files({QStringLiteral("--uri"), fileUri(note)});
    ASSERT_TRUE(files.waitFor("shown"));
    // The tray lies under the header, across the panel's width.
    EXPECT_TRUE(dragOnto(files, panel->topLeft() + QPoint(panel->width() / 2, 150))) << "the tray never took the file over";
    EXPECT_TRUE(files.waitFor("dropped copy")) << files.said().constData();
    const QSize size = ScaledPanelChrome::windowSize(AirDropPanelController::baseSize, 1.0, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownWindow(size); }, patienceMs)) << "the panel stayed after the drop";
    EXPECT_TRUE(QTest::qWaitFor([] { return AppProcess::log().contains("[airdrop] picker show") || AppProcess::log().contains("[airdrop] nothing sent"); },
                                patienceMs))
        << "the dropped file was not handed on";
}

// A chooser of the image tools gives the keyboard back to the panel when it closes, by Escape or
// by a choice, also with a full-screen window behind: the panel stays in front with the keys,
// and the next Escape closes it without reaching the window behind.
TEST_F(TavrixDropsX11, AChooserOfTheImageToolsGivesTheKeyboardBackToThePanel)
{
    ASSERT_TRUE(QDir().mkpath(TestHome::path() + QStringLiteral("/Pictures")));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(230, 200, 40));
    ASSERT_TRUE(picture.save(TestHome::path() + QStringLiteral("/Pictures/a.png")));
    FocusedTestWindow front;
    platform::X11WindowSystem windows;
    ASSERT_TRUE(windows.setFullScreen(front.window(), true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windows.isFullScreen(front.window()) == true; }, patienceMs)) << "no full-screen window";
    // Focused through the window manager, as a user's click does: the one it hands the keyboard to next.
    ASSERT_TRUE(windows.activate(front.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.activeWindow() == front.window(); }, patienceMs));

    const std::optional<QRect> tools = openPanel("AD10", ImageToolsPanelController::baseSize);
    ASSERT_TRUE(tools) << "Left Alt+P showed no image tools";
    const unsigned long panel = *shownWindowId(tools->size());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.activeWindow() == panel; }, patienceMs)) << "the panel did not take the keyboard";
    front.takeKeyPresses();
    const QPoint choose(137, 303);
    const struct {
        const char *how;
        QStringList keys;
    } closings[] = {
        {"Escape", {"down:Escape", "up:Escape"}},
        {"a choice", {"down:a", "up:a", "down:period", "up:period", "down:p", "up:p", "down:n", "up:n", "down:g", "up:g", "down:Return", "up:Return"}},
    };
    for (const auto &closing : closings) {
        SCOPED_TRACE(closing.how);
        // A click in the panel's pop-in may miss the pill: it is given again.
        std::optional<unsigned long> chooser;
        for (int attempt = 0; attempt < 3 && !chooser; ++attempt) {
            ASSERT_TRUE(m_display.clickAt(tools->topLeft() + choose));
            const bool up = QTest::qWaitFor(
                [&] {
                    for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
                        if (window != panel && m_display.isViewable(window) && m_display.size(window).width() > 400)
                            chooser = window;
                    return chooser.has_value();
                },
                3000);
            if (!up)
                chooser.reset();
        }
        ASSERT_TRUE(chooser) << "Choose… brought up no chooser";
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_display.activeWindow() == chooser; }, patienceMs)) << "the chooser did not take the keyboard";
        ASSERT_TRUE(XDisplay::postKeys(closing.keys));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_display.isViewable(*chooser); }, patienceMs)) << "the chooser stayed up";
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_display.activeWindow() == panel; }, patienceMs))
            << "the keyboard went to the window behind";
    }
    // The server gives the panel the keyboard a moment before the application hears of it.
    bool closed = false;
    for (int tries = 0; tries < 3 && !closed; ++tries)
        closed = XDisplay::postKeys({"down:Escape", "up:Escape"}) && QTest::qWaitFor([&] { return !m_display.isViewable(panel); }, 3000);
    EXPECT_TRUE(closed) << "Escape left the panel up";
    EXPECT_TRUE(front.takeKeyPresses().isEmpty()) << "keys meant for the panel reached the window behind";
}

// The status item's menu opens while a chooser holds the application (the sending panel's
// Choose files…, which keeps every other window of it from input until it closes).
TEST_F(TavrixDropsX11, TheStatusItemsMenuOpensWhileAChooserIsUp)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_watcher.registeredItems().isEmpty(); }, patienceMs)) << "no tray item";
    const std::optional<QRect> panel = openPanel("AC04", AirDropPanelController::baseSize);
    ASSERT_TRUE(panel) << "Left Alt+F showed no sending panel";
    const unsigned long panelWindow = *shownWindowId(panel->size());
    // The Choose files… row under the drop tray.
    ASSERT_TRUE(m_display.clickAt(panel->topLeft() + QPoint(185, 266)));
    std::optional<unsigned long> chooser;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            chooser = m_display.activeWindow();
            return chooser && *chooser != panelWindow && m_display.size(*chooser).width() > 400;
        },
        patienceMs))
        << "Choose files… brought up no chooser";

    m_display.movePointer(QPoint(700, 120));
    QDBusMessage menu = QDBusMessage::createMethodCall(m_watcher.registeredItems().front(), QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ContextMenu"));
    menu << 700 << 120;
    m_bus.connect().call(menu, QDBus::NoBlock);
    const auto card = [&]() -> std::optional<unsigned long> {
        for (const unsigned long window : m_display.windowsOfProcess(m_app.processId()))
            if (window != *chooser && window != panelWindow && m_display.isViewable(window) && m_display.size(window).width() < 400
                && m_display.size(window).height() > 100)
                return window;
        return std::nullopt;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return card().has_value(); }, patienceMs)) << "the status menu did not open over the chooser";
}
