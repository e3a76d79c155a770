#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace tavrix::platform {

// A live camera picture for the main thread. Opening, reading and closing the device happen
// elsewhere: no call waits for the camera.
class CameraSource {
public:
    using FrameHandler = std::function<void(const QImage &frame)>;
    using FailureHandler = std::function<void(const QString &reason)>;

    virtual ~CameraSource() = default;

    // Opens the camera asking for `mode` (the driver grants its nearest) and hands its frames,
    // scaled and cropped to fill `frameSize` pixels, to `frame` on the main thread: only the
    // newest, a frame not yet handed over is replaced. A camera that cannot be opened or stops
    // delivering calls `failed` with the reason. A start while started restarts.
    virtual void start(const QSize &mode, const QSize &frameSize, FrameHandler frame, FailureHandler failed) = 0;
    // The size later frames fill.
    virtual void setFrameSize(const QSize &frameSize) = 0;
    // Nothing more is handed over; the device closes. `closed` runs on the main thread once it has.
    virtual void stop(std::function<void()> closed = {}) = 0;

    // The mode asked for on a screen of `screenSize`: 1280 × 720 on a wide screen, else 640 × 480.
    static QSize modeFor(const QSize &screenSize)
    {
        const bool wide = screenSize.height() > 0 && double(screenSize.width()) / screenSize.height() > 1.5;
        return wide ? QSize(1280, 720) : QSize(640, 480);
    }
    static constexpr int framesPerSecond = 30;
};

} // namespace tavrix::platform
