#include "DAVev/Screenshot/VideoEditor/VideoAnnotationRenderer.h"

#include "DAVev/Panel/PanelText.h"
#include "DAVev/Screenshot/Pixellation.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tavrix {

namespace {

struct SizeRow {
    double lineFactor;
    double minimumLine;
    double fontFactor;
    double minimumFont;
};

const SizeRow &sizeRow(StrokeThickness thickness)
{
    static constexpr std::array<SizeRow, 3> rows{{{0.005, 1, 0.045, 11}, {0.009, 2, 0.065, 15}, {0.016, 3, 0.09, 20}}};
    return rows[size_t(thickness)];
}

QPointF scaled(const QPointF &point, QSizeF size)
{
    return {point.x() * size.width(), point.y() * size.height()};
}

QPen strokePen(const VideoAnnotation &annotation, double width, Qt::PenJoinStyle join)
{
    QPen pen(annotation.color.toQColor(), width, Qt::SolidLine, Qt::RoundCap, join);
    return pen;
}

void drawArrow(QPainter &painter, const VideoAnnotation &annotation, QSizeF size, double width)
{
    const QPointF start = scaled(annotation.points.front(), size);
    const QPointF end = scaled(annotation.points.back(), size);
    painter.setPen(strokePen(annotation, width, Qt::MiterJoin));
    painter.drawLine(start, end);
    const double angle = std::atan2(end.y() - start.y(), end.x() - start.x());
    const double length = VideoAnnotationRenderer::arrowHeadLength(width);
    const double side = std::numbers::pi / 7;
    const QPolygonF head{end, end - length * QPointF(std::cos(angle - side), std::sin(angle - side)),
                         end - length * QPointF(std::cos(angle + side), std::sin(angle + side))};
    painter.setPen(Qt::NoPen);
    painter.setBrush(annotation.color.toQColor());
    painter.drawPolygon(head);
}

void drawPen(QPainter &painter, const VideoAnnotation &annotation, QSizeF size, double width)
{
    QPainterPath path(scaled(annotation.points.front(), size));
    for (size_t i = 1; i < annotation.points.size(); ++i)
        path.lineTo(scaled(annotation.points[i], size));
    painter.setPen(strokePen(annotation, width, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void drawText(QPainter &painter, const VideoAnnotation &annotation, QSizeF size)
{
    const QFont font = VideoAnnotationRenderer::font(annotation.thickness, size.height());
    painter.setFont(font);
    painter.setPen(annotation.color.toQColor());
    const QPointF corner = scaled(annotation.points.front(), size);
    painter.drawText(corner + QPointF(0, QFontMetricsF(font).ascent()), annotation.text);
}

} // namespace

double VideoAnnotationRenderer::lineWidth(StrokeThickness thickness, double height)
{
    const SizeRow &row = sizeRow(thickness);
    return std::max(height * row.lineFactor, row.minimumLine);
}

double VideoAnnotationRenderer::fontSize(StrokeThickness thickness, double height)
{
    const SizeRow &row = sizeRow(thickness);
    return std::max(height * row.fontFactor, row.minimumFont);
}

double VideoAnnotationRenderer::arrowHeadLength(double lineWidth)
{
    return std::max(3.5 * lineWidth, 12.0);
}

QFont VideoAnnotationRenderer::font(StrokeThickness thickness, double height)
{
    return PanelText::font(fontSize(thickness, height), QFont::DemiBold);
}

void VideoAnnotationRenderer::draw(QPainter &painter, const VideoAnnotation &annotation, QSizeF size)
{
    const double width = lineWidth(annotation.thickness, size.height());
    const auto count = annotation.points.size();
    painter.save();
    switch (annotation.kind) {
    case VideoAnnotation::Kind::rectangle: {
        const QRectF rect = annotation.rect();
        painter.setPen(strokePen(annotation, width, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect.x() * size.width(), rect.y() * size.height(), rect.width() * size.width(),
                                rect.height() * size.height()));
        break;
    }
    case VideoAnnotation::Kind::arrow:
        if (count >= 1)
            drawArrow(painter, annotation, size, width);
        break;
    case VideoAnnotation::Kind::pen:
        if (count >= 2)
            drawPen(painter, annotation, size, width);
        break;
    case VideoAnnotation::Kind::text:
        if (count >= 1 && !annotation.text.isEmpty())
            drawText(painter, annotation, size);
        break;
    case VideoAnnotation::Kind::mosaic:
        break;
    }
    painter.restore();
}

void VideoAnnotationRenderer::paint(QPainter &painter, const std::vector<VideoAnnotation> &annotations, QSizeF size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    for (const VideoAnnotation &annotation : annotations)
        draw(painter, annotation, size);
}

std::optional<QImage> VideoAnnotationRenderer::overlayImage(const std::vector<VideoAnnotation> &annotations,
                                                            QSizeF pixelSize)
{
    if (pixelSize.width() < 1 || pixelSize.height() < 1)
        return std::nullopt;
    QImage image(int(std::lround(pixelSize.width())), int(std::lround(pixelSize.height())),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, annotations, pixelSize);
    return image;
}

QRectF VideoAnnotationRenderer::normalizedBBox(const VideoAnnotation &annotation, QSizeF size)
{
    if (annotation.kind != VideoAnnotation::Kind::text)
        return annotation.bbox();
    const QPointF origin = annotation.points.empty() ? QPointF() : annotation.points.front();
    const QString text = annotation.text.isEmpty() ? QStringLiteral(" ") : annotation.text;
    const QSizeF measured = QFontMetricsF(font(annotation.thickness, size.height())).size(Qt::TextSingleLine, text);
    const double width = size.width() > 1 ? measured.width() / size.width() : measured.width();
    const double height = size.height() > 1 ? measured.height() / size.height() : measured.height();
    return {origin, QSizeF(std::max(width, 0.03), std::max(height, 0.03))};
}

QImage VideoAnnotationRenderer::pixelated(const QImage &still)
{
    return Pixellation::pixellate(still);
}

QRect VideoAnnotationRenderer::mosaicArea(const VideoAnnotation &mosaic, QSize pixelSize)
{
    const QRectF r = mosaic.rect();
    const double width = pixelSize.width();
    const double height = pixelSize.height();
    const double left = std::max(0.0, std::floor(r.left() * width));
    const double top = std::max(0.0, std::floor(r.top() * height));
    const double right = std::min(width, std::ceil(r.right() * width));
    const double bottom = std::min(height, std::ceil(r.bottom() * height));
    if (right - left <= 1 || bottom - top <= 1)
        return {};
    return QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
}

QImage VideoAnnotationRenderer::pixelate(const VideoAnnotation &mosaic, const QImage &frame)
{
    const QRect area = mosaicArea(mosaic, frame.size());
    if (area.isEmpty())
        return frame;
    const QImage cells = pixelated(frame);
    QImage result = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), cells, area);
    painter.end();
    return result;
}

} // namespace tavrix
