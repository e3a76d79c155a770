#pragma once

#include <QImage>
#include <QSize>

struct AVFrame;
struct SwsContext;

namespace tavrix::platform {

// `frame` converted by `scaler`, whose output is BGRA at `size`, into an RGB32 image of that
// size; null when there is no memory for it. swscale's vector converters store whole blocks of
// pixels, so a row's last block reaches past its width: the image's rows have room for it.
QImage scaledRgbImage(SwsContext *scaler, const AVFrame &frame, QSize size);

} // namespace tavrix::platform
