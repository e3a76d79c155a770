#pragma once

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QWidget>

namespace tavrix::favorites {

// The favourites' look: the pink accent, a stable colour for each group name, and the pink
// badge that carries the feature's symbol.
class FavoritesUI {
public:
    static QColor brandPink();
    static QLinearGradient pinkGradient(const QRectF &rect);
    // Hue in whole degrees: FNV-1a 64 of the lower-cased name's UTF-8 bytes ("default" for "").
    static int hue(const QString &group);
    static QColor color(const QString &group);
    // The 38 point badge face (no shadow), kept in the panels' image cache.
    static QImage badgeFace(const QString &symbol, double devicePixelRatio);
    // The badge with its pink shadow, as a widget of `parent`.
    static QWidget *iconBadge(const QString &symbol, QWidget *parent);

    static constexpr double badgeSide = 38;
};

} // namespace tavrix::favorites
