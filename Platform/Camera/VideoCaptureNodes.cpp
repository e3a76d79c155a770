#include "Platform/Camera/VideoCaptureNodes.h"

#include <QDir>
#include <QFile>

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavrix::platform {

namespace {

// The numbered video nodes by number: video2 before video10.
QList<QPair<int, QString>> numberedVideoNodes(const QString &folder)
{
    QList<QPair<int, QString>> nodes;
    const QStringList names = QDir(folder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    for (const QString &name : names) {
        bool numbered = false;
        const int number = name.mid(5).toInt(&numbered);
        if (numbered && number >= 0)
            nodes.append({number, folder + QLatin1Char('/') + name});
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

bool answersAsCaptureDevice(int fd)
{
    v4l2_capability capability{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
        return false;
    const quint32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    return (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

} // namespace

VideoCaptureNodes VideoCaptureNodes::scan(const QString &folder)
{
    VideoCaptureNodes found;
    for (const auto &node : numberedVideoNodes(folder)) {
        const QString &path = node.second;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            found.refused = found.refused || errno == EACCES || errno == EPERM;
            continue;
        }
        const bool capture = answersAsCaptureDevice(fd);
        ::close(fd);
        if (capture) {
            found.first = path;
            return found;
        }
    }
    return found;
}

} // namespace tavrix::platform
