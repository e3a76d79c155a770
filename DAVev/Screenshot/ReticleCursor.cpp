#include "DAVev/Screenshot/ReticleCursor.h"

#include <QLineF>
#include <QMap>
#include <QPainter>
#include <QPixmap>

namespace tavrix::ReticleCursor {

QPixmap picture(double ratio)
{
    const int pixels = qRound(30 * ratio);
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in the cursor's own y-down points; the arms are symmetric, so no flip is needed.
    const QLineF arms[] = {{15, 11, 15, 1}, {15, 19, 15, 29}, {11, 15, 1, 15}, {19, 15, 29, 15}};
    for (const auto &[colour, width] : {std::pair{QColor::fromRgbF(1, 1, 1, 0.95f), 2.5},
                                       std::pair{QColor::fromRgbF(0, 0.48f, 1), 1.2}}) {
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        for (const QLineF &arm : arms)
            painter.drawLine(arm);
    }
    return pixmap;
}

const QCursor &cursor(double ratio)
{
    static QMap<double, QCursor> made;
    auto found = made.find(ratio);
    if (found == made.end())
        found = made.insert(ratio, QCursor(picture(ratio), 15, 15));
    return *found;
}

} // namespace tavrix::ReticleCursor
