#pragma once

#include <QString>

namespace tavrix {

// Why a still capture or a recording could not start.
enum class ScreenCaptureError {
    noDisplay,     // no screen can be chosen
    captureFailed, // the region or window to record cannot be set up
};

inline QString describe(ScreenCaptureError error)
{
    switch (error) {
    case ScreenCaptureError::noDisplay:
        return QStringLiteral("no display to capture");
    case ScreenCaptureError::captureFailed:
        return QStringLiteral("the capture could not be set up");
    }
    return {};
}

} // namespace tavrix
