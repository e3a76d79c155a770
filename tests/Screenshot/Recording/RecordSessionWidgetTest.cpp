#include "DAVev/Core/DiagnosticsCenter.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "DAVev/UI/ToastView.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Files/Places.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Screenshot/Recording/SessionRig.h"
#include "tests/Support/BlockedDataFolder.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakeCaptureStream.h"
#include "tests/Support/FakeMediaWriter.h"
#include "tests/Support/FakeScreenGrabber.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/FakeSystemPermissions.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/FakeWorkspace.h"
#include "tests/Support/FileMode.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/TestHome.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>
#include <unicode/locid.h>

using namespace tavrix;
using platform::CaptureOutputType;
using test::EditorJournal;
using test::SessionRig;
using test::sessionFrameNs;

namespace {

using SessionReach = void (SessionRig::*)();

struct SessionStateRow {
    const char *state;
    SessionReach reach;
    bool escapeTaken;
    const char *afterEscape;
    const char *afterCancel;
    const char *afterStop;
    const char *afterTogglePause;
    bool blocks;
};

const SessionStateRow stateRows[] = {
    {"idle", nullptr, false, "idle", "idle", "idle", "idle", false},
    {"capturing", &SessionRig::capturing, true, "idle", "idle", "capturing", "capturing", true},
    {"selecting", &SessionRig::selecting, true, "idle", "idle", "selecting", "selecting", true},
    {"startBar", &SessionRig::startBar, true, "idle", "idle", "startBar", "startBar", true},
    {"countdown", &SessionRig::countdown, true, "idle", "idle", "countdown", "countdown", true},
    {"recording", &SessionRig::recording, false, "recording", "idle", "editing", "paused", false},
    {"paused", &SessionRig::paused, false, "paused", "idle", "editing", "recording", false},
    // The editor's take is out of cancel's reach.
    {"finalizing", &SessionRig::finalizing, false, "finalizing", "finalizing", "finalizing", "finalizing", false},
    {"editing", &SessionRig::editing, false, "editing", "editing", "editing", "editing", false},
    {"cancelling", &SessionRig::cancelling, true, "cancelling", "cancelling", "cancelling", "cancelling", true},
};

} // namespace

TEST(RecordSession, EveryOperationInEveryState)
{
    for (const SessionStateRow &row : stateRows) {
        SCOPED_TRACE(row.state);
        const auto reached = [&row](SessionRig &rig) {
            if (row.reach)
                (rig.*row.reach)();
            EXPECT_EQ(rig.state(), row.state);
        };
        {
            SessionRig rig;
            reached(rig);
            EXPECT_EQ(rig.s().blocksPanelPresentation(), row.blocks);
            EXPECT_EQ(rig.s().handleEscape(), row.escapeTaken);
            rig.scheduler.runPending();
            EXPECT_EQ(rig.state(), row.afterEscape) << "Escape";
        }
        const std::pair<const char *, void (RecordSession::*)()> operations[] = {
            {row.afterCancel, &RecordSession::cancel},
            {row.afterStop, &RecordSession::stop},
            {row.afterTogglePause, &RecordSession::togglePause},
        };
        for (const auto &[after, operation] : operations) {
            SessionRig rig;
            reached(rig);
            (rig.s().*operation)();
            rig.scheduler.runPending();
            EXPECT_EQ(rig.state(), after);
        }
        SessionRig rig;
        reached(rig);
        rig.s().begin();
        if (row.reach) {
            EXPECT_EQ(rig.state(), row.state);
            EXPECT_TRUE(rig.recordEvents().contains(QStringLiteral("record: begin ignored — active")));
        } else {
            EXPECT_EQ(rig.state(), "capturing");
        }
    }
}

TEST(RecordSession, ThePhasesOfATakeFromBeginToTheSavedFile)
{
    SessionRig rig;
    QStringList phases;
    QObject context;
    QObject::connect(&DiagnosticsCenter::shared(), &DiagnosticsCenter::revisionChanged, &context, [&] {
        const QString now = rig.phase();
        if (!now.isEmpty() && (phases.isEmpty() || phases.last() != now))
            phases << now;
    });
    rig.recording();
    EXPECT_EQ(rig.s().overlay(), nullptr);
    ASSERT_NE(rig.s().windows().controlBarWindow(), nullptr);
    ASSERT_NE(rig.s().windows().outlineWindow(), nullptr);
    const QString temporary = *rig.s().recordingTempPath();
    EXPECT_TRUE(temporary.startsWith(RecordSession::temporaryFolder() + QStringLiteral("/tavrix_rec_")));
    EXPECT_EQ(test::modeOf(RecordSession::temporaryFolder()), 0700);

    rig.s().stop();
    EXPECT_EQ(rig.editor->presents, 1);
    EXPECT_TRUE(rig.editor->attached.isEmpty()); // presented before the file exists
    rig.scheduler.runPending();
    EXPECT_EQ(rig.editor->attached, QStringList{temporary});
    EXPECT_FALSE(rig.s().blocksPanelPresentation());
    const TakeHandOver &handOver = *rig.editor->handOver;
    EXPECT_EQ(QFileInfo(handOver.destination).path(), platform::Places::desktop());
    EXPECT_TRUE(QFileInfo(handOver.destination).fileName().startsWith(QStringLiteral("tavrix_")));

    const QString saved = platform::Places::desktop() + QStringLiteral("/saved.mov");
    rig.editor->done = true;
    handOver.onSaved(saved);
    rig.scheduler.runPending();
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_EQ(rig.workspace.journal, QStringList{QStringLiteral("reveal ") + saved});
    EXPECT_FALSE(rig.s().isActive());
    EXPECT_EQ(phases, (QStringList{"capturing", "selecting", "recording", "finalizing", "editing"}));
    EXPECT_TRUE(rig.log.events().contains(QStringLiteral("lifecycle: capture.record ended: completed")));
    EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
    EXPECT_EQ(rig.s().editor(), nullptr);

    rig.s().begin();
    EXPECT_EQ(rig.state(), "capturing");
}

TEST(RecordSession, ADiscardedTakeGoesToTheTrashAndNothingToTheDesktop)
{
    for (const bool trashRefuses : {false, true}) {
        SCOPED_TRACE(trashRefuses);
        SessionRig rig;
        if (trashRefuses)
            rig.workspace.trashError = QStringLiteral("no trash here");
        rig.editing();
        const QString temporary = *rig.s().recordingTempPath();
        rig.editor->done = true;
        rig.editor->handOver->onDiscard();
        rig.scheduler.runPending();
        EXPECT_EQ(rig.workspace.journal, QStringList{QStringLiteral("trash ") + temporary});
        EXPECT_EQ(QFile::exists(temporary), !trashRefuses); // the fake trash leaves the file
        EXPECT_FALSE(rig.s().isActive());
        EXPECT_TRUE(QDir(platform::Places::desktop()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
    }
}

TEST(RecordSession, StopWithoutAFileMarksTheEditorFailedAndALateCompletionDoesNothing)
{
    SessionRig rig;
    rig.s().setCountdownSeconds(0);
    rig.startBar();
    const std::size_t previews = rig.streams.created.size();
    rig.s().requestStart();
    rig.s().stop(); // within the start's 60 ms
    EXPECT_EQ(rig.editor->presents, 1);
    rig.scheduler.advance(ScreenRecorder::watchdogSeconds + ScreenRecorder::captureStopLimitSeconds + 1);
    EXPECT_EQ(rig.streams.created.size(), previews); // the start ended before its stream
    EXPECT_EQ(rig.editor->failures, 1);
    EXPECT_TRUE(rig.log.errors().contains(QStringLiteral("record: editor finalize failed")));
    EXPECT_EQ(rig.state(), "finalizing");

    SessionRig late;
    late.finalizing();
    late.editor->done = true;
    late.writers.last().completeFinish();
    late.scheduler.runPending();
    EXPECT_TRUE(late.editor->attached.isEmpty());
    EXPECT_EQ(late.editor->failures, 0);
}

TEST(RecordSession, WithoutASoundServerStartKeepsTheBarAndTheSelectionAndSaysWhatToDo)
{
    SessionRig rig;
    rig.streams.soundServerError = platform::MediaError{QStringLiteral("Connection refused")};
    rig.s().setMicAudio(true);
    rig.startBarOver(QRectF(100, 400, 300, 200));
    rig.s().requestStart();
    EXPECT_EQ(rig.s().countdown(), std::nullopt) << "no countdown into a take that cannot start";
    EXPECT_EQ(rig.state(), "startBar");
    EXPECT_NE(rig.s().overlay(), nullptr);
    EXPECT_TRUE(rig.s().windows().startBarWindow());
    ASSERT_TRUE(rig.s().windows().startNoticeWindow());
    EXPECT_TRUE(rig.s().windows().startNoticeWindow()->isVisible());
    EXPECT_EQ(rig.s().windows().startNotice()->text(), L10n::string(QStringLiteral("record.start.noSoundServer")));
    // Beside the bar, on its side away from the selection (y-up 100, 400, 300 x 200).
    const QRect notice = rig.s().windows().startNoticeWindow()->geometry();
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    EXPECT_FALSE(notice.intersects(rig.s().windows().startBarWindow()->geometry()));
    EXPECT_FALSE(notice.intersects(QRect(100, screenHeight - 600, 300, 200)));
    EXPECT_TRUE(rig.toasts.isEmpty());
    // Sound off: the notice goes and the picture alone is recorded.
    rig.s().setSystemAudio(false);
    EXPECT_TRUE(rig.s().windows().startNoticeWindow()) << "the microphone is still on";
    rig.s().setMicAudio(false);
    EXPECT_FALSE(rig.s().windows().startNoticeWindow());
    rig.s().requestStart();
    EXPECT_EQ(rig.s().countdown(), 3);

    SessionRig served;
    served.startBar();
    served.s().requestStart();
    EXPECT_EQ(served.s().countdown(), 3);
    EXPECT_EQ(served.streams.soundServerChecks, 1);
}

TEST(RecordSession, AFolderNoTakeCanBeWrittenToKeepsTheBarAndTheSelectionAndSaysWhatToDo)
{
    SessionRig rig;
    // A file where the recordings folder belongs: the take's file cannot be made.
    const QString folder = RecordSession::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    rig.startBar();
    rig.s().requestStart();
    const std::optional<int> countdown = rig.s().countdown();
    const QString state = rig.state();
    QFile::remove(folder);
    EXPECT_EQ(countdown, std::nullopt) << "no countdown into a take that cannot start";
    EXPECT_EQ(state, "startBar");
    EXPECT_NE(rig.s().overlay(), nullptr);
    ASSERT_TRUE(rig.s().windows().startNoticeWindow());
    EXPECT_EQ(rig.s().windows().startNotice()->text(),
              L(QStringLiteral("record.start.folderUnwritable"), QDir::toNativeSeparators(folder)));
    EXPECT_TRUE(rig.log.errors().filter(QStringLiteral("record: start refused: ")).size() == 1) << rig.log.errors().join('\n').toStdString();
    EXPECT_TRUE(rig.toasts.isEmpty());

    // Once the folder can be made, the same Start counts down.
    rig.s().requestStart();
    EXPECT_EQ(rig.s().countdown(), 3);
    EXPECT_FALSE(rig.s().windows().startNoticeWindow());
}

TEST(RecordSession, CountdownShowsEachSecondThenRecords)
{
    struct Case {
        int seconds;
        QList<std::optional<int>> shown; // on the canvas, one second apart
    };
    for (const Case &c : {Case{0, {}}, Case{1, {1}}, Case{3, {3, 2, 1}}}) {
        SCOPED_TRACE(c.seconds);
        SessionRig rig;
        rig.s().setCountdownSeconds(c.seconds);
        rig.startBar();
        rig.s().requestStart();
        for (const std::optional<int> number : c.shown) {
            EXPECT_EQ(rig.s().windows().startBarWindow(), nullptr);
            ASSERT_NE(rig.s().view(), nullptr);
            EXPECT_EQ(rig.s().view()->countdown(), number);
            EXPECT_EQ(rig.s().systemLevel(), 0.f);
            rig.s().requestStart(); // nothing while counting
            EXPECT_EQ(rig.s().countdown(), number);
            rig.scheduler.advance(1);
        }
        EXPECT_EQ(rig.state(), "recording");
        EXPECT_EQ(rig.s().overlay(), nullptr);
        EXPECT_EQ(rig.s().countdown(), std::nullopt);
    }

    SessionRig notch;
    notch.s().notchOwnsControls = [] { return true; };
    notch.countdown();
    EXPECT_EQ(notch.s().view()->countdown(), std::nullopt);
    notch.scheduler.advance(3);
    EXPECT_EQ(notch.s().windows().controlBarWindow(), nullptr);
}

TEST(RecordSession, TheRegionIsClippedMadeWholeAndMustExceedEightPoints)
{
    struct Case {
        QRectF selection; // canvas points, y-up
        std::optional<QRectF> recorded;
    };
    const Case cases[] = {
        {QRectF(100.4, 100.6, 300.2, 200.1), QRectF(100, 100, 301, 201)},
        {QRectF(700, 700, 300, 300), QRectF(700, 700, 100, 100)},
        {QRectF(10, 10, 9, 9), QRectF(10, 10, 9, 9)},
        {QRectF(10, 10, 8, 30), std::nullopt},
        {QRectF(10, 10, 30, 8), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.width());
        SessionRig rig;
        rig.s().setCountdownSeconds(0);
        rig.startBarOver(c.selection);
        const std::size_t previews = rig.streams.created.size();
        rig.s().requestStart();
        if (!c.recorded) {
            EXPECT_EQ(rig.state(), "idle");
            EXPECT_TRUE(rig.log.errors().filter(QStringLiteral("start failed")).isEmpty());
            EXPECT_TRUE(rig.toasts.isEmpty());
            continue;
        }
        EXPECT_EQ(rig.s().region(), *c.recorded);
        rig.scheduler.advance(RecordSession::startDelay);
        ASSERT_EQ(rig.streams.created.size(), previews + 1);
        EXPECT_TRUE(rig.recordEvents().filter(QStringLiteral("record: config region=")).size() == 1);
    }
}

TEST(RecordSession, APickedWindowRecordsAsAWindowUntilAnEdgeMovesMoreThanHalfAPoint)
{
    struct Case {
        double shift;
        bool window;
    };
    for (const Case &c : {Case{0, true}, Case{0.5, true}, Case{0.6, false}}) {
        SCOPED_TRACE(c.shift);
        SessionRig rig;
        rig.windows.clients = {{.id = 42, .frame = QRect(100, 100, 300, 200)}};
        rig.s().setCountdownSeconds(0);
        rig.selecting();
        rig.s().view()->onWindowPicked(PickableWindow{42, QRectF(100, 200, 300, 200)});
        rig.s().view()->commitSelection(QRectF(100 + c.shift, 200, 300, 200));
        const std::size_t previews = rig.streams.created.size();
        rig.s().requestStart();
        rig.scheduler.advance(RecordSession::startDelay);
        ASSERT_EQ(rig.streams.created.size(), previews + 1);
        EXPECT_EQ(rig.streams.last().filter.kind == platform::CaptureFilter::Kind::window, c.window);
        EXPECT_EQ(rig.s().windows().outlineWindow() == nullptr, c.window);
    }

    SessionRig gone;
    gone.s().setCountdownSeconds(0);
    gone.selecting();
    gone.s().view()->onWindowPicked(PickableWindow{42, QRectF(100, 200, 300, 200)});
    gone.s().requestStart();
    gone.scheduler.runPending();
    EXPECT_EQ(gone.state(), "idle");
    EXPECT_EQ(gone.log.errors().filter(QStringLiteral("record: window start failed: ")).size(), 1);
    EXPECT_TRUE(gone.log.events().contains(QStringLiteral("lifecycle: capture.record ended: start failed")));
    EXPECT_EQ(gone.toasts.size(), 1);
}

TEST(RecordSession, AStreamThatStopsByItselfHandsTheTakeToTheEditor)
{
    SessionRig rig;
    rig.recording();
    rig.streams.last().stopByItself(platform::MediaError{QStringLiteral("the window went away")});
    rig.scheduler.runPending();
    ASSERT_TRUE(rig.editor);
    EXPECT_EQ(rig.editor->attached.size(), 1);
    EXPECT_EQ(rig.state(), "editing");
}

TEST(RecordSession, LateCallbacksChangeNothing)
{
    SessionRig still;
    still.capturing();
    EXPECT_TRUE(still.s().handleEscape());
    still.grabber.release();
    still.scheduler.runPending();
    EXPECT_EQ(still.s().overlay(), nullptr);
    EXPECT_EQ(still.state(), "idle");

    SessionRig stopAfterBegin;
    stopAfterBegin.finalizing();
    stopAfterBegin.editor->done = true;
    stopAfterBegin.editor->handOver->onDiscard();
    stopAfterBegin.scheduler.runPending();
    ASSERT_EQ(stopAfterBegin.state(), "idle");
    stopAfterBegin.s().begin();
    stopAfterBegin.writers.last().completeFinish();
    stopAfterBegin.scheduler.runPending();
    EXPECT_EQ(stopAfterBegin.state(), "selecting");
    EXPECT_TRUE(stopAfterBegin.editor->attached.isEmpty());

    SessionRig level;
    level.recording();
    level.s().finishCancel();
    level.scheduler.runPending();
    level.s().recorder().onLevel(false, 1.0f);
    level.scheduler.runPending();
    EXPECT_EQ(level.s().systemLevel(), 0.f);

    SessionRig prompt;
    prompt.permissions.microphone = platform::AuthorizationStatus::notDetermined;
    prompt.startBar();
    prompt.s().setMicAudio(true);
    prompt.scheduler.runPending();
    ASSERT_EQ(prompt.permissions.microphoneRequests.size(), 1u);
    prompt.s().cancel();
    prompt.permissions.microphoneRequests.front()(false);
    prompt.scheduler.runPending();
    EXPECT_TRUE(prompt.s().micAudio()); // the answer came after the end
}

TEST(RecordSession, OptionsStartFromTheirDefaultsAndThreeArePersisted)
{
    SessionRig fresh;
    RecordSession &s = fresh.s();
    EXPECT_TRUE(s.systemAudio());
    EXPECT_FALSE(s.micAudio() || s.camera() || s.clickEffects() || s.separateAudioTracks());
    EXPECT_EQ(s.fps(), 60);
    EXPECT_EQ(s.fileType(), platform::MediaFileType::mov);
    EXPECT_EQ(s.countdownSeconds(), 3);
    s.setClickEffects(true);
    s.setSeparateAudioTracks(true);
    s.cycleCountdown();
    EXPECT_EQ(fresh.preferences.boolValue("recordClickFx"), true);
    EXPECT_EQ(fresh.preferences.boolValue("recordSeparateAudio"), true);
    EXPECT_EQ(fresh.preferences.intValue("recordCountdownSecs"), 5);

    struct Stored {
        qint64 value;
        int read;
        int cycled;
    };
    for (const Stored &c : {Stored{7, 7, 3}, Stored{10, 10, 0}, Stored{0, 0, 3}, Stored{42, 3, 5}, Stored{-1, 3, 5}}) {
        SCOPED_TRACE(c.value);
        SessionRig rig;
        rig.preferences.set("recordCountdownSecs", c.value);
        EXPECT_EQ(rig.s().countdownSeconds(), c.read);
        rig.s().cycleCountdown();
        EXPECT_EQ(rig.s().countdownSeconds(), c.cycled);
    }
}

TEST(RecordSession, SeparateTracksNeedBothSourcesAndTheCameraIsOffAtEachBegin)
{
    SessionRig rig;
    rig.s().setSeparateAudioTracks(true);
    rig.recording();
    EXPECT_FALSE(rig.s().separateTracksThisRecording());
    EXPECT_TRUE(rig.s().separateAudioTracks());
    rig.s().stop();
    rig.scheduler.runPending();
    EXPECT_FALSE(rig.editor->handOver->separateAudioTracks);

    SessionRig both;
    both.s().setSeparateAudioTracks(true);
    both.startBar();
    both.s().setMicAudio(true);
    both.scheduler.runPending();
    both.s().setCamera(true);
    both.s().setCountdownSeconds(0);
    both.s().requestStart();
    EXPECT_TRUE(both.s().separateTracksThisRecording());
    both.s().finishCancel();
    both.scheduler.runPending();
    EXPECT_FALSE(both.s().camera());
    both.s().begin();
    EXPECT_FALSE(both.s().camera());
}

TEST(RecordSession, ARefusedMicrophoneOrCameraTurnsItsChipOffAndShowsTheGate)
{
    for (const AppPermission permission : {AppPermission::microphone, AppPermission::camera}) {
        SessionRig rig;
        rig.permissions.microphone = platform::AuthorizationStatus::denied;
        rig.permissions.camera = platform::AuthorizationStatus::restricted;
        rig.startBar();
        if (permission == AppPermission::microphone)
            rig.s().setMicAudio(true);
        else
            rig.s().setCamera(true);
        rig.scheduler.runPending();
        EXPECT_FALSE(rig.s().micAudio() || rig.s().camera());
        EXPECT_EQ(rig.gates, QList<AppPermission>{permission});
    }
}

TEST(RecordSession, SystemAudioOffStopsItsPreviewAndOnAgainUsesTheCachedDisplay)
{
    SessionRig rig;
    rig.startBar();
    ASSERT_EQ(rig.streams.created.size(), 1u); // the system preview
    rig.s().previewMeter().onSystem(0.8f);
    EXPECT_FLOAT_EQ(rig.s().systemLevel(), 0.8f);
    rig.s().setSystemAudio(false);
    EXPECT_EQ(rig.s().systemLevel(), 0.f);
    rig.windows.screenList.clear(); // a new lookup would find nothing
    rig.s().setSystemAudio(true);
    rig.scheduler.runPending();
    EXPECT_EQ(rig.streams.created.size(), 2u);
    EXPECT_TRUE(rig.log.errors().filter(QStringLiteral("preview system start")).isEmpty());
}

TEST(RecordSession, LevelsRiseAtOnceAndFallByThirtyPercent)
{
    float level = 0;
    QList<float> shown;
    for (const float incoming : {1.0f, 0.f, 0.f, 0.f, 0.2f, 0.6f}) {
        level = RecordSession::displayedLevel(level, incoming);
        shown << level;
    }
    const QList<float> expected{1.0f, 0.7f, 0.49f, 0.343f, 0.2401f, 0.6f};
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(shown[i], expected[i], 1e-5f) << i;
}

TEST(RecordSession, ElapsedTimeHoldsDuringAPauseAndTheSizeShowsOnceTheFileHasBytes)
{
    EXPECT_EQ(RecordSession::elapsedTextFor(65 * 60), "65:00");
    EXPECT_EQ(RecordSession::elapsedTextFor(100 * 60 + 7.9), "100:07");
    EXPECT_EQ(RecordSession::elapsedTextFor(-3), "00:00");

    SessionRig rig;
    rig.recording();
    EXPECT_EQ(rig.s().fileSizeText(), std::nullopt); // the fake writer's file is empty
    rig.scheduler.advance(30);
    EXPECT_EQ(rig.s().elapsedText(), "00:30");
    rig.s().togglePause();
    rig.scheduler.advance(10);
    EXPECT_EQ(rig.s().elapsedText(), "00:30");
    rig.s().togglePause();
    rig.scheduler.advance(5);
    EXPECT_EQ(rig.s().elapsedText(), "00:35");
    QFile file(*rig.s().recordingTempPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray(2048, 'x'));
    file.close();
    rig.scheduler.advance(0.25);
    EXPECT_TRUE(rig.s().fileSizeText().has_value());
}

TEST(RecordSession, FileNamesAreGregorianAsciiAndNumberedWhenTaken)
{
    const double started = QDateTime(QDate(2026, 3, 3), QTime(14, 5, 9)).toSecsSinceEpoch();
    const double stopped = QDateTime(QDate(2026, 3, 3), QTime(14, 7, 30)).toSecsSinceEpoch();
    const icu::Locale before = icu::Locale::getDefault();
    const QLocale qtBefore;
    for (const char *locale : {"en_US", "th_TH@calendar=buddhist", "ar_EG", "ar_SA@numbers=arab"}) {
        SCOPED_TRACE(locale);
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale).section(QLatin1Char('@'), 0, 0)));
        EXPECT_EQ(RecordSession::temporaryName("mov", started), "tavrix_rec_20260303_140509.mov");
        EXPECT_EQ(RecordSession::savedName("mov", stopped), "tavrix_2026-03-03_14.07.30.mov");
        EXPECT_EQ(RecordSession::temporaryName("mp4", started), "tavrix_rec_20260303_140509.mp4");
        EXPECT_EQ(RecordSession::savedName("mp4", stopped), "tavrix_2026-03-03_14.07.30.mp4");
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(before, status);
    QLocale::setDefault(qtBefore);

    SessionRig rig;
    rig.scheduler.advance(started - rig.scheduler.now());
    QDir().mkpath(RecordSession::temporaryFolder());
    QFile taken(RecordSession::temporaryFolder() + "/tavrix_rec_20260303_140509.mp4");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    rig.s().setFileType(platform::MediaFileType::mp4);
    rig.s().setCountdownSeconds(0);
    rig.startBar();
    rig.s().requestStart();
    EXPECT_EQ(QFileInfo(*rig.s().recordingTempPath()).fileName(), "tavrix_rec_20260303_140509 (2).mp4");
}

TEST(RecordSession, QuittingDuringATakeFinishesItOnTheDesktop)
{
    for (const SessionReach reach : {&SessionRig::recording, &SessionRig::finalizing, &SessionRig::editing}) {
        SessionRig rig;
        (rig.*reach)();
        int done = 0;
        rig.s().finishForQuit([&done] { ++done; });
        if (!rig.writers.created.empty() && rig.writers.last().finishLate)
            rig.writers.last().completeFinish();
        rig.scheduler.runPending();
        EXPECT_EQ(done, 1);
        const QStringList desktop = QDir(platform::Places::desktop()).entryList(QDir::Files);
        ASSERT_EQ(desktop.size(), 1);
        EXPECT_TRUE(desktop.front().startsWith("tavrix_"));
        EXPECT_EQ(test::modeOf(platform::Places::desktop() + "/" + desktop.front()), 0600);
        EXPECT_TRUE(QDir(RecordSession::temporaryFolder()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(rig.log.events().filter("record: take saved on quit: ").size(), 1);
    }

    SessionRig idle;
    int done = 0;
    idle.s().finishForQuit([&done] { ++done; });
    EXPECT_EQ(done, 1);
}

// A Desktop that takes nothing at quit: the take waits in the cache under its Desktop name, and
// the log and stderr say where. Each later start puts it on the Desktop when it can and says so,
// or says again where it waits; a take a killed run left unfinished stays where it is.
TEST(RecordSession, ATakeTheDesktopRefusesAtQuitWaitsAndALaterStartPutsItThere)
{
    SessionRig rig;
    const QString desktop = platform::Places::desktop();
    QDir().mkpath(desktop);
    std::optional<test::BlockedDataFolder> blocked(std::in_place, desktop);
    rig.recording();
    int done = 0;
    ::testing::internal::CaptureStderr();
    rig.s().finishForQuit([&done] { ++done; });
    if (!rig.writers.created.empty() && rig.writers.last().finishLate)
        rig.writers.last().completeFinish();
    rig.scheduler.runPending();
    const QString said = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(done, 1);
    const QStringList waiting = QDir(RecordSession::temporaryFolder()).entryList(QDir::Files);
    ASSERT_EQ(waiting.size(), 1);
    const QString name = waiting.front();
    EXPECT_TRUE(name.startsWith("tavrix_20")) << name.toStdString();
    const QString kept = RecordSession::temporaryFolder() + "/" + name;
    EXPECT_TRUE(said.contains(kept)) << said.toStdString();
    EXPECT_EQ(rig.log.errors().filter(kept).size(), 1);

    const QString unfinished = RecordSession::temporaryFolder() + "/tavrix_rec_20260303_140509.mp4";
    QFile(unfinished).open(QIODevice::WriteOnly);
    const auto startAgain = [&rig] {
        rig.session.reset();
        rig.toasts.clear();
        rig.s().placeTakesKeptAtQuit();
        rig.scheduler.runPending();
    };
    startAgain();
    EXPECT_EQ(rig.toasts, QStringList{L(QStringLiteral("record.kept.waiting"), "~/" + QDir::home().relativeFilePath(RecordSession::temporaryFolder()))});
    EXPECT_TRUE(QFile::exists(kept));

    blocked.reset();
    startAgain();
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files), QStringList{name});
    EXPECT_EQ(test::modeOf(desktop + "/" + name), 0600u);
    EXPECT_EQ(rig.toasts, QStringList{L(QStringLiteral("record.kept.placed"), name)});
    EXPECT_EQ(QDir(RecordSession::temporaryFolder()).entryList(QDir::Files), QStringList{QFileInfo(unfinished).fileName()});

    startAgain();
    EXPECT_TRUE(rig.toasts.isEmpty()) << "a start with nothing kept says nothing";
}

TEST(RecordSession, EveryEndLeavesNothingRunning)
{
    struct End {
        const char *name;
        std::function<void(SessionRig &)> run;
    };
    const End ends[] = {
        {"saved",
         [](SessionRig &rig) {
             rig.editing();
             rig.editor->done = true;
             rig.editor->handOver->onSaved(platform::Places::desktop() + QStringLiteral("/saved.mov"));
         }},
        {"discarded",
         [](SessionRig &rig) {
             rig.editing();
             rig.editor->done = true;
             rig.editor->handOver->onDiscard();
         }},
        {"cancelled at the start bar",
         [](SessionRig &rig) {
             rig.startBar();
             rig.s().setMicAudio(true);
             rig.scheduler.runPending();
             rig.s().handleEscape();
         }},
        {"cancelled while recording",
         [](SessionRig &rig) {
             rig.recording();
             rig.s().finishCancel();
         }},
        {"failed start",
         [](SessionRig &rig) {
             rig.streams.prepare = [](test::FakeCaptureStream &stream) { stream.startReply = test::FakeCaptureStream::Reply::fail; };
             rig.s().setCountdownSeconds(0);
             rig.startBar();
             rig.s().requestStart();
             rig.scheduler.advance(RecordSession::startDelay);
         }},
    };
    for (const End &end : ends) {
        SCOPED_TRACE(end.name);
        SessionRig rig;
        end.run(rig);
        rig.scheduler.runPending();
        // The bars go on the next turn of the event loop, their animations with them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig.scheduler.runPending();
        EXPECT_FALSE(rig.s().isActive());
        EXPECT_EQ(rig.scheduler.pendingCount(), 0u);
        for (const auto &stream : rig.streams.created)
            EXPECT_FALSE(stream->capturing);
        EXPECT_EQ(rig.s().systemLevel(), 0.f);
        EXPECT_EQ(rig.s().micLevel(), 0.f);
        EXPECT_EQ(rig.s().elapsedText(), "00:00");
        EXPECT_EQ(rig.s().windows().controlBarWindow(), nullptr);
        EXPECT_EQ(rig.s().overlay(), nullptr);
    }
}
