#include "DAVev/Panel/SegmentChip.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

SegmentChip::SegmentChip(const QString &title, Look look, QWidget *parent) : QAbstractButton(parent), m_look(look)
{
    setText(title);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    new PointingCursor(*this);
}

void SegmentChip::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QFont SegmentChip::labelFont() const
{
    return PanelText::font(m_look.fontSize, m_active ? QFont::Medium : QFont::Normal);
}

QSize SegmentChip::sizeHint() const
{
    const QFontMetricsF metrics(PanelText::font(m_look.fontSize, QFont::Medium));
    return QSizeF(std::ceil(metrics.horizontalAdvance(text())) + 2 * m_look.horizontalPadding,
                  std::ceil(metrics.height()) + 2 * m_look.verticalPadding)
        .toSize();
}

void SegmentChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_active)
        painter.fillPath(PanelShape::continuousRect(rect(), m_look.radius), PanelInk::white(0.85));
    painter.setFont(labelFont());
    painter.setPen(m_active ? QColor::fromRgbF(0, 0, 0, 0.82f) : m_look.dimInk ? PanelInk::tertiary() : PanelInk::secondary());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tavrix
