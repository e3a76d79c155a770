#include "Platform/Runtime/Preferences.h"
#include "tests/App/EditorWindow.h"
#include "tests/App/KeystrokePillOnScreen.h"
#include "tests/App/RecordingMediaApp.h"
#include "tests/Media/MovieProbe.h"
#include "tests/Media/RecordingFixtures.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/Snapshot.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

using namespace tavrix;
using tavrix::test::AppProcess;
using tavrix::test::FocusedTestWindow;
using tavrix::test::PaintedWindow;
using tavrix::test::TestHome;
using tavrix::test::paintedArea;
using tavrix::test::paintedColour;
using tavrix::test::TavrixRecordingMedia;
using tavrix::test::wholeScreen;
using tavrix::test::XDisplay;

namespace {

using tavrix::test::patienceMs;

// Nanoseconds each thread of the process has run on a processor, by thread name and id.
std::map<QString, qint64> processorTimes(qint64 pid)
{
    std::map<QString, qint64> times;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + "/" + task + "/comm");
        QFile stat(tasks + "/" + task + "/schedstat");
        if (comm.open(QIODevice::ReadOnly) && stat.open(QIODevice::ReadOnly))
            times[QString::fromUtf8(comm.readAll().trimmed()) + "/" + task] = stat.readAll().split(' ').value(0).toLongLong();
    }
    return times;
}

// The frame's size a window manager gave `window`, or the window's own when it has none.
QSize frameSize(Display *display, unsigned long window)
{
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && parent != root)
        window = parent;
    if (children)
        XFree(children);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width + 2 * attributes.border_width, attributes.height + 2 * attributes.border_width};
}

QStringList threadNames(qint64 pid)
{
    QStringList names;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + "/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}


TEST_F(TavrixRecordingMedia, ARegionIsRecordedWithTheSystemToneAndThePauseLeftOut)
{
    test::SinkTone tone;
    const QRect region(320, 220, 301, 201);
    FocusedTestWindow front(paintedArea, paintedColour & 0xffffff);

    // A first selection ended by Escape writes nothing.
    ASSERT_NO_FATAL_FAILURE(freeze(front));
    QRect startBar;
    ASSERT_NO_FATAL_FAILURE(select(region, startBar));
    EXPECT_NEAR(startBar.top(), region.y() + region.height() + 14, 1);
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    ASSERT_TRUE(waitUntil([&] { return !overlayShown(); })) << "Escape left the overlay up";
    EXPECT_TRUE(temporaryTakes().isEmpty());
    EXPECT_TRUE(desktopMovies().isEmpty());

    ASSERT_NO_FATAL_FAILURE(freeze(front));
    ASSERT_NO_FATAL_FAILURE(select(region, startBar));
    QElapsedTimer sinceStart;
    ASSERT_NO_FATAL_FAILURE(start(startBar, "[record] started region 300x200 @60fps sys=true mic=false"));
    sinceStart.start();
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_EQ(front.waitForKeyPresses(1), QStringList{QStringLiteral("Escape")}) << "Escape did not reach the window in front";

    const std::optional<QRect> stop = stopButton();
    ASSERT_TRUE(stop) << "no Stop button";
    // Pause sits just left of Stop, 12 apart.
    const QPoint pause(stop->left() - 12 - 10, stop->center().y());
    QTest::qWait(int(2000 - sinceStart.elapsed()));
    m_display.clickAt(pause);
    ASSERT_TRUE(AppProcess::waitForLogLine("[record] pause\n"));
    QTest::qWait(1000);
    m_display.clickAt(pause);
    ASSERT_TRUE(AppProcess::waitForLogLine("[record] resume\n"));
    QTest::qWait(1000);
    m_display.clickAt(stop->center());
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_app.processId()));

    ASSERT_TRUE(waitUntil([&] { return desktopMovies().size() == 1; })) << "no movie on the Desktop";
    EXPECT_TRUE(waitUntil([&] { return temporaryTakes().isEmpty(); })) << "the temporary take stayed";
    for (const QByteArray line : {"[record] selection shown", "[record] config region=", "[record] stopped status=2",
                                  "capture.record ended: completed"})
        EXPECT_TRUE(AppProcess::waitForLogLine(line)) << line.constData();
    EXPECT_EQ(test::modeOf(theMovie()), 0600u);

    const test::Movie movie = test::readMovie(theMovie());
    ASSERT_TRUE(movie.opened);
    ASSERT_EQ(movie.tracks.size(), 2u);
    const test::MovieTrack &video = movie.tracks[0];
    const test::MovieTrack &sound = movie.tracks[1];
    EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(QSize(video.width, video.height), QSize(300, 200));
    EXPECT_EQ(video.pictures, int(video.decodeTimes.size())) << "the movie does not decode to its last frame";
    EXPECT_LT(test::largestDifference(video.firstPicture, paintedColour), 30) << "the first picture shows more than the window";
    EXPECT_LT(test::largestDifference(video.lastPicture, paintedColour), 30) << "the last picture shows more than the window";
    // Saved through the editor: the take's sound encoded again at its own rate.
    EXPECT_EQ(sound.codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(sound.sampleRate, 44100);
    EXPECT_EQ(sound.channels, 2);
    using test::toneStrength;
    // The pause cuts the tone, which spreads a little of it to its neighbours.
    for (const double other : {220.0, 330.0, 550.0, 660.0, 880.0})
        EXPECT_GT(toneStrength(sound.left, test::systemTone, 44100), 5 * toneStrength(sound.left, other, 44100)) << other;
    // The movie lasts the take's wall clock, from its start to Stop as the application logged
    // them, less the pause. It begins with the first picture, which a loaded machine may bring
    // a few tenths of a second after the start. The screen stood still, and its one picture
    // lasts the take as the sound does.
    const double wallSeconds = loggedAt("[record] stop requested") - loggedAt("[record] started region");
    const double pausedSeconds = loggedAt("[record] resume\n") - loggedAt("[record] pause\n");
    const QString times = QStringLiteral("the take %1 s, paused %2 s, the picture ends at %3 s, the sound at %4 s")
                              .arg(wallSeconds).arg(pausedSeconds).arg(video.endSeconds()).arg(sound.endSeconds());
    EXPECT_GT(pausedSeconds, 0.9) << times.toStdString();
    for (const double lasts : {video.endSeconds(), sound.endSeconds()}) {
        // The log lines are written on the main thread a moment after the recorder acts on
        // the pause and the resume; a pause left in would add a whole second.
        EXPECT_LT(lasts, wallSeconds - pausedSeconds + 0.25) << times.toStdString();
        EXPECT_GT(lasts, wallSeconds - pausedSeconds - 0.6) << times.toStdString();
    }
}

TEST_F(TavrixRecordingMedia, AClickedWindowIsRecordedAtItsEvenSizeAndNothingStaysBusyAfterwards)
{
    test::SinkTone tone;
    // Mapped first: the window manager focuses what it maps last, and the keys go to `front`.
    test::TestWindow other(m_display.get(), QRect(800, 300, 321, 241), 4242, "recorded");
    ASSERT_TRUE(other.showAndWaitUntilManaged());
    FocusedTestWindow front;
    ASSERT_NO_FATAL_FAILURE(freeze(front));
    QRect startBar;
    ASSERT_NO_FATAL_FAILURE(select(QRect(QPoint(960, 420), QSize(1, 1)), startBar));
    ASSERT_NO_FATAL_FAILURE(start(startBar, "[record] started window"));
    QTest::qWait(1000);
    ASSERT_NO_FATAL_FAILURE(stopAndSave());

    const test::Movie movie = test::readMovie(theMovie());
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(movie.tracks.empty());
    const QSize frame = frameSize(m_display.get(), other.id());
    EXPECT_EQ(QSize(movie.tracks[0].width, movie.tracks[0].height), QSize(frame.width() & ~1, frame.height() & ~1));
    // The window and its frame fill the picture edge to edge: no black band above or below.
    const QImage &picture = movie.tracks[0].firstPicture;
    int blackRows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        int black = 0;
        for (int x = 0; x < picture.width(); ++x)
            black += qGray(picture.pixel(x, y)) < 24;
        blackRows += black > picture.width() * 9 / 10;
    }
    EXPECT_LE(blackRows, 2) << "black bands in the window's picture";
    test::Snapshot::keep(picture, QStringLiteral("record-window-take"));

    // Idle again: no capture thread, and next to no processor time.
    EXPECT_TRUE(waitUntil([&] { return !threadNames(m_app.processId()).contains(QStringLiteral("tavrix.capture")); }))
        << threadNames(m_app.processId()).join(' ').toStdString();
    // What the end set off (the Desktop's reveal, the sound server's goodbyes) has settled.
    QTest::qWait(2000);
    const std::map<QString, qint64> before = processorTimes(m_app.processId());
    QTest::qWait(2000);
    qint64 spent = 0;
    QStringList busy;
    for (const auto &[thread, time] : processorTimes(m_app.processId())) {
        const qint64 delta = time - (before.count(thread) ? before.at(thread) : 0);
        spent += delta;
        if (delta > 0)
            busy << thread + ": " + QString::number(delta / 1000) + " µs";
    }
    EXPECT_LT(spent, 10'000'000) << spent / 1000 << " µs in 2 s: " << busy.join(", ").toStdString();
}

TEST_F(TavrixRecordingMedia, TheEditorSavesTheTakeFromWhereItsStartHandleWasDragged)
{
    test::SinkTone tone;
    FocusedTestWindow front(paintedArea, paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(startRegionTake(front));
    QTest::qWait(3000);
    const std::optional<QRect> stop = stopButton();
    ASSERT_TRUE(stop) << "no Stop button";
    m_display.clickAt(stop->center());

    for (const QByteArray line : {"[record] editor opened (finalizing)", "[record] editor source attached tavrix_rec_",
                                  "[videoedit] source pixel="})
        ASSERT_TRUE(AppProcess::waitForLogLine(line)) << line.constData();
    const std::optional<unsigned long> editor = test::editorWindow(m_display, m_app.processId());
    ASSERT_TRUE(editor) << "no editor window";
    ASSERT_EQ(temporaryTakes().size(), 1u);
    const test::Movie take = test::readMovie(TestHome::path() + QStringLiteral("/.cache/Tavrix/recordings/") + temporaryTakes().front());
    ASSERT_TRUE(take.opened);
    const std::optional<QRect> bar = trimBar(*editor);
    ASSERT_TRUE(bar) << "no trim handles in the editor's picture";
    const int width = bar->width();
    const int y = bar->center().y();
    const int shift = width / 3;
    m_display.movePointer(QPoint(bar->left() + 3, y));
    m_display.press();
    for (int step = 1; step <= 6; ++step)
        m_display.movePointer(QPoint(bar->left() + 3 + shift * step / 6, y));
    m_display.release();
    ASSERT_TRUE(waitUntil([&] { return m_display.activeWindow() == *editor; })) << "the editor does not have the keyboard";
    ASSERT_TRUE(XDisplay::postKeys({"down:Return", "up:Return"}));

    ASSERT_TRUE(AppProcess::waitForLogLine("[record] export start range="));
    const QByteArray log = AppProcess::log();
    const qsizetype at = log.indexOf("export start range=") + qsizetype(strlen("export start range="));
    const double loggedStart = log.mid(at, log.indexOf('s', at) - at).toDouble();
    const double start = take.seconds * shift / width;
    EXPECT_NEAR(loggedStart, take.seconds / 3, 0.51 + 1.0 / width * take.seconds) << log.mid(at, 40).constData();
    ASSERT_TRUE(waitUntil([&] { return desktopMovies().size() == 1; })) << "no movie on the Desktop";
    ASSERT_TRUE(AppProcess::waitForLogLine("capture.record ended: completed"));
    const test::Movie movie = test::readMovie(theMovie());
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(movie.tracks.empty());
    const double kept = take.tracks[0].endSeconds() - start;
    EXPECT_NEAR(movie.tracks[0].endSeconds(), kept, 1.0 / 60 + 2.0 / width * take.seconds);
    EXPECT_TRUE(waitUntil([&] { return temporaryTakes().isEmpty(); })) << "the temporary take stayed";
    EXPECT_TRUE(waitUntil([&] { return !m_display.isViewable(*editor); })) << "the editor stayed";
    EXPECT_TRUE(waitUntil([&] { return threadNames(m_app.processId()).filter(QStringLiteral("tavrix.export")).isEmpty(); }))
        << threadNames(m_app.processId()).join(' ').toStdString();
    EXPECT_EQ(AppProcess::terminate(m_app), 0);
}

TEST_F(TavrixRecordingMedia, SigtermDuringATakeLeavesAMovieThatPlaysToItsEnd)
{
    test::SinkTone tone;
    FocusedTestWindow front(paintedArea, paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(startRegionTake(front));
    QTest::qWait(2000);
    EXPECT_EQ(AppProcess::terminate(m_app), 0);
    EXPECT_TRUE(AppProcess::log().contains("[record] take saved on quit: tavrix_"));
    ASSERT_EQ(desktopMovies().size(), 1);
    EXPECT_TRUE(temporaryTakes().isEmpty());
    const test::Movie movie = test::readMovie(theMovie());
    ASSERT_TRUE(movie.opened);
    ASSERT_EQ(movie.tracks.size(), 2u);
    EXPECT_EQ(movie.tracks[0].pictures, int(movie.tracks[0].decodeTimes.size())) << "the movie does not decode to its last frame";
    EXPECT_GT(movie.tracks[0].endSeconds(), 1.0);
    EXPECT_GT(movie.tracks[1].endSeconds(), 1.0);
    EXPECT_TRUE(test::isRecordedAac(movie.tracks[1]));
}

// The same application with the microphone's and the system audio's tracks kept apart, and the
// sound server's sine source as the microphone: it hands over its sound two seconds at a time,
// so at Stop up to two seconds of it are still on their way.
class TavrixRecordingSeparateTracksMedia : public TavrixRecordingMedia {
protected:
    void SetUp() override
    {
        QProcess loading;
        loading.start("pactl", {"load-module", "module-sine-source", "source_name=test_sine", "frequency=880"});
        ASSERT_TRUE(loading.waitForFinished(patienceMs));
        m_sineModule = QString::fromLatin1(loading.readAllStandardOutput()).trimmed();
        ASSERT_FALSE(m_sineModule.isEmpty());
        ASSERT_EQ(QProcess::execute("pactl", {"set-default-source", "test_sine"}), 0);
        TavrixRecordingMedia::SetUp();
    }

    void TearDown() override
    {
        TavrixRecordingMedia::TearDown();
        if (!m_sineModule.isEmpty())
            QProcess::execute("pactl", {"unload-module", m_sineModule});
    }

    void storePreferences(platform::Preferences &preferences) const override
    {
        TavrixRecordingMedia::storePreferences(preferences);
        preferences.set(QStringLiteral("recordSeparateAudio"), true);
    }

    // Alt+S, the region, the microphone's chip (12 right of the system audio's, which is on and
    // so in the accent) and Start: the take runs with both sources.
    void startTakeWithMicrophone(FocusedTestWindow &front)
    {
        ASSERT_NO_FATAL_FAILURE(freeze(front));
        QRect bar;
        ASSERT_NO_FATAL_FAILURE(select(QRect(320, 220, 301, 201), bar));
        const QRect chips(bar.x(), bar.y(), 200, bar.height());
        const std::optional<QRect> systemChip = restingBox(chips, accent);
        ASSERT_TRUE(systemChip) << "no system audio chip";
        m_display.clickAt(QPoint(systemChip->right() + 12 + 30, bar.center().y()));
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<QRect> lit = restingBox(chips, accent);
            return lit && lit->width() > systemChip->width() + 40;
        })) << "the microphone's chip did not turn on";
        ASSERT_NO_FATAL_FAILURE(start(bar, "[record] started region 300x200 @60fps sys=true mic=true"));
    }

    // Every sound track ends with the picture, and the microphone's holds its tone up to there.
    static void expectTracksEndTogether(const test::Movie &movie)
    {
        ASSERT_TRUE(movie.opened);
        ASSERT_EQ(movie.tracks.size(), 3u) << "not one track per sound source";
        const double picture = movie.tracks[0].endSeconds();
        for (size_t track = 1; track < 3; ++track)
            EXPECT_NEAR(movie.tracks[track].endSeconds(), picture, 0.3) << "sound track " << track;
        // Its tone in the quarter second before the last quarter, as strong as anywhere.
        const std::vector<float> &microphone = movie.tracks[2].left;
        const size_t quarter = 44100 / 4;
        ASSERT_GT(microphone.size(), 4 * quarter);
        const auto strength = [&](size_t from) {
            return test::toneStrength(std::vector<float>(microphone.begin() + qsizetype(from), microphone.begin() + qsizetype(from + quarter)),
                                      test::microphoneTone, 44100);
        };
        double strongest = 0;
        for (size_t from = 0; from + quarter <= microphone.size(); from += quarter)
            strongest = std::max(strongest, strength(from));
        EXPECT_GT(strength(microphone.size() - 2 * quarter), strongest / 4) << "the microphone's last sound before the stop is missing";
    }

    QString m_sineModule;
};

TEST_F(TavrixRecordingSeparateTracksMedia, AtStopEverySoundTrackEndsWithThePicture)
{
    test::SinkTone tone;
    FocusedTestWindow front(paintedArea, paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(startTakeWithMicrophone(front));
    QTest::qWait(6000);
    ASSERT_NO_FATAL_FAILURE(stopAndSave());
    expectTracksEndTogether(test::readMovie(theMovie()));
}

TEST_F(TavrixRecordingSeparateTracksMedia, AfterAPauseEverySoundTrackEndsWithThePicture)
{
    test::SinkTone tone;
    FocusedTestWindow front(paintedArea, paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(startTakeWithMicrophone(front));
    const std::optional<QRect> stop = stopButton();
    ASSERT_TRUE(stop) << "no Stop button";
    // Pause sits just left of Stop, 12 apart.
    const QPoint pause(stop->left() - 12 - 10, stop->center().y());
    QTest::qWait(2500);
    m_display.clickAt(pause);
    ASSERT_TRUE(AppProcess::waitForLogLine("[record] pause\n"));
    QTest::qWait(1000);
    m_display.clickAt(pause);
    ASSERT_TRUE(AppProcess::waitForLogLine("[record] resume\n"));
    QTest::qWait(3500);
    m_display.clickAt(stop->center());
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_app.processId()));
    ASSERT_TRUE(waitUntil([&] { return desktopMovies().size() == 1; })) << "no movie on the Desktop";
    ASSERT_TRUE(AppProcess::waitForLogLine("capture.record ended: completed"));
    expectTracksEndTogether(test::readMovie(theMovie()));
}

TEST_F(TavrixRecordingSeparateTracksMedia, AtSigtermEverySoundTrackEndsWithThePicture)
{
    test::SinkTone tone;
    FocusedTestWindow front(paintedArea, paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(startTakeWithMicrophone(front));
    QTest::qWait(6000);
    EXPECT_EQ(AppProcess::terminate(m_app), 0);
    ASSERT_TRUE(AppProcess::log().contains("[record] take saved on quit: tavrix_"));
    ASSERT_EQ(desktopMovies().size(), 1);
    expectTracksEndTogether(test::readMovie(theMovie()));
}

// The same application with the notch view on and a countdown of 3.
class TavrixRecordingNotchMedia : public TavrixRecordingMedia {
protected:
    void storePreferences(platform::Preferences &preferences) const override
    {
        preferences.set(QStringLiteral("recordCountdownSecs"), qint64(3));
        preferences.set(QStringLiteral("notchEnabled"), true);
    }

    // The shown window of ours whose rectangle is `area`.
    std::optional<unsigned long> windowAt(const QRect &area) const
    {
        std::optional<unsigned long> found;
        waitUntil([&] { return (found = shownWindowWhere([&](unsigned long w) { return m_display.geometry(w) == area; })).has_value(); });
        return found;
    }
};

TEST_F(TavrixRecordingNotchMedia, TheTabCountsDownOpensUnderTheRestingPointerAndItsStopCircleEndsTheTake)
{
    FocusedTestWindow front(paintedArea, paintedColour & 0xffffff);
    ASSERT_NO_FATAL_FAILURE(freeze(front));
    QRect startBar;
    ASSERT_NO_FATAL_FAILURE(select(QRect(320, 220, 301, 201), startBar));
    ASSERT_NO_FATAL_FAILURE(pressStart(startBar));
    // The tab at the top centre of the primary screen, while the countdown runs.
    const QRect collapsed(wholeScreen.center().x() + 1 - 112, 0, 224, 36);
    const std::optional<unsigned long> tab = windowAt(collapsed);
    ASSERT_TRUE(tab) << "no tab at the top during the countdown";
    EXPECT_FALSE(AppProcess::log().contains("[record] started region")) << "the tab came after the countdown";
    ASSERT_TRUE(AppProcess::waitForLogLine("[record] started region 300x200")) << "the take did not start";
    EXPECT_TRUE(m_display.isViewable(*tab));
    const auto controlBar = [&](unsigned long w) {
        const QRect area = m_display.geometry(w);
        return w != *tab && area != wholeScreen && area.height() < 80 && area.width() > 100;
    };
    EXPECT_FALSE(shownWindowWhere(controlBar)) << "a control bar beside the notch";

    // The pointer rests there until the tab opens.
    m_display.movePointer(collapsed.center());
    ASSERT_TRUE(waitUntil([&] { return m_display.geometry(*tab) == QRect(collapsed.topLeft(), QSize(224, 210)); }))
        << "the tab did not open: " << m_display.geometry(*tab).height();
    // The red circle at the right of the button row, below the waveform.
    const QRect row(collapsed.x() + 140, collapsed.y() + 118, 84, 80);
    const std::optional<QRect> stop = restingBox(row, stopRed);
    ASSERT_TRUE(stop) << "no stop circle";
    EXPECT_NEAR(stop->width(), 54, 3);
    m_display.clickAt(stop->center());
    ASSERT_TRUE(test::saveTakeInEditor(m_display, m_app.processId()));

    ASSERT_TRUE(waitUntil([&] { return desktopMovies().size() == 1; })) << "no movie on the Desktop";
    EXPECT_TRUE(AppProcess::waitForLogLine("capture.record ended: completed"));
    EXPECT_TRUE(waitUntil([&] { return !m_display.isViewable(*tab) || !m_display.windowsOfProcess(m_app.processId()).contains(*tab); }))
        << "the tab stayed";
    EXPECT_FALSE(shownWindowWhere(controlBar));
    const test::Movie movie = test::readMovie(theMovie());
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(movie.tracks.empty());
    EXPECT_EQ(QSize(movie.tracks[0].width, movie.tracks[0].height), QSize(300, 200));
}

// The same application with click and keystroke effects on.
class TavrixRecordingClickFxMedia : public TavrixRecordingMedia {
protected:
    void storePreferences(platform::Preferences &preferences) const override
    {
        TavrixRecordingMedia::storePreferences(preferences);
        preferences.set(QStringLiteral("recordClickFx"), true);
    }

    // Amber as the ring draws it, through the movie's compression.
    static bool amber(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 150 && qGreen(pixel) < 240 && qBlue(pixel) < 120; }
};

TEST_F(TavrixRecordingClickFxMedia, ALeftClickRingsAmberInTheMovieAndAChordShowsThePillButNeverReachesTheLog)
{
    test::SinkTone tone;
    // Over the whole screen, so that the pill stands out against the window's colour.
    FocusedTestWindow front(QRect(0, 0, 1440, 900), paintedColour & 0xffffff);
    const QRect region(320, 220, 301, 201);
    ASSERT_NO_FATAL_FAILURE(startRegionTake(front));
    const double startedAt = loggedAt("[record] started region");

    const std::optional<QRect> pill = test::pillAfterChord(m_display, front, wholeScreen);
    ASSERT_TRUE(pill) << "no pill at the bottom centre";
    EXPECT_NEAR(pill->center().x(), wholeScreen.center().x(), 2);
    EXPECT_NEAR(pill->bottom() + 1, wholeScreen.height() - 96, 2);
    EXPECT_GT(pill->height(), 28);
    EXPECT_LT(pill->height(), 48);

    const QPoint click(470, 320);
    m_display.movePointer(click);
    const double clickedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    m_display.clickAt(click);
    QTest::qWait(1000);
    ASSERT_NO_FATAL_FAILURE(stopAndSave());

    // The ring in the pictures of the click's moment, about the click's point in the region.
    const QPoint inRegion = click - region.topLeft();
    std::vector<double> ringed;
    const test::Movie movie = test::readMovie(theMovie(), [&](double seconds, const QImage &picture) {
        int found = 0;
        for (int y = inRegion.y() - 30; y <= inRegion.y() + 30; ++y)
            for (int x = inRegion.x() - 30; x <= inRegion.x() + 30; ++x)
                found += picture.rect().contains(x, y) && amber(picture.pixel(x, y));
        if (found >= 8)
            ringed.push_back(seconds);
    });
    ASSERT_TRUE(movie.opened);
    ASSERT_FALSE(ringed.empty()) << "no amber ring in the movie";
    // The movie starts with its first picture, which a loaded machine brings a little after
    // the logged start.
    const double expected = clickedAt - startedAt;
    EXPECT_GT(ringed.front(), expected - 0.8) << "amber before the click";
    EXPECT_LT(ringed.back(), expected + 0.45 + 0.5) << "amber long after the ring's 0.45 s";

    const QByteArray log = AppProcess::log();
    for (const char *key : {"⌃⇧⇥", "⇥", "Tab"})
        EXPECT_FALSE(log.contains(key)) << "the log holds a key: " << key;
}

} // namespace
