#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavrix {

// The pictures of the resource bundle ("Images/<name>.png"), drawn the way backgrounds are.
class ResourceImage {
public:
    // A null image when the bundle has no picture of that name.
    static QImage named(const QString &name);
    // Scaled to cover `area` with its aspect kept, centred and cropped by the caller's clip.
    static void drawAspectFill(QPainter &painter, const QRectF &area, const QImage &image);
};

} // namespace tavrix
