#pragma once

#include "DAVev/System/SystemStats.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavrix {

// The monitor's colours and the small drawn pieces its pages are built from. Each piece
// draws at a position and answers the height it took; widths are the caller's.
class SystemMonitorPieces {
public:
    static QColor accent();
    static QColor good();
    static QColor warn();
    static QColor bad();
    static QColor wired();

    static QFont font(double pixelSize, bool medium = false, bool monospaced = false);
    // Draws `text` with its baseline at `baseline`; answers its width.
    static double text(QPainter &painter, QPointF baseline, const QString &text, const QFont &font, const QColor &colour);
    static double textWidth(const QString &text, const QFont &font);
    static double ascent(const QFont &font);
    static double lineHeight(const QFont &font);
    static void symbol(QPainter &painter, const QString &name, QPointF centre, double size, const QColor &colour);

    // A card's title row: symbol, title and the trailing chevron.
    static double cellLabel(QPainter &painter, const QRectF &row, const QString &symbol, const QString &title);
    // A large integer and a small "%"; answers the width.
    static double percentValue(QPainter &painter, QPointF topLeft, const QString &number, const QString &unit);
    // A 3-point gauge across the width.
    static double bar(QPainter &painter, const QRectF &row, double fraction, const QColor &colour);
    static double sub(QPainter &painter, const QRectF &row, const QString &text);
    static double rateLine(QPainter &painter, QPointF topLeft, const QString &symbol, const std::pair<QString, QString> &rate,
                           const QColor &tint, const QColor &value);
    static double pressureLine(QPainter &painter, QPointF topLeft, MemPressure pressure);
    static double pressureWidth(MemPressure pressure);

    // A figure with its title on a rounded card.
    static double statCard(QPainter &painter, const QRectF &row, const QString &title, const QString &value, const QColor &colour);
    // A detail page's header; the back chevron sits in `backButton`.
    static double detailHeader(QPainter &painter, double width, const QString &title, const QString &trailing);
    static QRectF backButton();
    static double detailCaption(QPainter &painter, QPointF topLeft, const QString &text);

    static constexpr double rateLineHeight = 20;
};

} // namespace tavrix
