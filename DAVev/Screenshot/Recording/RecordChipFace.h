#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavrix {

// What a chip of the start bar draws: a symbol and a title on a rounded plate that turns
// accent when active and, with a sound level L, brightens, grows and glows.
struct RecordChipFace {
    static constexpr double padX = 10;
    static constexpr double padY = 6;
    static constexpr double iconSize = 14;
    static constexpr double spacing = 5;
    static constexpr double radius = 8;

    QString symbol;
    QString title;
    QFont font;
    double active = 0; // 0 off … 1 active, eased between
    double level = 0;  // L
    double opacity = 1;
    bool grows = true; // with the level; the countdown chip neither grows nor glows

    static QFont titleFont();
    // The chip's place in its row.
    static QSizeF layoutSize(const QString &title, const QFont &font);

    double scale() const { return grows ? 1 + (0.95 + 0.16 * level - 1) * active : 1; }
    double iconScale() const { return 1 + 0.18 * level; }
    double overlayOpacity() const { return 0.5 * level; }
    double borderWidth() const { return 1 + level; }
    double borderOpacity() const;
    double glowOpacity() const { return grows ? 0.9 * level : 0; }
    double glowRadius() const { return grows ? 16 * level : 0; }

    void paint(QPainter &painter, const QRectF &layoutRect) const;
    // Behind the face; reaches glowRadius() beyond the grown plate.
    void paintGlow(QPainter &painter, const QRectF &layoutRect) const;
    QRectF glowBounds(const QRectF &layoutRect) const;

private:
    QRectF plate(const QRectF &layoutRect) const;
};

} // namespace tavrix
