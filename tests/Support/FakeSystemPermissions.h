#pragma once

#include "Platform/Permissions/SystemPermissions.h"

#include <functional>
#include <vector>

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
    // Microphone requests waiting for the test to answer them.
    std::vector<std::function<void(bool)>> microphoneRequests;
    // Runs on the asking thread before the microphone's status is answered: a test can hold
    // the answer there, as a hung sound server does.
    std::function<void()> whileAskingMicrophone = [] {};

    Status locationStatus() override { return ++checks, location; }
    Status microphoneStatus() override
    {
        whileAskingMicrophone();
        return ++checks, microphone;
    }
    Status cameraStatus() override { return ++checks, camera; }
    void requestMicrophoneAccess(std::function<void(bool)> answer) override
    {
        microphoneRequests.push_back(std::move(answer));
    }
    bool isAccessibilityTrusted() override { return ++checks, accessibility; }
    bool canCaptureScreen() override { return ++checks, screenCapture; }
};

} // namespace tavrix::test
