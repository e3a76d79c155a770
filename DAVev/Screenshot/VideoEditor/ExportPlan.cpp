#include "DAVev/Screenshot/VideoEditor/ExportPlan.h"

#include <QStringList>

namespace tavrix {

ExportPlan::Split ExportPlan::split(const std::vector<VideoAnnotation> &annotations)
{
    Split split;
    for (const VideoAnnotation &annotation : annotations)
        (annotation.kind == VideoAnnotation::Kind::mosaic ? split.mosaics : split.others).push_back(annotation);
    return split;
}

QString ExportPlan::pixelLogLine(const std::vector<VideoAnnotation> &annotations, QSize pixelSize)
{
    QStringList perAnnotation;
    for (const VideoAnnotation &annotation : annotations) {
        QStringList points;
        for (const QPointF &point : annotation.points)
            points << QString::asprintf("%.3f,%.3f", point.x(), point.y());
        perAnnotation << points.join(QLatin1Char(' '));
    }
    return QStringLiteral("export pixel=%1x%2 annos=%3 pts=%4")
        .arg(pixelSize.width())
        .arg(pixelSize.height())
        .arg(annotations.size())
        .arg(perAnnotation.join(QStringLiteral(" | ")));
}

} // namespace tavrix
