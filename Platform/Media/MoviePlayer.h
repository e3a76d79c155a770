#pragma once

#include <QImage>
#include <QSize>

#include <functional>

namespace tavrix::platform {

enum class TimeControlStatus { paused, waitingToPlay, playing };

// Plays one take: its picture for the view and its sound. Times are seconds on the take's
// timeline. Main thread only.
class MoviePlayer {
public:
    using TimeObserver = std::function<void(double seconds)>;

    virtual ~MoviePlayer() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Lands on a frame within the tolerances around `seconds` (zero: that very frame).
    virtual void seek(double seconds, double toleranceBefore, double toleranceAfter) = 0;
    virtual double currentTime() const = 0;
    virtual TimeControlStatus timeControlStatus() const = 0;
    // Called every `interval` seconds of playback, and when playback starts or stops or the
    // time jumps. The token removes it.
    virtual int addPeriodicTimeObserver(double interval, TimeObserver observer) = 0;
    virtual void removeTimeObserver(int token) = 0;
    virtual QImage latestPicture() const = 0;
    // The view's size in device pixels: pictures are made to fit it (empty: as stored).
    virtual void setPictureSize(QSize devicePixels) = 0;

    // The latest picture changed.
    std::function<void()> onPicture;
};

} // namespace tavrix::platform
