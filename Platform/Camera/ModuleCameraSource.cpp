#include "Platform/Camera/ModuleCameraSource.h"

#include "Platform/Media/MediaStack.h"
#include "Platform/Runtime/Scheduler.h"

namespace tavrix::platform {

ModuleCameraSource::~ModuleCameraSource() = default;

void ModuleCameraSource::start(const QSize &mode, const QSize &frameSize, FrameHandler frame, FailureHandler failed)
{
    if (!m_camera) {
        auto stack = MediaStack::loaded();
        if (auto *failure = std::get_if<MediaError>(&stack)) {
            // As the camera's own failures come: later, on the main thread.
            m_scheduler.post([failed = std::move(failed), reason = failure->message] { failed(reason); });
            return;
        }
        m_camera = std::get<MediaStack *>(stack)->makeCamera(m_scheduler);
    }
    m_camera->start(mode, frameSize, std::move(frame), std::move(failed));
}

void ModuleCameraSource::setFrameSize(const QSize &frameSize)
{
    if (m_camera)
        m_camera->setFrameSize(frameSize);
}

void ModuleCameraSource::stop(std::function<void()> closed)
{
    if (m_camera)
        m_camera->stop(std::move(closed));
    else if (closed)
        m_scheduler.post(std::move(closed));
}

} // namespace tavrix::platform
