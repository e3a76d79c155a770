#pragma once

#include <QImage>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace tavrix {

// The small square of a service: its logo on white when the catalogue carries one, else the
// initial on the name's colour. A logo the bundle lacks gives the initial in black on white.
class BrandTile {
public:
    static constexpr double radius = 8;
    static constexpr double logoInset = 5;

    static void paint(QPainter &painter, const QRectF &tile, const std::optional<QString> &name, const QString &initial);
    // The bundled logo rasterised at `pixelSize` device-independent pixels, kept in the panels'
    // image cache; null when the bundle has none for the slug.
    static QImage logo(const QString &slug, double pixelSize, double devicePixelRatio);
};

} // namespace tavrix
