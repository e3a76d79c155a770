#pragma once

#include <functional>

namespace tavrix::platform {

// What the system says about one privacy permission, read without asking the user.
enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

// The system side of the six privacy permissions. Every call asks the system afresh.
class SystemPermissions {
public:
    virtual ~SystemPermissions() = default;

    virtual AuthorizationStatus locationStatus() = 0;
    virtual AuthorizationStatus microphoneStatus() = 0;
    virtual AuthorizationStatus cameraStatus() = 0;
    // Asks the user for the microphone while its status is not determined; `answer` runs once,
    // on any thread, with whether access was granted.
    virtual void requestMicrophoneAccess(std::function<void(bool granted)> answer) = 0;
    // Reading and posting keys of the whole session.
    virtual bool isAccessibilityTrusted() = 0;
    // Reading the screen's pixels.
    virtual bool canCaptureScreen() = 0;
};

} // namespace tavrix::platform
