#include "DAVev/Core/L10n.h"
#include "DAVev/DevTools/DevToolsPanelView.h"
#include "DAVev/Launcher/BindingPickerView.h"
#include "DAVev/Launcher/KeyboardLayout.h"
#include "DAVev/Launcher/KeyboardPanelView.h"
#include "DAVev/Screenshot/Recording/RecordStartBar.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"

#include <QAbstractButton>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QJsonDocument>
#include <QListWidget>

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
