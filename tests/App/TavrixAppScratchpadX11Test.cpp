#include "DAVev/ImageTools/ImageToolsPanelController.h"
#include "DAVev/Panel/ScaledPanelChrome.h"
#include "DAVev/Scratchpad/ScratchpadDoc.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/App/TavrixAppX11Helpers.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Support/FileMode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    EXPECT_TRUE(AppProcess::waitWhileWorking(m_first, [&] { return saved() == line + QStringLiteral("x"); }, 3 * patienceMs))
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
