#include "DAVev/Screenshot/Recording/RecordSession.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Screenshot/CaptureFile.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "DAVev/Screenshot/Recording/RecordSessionCommon.h"
#include "DAVev/Screenshot/Recording/RecordingStartError.h"
#include "DAVev/Screenshot/WindowEnumerator.h"
#include "Platform/Desktop/WindowSystem.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Runtime/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace tavrix {

using namespace recordsession;

// The session's tasks: free coroutines that hold the session weakly and stop after each
// suspension once cancelled or stale.
class RecordSessionTasks {
public:
    static QCoro::Task<> still(QPointer<RecordSession> session, std::uint64_t token, std::shared_ptr<bool> cancelled,
                               ScreenCapture::Sources sources)
    {
        ScreenCapture::Result result = co_await ScreenCapture::captureActiveDisplay(sources);
        if (*cancelled || !session)
            co_return;
        session->stillArrived(token, std::move(result));
    }

    static QCoro::Task<> startRegion(QPointer<RecordSession> session, std::uint64_t token,
                                     std::shared_ptr<bool> cancelled, platform::Screens::Screen screen, QRectF qtRegion,
                                     ScreenRecorder::Options options, QString path, std::uint64_t sessionID)
    {
        co_await session->m_services.scheduler.sleep(RecordSession::startDelay);
        if (!goesOn(session, token, cancelled))
            co_return;
        std::vector<std::uint64_t> excluded;
        for (std::uint32_t id : session->m_windows.recordingExclusionWindowIDs())
            excluded.push_back(id);
        const std::size_t asked = excluded.size();
        std::erase_if(excluded, [](std::uint64_t id) {
            const QWidget *widget = QWidget::find(WId(id));
            return !widget || !widget->isVisible();
        });
        if (excluded.size() != asked)
            Log::event(sessionCategory, QStringLiteral("exclusion lookup matched %1/%2 windows").arg(excluded.size()).arg(asked));
        const auto display = session->resolveDisplay(screen, {});
        if (!display) {
            session->startFailed(token, QStringLiteral("start failed: "), describe(ScreenCaptureError::noDisplay));
            co_return;
        }
        try {
            co_await session->m_recorder.start(qtRegion, *display, options, path, sessionID, excluded);
        } catch (const RecordingStartError &error) {
            if (session && error.kind() != RecordingStartError::Kind::cancelled)
                session->startFailed(token, QStringLiteral("start failed: "), error.description());
            co_return;
        }
        if (session && session->m_lifecycle.isCurrent(token))
            session->m_startCancelled.reset();
    }

    static QCoro::Task<> startWindow(QPointer<RecordSession> session, std::uint64_t token,
                                     std::shared_ptr<bool> cancelled, PickableWindow window, double scale,
                                     ScreenRecorder::Options options, QString path, std::uint64_t sessionID)
    {
        const std::vector<platform::ClientWindow> clients = session->m_services.windowSystem.stackedClients();
        if (!goesOn(session, token, cancelled))
            co_return;
        if (std::none_of(clients.begin(), clients.end(), [&](const auto &client) { return client.id == window.id; })) {
            session->startFailed(token, QStringLiteral("window start failed: "), describe(ScreenCaptureError::captureFailed));
            co_return;
        }
        try {
            co_await session->m_recorder.start(window, scale, options, path, sessionID);
        } catch (const RecordingStartError &error) {
            if (session && error.kind() != RecordingStartError::Kind::cancelled)
                session->startFailed(token, QStringLiteral("window start failed: "), error.description());
            co_return;
        }
        if (session && session->m_lifecycle.isCurrent(token))
            session->m_startCancelled.reset();
    }

private:
    static bool goesOn(const QPointer<RecordSession> &session, std::uint64_t token, const std::shared_ptr<bool> &cancelled)
    {
        return !*cancelled && session && session->m_lifecycle.isCurrent(token) && session->m_isRecording;
    }
};

const QList<int> RecordSession::countdownOptions = {0, 3, 5, 10};

RecordSession::RecordSession(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)),
      m_windows({.scheduler = m_services.scheduler, .screens = m_services.screens}),
      m_recorder(m_services.captureStreams, m_services.mediaWriters, m_services.scheduler, m_services.queueMode),
      m_previewMeter(m_services.captureStreams, m_services.systemPermissions, m_services.permissionUI,
                     m_services.scheduler, m_services.queueMode),
      m_permissionQueue(QStringLiteral("me.melnor.tavrix.recordpermissions"), m_services.scheduler, m_services.queueMode),
      m_soundQueue(QStringLiteral("me.melnor.tavrix.recordsound"), m_services.scheduler, m_services.queueMode),
      m_keptTakesQueue(QStringLiteral("me.melnor.tavrix.recordkept"), m_services.scheduler, m_services.queueMode)
{
    const platform::Preferences &prefs = m_services.preferences;
    m_clickEffects = prefs.boolValue(sessionClickFxKey).value_or(false);
    m_separateAudioTracks = prefs.boolValue(sessionSeparateAudioKey).value_or(false);
    // A stored length past the longest offered would keep the frozen screen up for as long.
    const qint64 stored = prefs.intValue(sessionCountdownKey).value_or(sessionCountdownDefault);
    m_countdownSeconds = stored >= 0 && stored <= sessionCountdownLongest ? int(stored) : sessionCountdownDefault;

    const QPointer self(this);
    m_windows.notchWindowNumber = [self]() -> std::optional<std::uint32_t> {
        return self ? self->notchWindowNumber() : std::nullopt;
    };
    m_previewMeter.onSystem = [self](float level) {
        if (self)
            self->setLevel(false, level);
    };
    m_previewMeter.onMic = [self](float level) {
        if (self)
            self->setLevel(true, level);
    };
    platform::Scheduler &scheduler = m_services.scheduler;
    m_recorder.onLevel = [self, &scheduler](bool microphone, float level) {
        scheduler.post([self, microphone, level] {
            if (self && self->m_isRecording)
                self->setLevel(microphone, level);
        });
    };
}

RecordSession::~RecordSession()
{
    m_lifecycle.end(QStringLiteral("closed"));
}

InlineCaptureView *RecordSession::view() const
{
    return m_canvas;
}

OverlayWindow *RecordSession::overlay() const
{
    return m_overlay;
}

// ---- Begin and selection ----

void RecordSession::begin()
{
    if (isActive()) {
        Log::event(sessionCategory, QStringLiteral("begin ignored — active"));
        return;
    }
    m_token = m_lifecycle.begin(QStringLiteral("capturing"));
    m_lifecycle.track(InteractionLifecycle::ResourceKind::other, [self = QPointer(this)] {
        if (self)
            self->teardownSessionResources();
    });
    m_isCancelling = false;
    setCamera(false);
    m_display.reset();
    m_focusAtBegin = m_services.windowSystem.activeWindow();
    Log::event(sessionCategory, QStringLiteral("begin"));
    m_captureCancelled = std::make_shared<bool>(false);
    RecordSessionTasks::still(QPointer(this), m_token, m_captureCancelled,
                              {m_services.screens, m_services.windowSystem, m_services.grabber});
}

void RecordSession::stillArrived(std::uint64_t token, ScreenCapture::Result result)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    m_captureCancelled.reset();
    const auto *capture = std::get_if<ScreenCapture::Capture>(&result);
    if (!capture) {
        Log::error(sessionCategory, QStringLiteral("capture failed: ") + ScreenCapture::describe(result));
        teardownSelection();
        endIfCurrent(token, QStringLiteral("capture failed"));
        return;
    }
    presentSelection(*capture);
    m_lifecycle.update(QStringLiteral("selecting"));
}

// ---- Countdown and start ----

// A hung sound server answers late: asked off the main thread while the user sets the take up.
void RecordSession::checkSoundServer()
{
    if (!m_systemAudio && !m_micAudio)
        return;
    const std::uint64_t check = ++m_soundCheck;
    platform::CaptureStreamFactory &streams = m_services.captureStreams;
    m_soundQueue.async<std::optional<platform::MediaError>>(
        [&streams] { return streams.checkSoundServer(); },
        [self = QPointer(this), check](std::optional<platform::MediaError> missing) {
            if (self && self->m_soundCheck == check)
                self->m_soundServerMissing = std::move(missing);
        });
}

// Without a sound server the take could not start: the bar and the selection stay, and the
// notice says what to do.
bool RecordSession::refusesStartWithoutSound()
{
    if ((!m_systemAudio && !m_micAudio) || !m_soundServerMissing)
        return false;
    Log::error(sessionCategory, QStringLiteral("start refused: ") + m_soundServerMissing->message);
    m_windows.showStartNotice(L(QStringLiteral("record.start.noSoundServer")), QStringLiteral("exclamationmark.triangle.fill"));
    return true;
}

// A folder the take cannot be written to would fail the start after the countdown and lose
// the selection: the bar and the selection stay, and the notice says what to do.
bool RecordSession::refusesStartWithoutFolder()
{
    const QString folder = temporaryFolder();
    std::optional<QString> problem = platform::AtomicFile::ensureFolder(folder);
    const QFileInfo made(folder);
    if (!problem && !(made.isDir() && made.isWritable()))
        problem = QStringLiteral("the recordings folder cannot be written to");
    if (!problem)
        return false;
    Log::error(sessionCategory, QStringLiteral("start refused: ") + *problem);
    m_windows.showStartNotice(L(QStringLiteral("record.start.folderUnwritable"), QDir::toNativeSeparators(folder)),
                              QStringLiteral("exclamationmark.triangle.fill"));
    return true;
}

void RecordSession::requestStart()
{
    if (m_countdown || !isActive())
        return;
    if (refusesStartWithoutSound() || refusesStartWithoutFolder())
        return;
    const std::uint64_t token = m_token;
    m_notchControlsThisRecording = notchOwnsControls();
    m_windows.setNotchControlsThisRecording(m_notchControlsThisRecording);
    if (m_countdownSeconds < 1) {
        startRecording();
        return;
    }
    m_windows.removeStartBar();
    stopPreviews();
    m_countdown = m_countdownSeconds;
    m_lifecycle.update(QStringLiteral("countdown"));
    setCanvasCountdown();
    m_countdownTimer = m_services.scheduler.every(1.0, [self = QPointer(this), token] {
        if (self)
            self->countdownTick(token);
    });
    publish();
}

void RecordSession::setCanvasCountdown()
{
    if (m_canvas)
        m_canvas->setCountdown(m_notchControlsThisRecording ? std::nullopt : m_countdown);
}

void RecordSession::countdownTick(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token) || !m_countdown)
        return;
    if (*m_countdown <= 1) {
        m_countdownTimer.cancel();
        startRecording();
        m_countdown.reset();
        publish();
        return;
    }
    m_countdown = *m_countdown - 1;
    setCanvasCountdown();
    publish();
}

void RecordSession::cancelCountdown()
{
    m_countdownTimer.cancel();
    m_countdown.reset();
    publish();
    cancelSelection();
}

std::optional<platform::Screens::Screen> RecordSession::screenMeeting(const QRectF &region) const
{
    const CaptureSpace space = sessionSpace(m_services.screens);
    for (const platform::Screens::Screen &screen : m_services.screens.screens())
        if (space.globalFromQt(QRectF(screen.frame)).intersects(region))
            return screen;
    return m_services.screens.mainScreen();
}

void RecordSession::startRecording()
{
    if (!m_lifecycle.isCurrent(m_token))
        return;
    const std::uint64_t token = m_token;
    if (m_pendingWindowID) {
        startWindowRecording(token);
        return;
    }
    const auto screen = screenMeeting(m_pendingRegion);
    if (!screen) {
        cancelSelection();
        return;
    }
    const CaptureSpace space = sessionSpace(m_services.screens);
    const QRectF region = QRectF(m_pendingRegion.intersected(space.globalFromQt(QRectF(screen->frame))).toAlignedRect());
    if (!(region.width() > sessionSelectionMinimum && region.height() > sessionSelectionMinimum)) {
        cancelSelection();
        return;
    }
    m_region = region;
    m_screen = screen;
    teardownSelection();
    const QString ext = extension(m_fileType);
    if (!prepareTake(token, ext, QStringLiteral("start failed: ")))
        return;
    m_windows.showOutline(region, *screen);
    m_windows.showControlBar(region, *screen, controlBarState(), controlBarCallbacks());
    if (m_camera && m_services.cameraBubble)
        m_services.cameraBubble->lock();
    if (m_clickEffects && m_services.clickEffects)
        m_services.clickEffects->start(*screen);
    enterRecording(token);
    m_startCancelled = std::make_shared<bool>(false);
    RecordSessionTasks::startRegion(QPointer(this), token, m_startCancelled, *screen, space.qtFromGlobal(region),
                                    m_takeOptions, *m_recordingTempPath, *m_recorderSessionID);
}

void RecordSession::startWindowRecording(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    const auto screen = screenMeeting(m_pendingRegion);
    m_screen = screen;
    m_region = m_pendingRegion;
    const PickableWindow window{*m_pendingWindowID, m_pendingWindowRect};
    teardownSelection();
    if (!prepareTake(token, extension(m_fileType), QStringLiteral("window start failed: ")))
        return;
    if (screen)
        m_windows.showControlBar(m_region, *screen, controlBarState(), controlBarCallbacks());
    if (m_clickEffects && screen && m_services.clickEffects)
        m_services.clickEffects->start(*screen);
    enterRecording(token);
    m_startCancelled = std::make_shared<bool>(false);
    RecordSessionTasks::startWindow(QPointer(this), token, m_startCancelled, window,
                                    screen ? screen->devicePixelRatio : 2.0, m_takeOptions, *m_recordingTempPath,
                                    *m_recorderSessionID);
}

// The take's file, options and session id. False when the private folder cannot be made;
// the flow has then ended as a failed start.
bool RecordSession::prepareTake(std::uint64_t token, const QString &ext, const QString &failurePrefix)
{
    const QString folder = temporaryFolder();
    if (const auto error = platform::AtomicFile::ensureFolder(folder)) {
        startFailed(token, failurePrefix, *error);
        return false;
    }
    m_recordingTempPath = CaptureFile::firstFreePath(folder, temporaryName(ext, m_services.scheduler.now()));
    m_takeOptions = {.systemAudio = m_systemAudio, .micAudio = m_micAudio, .fps = m_fps, .fileType = m_fileType};
    m_separateTracksThisRecording = m_separateAudioTracks && m_systemAudio && m_micAudio;
    m_recorderSessionID = m_recorder.prepareForNewRecording();
    m_recorder.onStopped = [self = QPointer(this), token](const platform::MediaError &) {
        if (self && self->m_lifecycle.isCurrent(token))
            self->stop();
    };
    return true;
}

RecordControlBar::Callbacks RecordSession::controlBarCallbacks()
{
    const QPointer self(this);
    const auto action = [self](void (RecordSession::*run)()) {
        return [self, run] {
            if (self)
                (self.data()->*run)();
        };
    };
    return {
        .onPause = action(&RecordSession::togglePause),
        .onStop = action(&RecordSession::stop),
        .onCancel = action(&RecordSession::finishCancel),
    };
}

void RecordSession::enterRecording(std::uint64_t token)
{
    m_isRecording = true;
    m_lifecycle.update(QStringLiteral("recording"));
    m_isPaused = false;
    m_systemLevel = 0;
    m_micLevel = 0;
    m_fileSizeText.reset();
    m_startedAt = m_services.scheduler.now();
    m_pausedAccum = 0;
    m_pauseStart.reset();
    publish();
    if (m_lifecycle.isCurrent(token))
        startTimer();
}

void RecordSession::startFailed(std::uint64_t token, const QString &prefix, const QString &reason)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    m_startCancelled.reset();
    if (m_isCancelling)
        return;
    Log::error(sessionCategory, prefix + reason);
    if (m_services.toast)
        m_services.toast(L(QStringLiteral("record.start.failed"), reason), QStringLiteral("exclamationmark.triangle.fill"));
    m_endReason = QStringLiteral("start failed");
    finishCancel();
}

std::optional<platform::Screens::Screen> RecordSession::resolveDisplay(const platform::Screens::Screen &screen,
                                                                       const std::vector<std::uint32_t> &)
{
    if (m_display)
        return m_display;
    const std::vector<platform::ScreenArea> monitors = m_services.windowSystem.screens();
    const auto named = std::find_if(monitors.begin(), monitors.end(),
                                    [&](const platform::ScreenArea &area) { return !area.name.isEmpty() && area.name == screen.name; });
    const platform::ScreenArea *monitor = named != monitors.end() ? &*named : monitors.size() == 1 ? &monitors.front() : nullptr;
    if (!monitor)
        return std::nullopt;
    platform::Screens::Screen display = screen;
    display.name = monitor->name;
    m_display = display;
    return m_display;
}

// ---- Cancel and Escape ----

void RecordSession::cancel()
{
    if (m_countdown)
        cancelCountdown();
    else if (m_isRecording)
        finishCancel();
    else if (m_editor)
        return;
    else if (!m_isCancelling)
        cancelSelection();
}

void RecordSession::cancelSelection()
{
    if (!isActive())
        return;
    const std::uint64_t token = m_token;
    if (m_services.cameraBubble)
        m_services.cameraBubble->hide();
    m_countdownTimer.cancel();
    m_countdown.reset();
    cancelTasks();
    teardownSelection();
    endIfCurrent(token, sessionCompleted);
}

void RecordSession::cancelTasks()
{
    for (std::shared_ptr<bool> *task : {&m_captureCancelled, &m_startCancelled}) {
        if (*task)
            **task = true;
        task->reset();
    }
}

void RecordSession::finishCancel()
{
    if (m_isCancelling || !isActive() || !m_lifecycle.isCurrent(m_token))
        return;
    const std::uint64_t token = m_token;
    m_isCancelling = true;
    m_lifecycle.update(QStringLiteral("cancelling"));
    cancelTasks();
    m_countdownTimer.cancel();
    m_countdown.reset();
    m_timer.cancel();
    m_isRecording = false;
    m_isPaused = false;
    teardownSelection();
    m_windows.teardownRecordingUI();
    endEffects();
    m_recorder.onStopped = [](const platform::MediaError &) {};
    publish();
    const QString reason = m_endReason;
    if (!m_recorderSessionID) {
        endIfCurrent(token, reason);
        return;
    }
    m_recorder.cancel(*m_recorderSessionID, [self = QPointer(this), token, reason] {
        if (!self || !self->m_lifecycle.isCurrent(token))
            return;
        self->m_recordingTempPath.reset();
        self->endIfCurrent(token, reason);
    });
}

bool RecordSession::handleEscape()
{
    if (!isActive() || m_isRecording || m_editor)
        return false;
    if (m_countdown)
        cancelCountdown();
    else if (!m_isCancelling)
        cancelSelection();
    return true;
}

void RecordSession::endIfCurrent(std::uint64_t token, const QString &reason)
{
    if (m_lifecycle.isCurrent(token))
        m_lifecycle.end(reason);
}

// ---- The end ----

void RecordSession::teardownSessionResources()
{
    m_isCancelling = false;
    m_isRecording = false;
    m_isPaused = false;
    m_elapsedText = QStringLiteral("00:00");
    m_systemLevel = 0;
    m_micLevel = 0;
    m_fileSizeText.reset();
    cancelTasks();
    m_countdownTimer.cancel();
    m_timer.cancel();
    m_countdown.reset();
    m_startedAt.reset();
    m_pauseStart.reset();
    m_pausedAccum = 0;
    m_pendingRegion = m_pendingWindowRect = m_region = QRectF();
    m_pendingWindowID.reset();
    m_screen.reset();
    m_display.reset();
    m_recordingTempPath.reset();
    m_notchControlsThisRecording = false;
    m_windows.setNotchControlsThisRecording(false);
    m_separateTracksThisRecording = false;
    m_takeOptions = {};
    m_stopPressedAt.reset();
    m_endReason = sessionCompleted;
    m_recorder.onStopped = [](const platform::MediaError &) {};
    m_recorderSessionID.reset();
    teardownSelection();
    m_windows.teardownRecordingUI();
    endEffects();
    releaseEditor();
    m_focusAtBegin.reset();
    setCamera(false);
    publish();
}

void RecordSession::teardownSelection()
{
    if (m_overlay) {
        m_overlay->dismiss();
        // The canvas may be inside its own event handler (Escape, a click): delete it later.
        m_overlay->deleteLater();
        if (m_focusAtBegin)
            m_services.windowSystem.activate(*m_focusAtBegin);
    }
    m_overlay.clear();
    m_canvas.clear();
    m_asideDepth = 0;
    m_windows.teardownSelection();
    stopPreviews();
}

void RecordSession::stopPreviews()
{
    m_previewMeter.stopSystem();
    m_previewMeter.stopMic();
    m_systemLevel = 0;
    m_micLevel = 0;
    publish();
}

} // namespace tavrix
