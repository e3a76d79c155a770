#include "tests/Support/FakeCaptureStream.h"

#include <algorithm>
#include <cstring>

namespace tavrix::test {

using platform::CaptureOutputType;
using platform::MediaError;
using platform::MediaTime;
using platform::SampleBuffer;

FakeCaptureStream::FakeCaptureStream(platform::CaptureFilter filter, platform::CaptureConfiguration configuration,
                                     platform::CaptureStreamFactory::StopHandler onStopped)
    : filter(std::move(filter)), configuration(std::move(configuration)), m_onStopped(std::move(onStopped))
{
}

std::optional<MediaError> FakeCaptureStream::addStreamOutput(CaptureOutputType type, platform::SerialQueue &queue,
                                                             SampleHandler handler)
{
    if (std::find(refusedOutputs.begin(), refusedOutputs.end(), type) != refusedOutputs.end())
        return MediaError{QStringLiteral("no microphone")};
    m_outputs[type] = Output{&queue, std::move(handler)};
    return std::nullopt;
}

std::optional<MediaError> FakeCaptureStream::removeStreamOutput(CaptureOutputType type)
{
    removedOutputs.push_back(type);
    if (m_outputs.erase(type) == 0)
        return MediaError{QStringLiteral("no such output")};
    return std::nullopt;
}

void FakeCaptureStream::reply(Reply reply, Completion completion, std::vector<Completion> &pending)
{
    switch (reply) {
    case Reply::succeed:
        completion(std::nullopt);
        break;
    case Reply::fail:
        completion(failure);
        break;
    case Reply::hang:
        pending.push_back(std::move(completion));
        break;
    }
}

void FakeCaptureStream::startCapture(Completion completion)
{
    ++startCalls;
    capturing = startReply == Reply::succeed;
    reply(startReply, std::move(completion), m_pendingStarts);
}

void FakeCaptureStream::stopCapture(Completion completion)
{
    ++stopCalls;
    if (stopReply == Reply::succeed)
        capturing = false;
    reply(stopReply, std::move(completion), m_pendingStops);
}

void FakeCaptureStream::deliver(CaptureOutputType type, platform::SampleBufferRef buffer)
{
    auto found = m_outputs.find(type);
    if (found == m_outputs.end())
        return;
    SampleHandler handler = found->second.handler;
    found->second.queue->async([this, handler, buffer, type] { handler(*this, buffer, type); });
}

void FakeCaptureStream::stopByItself(std::optional<MediaError> error)
{
    capturing = false;
    m_onStopped(*this, std::move(error));
}

void FakeCaptureStream::finishStart(std::optional<MediaError> error)
{
    capturing = !error;
    for (Completion &completion : std::exchange(m_pendingStarts, {}))
        completion(error);
}

void FakeCaptureStream::finishStop()
{
    capturing = false;
    for (Completion &completion : std::exchange(m_pendingStops, {}))
        completion(std::nullopt);
}

platform::SampleBufferRef FakeCaptureStream::frame(std::int64_t ns, platform::FrameStatus status)
{
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->presentationTime = MediaTime::fromNanoseconds(ns);
    buffer->duration = MediaTime::invalid();
    buffer->frameStatus = status;
    auto pixels = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[16]{});
    buffer->video = platform::VideoFrame{2, 2, 8, std::shared_ptr<const std::uint8_t>(pixels, pixels.get())};
    return buffer;
}

platform::SampleBufferRef FakeCaptureStream::audio(std::int64_t ns, int frames, float value,
                                                   platform::SampleFormat format)
{
    constexpr int channels = 2;
    constexpr int rate = 44'100;
    platform::AudioData data;
    data.format = format;
    data.channels = channels;
    data.sampleRate = rate;
    data.byteCount = std::size_t(frames) * channels * data.bytesPerSample();
    auto bytes = std::shared_ptr<std::byte[]>(new std::byte[data.byteCount]);
    for (int i = 0; i < frames * channels; ++i) {
        if (format == platform::SampleFormat::float32) {
            std::memcpy(bytes.get() + std::size_t(i) * 4, &value, 4);
        } else {
            const auto sample = std::int16_t(value * 32'768.0f);
            std::memcpy(bytes.get() + std::size_t(i) * 2, &sample, 2);
        }
    }
    data.bytes = std::shared_ptr<const std::byte>(bytes, bytes.get());
    auto buffer = std::make_shared<SampleBuffer>();
    buffer->presentationTime = MediaTime::fromNanoseconds(ns);
    buffer->duration = MediaTime::fromNanoseconds(std::int64_t(frames) * 1'000'000'000 / rate);
    buffer->audio = std::move(data);
    return buffer;
}

std::shared_ptr<platform::CaptureStream> FakeCaptureStreamFactory::create(
    const platform::CaptureFilter &filter, const platform::CaptureConfiguration &configuration,
    StopHandler onStoppedWithError)
{
    auto stream = std::make_shared<FakeCaptureStream>(filter, configuration, std::move(onStoppedWithError));
    prepare(*stream);
    created.push_back(stream);
    return stream;
}

} // namespace tavrix::test
