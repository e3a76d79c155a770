#include "Platform/Desktop/BilinearScaler.h"
#include "tests/Panel/PixelDistance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using tavrix::platform::BilinearScaler;
using tavrix::test::channelDistance;

namespace {

// Premultiplied pixels of every alpha that differ from each neighbour, from row to row and
// channel to channel, with hard steps among them, where a misplaced weight shows most.
QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = (x / 3 + y) % 5 == 0 ? 255 : (x * 37 + y * 11) % 256;
            row[x] = qRgba((x * 29 + y * 3) % (alpha + 1), (y * 41 + x) % (alpha + 1), ((x ^ y) * 13) % (alpha + 1), alpha);
        }
    }
    return image;
}

// The source's pixel, or what lies beyond its edge.
QRgb sourcePixel(const QImage &source, int x, int y, BilinearScaler::Edge edge)
{
    if (edge == BilinearScaler::Edge::held)
        return source.pixel(std::clamp(x, 0, source.width() - 1), std::clamp(y, 0, source.height() - 1));
    return source.rect().contains(x, y) ? source.pixel(x, y) : 0;
}

// The bilinear filter with exact weights, sampled at the destination pixel's centre.
QRgb expectedPixel(const QImage &source, const BilinearScaler::Mapping &mapping, int x, int y)
{
    const double u = (x + 0.5) * mapping.inverse + mapping.shift.x() - 0.5;
    const double v = (y + 0.5) * mapping.inverse + mapping.shift.y() - 0.5;
    const int left = int(std::floor(u));
    const int top = int(std::floor(v));
    const double across = u - left;
    const double down = v - top;
    const QRgb corners[] = {sourcePixel(source, left, top, mapping.edge), sourcePixel(source, left + 1, top, mapping.edge),
                            sourcePixel(source, left, top + 1, mapping.edge), sourcePixel(source, left + 1, top + 1, mapping.edge)};
    const double weights[] = {(1 - across) * (1 - down), across * (1 - down), (1 - across) * down, across * down};
    const auto channel = [&](int (*of)(QRgb)) {
        double sum = 0;
        for (int corner = 0; corner < 4; ++corner)
            sum += of(corners[corner]) * weights[corner];
        return int(std::lround(sum * mapping.opacity));
    };
    return qRgba(channel(qRed), channel(qGreen), channel(qBlue), channel(qAlpha));
}

struct ScaleCase {
    const char *name;
    QSize source;
    double inverse;
    QPointF shift;
    BilinearScaler::Edge edge;
    double opacity;
    QRect area;
};

} // namespace

// Every pixel is the bilinear blend of its four source pixels, as near as weights of 7 bits and a
// blended row of 8 bits come (the server's own filter is as far off exact weights), inside
// the source, across its edge and beyond it, for areas of any width (the vector unit draws eight
// pixels at a time) and wherever they lie.
TEST(BilinearScaler, EachPixelBlendsItsFourSourcePixels)
{
    if (!BilinearScaler::handles(1))
        GTEST_SKIP() << "this processor lacks the scaler's vector instructions";
    using Edge = BilinearScaler::Edge;
    const ScaleCase cases[] = {
        {"shrunk to 90 %, its edge held around it", {203, 97}, 1 / 0.9, {-14.3, -9.7}, Edge::held, 1, {0, 0, 220, 110}},
        {"grown past its size, clear beyond it", {203, 97}, 1 / 1.0093, {1.25, 0.5}, Edge::clear, 1, {0, 0, 210, 100}},
        {"faded as it shrinks", {203, 97}, 1 / 0.93, {-5.5, -3.2}, Edge::clear, 0.37, {0, 0, 215, 105}},
        {"an area of odd width over its corner", {64, 48}, 1 / 0.95, {-3.1, -2.9}, Edge::clear, 1, {57, 41, 13, 9}},
        {"halved", {120, 60}, 2, {0.2, 0.7}, Edge::held, 0.8, {-3, -2, 66, 34}},
        {"twice its size", {31, 17}, 0.5, {-1.2, 0.3}, Edge::clear, 1, {0, 0, 67, 37}},
        {"the smallest source", {2, 2}, 1 / 0.97, {-0.4, -0.4}, Edge::held, 1, {0, 0, 5, 3}},
    };
    for (const ScaleCase &scale : cases) {
        SCOPED_TRACE(scale.name);
        const QImage source = pattern(scale.source);
        const BilinearScaler::Mapping mapping{scale.inverse, scale.shift, scale.edge, scale.opacity};
        QImage target(scale.area.size() + QSize(3, 2), QImage::Format_ARGB32_Premultiplied);
        target.fill(qRgba(1, 2, 3, 4));
        ASSERT_TRUE(BilinearScaler::scale(source, mapping, target, scale.area));
        int worst = 0;
        for (int y = 0; y < scale.area.height(); ++y) {
            for (int x = 0; x < scale.area.width(); ++x) {
                const QRgb expected = expectedPixel(source, mapping, scale.area.x() + x, scale.area.y() + y);
                worst = std::max(worst, channelDistance(target.pixel(x, y), expected));
            }
        }
        EXPECT_LE(worst, 4);
        // Nothing past the area is written.
        EXPECT_EQ(target.pixel(scale.area.width(), 0), qRgba(1, 2, 3, 4));
        EXPECT_EQ(target.pixel(0, scale.area.height()), qRgba(1, 2, 3, 4));
    }
}

// At rest, on whole pixels, a frame is the source's very pixels.
TEST(BilinearScaler, UnscaledOnWholePixelsItIsTheSourceItself)
{
    if (!BilinearScaler::handles(1))
        GTEST_SKIP() << "this processor lacks the scaler's vector instructions";
    const QImage source = pattern({157, 61});
    QImage target(150, 55, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(BilinearScaler::scale(source, {1, QPointF(-4, -3), BilinearScaler::Edge::clear, 1}, target, QRect(4, 3, 150, 55)));
    EXPECT_EQ(target, source.copy(0, 0, 150, 55));
}

// A mapping the scaler does not handle (more than halving, or no picture to scale) draws
// nothing and says so: the caller has the server scale instead.
TEST(BilinearScaler, WhatItDoesNotHandleIsLeftUndrawn)
{
    const QImage source = pattern({40, 30});
    QImage target(40, 30, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    const QImage before = target;
    EXPECT_FALSE(BilinearScaler::handles(2.5));
    EXPECT_FALSE(BilinearScaler::scale(source, {2.5, {}, BilinearScaler::Edge::clear, 1}, target, target.rect()));
    EXPECT_FALSE(BilinearScaler::scale(pattern({1, 30}), {1, {}, BilinearScaler::Edge::clear, 1}, target, target.rect()));
    EXPECT_FALSE(BilinearScaler::scale(source.convertToFormat(QImage::Format_RGB888), {1, {}, BilinearScaler::Edge::clear, 1}, target, target.rect()));
    EXPECT_EQ(target, before);
}
