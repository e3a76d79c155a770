#include "tests/Support/Snapshot.h"

#include <QDir>
#include <QWidget>

namespace tavrix::test {

QImage Snapshot::of(QWidget &widget, const QString &name)
{
    const QImage image = widget.grab().toImage();
    keep(image, name);
    return image;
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
