#include "DAVev/Calendar/NavChip.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QPainter>

namespace tavrix {

namespace {

constexpr double hoverDuration = 0.12;

} // namespace

NavChip::NavChip(platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent), m_hover(new HoverFade(*this, scheduler, hoverDuration))
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(10);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

NavChip::~NavChip() = default;

void NavChip::set(const QString &text, bool selected, bool todayRing, bool dimmed)
{
    setText(text);
    m_selected = selected;
    m_todayRing = todayRing;
    m_dimmed = dimmed;
    if (!dimmed && !m_cursor)
        m_cursor = std::make_unique<PointingCursor>(*this);
    else if (dimmed)
        m_cursor.reset();
    update();
}

bool NavChip::isLit() const
{
    return !m_dimmed && m_hover->hovering();
}

bool NavChip::showsPointingHand() const
{
    return m_cursor && m_cursor->isPushed();
}

void NavChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const QPainterPath shape = PanelShape::continuousRect(area, cornerRadius);
    if (m_selected)
        painter.fillPath(shape, PanelInk::accentGradient(area));
    else
        painter.fillPath(shape, PanelInk::mix(PanelInk::surface(), PanelInk::surfaceHover(), m_dimmed ? 0 : m_hover->progress()));
    if (hasTodayRing())
        PanelShape::strokeInside(painter, area, cornerRadius, PanelInk::accent(), ringWidth);
    painter.setFont(PanelText::font(13, m_selected ? QFont::DemiBold : QFont::Normal));
    painter.setPen(m_selected ? QColor(Qt::white) : m_dimmed ? PanelInk::quaternary() : PanelInk::secondary());
    painter.drawText(area, Qt::AlignCenter, text());
}

} // namespace tavrix
