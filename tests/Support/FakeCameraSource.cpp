#include "tests/Support/FakeCameraSource.h"

namespace tavrix::test {

void FakeCameraSource::start(const QSize &mode, const QSize &size, FrameHandler frame, FailureHandler failed)
{
    stop();
    ++opens;
    lastMode = mode;
    frameSize = size;
    m_token = std::make_shared<int>(0);
    if (!failingOpens.isEmpty()) {
        m_scheduler.post([token = std::weak_ptr<int>(m_token), failed, reason = failingOpens.takeFirst()] {
            if (!token.expired())
                failed(reason);
        });
        return;
    }
    m_open = true;
    m_latest = platform::LatestFrame::make(m_scheduler, std::move(frame));
    m_ticks = m_scheduler.every(1.0 / framesPerSecond, [this] { makeFrame(); });
}

void FakeCameraSource::makeFrame()
{
    QImage frame(frameSize, QImage::Format_RGB32);
    frame.fill(colour);
    ++framesMade;
    m_latest->put(std::move(frame));
}

void FakeCameraSource::stop(std::function<void()> closed)
{
    m_token.reset();
    m_ticks.cancel();
    if (m_latest)
        m_latest->close();
    m_latest.reset();
    if (std::exchange(m_open, false))
        ++closes;
    if (closed)
        m_scheduler.post(std::move(closed));
}

} // namespace tavrix::test
