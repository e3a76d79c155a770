#pragma once

#include "Platform/Media/FrameGrabber.h"

#include <memory>

namespace tavrix::platform {

class Scheduler;

// The media module's still grabber, made (and the module opened) by the first grab.
class ModuleFrameGrabber final : public FrameGrabber {
public:
    explicit ModuleFrameGrabber(Scheduler &scheduler) : m_scheduler(scheduler) {}
    ~ModuleFrameGrabber() override;

    QCoro::Task<std::optional<QImage>> grab(QString path, FrameRequest request) override;

private:
    Scheduler &m_scheduler;
    std::unique_ptr<FrameGrabber> m_grabber;
};

} // namespace tavrix::platform
