#include "DAVev/Panel/PanelBadge.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

QFont captionMedium()
{
    QFont font = PanelText::caption();
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

PanelBadge::PanelBadge(QString text, QColor tint, QWidget *parent)
    : PanelBadge(std::move(text),
                 Style{captionMedium(), tint, PanelInk::withOpacity(tint, 0.14), PanelInk::withOpacity(tint, 0.18), QMargins(7, 2, 7, 2)},
                 parent)
{
}

PanelBadge::PanelBadge(QString text, Style style, QWidget *parent) : QWidget(parent), m_text(std::move(text)), m_style(std::move(style))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PanelBadge::sizeHint() const
{
    const QFontMetricsF metrics(m_style.font);
    const double width = metrics.horizontalAdvance(m_text) + m_style.padding.left() + m_style.padding.right();
    const double height = metrics.height() + m_style.padding.top() + m_style.padding.bottom();
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void PanelBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    painter.fillPath(PanelShape::capsule(shape), m_style.fill);
    PanelShape::strokeInside(painter, shape, PanelShape::capsuleRadius(shape), m_style.border);
    painter.setFont(m_style.font);
    painter.setPen(m_style.textColour);
    painter.drawText(shape.marginsRemoved(m_style.padding.toMarginsF()), Qt::AlignCenter, m_text);
}

} // namespace tavrix
