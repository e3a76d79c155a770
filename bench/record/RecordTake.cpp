// One take of the screen recorder in a process of its own, driven through its own API with the
// production capture stream and movie writer: the scene's 1920x1080 rectangle of the display at
// 60 fps with the system audio and the microphone, into a mov. tavrix-record-bench runs it pinned
// to two cores:
//   tavrix-record-bench-take <new file.mov>
// Prints "started" once the take runs, stops at a line (or the end) on stdin, then prints the
// stop's time to a written file and what the recorder dropped on the way.
#include "CountingCapture.h"
#include "ScreenScene.h"

#include "DAVev/Screenshot/Recording/RecordingStartError.h"
#include "DAVev/Screenshot/Recording/ScreenRecorder.h"
#include "Platform/Runtime/QtScheduler.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <cstdio>
#include <unistd.h>

using namespace tavrix;

namespace {

QCoro::Task<void> take(ScreenRecorder &recorder, std::uint64_t session, QString path, bool *running)
{
    const QRect display(0, 0, bench::displayWidth, bench::displayHeight);
    const platform::Screens::Screen screen{display, display, QString(), 1.0};
    const ScreenRecorder::Options options{true, true, 60, platform::MediaFileType::mov};
    try {
        co_await recorder.start(QRectF(bench::recordedX, bench::recordedY, bench::sceneWidth, bench::sceneHeight), screen, options, path, session, {});
        *running = true;
        std::printf("started\n");
    } catch (const RecordingStartError &error) {
        std::printf("failed to start: %s\n", error.what());
        QCoreApplication::exit(1);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrix-record-bench-take <new file.mov>\n");
        return 2;
    }
    platform::QtScheduler scheduler;
    bench::Counters counters;
    bench::CountingStreams streams(counters);
    bench::CountingWriters writers(counters);
    ScreenRecorder recorder(streams, writers, scheduler);
    recorder.onStopped = [](const platform::MediaError &error) {
        std::printf("failed: the capture stopped by itself: %s\n", qPrintable(error.message));
        QCoreApplication::exit(1);
    };
    const std::uint64_t session = recorder.prepareForNewRecording();
    bool running = false;
    QCoro::Task<void> started = take(recorder, session, QString::fromLocal8Bit(argv[1]), &running);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        if (!running) {
            std::printf("failed: stopped before the take had started\n");
            QCoreApplication::exit(1);
            return;
        }
        const auto stopped = std::chrono::steady_clock::now();
        recorder.stop(session, [&counters, stopped](std::optional<QString> path) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped).count();
            bench::printCounts(counters, path.has_value(), ms);
            QCoreApplication::exit(path ? 0 : 1);
        });
    });
    return app.exec();
}
