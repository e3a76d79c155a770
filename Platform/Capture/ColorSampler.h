#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <variant>

namespace tavrix::platform {

// The user left the sampler without choosing (Escape).
struct ColorSampleCancelled {
    bool operator==(const ColorSampleCancelled &) const = default;
};

// The screen could not be sampled: no X11 session, an unreadable screen, a refused grab.
struct ColorSampleFailure {
    QString message;
    bool operator==(const ColorSampleFailure &) const = default;
};

using ColorSample = std::variant<QColor, ColorSampleCancelled, ColorSampleFailure>;

// Lets the user pick one pixel of the screen as it stood when sampling began.
class ColorSampler {
public:
    virtual ~ColorSampler() = default;
    // `handler` runs once, on the main thread, with the picked colour, a cancel or a failure.
    virtual void sample(std::function<void(ColorSample)> handler) = 0;
};

} // namespace tavrix::platform
