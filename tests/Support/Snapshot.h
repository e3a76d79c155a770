#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace tavrix::test {

// Renders a widget for pixel checks; with TAVRIX_SNAPSHOT_DIR set, also keeps it there as
// <name>.png for review.
class Snapshot {
public:
    static QImage of(QWidget &widget, const QString &name);
    // The same bare translucent rendering; the kept PNG shows it on dark glass.
    static QImage onDark(QWidget &widget, const QString &name);
    static void keep(const QImage &image, const QString &name);
    // Keeps a translucent image laid on dark glass.
    static void keepOnDark(const QImage &image, const QString &name);
};

} // namespace tavrix::test
