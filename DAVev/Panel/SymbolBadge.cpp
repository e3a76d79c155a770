#include "DAVev/Panel/SymbolBadge.h"

#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

#include <cmath>

namespace tavrix {

SymbolBadge::SymbolBadge(QString symbol, Style style, QWidget *parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_style(std::move(style))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize SymbolBadge::sizeHint() const
{
    const int side = int(std::ceil(m_style.side));
    return {side, side};
}

void SymbolBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF circle(0, 0, m_style.side, m_style.side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.fill);
    painter.drawEllipse(circle);
    if (m_style.hairline)
        PanelShape::strokeInside(painter, circle, m_style.side / 2, *m_style.hairline);
    const QImage symbol = SymbolIcon::render(m_symbol, m_style.symbolSize, m_style.symbolColour, devicePixelRatioF());
    const double offset = (m_style.side - m_style.symbolSize) / 2;
    painter.drawImage(QPointF(offset, offset), symbol);
}

void SymbolBadge::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

SymbolBadge *SymbolBadge::plain(const QString &symbol, double size, const QColor &colour, double box)
{
    return new SymbolBadge(symbol, {box > 0 ? box : size, size, colour, Qt::transparent, std::nullopt});
}

} // namespace tavrix
