#include "tests/Support/Snapshot.h"

#include <QDir>
#include <QPainter>
#include <QWidget>

namespace tavrix::test {

QImage Snapshot::of(QWidget &widget, const QString &name)
{
    const QImage image = widget.grab().toImage();
    keep(image, name);
    return image;
}

QImage Snapshot::onDark(QWidget &widget, const QString &name)
{
    const QImage image = widget.grab().toImage();
    keepOnDark(image, name);
    return image;
}

void Snapshot::keepOnDark(const QImage &image, const QString &name)
{
    QImage dark(image.size(), QImage::Format_ARGB32_Premultiplied);
    dark.setDevicePixelRatio(image.devicePixelRatio());
    dark.fill(QColor(0x1c, 0x20, 0x30));
    QPainter(&dark).drawImage(0, 0, image);
    keep(dark, name);
}

void Snapshot::keep(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVRIX_SNAPSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace tavrix::test
