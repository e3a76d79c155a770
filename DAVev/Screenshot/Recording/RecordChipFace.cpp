#include "DAVev/Screenshot/Recording/RecordChipFace.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Screenshot/Recording/RecordGlow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrix {

QFont RecordChipFace::titleFont()
{
    return PanelText::font(12, QFont::Medium);
}

QSizeF RecordChipFace::layoutSize(const QString &title, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double text = std::ceil(metrics.horizontalAdvance(title));
    const double height = std::max(iconSize, std::ceil(metrics.height()));
    return {padX + iconSize + spacing + text + padX, padY + height + padY};
}

double RecordChipFace::borderOpacity() const
{
    return 0.18 + (0.25 + 0.55 * level - 0.18) * active;
}

QRectF RecordChipFace::plate(const QRectF &layoutRect) const
{
    const double s = scale();
    const QPointF centre = layoutRect.center();
    return {centre.x() - layoutRect.width() * s / 2, centre.y() - layoutRect.height() * s / 2, layoutRect.width() * s,
            layoutRect.height() * s};
}

QRectF RecordChipFace::glowBounds(const QRectF &layoutRect) const
{
    const double r = glowRadius();
    return plate(layoutRect).adjusted(-r, -r, r, r);
}

void RecordChipFace::paintGlow(QPainter &painter, const QRectF &layoutRect) const
{
    RecordGlow::paint(painter, plate(layoutRect), glowRadius(), PanelInk::withOpacity(PanelInk::accent(), glowOpacity() * opacity));
}

void RecordChipFace::paint(QPainter &painter, const QRectF &layoutRect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QPointF centre = layoutRect.center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);
    const QPainterPath shape = PanelShape::continuousRect(layoutRect, radius);
    painter.fillPath(shape, PanelInk::mix(PanelInk::white(0.12), PanelInk::accent(), active));
    painter.fillPath(shape, PanelInk::white(overlayOpacity()));
    const QColor border = PanelInk::mix(PanelInk::white(0.18), PanelInk::white(0.25 + 0.55 * level), active);
    PanelShape::strokeInside(painter, layoutRect, radius, border, borderWidth());

    const QColor ink = PanelInk::mix(PanelInk::secondary(), PanelInk::primary(), active);
    const QRectF icon(layoutRect.left() + padX, layoutRect.center().y() - iconSize / 2, iconSize, iconSize);
    painter.save();
    painter.translate(icon.center());
    painter.scale(iconScale(), iconScale());
    painter.translate(-icon.center());
    // Drawn from enough pixels for its grown size.
    const double ratio = painter.device()->devicePixelRatioF() * iconScale() * scale();
    painter.drawImage(icon, SymbolIcon::render(symbol, iconSize, ink, std::ceil(ratio)));
    painter.restore();
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF text(icon.right() + spacing, layoutRect.top(), layoutRect.right() - padX - icon.right() - spacing + 1,
                      layoutRect.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, title);
    painter.restore();
}

} // namespace tavrix
