#include "DAVev/Panel/ResourceImage.h"

#include "DAVev/Core/ModuleBundle.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace tavrix {

QImage ResourceImage::named(const QString &name)
{
    const QString path = ModuleBundle::get().resourcePath(QStringLiteral("Images/") + name + QStringLiteral(".png"));
    if (!QFile::exists(path))
        return {};
    // Qt's own PNG reader: guessing the format would load every image format plugin first.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

void ResourceImage::drawAspectFill(QPainter &painter, const QRectF &area, const QImage &image)
{
    const QSizeF scaled = QSizeF(image.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

} // namespace tavrix
