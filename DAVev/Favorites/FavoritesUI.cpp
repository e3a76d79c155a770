#include "DAVev/Favorites/FavoritesUI.h"

#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelImageCache.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

namespace tavrix::favorites {

namespace {

constexpr double badgeRadius = 11;

class BadgeFace : public QWidget {
public:
    BadgeFace(QString symbol, QWidget *parent) : QWidget(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(int(FavoritesUI::badgeSide), int(FavoritesUI::badgeSide));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), FavoritesUI::badgeFace(m_symbol, devicePixelRatioF()));
    }

private:
    QString m_symbol;
};

} // namespace

QColor FavoritesUI::brandPink()
{
    return PanelInk::rgb(0.93, 0.40, 0.47);
}

QLinearGradient FavoritesUI::pinkGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, PanelInk::rgb(0.94, 0.40, 0.49));
    gradient.setColorAt(1, PanelInk::rgb(0.85, 0.26, 0.37));
    return gradient;
}

int FavoritesUI::hue(const QString &group)
{
    const QByteArray key = group.isEmpty() ? QByteArrayLiteral("default") : group.toLower().toUtf8();
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : key) {
        hash ^= quint64(quint8(byte));
        hash *= 1099511628211ULL;
    }
    return int(hash % 360);
}

QColor FavoritesUI::color(const QString &group)
{
    return QColor::fromHsvF(float(hue(group) / 360.0), 0.52f, 0.78f);
}

QImage FavoritesUI::badgeFace(const QString &symbol, double devicePixelRatio)
{
    const QByteArray key = (PanelImageKey("favorites.badge") << symbol << devicePixelRatio).bytes();
    return PanelImageCache::shared().image(key, [&] {
        const int pixels = int(std::ceil(badgeSide * devicePixelRatio));
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(0, 0, badgeSide, badgeSide);
        painter.fillPath(PanelShape::continuousRect(tile, badgeRadius), pinkGradient(tile));
        const QImage glyph = SymbolIcon::render(symbol, 18, Qt::white, devicePixelRatio);
        painter.drawImage(tile.center() - QPointF(9, 9), glyph);
        return image;
    });
}

QWidget *FavoritesUI::iconBadge(const QString &symbol, QWidget *parent)
{
    auto *face = new BadgeFace(symbol, parent);
    QColor shadow = brandPink();
    shadow.setAlphaF(0.35f);
    new PanelGlow(
        *face, [shadow] { return PanelGlow::Look{shadow, 4, 3}; },
        [](const QRectF &area) { return PanelShape::continuousRect(area, badgeRadius); });
    return face;
}

} // namespace tavrix::favorites
