// One take of the recording session in a process of its own, built with the production services
// the application gives it: the real still and overlay, the scene's rectangle committed through
// the canvas, countdown 0 with the system audio and the microphone on separate tracks, Start, and
// stop(); with --effects also the camera bubble (/dev/video0 when it captures, else FFmpeg's test
// source in a camera's raw YUYV mode) and the click and keystroke effects. tavrix-record-bench
// runs it pinned to two cores, as it runs the recorder's take:
//   tavrix-record-bench-session <new file.mov> [--effects]
// Prints "started" once the screen's capture has started, the moment the recorder's take prints
// it too, so that both takes are timed from their first picture; stops at a line (or the end) on stdin, then,
// when the session hands the file to its editor, the time from stop() to that hand-over, whether
// the file plays to its last frame, and what was dropped on the way.
#include "CameraGrantingPermissions.h"
#include "CountingCapture.h"
#include "MovieCheck.h"
#include "ScreenScene.h"

#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Screenshot/InlineCaptureView.h"
#include "DAVev/Screenshot/Recording/CameraBubble.h"
#include "DAVev/Screenshot/Recording/ClickEffectsController.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Application/QtApplicationActivation.h"
#include "Platform/Camera/FFmpegCameraSource.h"
#include "Platform/Camera/VideoCaptureNodes.h"
#include "Platform/Capture/X11ScreenGrabber.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Desktop/X11GlobalEventSource.h"
#include "Platform/Desktop/X11WindowSystem.h"
#include "Platform/Runtime/Preferences.h"
#include "Platform/Runtime/QtScheduler.h"
#include "Platform/Workspace/LinuxWorkspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace tavrix;

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for the video editor: notes when the take arrives, checks it and puts it where the
// bench reads it.
class BenchEditor final : public TakeEditor {
public:
    BenchEditor(QString target, const Clock::time_point &stopped, const bench::Counters &counters)
        : m_target(std::move(target)), m_stopped(stopped), m_counters(counters)
    {
    }
    void present() override {}
    void attach(const QString &sourcePath) override
    {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - m_stopped).count();
        m_done = true;
        if (!bench::MovieCheck::of(sourcePath).lastFrameDecodes || !QFile::rename(sourcePath, m_target)) {
            std::printf("failed: the take does not play to its last frame\n");
            std::fflush(stdout);
            QCoreApplication::exit(1);
            return;
        }
        bench::printCounts(m_counters, true, ms);
        QCoreApplication::exit(0);
    }
    void markFailed() override
    {
        m_done = true;
        bench::printCounts(m_counters, false, -1);
        QCoreApplication::exit(1);
    }
    bool done() const override { return m_done; }

private:
    QString m_target;
    const Clock::time_point &m_stopped;
    const bench::Counters &m_counters;
    bool m_done = false;
};

// /dev/video0 when it captures, else FFmpeg's test source in a camera's raw YUYV mode.
platform::FFmpegCameraSource::InputChooser benchCamera(bool announce)
{
    const bool device = platform::VideoCaptureNodes::scan(QStringLiteral("/dev")).first == QStringLiteral("/dev/video0");
    if (announce)
        std::fprintf(stderr, device ? "camera: /dev/video0\n"
                                    : "camera: FFmpeg's testsrc2, 1280x720 at 30 fps in YUYV (no /dev/video0)\n");
    return device ? platform::FFmpegCameraSource::videoDevices()
                  : platform::FFmpegCameraSource::lavfi("testsrc2=size=1280x720:rate=30,format=yuyv422,realtime");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool effects = argc == 3 && QByteArray(argv[2]) == "--effects";
    if (argc != 2 && !effects) {
        std::fprintf(stderr, "usage: tavrix-record-bench-session <new file.mov> [--effects]\n");
        return 2;
    }
    const QString target = QString::fromLocal8Bit(argv[1]);
    platform::QtScheduler scheduler;
    bench::Counters counters;
    bench::CountingStreams streams(counters, [] {
        std::printf("started\n");
        std::fflush(stdout);
    });
    bench::CountingWriters writers(counters);
    platform::X11WindowSystem windowSystem;
    platform::X11ScreenGrabber grabber(scheduler);
    bench::CameraGrantingPermissions permissions;
    // Both takes have the same objects; only the effects' switches differ.
    platform::X11GlobalEventSource globalEvents;
    if (globalEvents.start() != platform::X11GlobalEventSource::StartResult::started) {
        std::printf("failed: no X11 input extension for the click effects\n");
        return 1;
    }
    platform::GlobalEventSource::setRegistered(&globalEvents);
    platform::FFmpegCameraSource camera(scheduler, benchCamera(effects));
    CameraBubble bubble({platform::Screens::system(), camera});
    ClickEffectsController clickEffects({
        .scheduler = scheduler,
        .screens = platform::Screens::system(),
        .firstGroupKeysym = [](std::uint32_t) { return std::optional<std::uint32_t>(); },
    });
    platform::QtApplicationActivation activation;
    PermissionUI permissionUI(scheduler, activation);
    // The bench's own home: the take starts from the defaults every time.
    platform::Preferences preferences(QDir::homePath() + QStringLiteral("/session-take-preferences.json"));
    platform::LinuxWorkspace workspace(QDBusConnection::sessionBus());
    Clock::time_point stopped;
    RecordSession session({
        .scheduler = scheduler,
        .screens = platform::Screens::system(),
        .windowSystem = windowSystem,
        .grabber = grabber,
        .captureStreams = streams,
        .mediaWriters = writers,
        .systemPermissions = permissions,
        .permissionUI = permissionUI,
        .preferences = preferences,
        .workspace = workspace,
        .toast = [](const QString &text, const QString &) { std::printf("failed: %s\n", qPrintable(text)); },
        .showPermissionGate = [](AppPermission) { std::printf("failed: a permission was refused\n"); },
        .makeEditor = [&](TakeHandOver) { return std::make_unique<BenchEditor>(target, stopped, counters); },
        .cameraBubble = &bubble,
        .clickEffects = &clickEffects,
    });

    // The session's own steps, each once the one before has shown.
    QTimer steps;
    enum class Step { selecting, choosing, starting } step = Step::selecting;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        switch (step) {
        case Step::selecting:
            if (!session.view())
                return;
            session.view()->commitSelection(
                QRectF(bench::recordedX, bench::recordedY, bench::sceneWidth, bench::sceneHeight));
            step = Step::choosing;
            return;
        case Step::choosing:
            session.setCountdownSeconds(0);
            session.setSystemAudio(true);
            session.setMicAudio(true);
            session.setSeparateAudioTracks(true);
            session.setCamera(effects);
            session.setClickEffects(effects);
            step = Step::starting;
            return;
        case Step::starting:
            // The microphone's status has come back by now: a refused one turned it off.
            if (!session.micAudio()) {
                std::printf("failed: no microphone\n");
                QCoreApplication::exit(1);
                return;
            }
            if (session.camera() != effects) {
                std::printf("failed: the camera did not turn on\n");
                QCoreApplication::exit(1);
                return;
            }
            steps.stop();
            session.requestStart();
            return;
        }
    });
    steps.start(100);
    session.begin();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        if (!session.isRecording()) {
            std::printf("failed: stopped before the take had started\n");
            QCoreApplication::exit(1);
            return;
        }
        stopped = Clock::now();
        session.stop();
    });
    const int status = app.exec();
    platform::GlobalEventSource::setRegistered(nullptr);
    QFile::remove(preferences.path());
    return status;
}
