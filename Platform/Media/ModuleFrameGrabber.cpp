#include "Platform/Media/ModuleFrameGrabber.h"

#include "Platform/Media/MediaStack.h"

namespace tavrix::platform {

ModuleFrameGrabber::~ModuleFrameGrabber() = default;

QCoro::Task<std::optional<QImage>> ModuleFrameGrabber::grab(QString path, FrameRequest request)
{
    if (!m_grabber) {
        auto stack = MediaStack::loaded();
        if (std::holds_alternative<MediaError>(stack))
            co_return std::nullopt;
        m_grabber = std::get<MediaStack *>(stack)->makeFrameGrabber(m_scheduler);
    }
    co_return co_await m_grabber->grab(std::move(path), request);
}

} // namespace tavrix::platform
