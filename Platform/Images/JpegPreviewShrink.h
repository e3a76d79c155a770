#pragma once

#include <QtGlobal>

#include <algorithm>

namespace tavrix::platform {

// The scale a JPEG is decoded at for a preview fitted in side × side: 1/8, 1/4, 1/2 or whole,
// the smallest that still holds the preview's pixels. libjpeg then skips most of the inverse
// transform, so a 12 MP photo costs little more than its entropy decoding.
constexpr int jpegPreviewShrink(qint64 width, qint64 height, int side)
{
    const qint64 longer = std::max(width, height);
    int shrink = 8;
    while (shrink > 1 && (side <= 0 || longer / shrink < side))
        shrink /= 2;
    return shrink;
}

} // namespace tavrix::platform
