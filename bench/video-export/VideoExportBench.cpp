// The video editor's export against ffmpeg doing the same work. Once per run it writes two
// sources with the project's movie writer, as the recorder does (60 s of the record bench's
// screen scene at 1920x1080 and 30 fps, the recorder's preset, mov): one with two sound tracks
// (440 Hz system, 880 Hz microphone) and one with the system track only. Then, per source,
// it alternates `tavrix-video-export-bench-run` (the export plan with the production reader and
// writer) and ffmpeg (the same span, overlay, a box blur standing in for the mosaic, the same
// bit rates) and prints medians with every run's figures, their ratios and the load average.
//   tavrix-video-export-bench [runs=5]
#include "ExportScene.h"
#include "../record/ScreenScene.h"

#include "DAVev/Screenshot/VideoEditor/ExportEncoding.h"
#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"
#include "Platform/Media/FFmpegMediaWriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

using namespace tavrix;
using platform::MediaTime;

namespace {

constexpr int sampleRate = 44'100;
constexpr int toneBlock = 1024;
constexpr std::int64_t nanosecond = 1'000'000'000;

platform::SampleBufferRef sceneFrame(long frame)
{
    auto pixels = std::make_shared<std::vector<std::uint32_t>>(std::size_t(bench::sceneWidth) * bench::sceneHeight);
    // The animation window steps at 120 Hz: four steps per frame.
    bench::paintSceneAt(frame * 4, pixels->data());
    auto buffer = std::make_shared<platform::SampleBuffer>();
    buffer->presentationTime = MediaTime::fromNanoseconds(frame * nanosecond / bench::sourceFps);
    buffer->duration = MediaTime::fromNanoseconds(nanosecond / bench::sourceFps);
    buffer->frameStatus = platform::FrameStatus::complete;
    buffer->video = platform::VideoFrame{bench::sceneWidth, bench::sceneHeight, bench::sceneWidth * 4,
                                         std::shared_ptr<const std::uint8_t>(pixels, reinterpret_cast<const std::uint8_t *>(pixels->data()))};
    return buffer;
}

platform::SampleBufferRef toneBuffer(double hertz, long block)
{
    auto samples = std::make_shared<std::vector<float>>(std::size_t(toneBlock) * 2);
    for (int i = 0; i < toneBlock; ++i) {
        const double at = double(block * toneBlock + i) / sampleRate;
        (*samples)[std::size_t(i) * 2] = (*samples)[std::size_t(i) * 2 + 1] = float(0.3 * std::sin(2 * M_PI * hertz * at));
    }
    auto buffer = std::make_shared<platform::SampleBuffer>();
    buffer->presentationTime = MediaTime::fromNanoseconds(block * toneBlock * nanosecond / sampleRate);
    buffer->duration = MediaTime::fromNanoseconds(toneBlock * nanosecond / sampleRate);
    buffer->audio = platform::AudioData{platform::SampleFormat::float32, 2, sampleRate,
                                        std::shared_ptr<const std::byte>(samples, reinterpret_cast<const std::byte *>(samples->data())),
                                        samples->size() * sizeof(float)};
    return buffer;
}

// A full input is waited out: the source must hold every buffer.
void appendAll(platform::MediaWriterInput &input, const platform::SampleBufferRef &buffer)
{
    while (!input.isReadyForMoreMediaData())
        std::this_thread::yield();
    if (!input.append(buffer))
        throw std::runtime_error("the movie writer refused a buffer");
}

void writeSource(const QString &path, const std::vector<double> &tones)
{
    auto created = platform::FFmpegMediaWriter::create(path, platform::MediaFileType::mov, {});
    if (const auto *error = std::get_if<platform::MediaError>(&created))
        throw std::runtime_error(error->message.toStdString());
    auto writer = std::get<std::shared_ptr<platform::MediaWriter>>(created);
    auto video = writer->makeVideoInput({bench::sceneWidth, bench::sceneHeight});
    writer->add(video);
    std::vector<std::shared_ptr<platform::MediaWriterInput>> sound;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        sound.push_back(writer->makeAudioInput({}));
        writer->add(sound.back());
    }
    if (!writer->startWriting())
        throw std::runtime_error(writer->error().value_or(platform::MediaError{}).message.toStdString());
    writer->startSession(MediaTime::zero());
    long block = 0;
    const long frames = long(bench::sourceSeconds) * bench::sourceFps;
    for (long frame = 0; frame < frames; ++frame) {
        appendAll(*video, sceneFrame(frame));
        const std::int64_t until = (frame + 1) * nanosecond / bench::sourceFps;
        for (; block * toneBlock * nanosecond / sampleRate < until; ++block)
            for (std::size_t i = 0; i < tones.size(); ++i)
                appendAll(*sound[i], toneBuffer(tones[i], block));
    }
    writer->endSession(MediaTime::fromNanoseconds(std::int64_t(bench::sourceSeconds) * nanosecond));
    std::promise<void> done;
    writer->finishWriting([&done] { done.set_value(); });
    done.get_future().wait();
    if (writer->status() != platform::MediaWriterStatus::completed)
        throw std::runtime_error(writer->error().value_or(platform::MediaError{}).message.toStdString());
}

// What a written export holds: its video frames and the lengths of its tracks.
struct OutputCheck {
    long videoFrames = 0;
    double videoSeconds = 0;
    std::vector<double> soundSeconds;
    std::vector<int> soundRates;

    bool exact() const
    {
        if (videoFrames != bench::spanFrames || std::abs(videoSeconds - bench::spanSeconds) >= 0.0005 || soundSeconds.empty())
            return false;
        for (std::size_t i = 0; i < soundSeconds.size(); ++i)
            if (soundRates[i] <= 0 || std::abs(soundSeconds[i] - bench::spanSeconds) > double(toneBlock) / soundRates[i])
                return false;
        return true;
    }

    static OutputCheck of(const QString &path)
    {
        OutputCheck check;
        AVFormatContext *format = nullptr;
        if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
            return check;
        avformat_find_stream_info(format, nullptr);
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *stream = format->streams[i];
            const double seconds = stream->duration > 0 ? double(stream->duration) * av_q2d(stream->time_base) : 0;
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                check.videoSeconds = seconds;
            } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                check.soundSeconds.push_back(seconds);
                check.soundRates.push_back(stream->codecpar->sample_rate);
            }
        }
        AVPacket *packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            check.videoFrames += format->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&format);
        return check;
    }
};

struct Run {
    bool succeeded = false;
    double fps = 0;
    double peakMegabytes = 0;
    bool exact = false;
};

// Starts the program without a shell, on the bench's own cores, and waits for it.
Run spawnAndWait(const std::vector<std::string> &arguments, const QString &output, const QString &log)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return run;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.fps = double(bench::spanFrames) / seconds;
    run.peakMegabytes = double(usage.ru_maxrss) / 1024;
    run.exact = run.succeeded && OutputCheck::of(output).exact();
    QFile::remove(output);
    return run;
}

std::vector<std::string> ffmpegArguments(const QString &ffmpeg, const QString &source, const QString &overlay,
                                         const QString &output, bool twoTracks)
{
    const QSize size(bench::sceneWidth, bench::sceneHeight);
    const QRect area = VideoAnnotationRenderer::mosaicArea(bench::exportAnnotations().back(), size);
    const ExportVideoEncoding encoding = ExportEncoding::video(QSizeF(size), bench::sourceFps);
    QString graph = QStringLiteral("[0:v]split[v][m];[m]crop=%1:%2:%3:%4,boxblur=20:1[b];[v][b]overlay=%3:%4[w];"
                                   "[w][1:v]overlay=0:0[out]")
                        .arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    if (twoTracks)
        graph += QStringLiteral(";[0:a:0][0:a:1]amix=inputs=2:normalize=0[a]");
    const QStringList arguments{ffmpeg, "-nostdin", "-y", "-ss", QString::number(bench::spanStart), "-t",
                                QString::number(bench::spanSeconds), "-i", source, "-i", overlay, "-filter_complex", graph,
                                "-map", "[out]", "-map", twoTracks ? "[a]" : "0:a:0", "-c:v", "libx264", "-preset", "veryfast",
                                "-b:v", QString::number(encoding.averageBitRate), "-c:a", "aac", "-b:a", "192k", "-ar",
                                QString::number(sampleRate), "-movflags", "+faststart", output};
    std::vector<std::string> out;
    for (const QString &argument : arguments)
        out.push_back(argument.toStdString());
    return out;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    std::vector<Run> runs;

    std::vector<double> figures(double Run::*field) const
    {
        std::vector<double> out;
        for (const Run &run : runs)
            if (run.succeeded)
                out.push_back(run.*field);
        return out;
    }
    void print(const char *name) const
    {
        const auto line = [](double Run::*field, const Series &series) {
            QString all;
            for (double figure : series.figures(field))
                all += QString::asprintf(" %.1f", figure);
            return all;
        };
        const long exact = std::count_if(runs.begin(), runs.end(), [](const Run &run) { return run.exact; });
        const long succeeded = std::count_if(runs.begin(), runs.end(), [](const Run &run) { return run.succeeded; });
        std::printf("  %-7s fps %6.1f (runs%s)  peak RSS %6.1f MB (runs%s)  succeeded %ld/%zu, counts exact %ld/%zu\n", name,
                    median(figures(&Run::fps)), qPrintable(line(&Run::fps, *this)), median(figures(&Run::peakMegabytes)),
                    qPrintable(line(&Run::peakMegabytes, *this)), succeeded, runs.size(), exact, runs.size());
    }
};

void printLoad(const char *when)
{
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "ffmpeg is not installed: run scripts/bootstrap --bench-anchors\n");
        return 1;
    }
    QTemporaryDir folder;
    const QString overlay = folder.filePath(QStringLiteral("overlay.png"));
    std::vector<VideoAnnotation> drawn = bench::exportAnnotations();
    drawn.pop_back(); // the mosaic is the filter graph's box blur
    VideoAnnotationRenderer::overlayImage(drawn, QSizeF(bench::sceneWidth, bench::sceneHeight))->save(overlay);

    struct Source {
        const char *name;
        QString path;
        std::vector<double> tones;
    };
    const std::vector<Source> sources{{"two sound tracks, mixed", folder.filePath(QStringLiteral("two-tracks.mov")), {440, 880}},
                                      {"one sound track", folder.filePath(QStringLiteral("one-track.mov")), {440}}};
    std::printf("writing the sources: %d s of %dx%d at %d fps each\n", bench::sourceSeconds, bench::sceneWidth,
                bench::sceneHeight, bench::sourceFps);
    std::fflush(stdout);
    try {
        for (const Source &source : sources)
            writeSource(source.path, source.tones);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "cannot write a source: %s\n", error.what());
        return 1;
    }

    printLoad("at the start");
    std::printf("export of %d-%d s (%ld frames), %d runs each, alternating; fps = frames / wall time from spawn to exit\n",
                bench::spanStart, bench::spanStart + bench::spanSeconds, bench::spanFrames, runs);
    for (const Source &source : sources) {
        Series tavrixRuns, ffmpegRuns;
        const QString output = folder.filePath(QStringLiteral("out.mov"));
        const QString log = folder.filePath(QStringLiteral("run.log"));
        for (int run = 0; run < runs; ++run) {
            tavrixRuns.runs.push_back(
                spawnAndWait({TAVRIX_VIDEO_EXPORT_RUN, source.path.toStdString(), output.toStdString()}, output, log));
            ffmpegRuns.runs.push_back(
                spawnAndWait(ffmpegArguments(ffmpeg, source.path, overlay, output, source.tones.size() == 2), output, log));
        }
        std::printf("source with %s:\n", source.name);
        tavrixRuns.print("tavrix");
        ffmpegRuns.print("ffmpeg");
        const double fpsRatio = median(tavrixRuns.figures(&Run::fps)) / median(ffmpegRuns.figures(&Run::fps));
        const double rssRatio = median(tavrixRuns.figures(&Run::peakMegabytes)) / median(ffmpegRuns.figures(&Run::peakMegabytes));
        std::printf("  ratios  fps %.2f (goal >= 0.9: %s)  peak RSS %.2f (goal <= 1.2: %s)\n", fpsRatio,
                    fpsRatio >= 0.9 ? "met" : "missed", rssRatio, rssRatio <= 1.2 ? "met" : "missed");
        std::fflush(stdout);
    }
    printLoad("at the end");
    return 0;
}
