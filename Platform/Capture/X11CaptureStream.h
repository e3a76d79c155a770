#pragma once

#include "Platform/Capture/CaptureStream.h"

#include <functional>
#include <memory>

namespace tavrix::platform {

// Records a region of the root window or one window from X11, with the system audio and the
// microphone from the sound server. A capture thread of its own, paced by a timerfd on absolute
// monotonic deadlines, grabs a frame when XDamage or the cursor says something changed. A tick
// sends its requests without waiting for the server; each frame is delivered once its replies
// have come, in order, stamped with the deadline it was asked for.
// Nothing is connected before `startCapture`, and everything is let go at the stop.
class X11CaptureStream final : public CaptureStream {
public:
    using Notice = std::function<void(const QString &)>;
    enum class Transport { sharedMemory, plainGetImage };

    // `notice` hears, once per take, that frames are read without MIT-SHM.
    X11CaptureStream(CaptureFilter filter, CaptureConfiguration configuration,
                     CaptureStreamFactory::StopHandler onStoppedWithError, Notice notice,
                     Transport transport = Transport::sharedMemory);
    ~X11CaptureStream() override;

    std::optional<MediaError> addStreamOutput(CaptureOutputType type, SerialQueue &queue, SampleHandler handler) override;
    std::optional<MediaError> removeStreamOutput(CaptureOutputType type) override;
    void startCapture(Completion completion) override;
    void stopCapture(Completion completion) override;

    // Ticks skipped because every frame of the pool was still with the writer or on its way from
    // the server.
    long skippedTicks() const;
    // The X server's answers to the ticks' requests; requests sent together count once.
    long roundTrips() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

class X11CaptureStreamFactory final : public CaptureStreamFactory {
public:
    explicit X11CaptureStreamFactory(X11CaptureStream::Notice notice = {}) : m_notice(std::move(notice)) {}
    std::shared_ptr<CaptureStream> create(const CaptureFilter &filter, const CaptureConfiguration &configuration,
                                          StopHandler onStoppedWithError) override;
    std::optional<MediaError> checkSoundServer() override;

private:
    X11CaptureStream::Notice m_notice;
};

} // namespace tavrix::platform
