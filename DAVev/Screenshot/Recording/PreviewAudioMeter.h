#pragma once

#include "DAVev/Lifecycle/SessionEpoch.h"
#include "Platform/Capture/CaptureStream.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Permissions/SystemPermissions.h"
#include "Platform/Runtime/Scheduler.h"
#include "Platform/Runtime/SerialQueue.h"

#include <functional>
#include <memory>

namespace tavrix {

class AudioTapOutput;
class PermissionUI;

// Levels of the system audio and the microphone while a recording is being set up, without
// recording anything. Each source starts and stops on its own; an epoch per source makes every
// late callback of an earlier start harmless. Main thread only.
class PreviewAudioMeter {
public:
    PreviewAudioMeter(platform::CaptureStreamFactory &streams, platform::SystemPermissions &permissions,
                      PermissionUI &permissionUI, platform::Scheduler &scheduler,
                      platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded);
    ~PreviewAudioMeter();
    PreviewAudioMeter(const PreviewAudioMeter &) = delete;
    PreviewAudioMeter &operator=(const PreviewAudioMeter &) = delete;

    std::function<void(float)> onSystem = [](float) {};
    std::function<void(float)> onMic = [](float) {};

    void startMic();
    void stopMic();
    void startSystem(platform::Screens::Screen display);
    void stopSystem();

private:
    void micStatusArrived(std::uint64_t token, platform::AuthorizationStatus status);
    void askForMicrophone(std::uint64_t token);
    void startMicEngine(std::uint64_t token);
    void systemStarted(const std::shared_ptr<platform::CaptureStream> &stream, std::uint64_t token,
                       const std::optional<platform::MediaError> &error);
    void stopAndDetach(std::shared_ptr<platform::CaptureStream> stream, platform::CaptureOutputType type);
    void onMain(std::function<void()> fn);

    platform::CaptureStreamFactory &m_streams;
    platform::SystemPermissions &m_permissions;
    PermissionUI &m_permissionUI;
    platform::Scheduler &m_scheduler;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    std::shared_ptr<platform::CaptureStream> m_engine;
    SessionEpoch m_micEpoch;
    bool m_micStarting = false;
    std::shared_ptr<platform::CaptureStream> m_sysStream;
    std::shared_ptr<AudioTapOutput> m_sysTap;
    SessionEpoch m_sysEpoch;

    // Last, so that they finish their jobs while the fields above still exist.
    platform::SerialQueue m_statusQueue;
    platform::SerialQueue m_q;
};

} // namespace tavrix
