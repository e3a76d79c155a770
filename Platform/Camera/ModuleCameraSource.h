#pragma once

#include "Platform/Camera/CameraSource.h"

#include <memory>

namespace tavrix::platform {

class Scheduler;

// The media module's camera, made (and the module opened) by the first start.
class ModuleCameraSource final : public CameraSource {
public:
    explicit ModuleCameraSource(Scheduler &scheduler) : m_scheduler(scheduler) {}
    ~ModuleCameraSource() override;

    void start(const QSize &mode, const QSize &frameSize, FrameHandler frame, FailureHandler failed) override;
    void setFrameSize(const QSize &frameSize) override;
    void stop(std::function<void()> closed = {}) override;

private:
    Scheduler &m_scheduler;
    std::unique_ptr<CameraSource> m_camera;
};

} // namespace tavrix::platform
