#pragma once

namespace tavrix::platform {

// How the application presents itself: normally an accessory (no taskbar entry, tray only);
// regular while it must come forward, for example under a permission prompt.
enum class ActivationPolicy { regular, accessory };

class ApplicationActivation {
public:
    virtual ~ApplicationActivation() = default;

    virtual ActivationPolicy policy() const = 0;
    virtual void setPolicy(ActivationPolicy policy) = 0;
    // Brings the application's windows forward, ahead of other applications.
    virtual void activate() = 0;
};

} // namespace tavrix::platform
