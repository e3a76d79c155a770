#include "DAVev/Panel/BrandIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace tavrix {

namespace {

constexpr double baseSize = 18;

// The glyph's coordinates are given with y growing upwards, in units of size / 18.
QPointF up(double x, double y, double unit, double height)
{
    return {x * unit, height - y * unit};
}

} // namespace

BrandIcon::Strokes BrandIcon::strokeWidths(double size)
{
    const double s = size / baseSize;
    return {3 * s, 1.55 * s};
}

QImage BrandIcon::menuBarTvImage(double size, double devicePixelRatio)
{
    const double s = size / baseSize;
    const QSizeF points(22 * s, 18 * s);
    QImage image(int(std::ceil(points.width() * devicePixelRatio)), int(std::ceil(points.height() * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Strokes widths = strokeWidths(size);
    const double h = points.height();

    // Capital T: the bar across the top of its box, the stem down its middle.
    QPainterPath capital;
    capital.moveTo(up(2.7, 13.5, s, h));
    capital.lineTo(up(15.8, 13.5, s, h));
    capital.moveTo(up(9.25, 13.5, s, h));
    capital.lineTo(up(9.25, 4.7, s, h));
    painter.setPen(QPen(Qt::black, widths.capital, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(capital);

    // Small v, to the right of the capital near its middle height, overlapping its right edge.
    QPainterPath small;
    small.moveTo(up(12.8 + 0.55, 10.7 - 0.2, s, h));
    small.lineTo(up(15.3, 6.8 + 0.55, s, h));
    small.lineTo(up(17.8 - 0.55, 10.7 - 0.2, s, h));
    painter.setPen(QPen(Qt::black, widths.small, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPath(small);
    return image;
}

QIcon BrandIcon::menuBarTv(double size, double devicePixelRatio)
{
    QIcon icon(QPixmap::fromImage(menuBarTvImage(size, devicePixelRatio)));
    icon.setIsMask(true);
    return icon;
}

} // namespace tavrix
