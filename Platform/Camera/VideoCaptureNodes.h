#pragma once

#include <QString>

#include <optional>

namespace tavrix::platform {

// The video capture devices of a folder of device nodes (/dev): the nodes named video<N>,
// tried in the order of N, that answer VIDIOC_QUERYCAP as a capture device.
struct VideoCaptureNodes {
    // The first such node's path.
    std::optional<QString> first;
    // A video node we may not open (EACCES or EPERM) came before any capture device.
    bool refused = false;

    static VideoCaptureNodes scan(const QString &folder);
};

} // namespace tavrix::platform
