#pragma once

#include "Platform/Capture/CaptureStream.h"
#include "Platform/Runtime/SerialQueue.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::test {

// A capture stream the test drives: it delivers the buffers the test gives, and its start and
// stop succeed, fail or hang until the test finishes them.
class FakeCaptureStream final : public platform::CaptureStream {
public:
    enum class Reply { succeed, fail, hang };

    FakeCaptureStream(platform::CaptureFilter filter, platform::CaptureConfiguration configuration,
                      platform::CaptureStreamFactory::StopHandler onStopped);

    Reply startReply = Reply::succeed;
    Reply stopReply = Reply::succeed;
    platform::MediaError failure{QStringLiteral("the capture failed")};
    // Adding an output of one of these types fails (no microphone).
    std::vector<platform::CaptureOutputType> refusedOutputs;

    const platform::CaptureFilter filter;
    const platform::CaptureConfiguration configuration;
    int startCalls = 0;
    int stopCalls = 0;
    bool capturing = false;
    std::vector<platform::CaptureOutputType> removedOutputs;

    std::optional<platform::MediaError> addStreamOutput(platform::CaptureOutputType type, platform::SerialQueue &queue,
                                                        SampleHandler handler) override;
    std::optional<platform::MediaError> removeStreamOutput(platform::CaptureOutputType type) override;
    void startCapture(Completion completion) override;
    void stopCapture(Completion completion) override;

    bool hasOutput(platform::CaptureOutputType type) const { return m_outputs.count(type) != 0; }
    // Hands a buffer to the output of its type, on that output's queue; nothing without one.
    void deliver(platform::CaptureOutputType type, platform::SampleBufferRef buffer);
    // The stream stops by itself, as a closed window or a lost server would make it.
    void stopByItself(std::optional<platform::MediaError> error);
    // Ends the starts or stops that were told to hang.
    void finishStart(std::optional<platform::MediaError> error = std::nullopt);
    void finishStop();

    // A screen frame at `ns` nanoseconds.
    static platform::SampleBufferRef frame(std::int64_t ns,
                                           platform::FrameStatus status = platform::FrameStatus::complete);
    // `frames` stereo frames at 44.1 kHz from `ns`, every sample `value`.
    static platform::SampleBufferRef audio(std::int64_t ns, int frames, float value = 0.1f,
                                           platform::SampleFormat format = platform::SampleFormat::float32);

private:
    struct Output {
        platform::SerialQueue *queue;
        SampleHandler handler;
    };

    void reply(Reply reply, Completion completion, std::vector<Completion> &pending);

    platform::CaptureStreamFactory::StopHandler m_onStopped;
    std::map<platform::CaptureOutputType, Output> m_outputs;
    std::vector<Completion> m_pendingStarts;
    std::vector<Completion> m_pendingStops;
};

// Keeps every stream it made, so a test can reach streams its subject has let go.
class FakeCaptureStreamFactory final : public platform::CaptureStreamFactory {
public:
    std::vector<std::shared_ptr<FakeCaptureStream>> created;
    // Set up each new stream before its subject sees it.
    std::function<void(FakeCaptureStream &)> prepare = [](FakeCaptureStream &) {};
    // What `checkSoundServer` answers, and how often it was asked.
    std::optional<platform::MediaError> soundServerError;
    int soundServerChecks = 0;

    std::shared_ptr<platform::CaptureStream> create(const platform::CaptureFilter &filter,
                                                    const platform::CaptureConfiguration &configuration,
                                                    StopHandler onStoppedWithError) override;
    std::optional<platform::MediaError> checkSoundServer() override
    {
        ++soundServerChecks;
        return soundServerError;
    }

    FakeCaptureStream &last() { return *created.back(); }
};

} // namespace tavrix::test
