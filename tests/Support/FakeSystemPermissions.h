#pragma once

#include "Platform/Permissions/SystemPermissions.h"

namespace tavrix::test {

// Permission states a test sets directly; counts how often each was asked.
class FakeSystemPermissions final : public platform::SystemPermissions {
public:
    using Status = platform::AuthorizationStatus;

    Status location = Status::notDetermined;
    Status microphone = Status::notDetermined;
    Status camera = Status::notDetermined;
    bool accessibility = false;
    bool screenCapture = false;
    int checks = 0;

    Status locationStatus() override { return ++checks, location; }
    Status microphoneStatus() override { return ++checks, microphone; }
    Status cameraStatus() override { return ++checks, camera; }
    bool isAccessibilityTrusted() override { return ++checks, accessibility; }
    bool canCaptureScreen() override { return ++checks, screenCapture; }
};

} // namespace tavrix::test
