#pragma once

#include "Platform/Camera/CameraSource.h"
#include "Platform/Camera/FFmpegCameraReader.h"
#include "Platform/Runtime/SerialQueue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <variant>

namespace tavrix::platform {

class LatestFrame;

// The camera through libavdevice: the device opens, is read and closes on the serial queue
// "me.melnor.tavrix.camera"; frames are decoded, scaled and cropped there, and only the newest
// goes to the main thread. Nothing runs before the first start.
class FFmpegCameraSource final : public CameraSource {
public:
    // Run on the queue at each start: the input for the mode asked, or why there is none.
    using InputChooser = std::function<std::variant<FFmpegCameraInput, QString>(const QSize &mode)>;

    // The first video capture device of `folder` through V4L2, chosen anew at each start.
    static InputChooser videoDevices(const QString &folder = QStringLiteral("/dev"));
    // A filter graph of FFmpeg's lavfi input ("testsrc2=size=640x480:rate=30"), for tests.
    static InputChooser lavfi(const QByteArray &graph);

    FFmpegCameraSource(Scheduler &scheduler, InputChooser chooser);
    ~FFmpegCameraSource() override; // waits for the queue to close the device

    void start(const QSize &mode, const QSize &frameSize, FrameHandler frame, FailureHandler failed) override;
    void setFrameSize(const QSize &frameSize) override;
    void stop(std::function<void()> closed = {}) override;

    // What the queue reads while a start runs.
    struct Shared {
        std::atomic<quint64> run{0};
        std::mutex mutex;
        QSize frameSize;
    };

private:
    Scheduler &m_scheduler;
    InputChooser m_chooser;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::shared_ptr<LatestFrame> m_latest;
    // Replaced at each start and stop: what a run posts is dropped once its token is gone.
    std::shared_ptr<int> m_runToken;
    SerialQueue m_queue; // last: joined before the rest goes
};

} // namespace tavrix::platform
