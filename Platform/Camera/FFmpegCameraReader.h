#pragma once

#include "Platform/Media/FFmpegHandles.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace tavrix::platform {

// What libavdevice opens: an input format ("video4linux2", "lavfi"), its address and options.
struct FFmpegCameraInput {
    QByteArray format;
    QByteArray url;
    QList<QPair<QByteArray, QByteArray>> options;
};

// One opening of a camera input: decodes its frames (MJPEG, YUYV or whatever comes) and
// scales and crops them to fill a size. Blocks; lives on the camera's queue.
class FFmpegCameraReader {
public:
    using KeepGoing = std::function<bool()>;

    // Why the input cannot be read, or nothing once it is open. A blocked open gives up when
    // `keepGoing` turns false.
    std::optional<QString> open(const FFmpegCameraInput &input, KeepGoing keepGoing);
    // Hands each frame, filling the size `frameSize` gives at that frame, to `deliver` until
    // `keepGoing` turns false (nothing) or the input fails or ends (why).
    std::optional<QString> read(const std::function<QSize()> &frameSize, const std::function<void(QImage)> &deliver);

private:
    std::optional<QString> openDecoder();
    QImage filled(const AVFrame &frame, const QSize &size);

    KeepGoing m_keepGoing;
    InputHandle m_input;
    CodecHandle m_decoder;
    ScalerHandle m_scaler;
    int m_stream = -1;
};

} // namespace tavrix::platform
