#pragma once

#include "Platform/Media/MediaWriter.h"

#include "tests/Support/TestHome.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>
#include <vector>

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

} // namespace tavrix::test
