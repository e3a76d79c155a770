#pragma once

#include "DAVev/Screenshot/ScreenCaptureError.h"
#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Desktop/Screens.h"

#include <QCoro/QCoroTask>

#include <variant>

namespace tavrix {

namespace platform {
class WindowSystem;
}

// Freezes the screen under the pointer into a still.
class ScreenCapture {
public:
    struct Capture {
        // The screen's own root pixels 1:1; its device pixel ratio is pixel width / point width,
        // so it paints over the screen's frame without resampling.
        QImage image;
        platform::Screens::Screen screen;
        QRect rootPixels;
    };
    using Result = std::variant<Capture, ScreenCaptureError, platform::ScreenGrabError>;

    struct Sources {
        const platform::Screens &screens;
        platform::WindowSystem &windows; // for the monitors' names and root rectangles
        platform::ScreenGrabber &grabber;
    };

    // The screen under the pointer, else the main screen; none without screens.
    static std::optional<platform::Screens::Screen> screenUnderPointer(const platform::Screens &screens);

    // A grabber's error is passed on unchanged; nothing is retried or kept.
    static QCoro::Task<Result> captureActiveDisplay(Sources sources);

    static QString describe(const Result &failure);
};

} // namespace tavrix
