#include "DAVev/System/SystemMonitorPieces.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace tavrix {

namespace {

constexpr double pieceHeaderHeight = 46;

} // namespace

QColor SystemMonitorPieces::accent() { return PanelInk::accent(); }
QColor SystemMonitorPieces::good() { return PanelInk::rgb(0.3, 0.82, 0.52); }
QColor SystemMonitorPieces::warn() { return PanelInk::rgb(0.95, 0.66, 0.3); }
QColor SystemMonitorPieces::bad() { return PanelInk::rgb(0.95, 0.45, 0.45); }
QColor SystemMonitorPieces::wired() { return PanelInk::rgb(0.64, 0.49, 0.93); }

QFont SystemMonitorPieces::font(double pixelSize, bool medium, bool monospaced)
{
    QFont font = PanelText::font(pixelSize, medium ? QFont::Medium : QFont::Normal);
    if (monospaced) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPixelSize(int(pixelSize + 0.5));
        fixed.setWeight(font.weight());
        fixed.setHintingPreference(QFont::PreferNoHinting);
        return fixed;
    }
    return font;
}

double SystemMonitorPieces::text(QPainter &painter, QPointF baseline, const QString &text, const QFont &font, const QColor &colour)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(baseline, text);
    return textWidth(text, font);
}

double SystemMonitorPieces::textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double SystemMonitorPieces::ascent(const QFont &font)
{
    return QFontMetricsF(font).ascent();
}

double SystemMonitorPieces::lineHeight(const QFont &font)
{
    return QFontMetricsF(font).height();
}

void SystemMonitorPieces::symbol(QPainter &painter, const QString &name, QPointF centre, double size, const QColor &colour)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QImage image = SymbolIcon::render(name, size, colour, ratio);
    painter.drawImage(QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size), image);
}

double SystemMonitorPieces::cellLabel(QPainter &painter, const QRectF &row, const QString &name, const QString &title)
{
    const QFont titleFont = font(11.5);
    const double height = std::max(15.0, lineHeight(titleFont));
    const double middle = row.top() + height / 2;
    symbol(painter, name, {row.left() + 6.5, middle}, 13, PanelInk::secondary());
    const double baseline = middle + (ascent(titleFont) - QFontMetricsF(titleFont).descent()) / 2;
    text(painter, {row.left() + 19, baseline}, title, titleFont, PanelInk::secondary());
    symbol(painter, QStringLiteral("chevron.right"), {row.right() - 4.5, middle}, 9, PanelInk::quaternary());
    return height;
}

double SystemMonitorPieces::percentValue(QPainter &painter, QPointF topLeft, const QString &number, const QString &unit)
{
    const QFont numberFont = font(20, true);
    const double baseline = topLeft.y() + ascent(numberFont);
    const double width = text(painter, {topLeft.x(), baseline}, number, numberFont, PanelInk::primary()) + 1;
    return width + text(painter, {topLeft.x() + width, baseline}, unit, font(12), PanelInk::tertiary());
}

double SystemMonitorPieces::bar(QPainter &painter, const QRectF &row, double fraction, const QColor &colour)
{
    const QRectF track(row.left(), row.top(), row.width(), 3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelInk::white(0.10));
    painter.drawRoundedRect(track, 1.5, 1.5);
    const double filled = track.width() * std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    if (filled > 0) {
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), filled, 3), 1.5, 1.5);
    }
    painter.restore();
    return 3;
}

double SystemMonitorPieces::sub(QPainter &painter, const QRectF &row, const QString &line)
{
    const QFont subFont = font(10.5);
    const QString elided = QFontMetricsF(subFont).elidedText(line, Qt::ElideRight, row.width());
    text(painter, {row.left(), row.top() + ascent(subFont)}, elided, subFont, PanelInk::tertiary());
    return lineHeight(subFont);
}

double SystemMonitorPieces::rateLine(QPainter &painter, QPointF topLeft, const QString &name, const std::pair<QString, QString> &rate,
                                     const QColor &tint, const QColor &value)
{
    const QFont number = font(15, true);
    const double baseline = topLeft.y() + ascent(number);
    symbol(painter, name, {topLeft.x() + 5.5, baseline - 4.5}, 11, tint);
    double x = topLeft.x() + 11 + 5;
    x += text(painter, {x, baseline}, rate.first, number, value) + 5;
    x += text(painter, {x, baseline}, rate.second, font(10.5), PanelInk::tertiary());
    return rateLineHeight;
}

namespace {

std::pair<QColor, QString> pressureLook(MemPressure pressure)
{
    switch (pressure) {
    case MemPressure::warning: return {SystemMonitorPieces::warn(), L(QStringLiteral("sysmon.pressure.warning"))};
    case MemPressure::critical: return {SystemMonitorPieces::bad(), L(QStringLiteral("sysmon.pressure.critical"))};
    case MemPressure::normal: break;
    }
    return {SystemMonitorPieces::good(), L(QStringLiteral("sysmon.pressure.normal"))};
}

} // namespace

double SystemMonitorPieces::pressureLine(QPainter &painter, QPointF topLeft, MemPressure pressure)
{
    const auto [colour, label] = pressureLook(pressure);
    const QFont lineFont = font(10.5);
    const double height = lineHeight(lineFont);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(topLeft.x(), topLeft.y() + height / 2 - 2.5, 5, 5));
    painter.restore();
    text(painter, {topLeft.x() + 10, topLeft.y() + ascent(lineFont)}, label, lineFont, PanelInk::tertiary());
    return height;
}

double SystemMonitorPieces::pressureWidth(MemPressure pressure)
{
    return 10 + textWidth(pressureLook(pressure).second, font(10.5));
}

double SystemMonitorPieces::statCard(QPainter &painter, const QRectF &row, const QString &title, const QString &value, const QColor &colour)
{
    const QFont titleFont = font(10);
    const QFont valueFont = font(15, true);
    const double height = 9 + lineHeight(titleFont) + 3 + lineHeight(valueFont) + 9;
    const QRectF card(row.left(), row.top(), row.width(), height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(card, 9), PanelInk::surface());
    painter.restore();
    text(painter, {card.left() + 11, card.top() + 9 + ascent(titleFont)}, title, titleFont, PanelInk::tertiary());
    text(painter, {card.left() + 11, card.top() + 9 + lineHeight(titleFont) + 3 + ascent(valueFont)}, value, valueFont, colour);
    return height;
}

QRectF SystemMonitorPieces::backButton()
{
    return {8, 8, 30, pieceHeaderHeight - 16};
}

double SystemMonitorPieces::detailHeader(QPainter &painter, double width, const QString &title, const QString &trailing)
{
    const QFont titleFont = font(13.5, true);
    const double middle = pieceHeaderHeight / 2;
    const double baseline = middle + (ascent(titleFont) - QFontMetricsF(titleFont).descent()) / 2;
    symbol(painter, QStringLiteral("chevron.left"), {14 + 6, middle}, 15, PanelInk::white(0.6));
    text(painter, {14 + 12 + 9, baseline}, title, titleFont, PanelInk::primary());
    if (!trailing.isEmpty()) {
        const QFont trailingFont = font(10.5);
        text(painter, {width - 14 - textWidth(trailing, trailingFont), baseline}, trailing, trailingFont, PanelInk::white(0.42));
    }
    return pieceHeaderHeight;
}

double SystemMonitorPieces::detailCaption(QPainter &painter, QPointF topLeft, const QString &caption)
{
    const QFont captionFont = font(10.5);
    text(painter, {topLeft.x(), topLeft.y() + ascent(captionFont)}, caption, captionFont, PanelInk::tertiary());
    return lineHeight(captionFont);
}

} // namespace tavrix
