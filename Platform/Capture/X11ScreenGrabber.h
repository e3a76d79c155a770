#pragma once

#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Runtime/SerialQueue.h"

#include <memory>

namespace tavrix::platform {

// Grabs root pixels on a connection and a worker of its own: MIT-SHM into a shared segment kept
// for the next grab, plain GetImage where the server has no MIT-SHM (a remote display).
class X11ScreenGrabber final : public ScreenGrabber {
public:
    enum class Transport { sharedMemory, plainGetImage };

    explicit X11ScreenGrabber(Scheduler &scheduler, Transport transport = Transport::sharedMemory);
    ~X11ScreenGrabber() override;

    QCoro::Task<ScreenGrab> grab(QRect rootPixels) override;

    class Worker;

private:
    std::shared_ptr<Worker> m_worker;
    SerialQueue m_queue;
};

} // namespace tavrix::platform
