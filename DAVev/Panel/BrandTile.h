#pragma once

#include "DAVev/Core/BrandCatalog.h"

#include <QImage>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace tavrix {

// The small square of a service: its logo on white when the catalogue carries one and the
// bundle has its artwork, else the initial on the name's colour.
class BrandTile {
public:
    static constexpr double radius = 8;
    static constexpr double logoInset = 5;

    // The catalogue's style as the bundle can draw it: a slug without artwork gives the letter tile.
    static BrandTileStyle style(const std::optional<QString> &name);
    static bool hasLogo(const QString &slug);

    static void paint(QPainter &painter, const QRectF &tile, const std::optional<QString> &name, const QString &initial);
    // The bundled logo rasterised at `pixelSize` device-independent pixels, kept in the panels'
    // image cache; null when the bundle has none for the slug.
    static QImage logo(const QString &slug, double pixelSize, double devicePixelRatio);
};

} // namespace tavrix
