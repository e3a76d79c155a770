#pragma once

#include "Platform/Camera/CameraSource.h"
#include "Platform/Camera/LatestFrame.h"
#include "Platform/Runtime/Scheduler.h"

#include <QColor>
#include <QStringList>

#include <memory>

namespace tavrix::test {

// A camera on virtual time: once started it makes a frame of one colour at the asked size every
// 1/30 s and hands it over as the real source does, newest only. Its opens fail with the
// reasons the test queues.
class FakeCameraSource final : public platform::CameraSource {
public:
    explicit FakeCameraSource(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}
    ~FakeCameraSource() override { stop(); }

    // Each start takes the first reason, if any, and fails with it.
    QStringList failingOpens;
    QColor colour = QColor(40, 160, 90);
    int opens = 0;
    int closes = 0;
    int framesMade = 0;
    QSize lastMode;
    QSize frameSize;

    bool isOpen() const { return m_open; }

    void start(const QSize &mode, const QSize &size, FrameHandler frame, FailureHandler failed) override;
    void setFrameSize(const QSize &size) override { frameSize = size; }
    void stop(std::function<void()> closed = {}) override;

private:
    void makeFrame();

    platform::Scheduler &m_scheduler;
    std::shared_ptr<platform::LatestFrame> m_latest;
    std::shared_ptr<int> m_token;
    platform::TimerHandle m_ticks;
    bool m_open = false;
};

} // namespace tavrix::test
