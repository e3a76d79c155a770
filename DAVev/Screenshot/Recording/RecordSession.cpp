#include "DAVev/Screenshot/Recording/RecordSession.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Core/SystemStatsFormat.h"
#include "DAVev/Screenshot/CaptureFile.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/OverlayWindow.h"
#include "DAVev/Screenshot/Recording/RecordingStartError.h"
#include "DAVev/Screenshot/WindowEnumerator.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Desktop/WindowSystem.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/Places.h"
#include "Platform/Permissions/SystemPermissions.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>

namespace tavrix {

namespace {

const QString sessionCategory = QStringLiteral("record");
const QString sessionCompleted = QStringLiteral("completed");
const QString sessionClickFxKey = QStringLiteral("recordClickFx");
const QString sessionSeparateAudioKey = QStringLiteral("recordSeparateAudio");
const QString sessionCountdownKey = QStringLiteral("recordCountdownSecs");
constexpr double sessionWindowTolerance = 0.5;
constexpr double sessionSelectionMinimum = 8;
constexpr double sessionLevelFall = 0.7;
constexpr double sessionElapsedInterval = 0.25;
constexpr int sessionCountdownDefault = 3;
constexpr int sessionCountdownLongest = 10;

CaptureSpace sessionSpace(const platform::Screens &screens)
{
    return CaptureSpace::of(screens);
}

// Our own top-levels, which no one picks as a window to record.
WindowEnumerator::Own sessionOwnWindows()
{
    WindowEnumerator::Own own{.pid = QCoreApplication::applicationPid(), .windows = {}};
    for (const QWidget *widget : QApplication::topLevelWidgets())
        if (widget->testAttribute(Qt::WA_WState_Created))
            own.windows.insert(widget->winId());
    return own;
}

} // namespace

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
      m_soundQueue(QStringLiteral("me.melnor.tavrix.recordsound"), m_services.scheduler, m_services.queueMode)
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

void RecordSession::presentSelection(const ScreenCapture::Capture &capture)
{
    m_screen = capture.screen;
    InlineCaptureView *canvas = makeCanvas(capture);
    auto *overlay = new OverlayWindow(canvas, capture.screen.frame);
    m_overlay = overlay;
    Log::event(sessionCategory, QStringLiteral("selection shown"));
    if (!overlay->present())
        Log::error(sessionCategory, QStringLiteral("keyboard grab failed — Escape comes through the session's keyboard"));
}

InlineCaptureView *RecordSession::makeCanvas(const ScreenCapture::Capture &capture)
{
    auto *canvas = new InlineCaptureView(capture.image, m_services.scheduler);
    canvas->dimsBeforeSelection = true;
    m_pendingWindowID.reset();
    canvas->setPickableWindows(WindowEnumerator::windows(capture.screen, m_services.windowSystem, sessionOwnWindows()));
    const QPointer self(this);
    const QRect screenFrame = capture.screen.frame;
    canvas->onWindowPicked = [self, screenFrame](const PickableWindow &window) {
        if (!self || !self->m_canvas)
            return;
        self->m_pendingWindowID = window.id;
        self->m_pendingWindowRect = sessionSpace(self->m_services.screens).globalFromCanvas(window.frame, screenFrame);
        self->m_canvas->commitSelection(window.frame);
    };
    canvas->onSelectionRectChanged = [self](const QRectF &rect) {
        if (self)
            self->selectionChanged(rect);
    };
    canvas->onSelectionCommitted = [self] {
        if (self)
            self->showStartBar();
    };
    canvas->onCancel = [self] {
        if (self)
            self->cancel();
    };
    m_canvas = canvas;
    return canvas;
}

void RecordSession::selectionChanged(const QRectF &rect)
{
    if (m_pendingWindowID) {
        const QRectF &window = m_pendingWindowRect;
        const bool moved = std::abs(rect.x() - window.x()) > sessionWindowTolerance
                           || std::abs(rect.y() - window.y()) > sessionWindowTolerance
                           || std::abs(rect.width() - window.width()) > sessionWindowTolerance
                           || std::abs(rect.height() - window.height()) > sessionWindowTolerance;
        if (moved)
            m_pendingWindowID.reset();
    }
    m_pendingRegion = rect;
    if (startBarShown() && m_screen && !rect.isNull())
        m_windows.moveStartBar(rect);
}

bool RecordSession::startBarShown() const
{
    return m_windows.startBarWindow() != nullptr;
}

void RecordSession::showStartBar()
{
    if (startBarShown())
        return;
    m_windows.showStartBar(startBarState(), startBarCallbacks(), m_pendingRegion, m_screen);
    checkSoundServer();
    if (m_systemAudio)
        startSystemMeter();
    if (m_micAudio)
        m_previewMeter.startMic();
}

RecordStartBar::State RecordSession::startBarState() const
{
    return {
        .systemAudio = m_systemAudio,
        .micAudio = m_micAudio,
        .separateAudioTracks = m_separateAudioTracks,
        .camera = m_camera,
        .clickEffects = m_clickEffects,
        .countdownSeconds = m_countdownSeconds,
        .fileType = m_fileType,
        .fps = m_fps,
        .systemLevel = m_systemLevel,
        .micLevel = m_micLevel,
    };
}

RecordStartBar::Callbacks RecordSession::startBarCallbacks()
{
    const QPointer self(this);
    const auto option = [self](void (RecordSession::*set)(bool)) {
        return [self, set](bool on) {
            if (self)
                (self.data()->*set)(on);
        };
    };
    const auto action = [self](void (RecordSession::*run)()) {
        return [self, run] {
            if (self)
                (self.data()->*run)();
        };
    };
    return {
        .onSystemAudio = option(&RecordSession::setSystemAudio),
        .onMicAudio = option(&RecordSession::setMicAudio),
        .onSeparateAudioTracks = option(&RecordSession::setSeparateAudioTracks),
        .onCamera = option(&RecordSession::setCamera),
        .onClickEffects = option(&RecordSession::setClickEffects),
        .onCycleCountdown = action(&RecordSession::cycleCountdown),
        .onFileType =
            [self](platform::MediaFileType type) {
                if (self)
                    self->setFileType(type);
            },
        .onFps =
            [self](int fps) {
                if (self)
                    self->setFps(fps);
            },
        .onStart = action(&RecordSession::requestStart),
        .onCancel = action(&RecordSession::cancelSelection),
    };
}

RecordControlBar::State RecordSession::controlBarState() const
{
    return {
        .isPaused = m_isPaused,
        .elapsedText = m_elapsedText,
        .systemAudio = m_takeOptions.systemAudio,
        .micAudio = m_takeOptions.micAudio,
        .systemLevel = m_systemLevel,
        .micLevel = m_micLevel,
    };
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

void RecordSession::requestStart()
{
    if (m_countdown || !isActive())
        return;
    if (refusesStartWithoutSound())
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

// ---- Pause, stop and the hand-over ----

void RecordSession::togglePause()
{
    if (!m_isRecording)
        return;
    const double now = m_services.scheduler.now();
    if (m_isPaused) {
        m_pausedAccum += now - m_pauseStart.value_or(now);
        m_pauseStart.reset();
        m_isPaused = false;
        m_recorder.resume();
    } else {
        m_pauseStart = now;
        m_isPaused = true;
        m_recorder.pause();
    }
    publish();
}

void RecordSession::stopTake()
{
    if (m_startCancelled)
        *m_startCancelled = true;
    m_startCancelled.reset();
    m_timer.cancel();
    m_isRecording = false;
    m_isPaused = false;
    m_lifecycle.update(QStringLiteral("finalizing"));
    m_windows.teardownRecordingUI();
    endEffects();
    m_stopPressedAt = m_services.scheduler.now();
}

void RecordSession::endEffects()
{
    if (m_services.cameraBubble)
        m_services.cameraBubble->hide();
    if (m_services.clickEffects)
        m_services.clickEffects->stop();
}

void RecordSession::stop()
{
    if (!m_isRecording || !isActive() || !m_recorderSessionID || !m_lifecycle.isCurrent(m_token))
        return;
    const std::uint64_t token = m_token;
    Log::event(sessionCategory, QStringLiteral("stop requested"));
    stopTake();
    makeEditor(extension(m_fileType), token);
    TakeEditor *editor = m_editor.get();
    publish();
    editor->present();
    m_recorder.stop(*m_recorderSessionID, [self = QPointer(this), token, editor](std::optional<QString> path) {
        if (self)
            self->stopped(token, editor, std::move(path));
    });
}

void RecordSession::makeEditor(const QString &ext, std::uint64_t token)
{
    const QPointer self(this);
    TakeHandOver handOver{
        .fileType = m_fileType,
        .destination = QDir(platform::Places::desktop()).filePath(savedName(ext, *m_stopPressedAt)),
        .separateAudioTracks = m_separateTracksThisRecording,
        .loggedIn = isLoggedInProvider(),
        .onSaved =
            [self, token](const QString &path) {
                if (self)
                    self->saved(token, path);
            },
        .onDiscard =
            [self, token] {
                if (self)
                    self->discarded(token);
            },
    };
    m_editor = m_services.makeEditor(std::move(handOver));
    m_editorAttached = false;
}

void RecordSession::stopped(std::uint64_t token, TakeEditor *editor, std::optional<QString> path)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    if (m_quitDone) {
        finishQuit(path);
        return;
    }
    if (!m_editor || m_editor.get() != editor || m_editor->done())
        return;
    if (path) {
        m_recordingTempPath = *path;
        m_editorAttached = true;
        m_editor->attach(*path);
        if (m_lifecycle.isCurrent(token) && m_editor)
            m_lifecycle.update(QStringLiteral("editing"));
        return;
    }
    Log::error(sessionCategory, QStringLiteral("editor finalize failed"));
    m_editor->markFailed();
}

void RecordSession::saved(std::uint64_t token, const QString &path)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    if (m_recordingTempPath)
        QFile::remove(*m_recordingTempPath);
    m_services.workspace.revealItems({path}, [](const std::optional<QString> &) {});
    releaseEditor();
    m_recordingTempPath.reset();
    endIfCurrent(token, sessionCompleted);
}

void RecordSession::discarded(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token))
        return;
    const std::optional<QString> take = m_recordingTempPath;
    releaseEditor();
    m_isCancelling = true;
    m_recorder.onStopped = [](const platform::MediaError &) {};
    publish();
    if (!m_recorderSessionID) {
        recycle(take);
        m_recordingTempPath.reset();
        endIfCurrent(token, sessionCompleted);
        return;
    }
    m_recorder.cancel(*m_recorderSessionID, [self = QPointer(this), token, take] {
        if (!self || !self->m_lifecycle.isCurrent(token))
            return;
        self->recycle(take);
        self->m_recordingTempPath.reset();
        self->endIfCurrent(token, sessionCompleted);
    });
}

void RecordSession::recycle(const std::optional<QString> &path)
{
    if (!path || !QFileInfo::exists(*path))
        return;
    if (m_services.workspace.moveToTrash(*path))
        QFile::remove(*path);
}

// The editor may be inside its own callback: it goes on the next turn.
void RecordSession::releaseEditor()
{
    m_editorAttached = false;
    if (!m_editor)
        return;
    m_services.scheduler.post([editor = std::shared_ptr<TakeEditor>(std::move(m_editor))] {});
    publish();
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

// ---- Options ----

void RecordSession::setSystemAudio(bool on)
{
    m_systemAudio = on;
    soundSourcesChanged(on);
    publish();
    previewSourceChanged();
}

void RecordSession::setMicAudio(bool on)
{
    const bool before = std::exchange(m_micAudio, on);
    soundSourcesChanged(on);
    publish();
    micToggled(before);
}

// A source switched on asks the server again; with both off the picture alone is recorded.
void RecordSession::soundSourcesChanged(bool switchedOn)
{
    if (switchedOn && startBarShown())
        checkSoundServer();
    if (!m_systemAudio && !m_micAudio)
        m_windows.removeStartNotice();
}

void RecordSession::setCamera(bool on)
{
    const bool before = std::exchange(m_camera, on);
    publish();
    cameraToggled(before);
}

void RecordSession::setClickEffects(bool on)
{
    m_clickEffects = on;
    publish();
    m_services.preferences.set(sessionClickFxKey, on);
}

void RecordSession::setSeparateAudioTracks(bool on)
{
    m_separateAudioTracks = on;
    publish();
    m_services.preferences.set(sessionSeparateAudioKey, on);
}

void RecordSession::setFps(int fps)
{
    m_fps = fps;
    publish();
}

void RecordSession::setFileType(platform::MediaFileType type)
{
    m_fileType = type;
    publish();
}

void RecordSession::setCountdownSeconds(int seconds)
{
    m_countdownSeconds = seconds;
    publish();
    m_services.preferences.set(sessionCountdownKey, qint64(seconds));
}

void RecordSession::cycleCountdown()
{
    const qsizetype at = countdownOptions.indexOf(m_countdownSeconds);
    setCountdownSeconds(at < 0 ? sessionCountdownDefault : countdownOptions[(at + 1) % countdownOptions.size()]);
}

void RecordSession::previewSourceChanged()
{
    if (!startBarShown())
        return;
    if (m_systemAudio) {
        startSystemMeter();
    } else {
        m_previewMeter.stopSystem();
        m_systemLevel = 0;
    }
    if (m_micAudio) {
        m_previewMeter.startMic();
    } else {
        m_previewMeter.stopMic();
        m_micLevel = 0;
    }
    publish();
}

void RecordSession::startSystemMeter()
{
    if (!m_systemAudio || !startBarShown() || !isActive())
        return;
    std::optional<platform::Screens::Screen> screen = m_screen ? m_screen : m_services.screens.mainScreen();
    if (!screen && !m_services.screens.screens().isEmpty())
        screen = m_services.screens.screens().front();
    if (!screen)
        return;
    if (const auto display = resolveDisplay(*screen, {}))
        m_previewMeter.startSystem(*display);
    else
        Log::error(sessionCategory, QStringLiteral("preview system start: ") + describe(ScreenCaptureError::noDisplay));
}

void RecordSession::micToggled(bool before)
{
    if (!m_micAudio || before || !startBarShown()) {
        previewSourceChanged();
        return;
    }
    const std::uint64_t token = m_token;
    platform::SystemPermissions &permissions = m_services.systemPermissions;
    m_permissionQueue.async<platform::AuthorizationStatus>(
        [&permissions] { return permissions.microphoneStatus(); },
        [self = QPointer(this), token](platform::AuthorizationStatus status) {
            // Switched off again, or the flow ended, while the server answered.
            if (self && self->m_lifecycle.isCurrent(token) && self->m_micAudio && self->startBarShown())
                self->micStatusArrived(status);
        });
}

void RecordSession::micStatusArrived(platform::AuthorizationStatus status)
{
    using Status = platform::AuthorizationStatus;
    switch (status) {
    case Status::authorized:
        previewSourceChanged();
        return;
    case Status::notDetermined:
        requestMicAtToggle();
        return;
    case Status::denied:
    case Status::restricted:
        setMicAudio(false);
        refused(AppPermission::microphone);
        return;
    }
}

void RecordSession::requestMicAtToggle()
{
    if (!isActive()) {
        setMicAudio(false);
        return;
    }
    const std::uint64_t token = m_token;
    m_services.permissionUI.beginPrompt();
    stepAside(true);
    platform::Scheduler &scheduler = m_services.scheduler;
    m_services.systemPermissions.requestMicrophoneAccess([self = QPointer(this), token, &scheduler](bool granted) {
        scheduler.post([self, token, granted] {
            if (!self)
                return;
            self->m_services.permissionUI.endPrompt();
            if (!self->m_lifecycle.isCurrent(token))
                return;
            self->stepAside(false);
            if (granted)
                self->previewSourceChanged();
            else
                self->setMicAudio(false);
        });
    });
}

void RecordSession::cameraToggled(bool before)
{
    using Status = platform::AuthorizationStatus;
    if (!m_camera) {
        if (m_services.cameraBubble)
            m_services.cameraBubble->hide();
        return;
    }
    if (before || !startBarShown())
        return;
    const Status status = m_services.systemPermissions.cameraStatus();
    if (status == Status::denied || status == Status::restricted) {
        setCamera(false);
        refused(AppPermission::camera);
        return;
    }
    if (m_services.cameraBubble)
        m_services.cameraBubble->show(m_pendingRegion);
}

void RecordSession::refused(AppPermission permission)
{
    if (m_services.showPermissionGate)
        m_services.showPermissionGate(permission);
}

void RecordSession::permissionGateShown(bool shown)
{
    stepAside(shown);
}

void RecordSession::stepAside(bool aside)
{
    if (aside) {
        if (m_asideDepth++ > 0 || !m_overlay)
            return;
        m_overlay->stepAside();
        if (platform::OverrideRedirectWindow *bar = m_windows.startBarWindow())
            bar->lower();
        Log::event(sessionCategory, QStringLiteral("selection stepped aside for a permission window"));
        return;
    }
    if (m_asideDepth == 0 || --m_asideDepth > 0 || !m_overlay)
        return;
    platform::OverrideRedirectWindow::restack();
    if (!m_overlay->present())
        Log::error(sessionCategory, QStringLiteral("keyboard grab failed — Escape comes through the session's keyboard"));
    Log::event(sessionCategory, QStringLiteral("selection back on top"));
}

// ---- Levels and time ----

float RecordSession::displayedLevel(float displayed, float incoming)
{
    const float fallen = float(sessionLevelFall) * displayed;
    return incoming > fallen ? incoming : fallen;
}

void RecordSession::setLevel(bool microphone, float level)
{
    float &field = microphone ? m_micLevel : m_systemLevel;
    field = displayedLevel(field, level);
    publish();
}

QString RecordSession::elapsedTextFor(double seconds)
{
    const qint64 s = seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
}

void RecordSession::startTimer()
{
    if (!isActive())
        return;
    const std::uint64_t token = m_token;
    m_timer.cancel();
    m_timer = m_services.scheduler.every(sessionElapsedInterval, [self = QPointer(this), token] {
        if (self)
            self->tick(token);
    });
    tick(token);
}

void RecordSession::tick(std::uint64_t token)
{
    if (!m_lifecycle.isCurrent(token) || !m_startedAt)
        return;
    const double now = m_services.scheduler.now();
    double elapsed = now - *m_startedAt - m_pausedAccum;
    if (m_isPaused && m_pauseStart)
        elapsed -= now - *m_pauseStart;
    QString text = elapsedTextFor(elapsed);
    std::optional<QString> size = m_fileSizeText;
    if (m_isRecording && m_recordingTempPath) {
        const QFileInfo file(*m_recordingTempPath);
        if (file.exists() && file.size() > 0)
            size = SystemStatsFormat::bytesTotal(std::uint64_t(file.size()));
    }
    if (text == m_elapsedText && size == m_fileSizeText)
        return;
    m_elapsedText = std::move(text);
    m_fileSizeText = std::move(size);
    publish();
}

void RecordSession::publish()
{
    m_windows.setStartBarState(startBarState());
    m_windows.setControlBarState(controlBarState());
    emit changed();
}

// ---- Files ----

QString RecordSession::temporaryFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(cache).filePath(QStringLiteral("Tavrix/recordings"));
}

QString RecordSession::extension(platform::MediaFileType type)
{
    return type == platform::MediaFileType::mp4 ? QStringLiteral("mp4") : QStringLiteral("mov");
}

QString RecordSession::temporaryName(const QString &ext, double secondsSince1970)
{
    return CaptureFile::fileName(QStringLiteral("tavrix_rec_"), QStringLiteral("yyyyMMdd_HHmmss"), ext, secondsSince1970);
}

QString RecordSession::savedName(const QString &ext, double secondsSince1970)
{
    return CaptureFile::fileName(QStringLiteral("tavrix_"), QStringLiteral("yyyy-MM-dd_HH.mm.ss"), ext, secondsSince1970);
}

// ---- Quit ----

void RecordSession::finishForQuit(std::function<void()> done)
{
    const bool finalizing = m_editor && !m_editorAttached && m_recorderSessionID;
    if (m_isRecording && m_recorderSessionID) {
        const std::uint64_t token = m_token;
        Log::event(sessionCategory, QStringLiteral("stop requested"));
        stopTake();
        m_quitDone = std::move(done);
        m_recorder.stop(*m_recorderSessionID, [self = QPointer(this), token](std::optional<QString> path) {
            if (self)
                self->stopped(token, nullptr, std::move(path));
        });
        return;
    }
    if (finalizing) {
        // The stop already asked for the file: it comes here instead of to the editor.
        m_quitDone = std::move(done);
        return;
    }
    if (m_editor && m_editorAttached)
        placeOnQuit(m_recordingTempPath);
    done();
}

void RecordSession::finishQuit(const std::optional<QString> &path)
{
    placeOnQuit(path);
    if (auto done = std::exchange(m_quitDone, {}))
        done();
}

void RecordSession::placeOnQuit(const std::optional<QString> &path)
{
    if (!path || !QFileInfo::exists(*path))
        return;
    const QString name = savedName(extension(m_takeOptions.fileType), m_stopPressedAt.value_or(m_services.scheduler.now()));
    const auto placed = CaptureFile::placeNew(*path, platform::Places::desktop(), name);
    if (const auto *written = std::get_if<CaptureFile::Written>(&placed))
        Log::event(sessionCategory, QStringLiteral("take saved on quit: ") + QFileInfo(written->path).fileName());
    else
        Log::error(sessionCategory, QStringLiteral("take not saved on quit: ") + std::get<CaptureFile::Failed>(placed).reason);
    m_recordingTempPath.reset();
}

} // namespace tavrix
