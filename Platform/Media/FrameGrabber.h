#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace tavrix::platform {

// One still of a movie: the frame nearest `seconds` within the tolerances (infinite: the first
// frame that decodes), turned upright and scaled into `maximumSize` keeping its shape (an
// empty size: full resolution).
struct FrameRequest {
    double seconds = 0;
    QSize maximumSize;
    double toleranceBefore = 0;
    double toleranceAfter = 0;
    bool operator==(const FrameRequest &) const = default;
};

// Grabs stills off the main thread; the task resumes on the main thread, with none when the
// frame could not be made.
class FrameGrabber {
public:
    virtual ~FrameGrabber() = default;
    virtual QCoro::Task<std::optional<QImage>> grab(QString path, FrameRequest request) = 0;
};

} // namespace tavrix::platform
