#pragma once

#include "Platform/Application/ApplicationActivation.h"

namespace tavrix::platform {

// The X11 desktop has no application-wide activation policy: the policy is kept as state and
// activating raises and focuses the application's active (or first visible) top-level window.
class QtApplicationActivation final : public ApplicationActivation {
public:
    ActivationPolicy policy() const override { return m_policy; }
    void setPolicy(ActivationPolicy policy) override { m_policy = policy; }
    void activate() override;

private:
    ActivationPolicy m_policy = ActivationPolicy::accessory;
};

} // namespace tavrix::platform
