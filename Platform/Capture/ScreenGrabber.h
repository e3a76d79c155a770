#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <QCoro/QCoroTask>

#include <variant>

namespace tavrix::platform {

// Why the pixels could not be read, in the display server's own words.
struct ScreenGrabError {
    QString message;
    bool operator==(const ScreenGrabError &) const = default;
};

using ScreenGrab = std::variant<QImage, ScreenGrabError>;

// Reads the display's pixels.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // The pixels of a rectangle of the root window, device pixels 1:1, without the pointer, as
    // QImage::Format_RGB32. The result comes back on the main thread through the scheduler.
    virtual QCoro::Task<ScreenGrab> grab(QRect rootPixels) = 0;
};

} // namespace tavrix::platform
