#pragma once

#include "Platform/Media/FrameGrabber.h"
#include "Platform/Runtime/SerialQueue.h"

namespace tavrix::platform {

// Decodes stills with libavcodec on the queue "me.melnor.tavrix.editor.frames": seeks to the
// keyframe at or before the time, decodes forward to the first frame whose display interval
// meets the tolerance window, turns it upright and scales it down (area) into the maximum size.
class FFmpegFrameGrabber final : public FrameGrabber {
public:
    explicit FFmpegFrameGrabber(Scheduler &scheduler);

    QCoro::Task<std::optional<QImage>> grab(QString path, FrameRequest request) override;
    // The same, on the calling thread.
    static std::optional<QImage> grabNow(const QString &path, const FrameRequest &request);

private:
    SerialQueue m_queue;
};

} // namespace tavrix::platform
