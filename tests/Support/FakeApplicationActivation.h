#pragma once

#include "Platform/Application/ApplicationActivation.h"

#include <vector>

namespace tavrix::test {

// Records the policy changes and activations a test can then check.
class FakeApplicationActivation final : public platform::ApplicationActivation {
public:
    platform::ActivationPolicy policy() const override { return current; }
    void setPolicy(platform::ActivationPolicy policy) override
    {
        current = policy;
        changes.push_back(policy);
    }
    void activate() override { ++activations; }

    platform::ActivationPolicy current = platform::ActivationPolicy::accessory;
    std::vector<platform::ActivationPolicy> changes;
    int activations = 0;
};

} // namespace tavrix::test
