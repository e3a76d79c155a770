#include "DAVev/Screenshot/Recording/AudioToggle.h"
#include "DAVev/Screenshot/Recording/RecordStartBar.h"
#include "tests/App/EditorWindow.h"
#include "tests/App/TavrixAppX11.h"
#include "tests/DevTools/DevToolsFixtures.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/TestWindow.h"

#include <QFileInfo>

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
