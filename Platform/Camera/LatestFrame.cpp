#include "Platform/Camera/LatestFrame.h"

namespace tavrix::platform {

std::shared_ptr<LatestFrame> LatestFrame::make(Scheduler &scheduler, Take take)
{
    return std::shared_ptr<LatestFrame>(new LatestFrame(scheduler, std::move(take)));
}

void LatestFrame::put(QImage frame)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    m_waiting = std::move(frame);
    if (std::exchange(m_posted, true))
        return;
    m_scheduler.post([weak = weak_from_this()] {
        if (const std::shared_ptr<LatestFrame> self = weak.lock())
            self->takeOnMain();
    });
}

void LatestFrame::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_waiting = QImage();
}

void LatestFrame::takeOnMain()
{
    QImage frame;
    {
        std::lock_guard lock(m_mutex);
        m_posted = false;
        if (m_closed)
            return;
        frame = std::exchange(m_waiting, QImage());
    }
    // The taker may close this one; it is kept alive through the call.
    const std::shared_ptr<LatestFrame> keep = shared_from_this();
    m_take(frame);
}

} // namespace tavrix::platform
