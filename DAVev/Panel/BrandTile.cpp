#include "DAVev/Panel/BrandTile.h"

#include "DAVev/Core/ModuleBundle.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace tavrix {

namespace {

QString logoPath(const QString &slug)
{
    return ModuleBundle::get().resourcePath(QStringLiteral("Logos/") + slug + QStringLiteral(".svg"));
}

} // namespace

BrandTileStyle BrandTile::style(const std::optional<QString> &name)
{
    BrandTileStyle style = BrandCatalog::tileStyle(name);
    if (style.slug && !hasLogo(*style.slug))
        return BrandCatalog::letterStyle(name);
    return style;
}

bool BrandTile::hasLogo(const QString &slug)
{
    return QFile::exists(logoPath(slug));
}

QImage BrandTile::logo(const QString &slug, double pixelSize, double devicePixelRatio)
{
    const QString path = logoPath(slug);
    const PanelImageKey key = PanelImageKey("brand") << slug << pixelSize << devicePixelRatio;
    return PanelImageCache::shared().image(key.bytes(), [&] {
        if (!QFile::exists(path))
            return QImage();
        QSvgRenderer svg(path);
        if (!svg.isValid())
            return QImage();
        const int side = int(std::ceil(pixelSize * devicePixelRatio));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fitted, keeping the artwork's proportions.
        const QSizeF natural = svg.defaultSize().isEmpty() ? QSizeF(side, side) : QSizeF(svg.defaultSize());
        const QSizeF fitted = natural.scaled(QSizeF(side, side), Qt::KeepAspectRatio);
        svg.render(&painter, QRectF(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted));
        painter.end();
        image.setDevicePixelRatio(devicePixelRatio);
        return image;
    });
}

void BrandTile::paint(QPainter &painter, const QRectF &tile, const std::optional<QString> &name, const QString &initial)
{
    const BrandTileStyle style = BrandTile::style(name);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage picture = style.slug ? logo(*style.slug, tile.width() - 2 * logoInset, ratio) : QImage();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(tile, radius), style.background);
    if (!picture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(tile.adjusted(logoInset, logoInset, -logoInset, -logoInset), picture);
    } else {
        QFont font = PanelText::font(14, QFont::Bold);
        painter.setFont(font);
        painter.setPen(style.foreground);
        painter.drawText(tile, Qt::AlignCenter, initial);
    }
    PanelShape::strokeInside(painter, tile, radius, QColor(0, 0, 0, 15));
    painter.restore();
}

} // namespace tavrix
