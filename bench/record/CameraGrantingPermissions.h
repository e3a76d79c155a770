#pragma once

#include "Platform/Permissions/LinuxSystemPermissions.h"

namespace tavrix::bench {

// The system's permissions, with the camera granted: the bench's camera may be FFmpeg's test
// source, which no device check would find.
class CameraGrantingPermissions final : public platform::SystemPermissions {
public:
    platform::AuthorizationStatus locationStatus() override { return m_system.locationStatus(); }
    platform::AuthorizationStatus microphoneStatus() override { return m_system.microphoneStatus(); }
    platform::AuthorizationStatus cameraStatus() override { return platform::AuthorizationStatus::authorized; }
    void requestMicrophoneAccess(std::function<void(bool granted)> answer) override
    {
        m_system.requestMicrophoneAccess(std::move(answer));
    }
    bool isAccessibilityTrusted() override { return m_system.isAccessibilityTrusted(); }
    bool canCaptureScreen() override { return m_system.canCaptureScreen(); }

private:
    platform::LinuxSystemPermissions m_system;
};

} // namespace tavrix::bench
