#pragma once

#include "Platform/Media/YuvPicture.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavrix::test {

// A 4:2:0 BT.709 limited-range picture made from an RGB image and read back, for checking
// plane arithmetic against the RGB still.
struct PlanarFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, u, v;

    platform::YuvPicture picture()
    {
        platform::YuvPicture picture;
        picture.width = width;
        picture.height = height;
        picture.planes = {y.data(), u.data(), v.data()};
        picture.strides = {width, (width + 1) / 2, (width + 1) / 2};
        return picture;
    }

    // Chroma from the top-left pixel of each 2 × 2 block: images whose colour is constant on
    // those blocks go through unchanged but for rounding.
    static PlanarFrame fromImage(const QImage &image)
    {
        PlanarFrame frame;
        frame.width = image.width();
        frame.height = image.height();
        const int chromaWidth = (frame.width + 1) / 2;
        frame.y.resize(size_t(frame.width * frame.height));
        frame.u.resize(size_t(chromaWidth * ((frame.height + 1) / 2)));
        frame.v.resize(frame.u.size());
        for (int row = 0; row < frame.height; ++row)
            for (int column = 0; column < frame.width; ++column) {
                const QRgb pixel = image.pixel(column, row);
                const double r = qRed(pixel) / 255.0, g = qGreen(pixel) / 255.0, b = qBlue(pixel) / 255.0;
                const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
                frame.y[size_t(row * frame.width + column)] = sample(16 + 219 * luma);
                if (row % 2 == 0 && column % 2 == 0) {
                    const size_t c = size_t(row / 2 * chromaWidth + column / 2);
                    frame.u[c] = sample(128 + 224 * (b - luma) / 1.8556);
                    frame.v[c] = sample(128 + 224 * (r - luma) / 1.5748);
                }
            }
        return frame;
    }

    QRgb rgbAt(int column, int row) const
    {
        const size_t c = size_t(row / 2 * ((width + 1) / 2) + column / 2);
        const double luma = (y[size_t(row * width + column)] - 16) / 219.0;
        const double pb = (u[c] - 128) / 224.0, pr = (v[c] - 128) / 224.0;
        const double r = luma + 1.5748 * pr;
        const double b = luma + 1.8556 * pb;
        const double g = (luma - 0.2126 * r - 0.0722 * b) / 0.7152;
        return qRgb(sample(r * 255), sample(g * 255), sample(b * 255));
    }

    static std::uint8_t sample(double value) { return std::uint8_t(std::clamp<long>(std::lround(value), 0, 255)); }
};

// The largest difference of one channel between two colours.
inline int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace tavrix::test
