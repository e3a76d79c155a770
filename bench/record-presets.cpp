// How many 1080p frames per second the movie writer's pipeline holds with each x264 preset,
// with two AAC tracks alongside, as the recorder feeds it the bench's animated screen. Run it
// pinned the way a take would be: taskset -c 0,1 record-presets [frames]
#include "Platform/Media/EncoderLane.h"
#include "Platform/Media/FFmpegAudioEncoder.h"
#include "Platform/Media/FFmpegMovieFile.h"
#include "Platform/Media/FFmpegVideoEncoder.h"
#include "record/ScreenScene.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>
#include <vector>

using namespace tavrix::platform;

namespace {

constexpr int width = 1920, height = 1080, fps = 60;
constexpr int samplesPerFrame = 44100 / fps;

// The bench's animated screen as the recorder sees it at 60 fps (the window steps at 120 Hz),
// painted into frames; 16 of them are cycled.
std::vector<std::vector<uint8_t>> pictures()
{
    std::vector<std::vector<uint8_t>> result(16, std::vector<uint8_t>(size_t(width) * height * 4));
    for (size_t p = 0; p < result.size(); ++p)
        tavrix::bench::paintSceneAt(long(p) * 2, reinterpret_cast<uint32_t *>(result[p].data()));
    return result;
}

double framesPerSecond(const char *preset, int frames, const std::vector<std::vector<uint8_t>> &source, const QString &folder)
{
    QString error;
    auto file = FFmpegMovieFile::create(folder + QStringLiteral("/%1-%2.mov").arg(preset).arg(std::rand()), FFmpegMovieFile::Container::mov, &error);
    auto video = FFmpegVideoEncoder::open({width, height, fps, file->wantsGlobalHeader(), preset}, &error);
    auto system = FFmpegAudioEncoder::open(file->wantsGlobalHeader(), &error);
    auto microphone = FFmpegAudioEncoder::open(file->wantsGlobalHeader(), &error);
    const int tracks[] = {file->addTrack(video->context()), file->addTrack(system->context()), file->addTrack(microphone->context())};
    file->writeHeader(&error);
    auto sinkFor = [&file](int track, const AVCodecContext *context) {
        return [&file, track, context](AVPacket *packet, QString *failure) { return file->write(track, packet, context, failure); };
    };
    auto videoLane = EncoderLane::start("bench.h264", 4);
    auto audioLane = EncoderLane::start("bench.aac", 22050);
    std::vector<float> tone(size_t(samplesPerFrame) * 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.3 * std::sin(double(i) * 0.05));
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        const int64_t time = int64_t(frame) * 1'000'000'000 / fps;
        while (!videoLane->push(1, [&, frame, time] {
            video->add(source[size_t(frame) % source.size()].data(), width * 4, width, height, time, 1'000'000'000 / fps, [] {},
                       sinkFor(tracks[0], video->context()), &error);
        }))
            std::this_thread::yield();
        audioLane->push(samplesPerFrame, [&, time] {
            const FFmpegAudioEncoder::Buffer pcm{tone.data(), samplesPerFrame, 2, 44100, FFmpegAudioEncoder::SampleFormat::float32, time};
            system->add(pcm, sinkFor(tracks[1], system->context()), &error);
            microphone->add(pcm, sinkFor(tracks[2], microphone->context()), &error);
        });
    }
    std::promise<void> videoDone, audioDone;
    videoLane->close([&] {
        video->finish(sinkFor(tracks[0], video->context()), &error);
        videoDone.set_value();
    });
    audioLane->close([&] {
        system->finish(sinkFor(tracks[1], system->context()), &error);
        microphone->finish(sinkFor(tracks[2], microphone->context()), &error);
        audioDone.set_value();
    });
    videoDone.get_future().wait();
    audioDone.get_future().wait();
    file->writeTrailer(&error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    const auto source = pictures();
    QTemporaryDir folder;
    std::printf("1080p frames per second held, %d frames, two AAC tracks; median of 3 runs\n", frames);
    for (const char *preset : {"ultrafast", "superfast", "veryfast"}) {
        std::vector<double> runs;
        for (int run = 0; run < 3; ++run)
            runs.push_back(framesPerSecond(preset, frames, source, folder.path()));
        std::sort(runs.begin(), runs.end());
        std::printf("%-10s %6.1f fps (runs %.1f %.1f %.1f)%s\n", preset, runs[1], runs[0], runs[1], runs[2],
                    runs[1] >= fps * 1.2 ? "  holds 60 fps with margin" : "");
    }
    return 0;
}
