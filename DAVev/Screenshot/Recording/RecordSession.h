#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Permissions/AppPermission.h"
#include "DAVev/Screenshot/CaptureFile.h"
#include "DAVev/Screenshot/Recording/PreviewAudioMeter.h"
#include "DAVev/Screenshot/Recording/RecordingWindows.h"
#include "DAVev/Screenshot/Recording/ScreenRecorder.h"
#include "DAVev/Screenshot/Recording/TakeEditor.h"
#include "DAVev/Screenshot/ScreenCapture.h"
#include "Platform/Permissions/SystemPermissions.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

class InlineCaptureView;
class OverlayWindow;
class PermissionUI;

namespace platform {
class MovieAssets;
class Preferences;
class WindowSystem;
class Workspace;
} // namespace platform

// The camera bubble over the recorded region, filled in by the effects.
class RecordingCameraBubble {
public:
    virtual ~RecordingCameraBubble() = default;
    virtual void show(const QRectF &region) = 0;
    virtual void lock() = 0;
    virtual void hide() = 0;
};

// Click and keystroke effects while a take runs; stop() ends their interaction "stopped".
class RecordingClickEffects {
public:
    virtual ~RecordingClickEffects() = default;
    virtual void start(const platform::Screens::Screen &screen) = 0;
    virtual void stop() = 0;
};

// One screen recording from the key to the saved or discarded take: freezes the screen under
// the pointer, lets the user drag a region or click a window, sets the take's options on the
// start bar, counts down, records, and on Stop hands the take to the editor. Made once at start
// and kept for the life of the process. Regions are global y-up points. Main thread only.
class RecordSession : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Scheduler &scheduler;
        const platform::Screens &screens;
        platform::WindowSystem &windowSystem;
        platform::ScreenGrabber &grabber;
        platform::CaptureStreamFactory &captureStreams;
        platform::MediaWriterFactory &mediaWriters;
        platform::SystemPermissions &systemPermissions;
        PermissionUI &permissionUI;
        platform::Preferences &preferences;
        platform::Workspace &workspace;
        // Shows a toast: the localised text and the symbol's name.
        std::function<void(const QString &, const QString &)> toast;
        // The permission gate with its how-to text, for a refused microphone or camera.
        std::function<void(AppPermission)> showPermissionGate;
        TakeEditorFactory makeEditor;
        RecordingCameraBubble *cameraBubble = nullptr;
        RecordingClickEffects *clickEffects = nullptr;
        platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded;
    };

    static const QList<int> countdownOptions;
    static constexpr double startDelay = 0.06;

    explicit RecordSession(Services services, QObject *parent = nullptr);
    ~RecordSession() override;

    void begin();
    bool handleEscape();
    void cancel();
    void stop();
    void togglePause();
    void finishCancel();
    void requestStart();
    void cancelSelection();
    void cancelCountdown();
    void cycleCountdown();

    bool isActive() const { return m_lifecycle.isActive(); }
    bool blocksPanelPresentation() const { return isActive() && !m_isRecording && !m_editor; }
    bool canSeparateAudioTracks() const { return m_systemAudio && m_micAudio; }

    // Published state; `changed` follows every change.
    bool isRecording() const { return m_isRecording; }
    bool isPaused() const { return m_isPaused; }
    const QString &elapsedText() const { return m_elapsedText; }
    bool systemAudio() const { return m_systemAudio; }
    bool micAudio() const { return m_micAudio; }
    bool camera() const { return m_camera; }
    bool clickEffects() const { return m_clickEffects; }
    bool separateAudioTracks() const { return m_separateAudioTracks; }
    int fps() const { return m_fps; }
    platform::MediaFileType fileType() const { return m_fileType; }
    float systemLevel() const { return m_systemLevel; }
    float micLevel() const { return m_micLevel; }
    std::optional<int> countdown() const { return m_countdown; }
    int countdownSeconds() const { return m_countdownSeconds; }
    const std::optional<QString> &fileSizeText() const { return m_fileSizeText; }
    // Decided at the start of each take from `notchOwnsControls`.
    bool notchControlsThisRecording() const { return m_notchControlsThisRecording; }
    bool isCancelling() const { return m_isCancelling; }

    void setSystemAudio(bool on);
    void setMicAudio(bool on);
    void setCamera(bool on);
    void setClickEffects(bool on);
    void setSeparateAudioTracks(bool on);
    void setFps(int fps);
    void setFileType(platform::MediaFileType type);
    void setCountdownSeconds(int seconds);

    // Set by the coordinator.
    std::function<bool()> isLoggedInProvider = [] { return false; };
    std::function<bool()> notchOwnsControls = [] { return false; };
    std::function<std::optional<std::uint32_t>()> notchWindowNumber = [] { return std::nullopt; };

    // The quit sequence's part: a take that records, pauses or finalizes is finished without an
    // editor and put on the Desktop, as is a take an open editor holds; then `done` runs once.
    void finishForQuit(std::function<void()> done);
    // At a start: the takes an earlier quit could not put on the Desktop go there now, on a
    // worker; each that still cannot is said to be where it waits.
    void placeTakesKeptAtQuit();
    // At a start: each take a killed run left unfinished, still under its temporary name, is
    // read; one that plays goes to the Desktop as a kept take does, one that does not (its
    // writer never wrote its index) is said to be lost and removed.
    QCoro::Task<void> recoverCutOffTakes(platform::MovieAssets &assets);
    // The permission gate came up or went: X11 stacks it, a managed window, under the overlay
    // and the start bar, so they step aside for it and come back after it.
    void permissionGateShown(bool shown);

    // The temporary take's folder: private, under the user's cache.
    static QString temporaryFolder();
    static QString extension(platform::MediaFileType type);
    // "tavrix_rec_yyyyMMdd_HHmmss.ext" and "tavrix_yyyy-MM-dd_HH.mm.ss.ext", local time,
    // Gregorian, ASCII digits.
    static QString temporaryName(const QString &ext, double secondsSince1970);
    static QString savedName(const QString &ext, double secondsSince1970);
    // The next displayed level for an incoming one: a rise at once, a fall by 30 % at most.
    static float displayedLevel(float displayed, float incoming);
    static QString elapsedTextFor(double seconds);

    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }
    RecordingWindows &windows() { return m_windows; }
    InlineCaptureView *view() const;
    OverlayWindow *overlay() const;
    TakeEditor *editor() const { return m_editor.get(); }
    std::optional<std::uint64_t> recorderSessionID() const { return m_recorderSessionID; }
    const std::optional<QString> &recordingTempPath() const { return m_recordingTempPath; }
    const QRectF &region() const { return m_region; }
    bool separateTracksThisRecording() const { return m_separateTracksThisRecording; }
    ScreenRecorder &recorder() { return m_recorder; }
    PreviewAudioMeter &previewMeter() { return m_previewMeter; }

signals:
    void changed();

private:
    friend class RecordSessionTasks;
    void stillArrived(std::uint64_t token, ScreenCapture::Result result);
    void presentSelection(const ScreenCapture::Capture &capture);
    InlineCaptureView *makeCanvas(const ScreenCapture::Capture &capture);
    void selectionChanged(const QRectF &rect);
    void showStartBar();
    void checkSoundServer();
    bool refusesStartWithoutSound();
    bool refusesStartWithoutFolder();
    void soundSourcesChanged(bool switchedOn);
    RecordStartBar::State startBarState() const;
    RecordStartBar::Callbacks startBarCallbacks();
    RecordControlBar::State controlBarState() const;
    void countdownTick(std::uint64_t token);
    void setCanvasCountdown();
    void startRecording();
    void startWindowRecording(std::uint64_t token);
    bool prepareTake(std::uint64_t token, const QString &ext, const QString &failurePrefix);
    RecordControlBar::Callbacks controlBarCallbacks();
    void enterRecording(std::uint64_t token);
    void stopTake();
    void endEffects();
    void cancelTasks();
    void requestMicAtToggle();
    void finishQuit(const std::optional<QString> &path);
    void placeOnQuit(const std::optional<QString> &path);
    static void keepForNextStart(const QString &path, const QString &name, const QString &reason);
    // `placedKey` says which take was put on the Desktop: one kept at quit or one recovered.
    void tellKeptTakePlaced(const QString &kept, const CaptureFile::Result &placed, const QString &placedKey);
    void placeKeptTake(const QString &kept, const QString &name, const QString &placedKey);
    static QString homeRelative(const QString &path);
    void startFailed(std::uint64_t token, const QString &prefix, const QString &reason);
    std::optional<platform::Screens::Screen> screenMeeting(const QRectF &region) const;
    std::optional<platform::Screens::Screen> resolveDisplay(const platform::Screens::Screen &screen,
                                                            const std::vector<std::uint32_t> &windowIDs);
    void startTimer();
    void tick(std::uint64_t token);
    void stopped(std::uint64_t token, TakeEditor *editor, std::optional<QString> path);
    void makeEditor(const QString &ext, std::uint64_t token);
    void saved(std::uint64_t token, const QString &path);
    void discarded(std::uint64_t token);
    void recycle(const std::optional<QString> &path);
    void releaseEditor();
    void endIfCurrent(std::uint64_t token, const QString &reason);
    void teardownSessionResources();
    void teardownSelection();
    void stopPreviews();
    void previewSourceChanged();
    void startSystemMeter();
    void micToggled(bool before);
    void micStatusArrived(platform::AuthorizationStatus status);
    void cameraToggled(bool before);
    void refused(AppPermission permission);
    void stepAside(bool aside);
    bool startBarShown() const;
    void publish();
    void setLevel(bool microphone, float level);

    Services m_services;
    InteractionLifecycle m_lifecycle{QStringLiteral("capture.record")};
    // The token of the latest begin().
    std::uint64_t m_token = 0;
    RecordingWindows m_windows;
    ScreenRecorder m_recorder;
    PreviewAudioMeter m_previewMeter;

    bool m_isRecording = false;
    bool m_isPaused = false;
    QString m_elapsedText = QStringLiteral("00:00");
    bool m_systemAudio = true;
    bool m_micAudio = false;
    bool m_camera = false;
    bool m_clickEffects = false;
    bool m_separateAudioTracks = false;
    int m_fps = 60;
    platform::MediaFileType m_fileType = platform::MediaFileType::mov;
    float m_systemLevel = 0;
    float m_micLevel = 0;
    std::optional<int> m_countdown;
    int m_countdownSeconds = 3;
    std::optional<QString> m_fileSizeText;

    // Set while the still's or the start's task runs; the task checks it after each suspension.
    std::shared_ptr<bool> m_captureCancelled;
    std::shared_ptr<bool> m_startCancelled;
    bool m_isCancelling = false;
    std::optional<std::uint64_t> m_recorderSessionID;
    std::optional<platform::Screens::Screen> m_screen;
    std::optional<platform::Screens::Screen> m_display;
    QRectF m_pendingRegion;
    std::optional<unsigned long> m_pendingWindowID;
    QRectF m_pendingWindowRect;
    QRectF m_region;
    QPointer<OverlayWindow> m_overlay;
    QPointer<InlineCaptureView> m_canvas;
    std::unique_ptr<TakeEditor> m_editor;
    bool m_editorAttached = false;
    std::optional<QString> m_recordingTempPath;
    bool m_notchControlsThisRecording = false;
    bool m_separateTracksThisRecording = false;
    ScreenRecorder::Options m_takeOptions;
    platform::TimerHandle m_timer;
    platform::TimerHandle m_countdownTimer;
    std::optional<double> m_startedAt;
    double m_pausedAccum = 0;
    std::optional<double> m_pauseStart;
    std::optional<double> m_stopPressedAt;
    std::optional<unsigned long> m_focusAtBegin;
    // How a cancel ends the interaction: a failed start says so.
    QString m_endReason = QStringLiteral("completed");
    // Set while the quit waits for the take's file.
    std::function<void()> m_quitDone;
    // Why no sound can be recorded, as last asked when the start bar showed or a sound source
    // was switched on; a later answer replaces an earlier one.
    std::optional<platform::MediaError> m_soundServerMissing;
    std::uint64_t m_soundCheck = 0;
    // Asks the sound server whether a microphone is there: a hung server answers late.
    platform::SerialQueue m_permissionQueue;
    platform::SerialQueue m_soundQueue;
    platform::SerialQueue m_keptTakesQueue;
    // How many permission windows (the gate, a system prompt) the selection has stepped aside for.
    int m_asideDepth = 0;
};

} // namespace tavrix
