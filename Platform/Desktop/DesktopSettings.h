#pragma once

namespace tavrix::platform {

// Accessibility settings of the desktop session.
class DesktopSettings {
public:
    // GNOME's "enable-animations" switched off; false where the desktop has no such setting.
    static bool reduceMotion();
};

} // namespace tavrix::platform
