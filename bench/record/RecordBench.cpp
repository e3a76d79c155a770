// The screen recorder and the recording session over a long take against ffmpeg's own screen
// grab, measured in the same run. A private session: an Xvfb display of 2560x1440 with openbox
// (or the display given), a 1920x1080 window at (320, 180) repainting itself at 120 Hz, and a
// private PulseAudio whose null sink plays a 440 Hz tone and whose pipe source, the default input,
// hears 880 Hz. Every take records that window's rectangle, so the session's control bar and
// outline sit outside the picture. The recorder (tavrix-record-bench-take), the session
// (tavrix-record-bench-session) and the anchor (ffmpeg x11grab with two pulse inputs, the same
// x264 preset) run in turn, each pinned to two cores; everything else runs on the remaining cores.
// The session takes twice per round, without and with the camera bubble and the click and
// keystroke effects, both under the same XTest clicks and chords once a second.
//   tavrix-record-bench [seconds=60] [rounds=5] [display]
// Needs 4 cores and ffmpeg (scripts/bootstrap --bench-anchors). Prints the medians of the rounds.
#include "../HelperProcess.h"
#include "../launcher/ProcessProbe.h"
#include "InputDriver.h"
#include "MovieCheck.h"
#include "ScreenScene.h"

#include "Platform/Media/FFmpegVideoEncoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

using tavrix::bench::HelperProcess;

namespace {

constexpr int fps = 60;
constexpr int patienceMs = 30000;

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QStringLiteral("?");
}

// The cores the bench may use: the first two for the program measured, the rest for the session.
struct Cores {
    cpu_set_t measured;
    cpu_set_t session;
};

Cores splitCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 4)
        fail(QStringLiteral("the bench needs at least 4 cores (2 for the program measured, 2 for the display and sound)"));
    Cores cores;
    CPU_ZERO(&cores.measured);
    CPU_ZERO(&cores.session);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed))
            CPU_SET(cpu, taken++ < 2 ? &cores.measured : &cores.session);
    }
    return cores;
}

// A tone written into a named pipe by a thread of its own, 10 ms at a time on absolute
// deadlines: the pipe source does not pace its reads, so the writer keeps the sound card's time.
class ToneFeeder {
public:
    ToneFeeder(const QString &fifo, double hertz)
    {
        // Read-write, so that opening never waits for the reader.
        m_fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            fail(QStringLiteral("cannot open the pipe %1").arg(fifo));
        std::vector<float> second(44100 * 2);
        for (size_t i = 0; i < second.size(); ++i)
            second[i] = float(0.4 * std::sin(2 * M_PI * hertz * double(i / 2) / 44100));
        m_thread = std::thread([this, samples = std::move(second)] { feed(samples); });
    }
    ~ToneFeeder()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_stop, &one, sizeof one);
        m_thread.join();
        ::close(m_fd);
        ::close(m_stop);
    }
    ToneFeeder(const ToneFeeder &) = delete;
    ToneFeeder &operator=(const ToneFeeder &) = delete;

private:
    void feed(const std::vector<float> &samples) const
    {
        constexpr size_t chunk = 441 * 2 * sizeof(float);
        const auto *bytes = reinterpret_cast<const char *>(samples.data());
        const size_t total = samples.size() * sizeof(float);
        const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        const itimerspec every10ms{{0, 10'000'000}, {0, 10'000'000}};
        timerfd_settime(timer, 0, &every10ms, nullptr);
        size_t at = 0;
        pollfd watched[2] = {{timer, POLLIN, 0}, {m_stop, POLLIN, 0}};
        while (::poll(watched, 2, -1) > 0 && !watched[1].revents) {
            uint64_t expirations = 0;
            if (::read(timer, &expirations, sizeof expirations) != sizeof expirations)
                continue;
            for (uint64_t i = 0; i < expirations; ++i, at = (at + chunk) % total) {
                // A full pipe (no reader yet) loses the chunk rather than falling behind.
                if (::write(m_fd, bytes + at, chunk) < 0 && errno != EAGAIN)
                    break;
            }
        }
        ::close(timer);
    }

    int m_fd = -1;
    int m_stop = eventfd(0, EFD_CLOEXEC);
    std::thread m_thread;
};

int run(QStringList command)
{
    QProcess process;
    process.start(command.takeFirst(), command);
    return process.waitForFinished(patienceMs) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The private sound server: a null sink with the system tone, and a pipe source with the
// microphone's tone, made the default input before anything records.
class SoundServer {
public:
    explicit SoundServer(const QString &folder)
        : m_server(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disable-shm"), QStringLiteral("--load=module-native-protocol-unix"),
                    QStringLiteral("--load=module-null-sink sink_name=test_sink"),
                    QStringLiteral("--load=module-pipe-source source_name=test_microphone file=%1/microphone format=float32le "
                                   "rate=44100 channels=2")
                        .arg(folder)},
                   QProcessEnvironment::systemEnvironment())
    {
        QElapsedTimer waited;
        waited.start();
        while (run({QStringLiteral("pactl"), QStringLiteral("info")}) != 0) {
            if (waited.elapsed() > patienceMs)
                fail(QStringLiteral("the private PulseAudio server never answered"));
            QThread::msleep(50);
        }
        if (run({QStringLiteral("pactl"), QStringLiteral("set-default-sink"), QStringLiteral("test_sink")}) != 0
            || run({QStringLiteral("pactl"), QStringLiteral("set-default-source"), QStringLiteral("test_microphone")}) != 0)
            fail(QStringLiteral("cannot make test_sink and test_microphone the defaults"));
        m_microphone = std::make_unique<ToneFeeder>(folder + QStringLiteral("/microphone"), 880);
        const QString sinkPipe = folder + QStringLiteral("/sink");
        if (mkfifo(QFile::encodeName(sinkPipe).constData(), 0600) != 0)
            fail(QStringLiteral("cannot make the pipe %1").arg(sinkPipe));
        m_system = std::make_unique<ToneFeeder>(sinkPipe, 440);
        m_player.setStandardInputFile(sinkPipe);
        m_player.setStandardErrorFile(QProcess::nullDevice());
        m_player.start(QStringLiteral("paplay"), {QStringLiteral("--raw"), QStringLiteral("--device=test_sink"),
                                                  QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                                                  QStringLiteral("--channels=2")});
        if (!m_player.waitForStarted(patienceMs))
            fail(QStringLiteral("cannot start paplay: %1").arg(m_player.errorString()));
    }
    ~SoundServer()
    {
        m_player.kill();
        m_player.waitForFinished(5000);
    }

private:
    HelperProcess m_server;
    std::unique_ptr<ToneFeeder> m_microphone;
    std::unique_ptr<ToneFeeder> m_system;
    QProcess m_player;
};

struct Take {
    double droppedFrames = 0;
    // Ticks whose picture is not in the file: the same count for both, read from the pictures.
    double missingPictures = 0;
    double cpuSeconds = 0;
    double cpuMsPerPicture = 0; // per new picture in the file
    double stopMs = -1; // to a written file (the recorder) or to the exit after `q` (ffmpeg)
    std::map<QString, double> counters;
};

// Starts the measured program on its two cores.
void startPinned(QProcess &process, const Cores &cores, const QString &program, const QStringList &arguments)
{
    process.setChildProcessModifier([measured = cores.measured] { sched_setaffinity(0, sizeof measured, &measured); });
    process.start(program, arguments);
    if (!process.waitForStarted(patienceMs))
        fail(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
}

void awaitText(QProcess &process, const QByteArray &text, QByteArray &seen)
{
    QElapsedTimer waited;
    waited.start();
    while (!seen.contains(text)) {
        if (waited.elapsed() > patienceMs || (!process.waitForReadyRead(patienceMs) && process.state() == QProcess::NotRunning))
            fail(QStringLiteral("%1 never said \"%2\"; it said: %3")
                     .arg(process.program(), QString::fromUtf8(text), QString::fromUtf8(seen.right(2000))));
        seen += process.readAll();
    }
}

// Lets the take run, noting its CPU time (ms) every half second; false when it ended by itself.
bool runFor(QProcess &process, int seconds, QByteArray &seen, double &cpuMs)
{
    const ProcessProbe probe(process.processId());
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < seconds * 1000) {
        cpuMs = probe.cpuMs();
        if (process.waitForFinished(int(std::min<qint64>(500, seconds * 1000 - elapsed.elapsed()))))
            return false;
        seen += process.readAll();
    }
    cpuMs = probe.cpuMs();
    return true;
}

void checkFile(const QString &path, int seconds, Take &take)
{
    const tavrix::bench::MovieCheck movie = tavrix::bench::MovieCheck::of(path);
    if (!movie.opened || !movie.lastFrameDecodes || movie.audioTracks != 2)
        fail(QStringLiteral("%1 is not a playable movie with two sound tracks (opened %2, last frame decodes %3, %4 sound tracks)")
                 .arg(path)
                 .arg(movie.opened)
                 .arg(movie.lastFrameDecodes)
                 .arg(movie.audioTracks));
    take.droppedFrames = double(seconds * fps - movie.videoFrames);
    take.missingPictures = double(seconds * fps - movie.newPictures);
    take.cpuMsPerPicture = take.cpuSeconds * 1000 / double(std::max(1L, movie.newPictures));
    QFile::remove(path);
}

enum class Input { none, clicksAndChords };

// A take of `program`: the recorder's or the session's, which speak alike.
Take programTake(const Cores &cores, const QString &program, const QStringList &arguments, int seconds, Input input = Input::none)
{
    const QString path = arguments.first();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startPinned(process, cores, program, arguments);
    QByteArray seen;
    awaitText(process, "started\n", seen);
    const double cpuBefore = ProcessProbe(process.processId()).cpuMs();
    double cpuAfter = 0;
    {
        std::unique_ptr<tavrix::bench::InputDriver> user;
        if (input == Input::clicksAndChords)
            user = std::make_unique<tavrix::bench::InputDriver>(
                QRect(tavrix::bench::recordedX, tavrix::bench::recordedY, tavrix::bench::sceneWidth, tavrix::bench::sceneHeight));
        if (!runFor(process, seconds, seen, cpuAfter))
            fail(QStringLiteral("%1 ended during the take: %2").arg(program, QString::fromUtf8(seen)));
    }
    Take take;
    take.cpuSeconds = (cpuAfter - cpuBefore) / 1000;
    process.write("stop\n");
    awaitText(process, "\n", seen = seen.mid(seen.indexOf("started\n") + 8));
    process.waitForFinished(patienceMs);
    seen += process.readAll();
    if (!seen.startsWith("written "))
        fail(QStringLiteral("%1's take failed: %2").arg(program, QString::fromUtf8(seen)));
    for (const QByteArray &field : seen.trimmed().split(' ').mid(1)) {
        const QList<QByteArray> pair = field.split('=');
        take.counters[QString::fromLatin1(pair.value(0))] = pair.value(1).toDouble();
    }
    take.stopMs = take.counters[QStringLiteral("stop_ms")];
    take.counters.erase(QStringLiteral("stop_ms"));
    checkFile(path, seconds, take);
    // A tick on which the animation had not repainted has nothing new to write: the previous
    // frame lasts longer. Only the other missing frames were lost.
    take.counters[QStringLiteral("ticks_not_written")] = take.droppedFrames;
    // An extra frame at the end is no loss: nothing dropped is zero, not less.
    take.droppedFrames = std::max(0.0, take.droppedFrames - take.counters[QStringLiteral("idle")]);
    return take;
}

// The sound inputs read 10 ms fragments, as the recorder's streams do, and the screen grab gets a
// deeper thread queue (64 pictures). With ffmpeg's defaults the grab blocks while ffmpeg waits on
// the sound's long fragments (it says so, "Thread message queue blocking"), and its movie repeats
// most pictures, so the anchor would grab and encode far less than the recorder.
QStringList ffmpegArguments(const QString &display, const QString &path, int seconds)
{
    const QString size = QStringLiteral("%1x%2").arg(tavrix::bench::sceneWidth).arg(tavrix::bench::sceneHeight);
    const QString recorded = QStringLiteral("%1+%2,%3").arg(display).arg(tavrix::bench::recordedX).arg(tavrix::bench::recordedY);
    const QString fragment = QStringLiteral("1920"); // 10 ms at 48 kHz, s16 stereo
    const QString preset = QString::fromLatin1(tavrix::platform::FFmpegVideoEncoder::defaultPreset);
    QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-nostats")};
    arguments << QStringLiteral("-thread_queue_size") << QStringLiteral("64") << QStringLiteral("-f") << QStringLiteral("x11grab")
              << QStringLiteral("-framerate") << QString::number(fps) << QStringLiteral("-video_size") << size
              << QStringLiteral("-draw_mouse") << QStringLiteral("1") << QStringLiteral("-i") << recorded;
    for (const QString &source : {QStringLiteral("test_sink.monitor"), QStringLiteral("test_microphone")})
        arguments << QStringLiteral("-f") << QStringLiteral("pulse") << QStringLiteral("-fragment_size") << fragment
                  << QStringLiteral("-i") << source;
    arguments << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a")
              << QStringLiteral("-map") << QStringLiteral("2:a") << QStringLiteral("-c:v") << QStringLiteral("libx264")
              << QStringLiteral("-preset") << preset << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
              << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("128k")
              << QStringLiteral("-ar") << QStringLiteral("44100") << QStringLiteral("-ac") << QStringLiteral("2");
    if (seconds > 0)
        arguments << QStringLiteral("-t") << QString::number(seconds);
    return arguments << path;
}

void awaitExit(QProcess &process, QByteArray &seen)
{
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(patienceMs))
        fail(QStringLiteral("ffmpeg did not end"));
    seen += process.readAll();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("ffmpeg failed: %1").arg(QString::fromUtf8(seen.right(2000))));
}

// The anchor's take: its -t ends it (its clock starts with its first grab, before it can hear q).
Take ffmpegTake(const Cores &cores, const QString &display, const QString &path, int seconds)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    startPinned(process, cores, QStringLiteral("ffmpeg"), ffmpegArguments(display, path, seconds));
    QByteArray seen;
    awaitText(process, "Press [q] to stop", seen);
    const double cpuBefore = ProcessProbe(process.processId()).cpuMs();
    double cpuAfter = 0;
    // Its CPU counts over the same span as the recorder's: an ffmpeg that fell behind works
    // through its queues after the span, which is not the take's cost any more.
    runFor(process, seconds, seen, cpuAfter);
    awaitExit(process, seen);
    Take take;
    take.cpuSeconds = (cpuAfter - cpuBefore) / 1000;
    checkFile(path, seconds, take);
    // Its movie has a constant rate: a grab it missed is a frame repeated, which its last
    // report counts as "dup=".
    const qsizetype dup = seen.lastIndexOf("dup=");
    take.counters[QStringLiteral("repeated_frames")] = dup < 0 ? 0 : seen.mid(dup + 4).split(' ').value(0).toDouble();
    return take;
}

// The anchor's stop, for reference: a take of a few seconds without -t, ended by q.
double ffmpegStopMs(const Cores &cores, const QString &display, const QString &path)
{
    constexpr int seconds = 5;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    startPinned(process, cores, QStringLiteral("ffmpeg"), ffmpegArguments(display, path, 0));
    QByteArray seen;
    awaitText(process, "Press [q] to stop", seen);
    double cpu = 0;
    if (!runFor(process, seconds, seen, cpu))
        fail(QStringLiteral("ffmpeg ended before its q"));
    QElapsedTimer stopping;
    stopping.start();
    process.write("q");
    awaitExit(process, seen);
    const double ms = double(stopping.nsecsElapsed()) / 1e6;
    QFile::remove(path);
    return ms;
}

double median(std::vector<double> values)
{
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString runs(const std::vector<Take> &takes, double Take::*field)
{
    QStringList values;
    for (const Take &take : takes)
        values << QString::number(take.*field, 'f', 2);
    return values.join(QLatin1Char('/'));
}

void printCounts(const char *whose, const std::vector<Take> &takes)
{
    // Each take's count beside the median: one lost frame in one take hides in a median.
    std::printf("\n%s (medians, takes in brackets):", whose);
    for (const auto &[name, value] : takes.front().counters) {
        std::vector<double> values;
        QStringList each;
        for (const Take &take : takes) {
            values.push_back(take.counters.at(name));
            each << QString::number(values.back(), 'f', 0);
        }
        std::printf(" %s=%.0f (%s)", qPrintable(name), median(values), qPrintable(each.join(QLatin1Char('/'))));
    }
    std::printf("\n");
}

void report(const std::vector<Take> &ours, const std::vector<Take> &session, const std::vector<Take> &anchor, int seconds)
{
    auto column = [](const std::vector<Take> &takes, double Take::*field) {
        std::vector<double> values;
        for (const Take &take : takes)
            values.push_back(take.*field);
        return median(values);
    };
    const struct {
        const char *name;
        double Take::*field;
        const char *goal;
    } rows[] = {{"dropped frames", &Take::droppedFrames, "0"},
                {"CPU over the take, user+system (s)", &Take::cpuSeconds, "<= 1.0x ffmpeg"},
                {"ticks without a new picture in the file", &Take::missingPictures, "-"},
                {"CPU per new picture in the file (ms)", &Take::cpuMsPerPicture, "-"},
                {"stop -> playable file (ms); ffmpeg: q -> exit after 5 s", &Take::stopMs, "<= 500 ms"}};
    std::printf("\n%d s takes of %dx%d at %d fps, x264 preset %s, two sound tracks; medians of %zu rounds (runs in brackets)\n",
                seconds, tavrix::bench::sceneWidth, tavrix::bench::sceneHeight, fps,
                tavrix::platform::FFmpegVideoEncoder::defaultPreset, ours.size());
    std::printf("| measure | recorder | session | ffmpeg x11grab | recorder/ffmpeg | session/ffmpeg | goal (session) |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const auto &row : rows) {
        const double a = column(ours, row.field), s = column(session, row.field), b = column(anchor, row.field);
        std::printf("| %s | %.2f (%s) | %.2f (%s) | %.2f (%s) | %.2f | %.2f | %s |\n", row.name, a,
                    qPrintable(runs(ours, row.field)), s, qPrintable(runs(session, row.field)), b,
                    qPrintable(runs(anchor, row.field)), b != 0 ? a / b : NAN, b != 0 ? s / b : NAN, row.goal);
    }
    printCounts("the recorder's own counts", ours);
    printCounts("the session's own counts", session);
    printCounts("ffmpeg's own count", anchor);
}

void reportEffects(const std::vector<Take> &without, const std::vector<Take> &with)
{
    auto column = [](const std::vector<Take> &takes, double Take::*field) {
        std::vector<double> values;
        for (const Take &take : takes)
            values.push_back(take.*field);
        return median(values);
    };
    const double cpuWithout = column(without, &Take::cpuSeconds), cpuWith = column(with, &Take::cpuSeconds);
    std::printf("\nThe session with the camera bubble and the click and keystroke effects, against the same take "
                "without them, both under a click and a chord every second (medians, runs in brackets)\n"
                "| measure | without | with | with/without | goal |\n|---|---|---|---|---|\n");
    std::printf("| CPU over the take, user+system (s) | %.2f (%s) | %.2f (%s) | %.2f | <= 1.3 |\n", cpuWithout,
                qPrintable(runs(without, &Take::cpuSeconds)), cpuWith, qPrintable(runs(with, &Take::cpuSeconds)),
                cpuWithout != 0 ? cpuWith / cpuWithout : NAN);
    std::printf("| dropped frames | %.2f (%s) | %.2f (%s) | - | 0 in both |\n", column(without, &Take::droppedFrames),
                qPrintable(runs(without, &Take::droppedFrames)), column(with, &Take::droppedFrames),
                qPrintable(runs(with, &Take::droppedFrames)));
    printCounts("the session's own counts with the effects", with);
}

int bench(int seconds, int rounds, QString display)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        fail(QStringLiteral("ffmpeg is missing: install it with scripts/bootstrap --bench-anchors"));
    const Cores cores = splitCores();
    // Everything but the measured programs (they set their own cores) stays off their two cores.
    sched_setaffinity(0, sizeof cores.session, &cores.session);
    QTemporaryDir folder;
    const QString home = folder.path();
    if (!folder.isValid() || !QDir().mkpath(home + QStringLiteral("/runtime"))
        || !QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        fail(QStringLiteral("cannot make a temporary home"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + QStringLiteral("/runtime")));
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:%1/runtime/pulse/native").arg(home)));
    qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(QStringLiteral("unix:path=%1/no-bus").arg(home)));

    std::unique_ptr<HelperProcess> xvfb, windowManager;
    if (display.isEmpty()) {
        xvfb = std::make_unique<HelperProcess>(
            QStringLiteral("Xvfb"),
            QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(tavrix::bench::displayWidth).arg(tavrix::bench::displayHeight),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")},
            QProcessEnvironment::systemEnvironment());
        display = QLatin1Char(':') + xvfb->firstLine();
        qputenv("DISPLAY", display.toLocal8Bit());
        windowManager = std::make_unique<HelperProcess>(QStringLiteral("openbox"), QStringList{QStringLiteral("--sm-disable")},
                                                        QProcessEnvironment::systemEnvironment());
    } else {
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    const SoundServer sound(home);
    const HelperProcess animation(QStringLiteral(TAVRIX_RECORD_ANIMATION), {}, QProcessEnvironment::systemEnvironment());
    QThread::sleep(1);

    const QString start = loadAverage();
    std::vector<Take> ours, session, inputWithout, inputWith, anchor;
    const QString sessionProgram = QStringLiteral(TAVRIX_RECORD_SESSION);
    for (int round = 1; round <= rounds; ++round) {
        std::fprintf(stderr, "round %d of %d: recorder\n", round, rounds);
        ours.push_back(programTake(cores, QStringLiteral(TAVRIX_RECORD_TAKE), {home + QStringLiteral("/recorder-%1.mov").arg(round)},
                                   seconds));
        std::fprintf(stderr, "round %d of %d: session\n", round, rounds);
        session.push_back(programTake(cores, sessionProgram, {home + QStringLiteral("/session-%1.mov").arg(round)}, seconds));
        std::fprintf(stderr, "round %d of %d: session under input, without effects\n", round, rounds);
        inputWithout.push_back(programTake(cores, sessionProgram, {home + QStringLiteral("/plain-%1.mov").arg(round)}, seconds,
                                           Input::clicksAndChords));
        std::fprintf(stderr, "round %d of %d: session under input, with the camera and effects\n", round, rounds);
        inputWith.push_back(programTake(cores, sessionProgram,
                                        {home + QStringLiteral("/effects-%1.mov").arg(round), QStringLiteral("--effects")},
                                        seconds, Input::clicksAndChords));
        std::fprintf(stderr, "round %d of %d: ffmpeg\n", round, rounds);
        anchor.push_back(ffmpegTake(cores, display, home + QStringLiteral("/ffmpeg-%1.mov").arg(round), seconds));
        anchor.back().stopMs = ffmpegStopMs(cores, display, home + QStringLiteral("/ffmpeg-q-%1.mov").arg(round));
    }
    report(ours, session, anchor, seconds);
    reportEffects(inputWithout, inputWith);
    std::printf("load average at the start: %s; at the end: %s\n", qPrintable(start), qPrintable(loadAverage()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    try {
        return bench(arguments.size() > 1 ? arguments.at(1).toInt() : 60, arguments.size() > 2 ? arguments.at(2).toInt() : 5,
                     arguments.value(3));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "tavrix-record-bench: %s\n", error.what());
        return 1;
    }
}
