#pragma once

#include "Platform/Media/FFmpegMediaWriter.h"
#include "Platform/Media/MediaWriter.h"

#include "tests/Support/TestHome.h"

#include <QFile>
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace tavrix::test {

inline constexpr int64_t second = 1'000'000'000;

inline QString moviePath(const QString &name)
{
    return TestHome::path() + QLatin1Char('/') + name;
}

inline platform::SampleBufferRef frameBuffer(const QImage &image, int64_t time, int64_t duration = second / 30)
{
    auto pixels = std::make_shared<QImage>(image);
    auto buffer = std::make_shared<platform::SampleBuffer>();
    buffer->presentationTime = platform::MediaTime::fromNanoseconds(time);
    buffer->duration = platform::MediaTime::fromNanoseconds(duration);
    buffer->frameStatus = platform::FrameStatus::complete;
    buffer->video = platform::VideoFrame{image.width(), image.height(), int(image.bytesPerLine()),
                               std::shared_ptr<const std::uint8_t>(pixels, pixels->constBits())};
    return buffer;
}

// `frames` stereo float samples of a sine, starting at sample `offset` of the tone.
inline platform::SampleBufferRef toneBuffer(double hertz, int64_t offset, int frames, int64_t time)
{
    auto samples = std::make_shared<std::vector<float>>(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float value = float(0.4 * std::sin(2 * M_PI * hertz * double(offset + i) / 44100));
        (*samples)[size_t(i) * 2] = value;
        (*samples)[size_t(i) * 2 + 1] = value;
    }
    auto buffer = std::make_shared<platform::SampleBuffer>();
    buffer->presentationTime = platform::MediaTime::fromNanoseconds(time);
    buffer->duration = platform::MediaTime::fromNanoseconds(int64_t(frames) * second / 44100);
    buffer->audio = platform::AudioData{platform::SampleFormat::float32, 2, 44100,
                              std::shared_ptr<const std::byte>(samples, reinterpret_cast<const std::byte *>(samples->data())),
                              samples->size() * sizeof(float)};
    return buffer;
}

// Appends as a real-time source would: a full queue is waited out here, since the test wants
// every buffer in the file (the recorder drops instead).
inline void appendAll(platform::MediaWriterInput &input, const platform::SampleBufferRef &buffer)
{
    while (!input.isReadyForMoreMediaData())
        std::this_thread::yield();
    ASSERT_TRUE(input.append(buffer));
}

// Finishes writing and waits for the file to be complete.
inline platform::MediaWriterStatus finish(platform::MediaWriter &writer)
{
    std::promise<void> done;
    writer.finishWriting([&done] { done.set_value(); });
    done.get_future().wait();
    return writer.status();
}

// Two seconds as the recorder writes them: 320 × 180 pictures at 30 fps, frame i filled with a
// red of 4 × i, and two tone tracks (440 and 880 Hz). With `indexFirst` the index precedes the
// samples, as in an exported file.
// 320 × 180 at 30 fps for `seconds`, each picture `pictureAt` its index (a colour ramp by
// default), with a 440 Hz and an 880 Hz track.
inline QString writeTwoToneMovie(const QString &path, bool indexFirst = false, int seconds = 2,
                                 const std::function<QImage(int)> &pictureAt = {})
{
    auto writer = std::get<std::shared_ptr<platform::MediaWriter>>(platform::FFmpegMediaWriter::create(path, platform::MediaFileType::mov, {}));
    writer->setShouldOptimizeForNetworkUse(indexFirst);
    auto video = writer->makeVideoInput({320, 180});
    auto system = writer->makeAudioInput({});
    auto microphone = writer->makeAudioInput({});
    writer->add(video);
    writer->add(system);
    writer->add(microphone);
    EXPECT_TRUE(writer->startWriting());
    writer->startSession(platform::MediaTime::zero());
    for (int i = 0; i < 30 * seconds; ++i) {
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(QColor(4 * i % 256, 40, 200));
        appendAll(*video, frameBuffer(pictureAt ? pictureAt(i) : image, i * second / 30));
    }
    for (int block = 0; block * 1024 < seconds * 44100; ++block) {
        const int64_t time = int64_t(block) * 1024 * second / 44100;
        appendAll(*system, toneBuffer(440, block * 1024, 1024, time));
        appendAll(*microphone, toneBuffer(880, block * 1024, 1024, time));
    }
    EXPECT_EQ(finish(*writer), platform::MediaWriterStatus::completed);
    return path;
}

namespace fixtures {

inline int writeToFile(void *file, uint8_t *bytes, int size)
{
    return static_cast<QFile *>(file)->write(reinterpret_cast<const char *>(bytes), size) == size ? size : AVERROR(EIO);
}

// `source` copied packet for packet into a `format` file at `target`, each new stream given
// to `adjust` first. Written through a stream that cannot seek back when `seekable` is false,
// so the muxer cannot go back to fill in what it learns at the end.
inline bool remux(const QString &source, const QString &target, const char *format, bool seekable,
                  const std::function<void(AVStream *)> &adjust)
{
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, QFile::encodeName(source).constData(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(input, nullptr);
    AVFormatContext *output = nullptr;
    avformat_alloc_output_context2(&output, nullptr, format, QFile::encodeName(target).constData());
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream *stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        stream->avg_frame_rate = input->streams[i]->avg_frame_rate;
        adjust(stream);
    }
    QFile file(target);
    constexpr int chunk = 64 * 1024;
    bool ok = false;
    if (seekable)
        ok = avio_open(&output->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE) >= 0;
    else if ((ok = file.open(QIODevice::WriteOnly)))
        output->pb = avio_alloc_context(static_cast<unsigned char *>(av_malloc(chunk)), chunk, 1, &file, nullptr,
                                        &writeToFile, nullptr);
    ok = ok && avformat_write_header(output, nullptr) >= 0;
    AVPacket *packet = av_packet_alloc();
    while (ok && av_read_frame(input, packet) >= 0) {
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        ok = av_interleaved_write_frame(output, packet) >= 0;
        av_packet_unref(packet);
    }
    ok = ok && av_write_trailer(output) >= 0;
    av_packet_free(&packet);
    if (seekable) {
        avio_closep(&output->pb);
    } else if (output->pb) {
        avio_flush(output->pb);
        av_freep(&output->pb->buffer);
        avio_context_free(&output->pb);
    }
    avformat_free_context(output);
    avformat_close_input(&input);
    return ok;
}

} // namespace fixtures

// `source` copied packet for packet to `target`, its picture shown turned `degrees` clockwise
// by a display matrix, as a phone's movie is.
inline bool writeTurnedCopy(const QString &source, const QString &target, double degrees)
{
    return fixtures::remux(source, target, "mov", true, [degrees](AVStream *stream) {
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            return;
        auto *matrix = reinterpret_cast<int32_t *>(av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
        av_display_rotation_set(matrix, degrees);
    });
}

// `source` copied packet for packet into a Matroska file that states no length, as a take
// cut short while streaming to a pipe would.
inline bool writeLengthlessCopy(const QString &source, const QString &target)
{
    return fixtures::remux(source, target, "matroska", false, [](AVStream *) {});
}

} // namespace tavrix::test
