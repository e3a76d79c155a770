#include "DAVev/Panel/PanelIconButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

namespace tavrix {

namespace {

constexpr double symbolSize = 13.5;
constexpr double dotSide = 6;

} // namespace

PanelIconButton::PanelIconButton(QString symbol, QColor tint, bool showsDot, std::function<void()> action, platform::Scheduler &scheduler,
                                 QWidget *parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_tint(tint), m_showsDot(showsDot), m_hover(new HoverFade(*this, scheduler, 0.12))
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    new PointingCursor(*this);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

bool PanelIconButton::isHovering() const
{
    return m_hover->hovering();
}

void PanelIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_hover->progress();
    const QRectF circle(0, 0, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelInk::mix(PanelInk::surface(), PanelInk::surfaceHover(), t));
    painter.drawEllipse(circle);
    PanelShape::strokeInside(painter, circle, side / 2.0, PanelInk::mix(PanelInk::hairline(), PanelInk::hairlineStrong(), t));
    const double offset = (side - symbolSize) / 2;
    painter.drawImage(QPointF(offset, offset), SymbolIcon::render(m_symbol, symbolSize, PanelInk::mix(m_tint, PanelInk::primary(), t), devicePixelRatioF()));
    if (m_showsDot) {
        painter.setBrush(PanelInk::warning());
        painter.drawEllipse(QRectF(side - dotSide - 1, 1, dotSide, dotSide));
    }
}

bool PanelIconButton::hitButton(const QPoint &pos) const
{
    const QPointF fromCentre = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(side / 2.0, side / 2.0);
    return QPointF::dotProduct(fromCentre, fromCentre) <= (side / 2.0) * (side / 2.0);
}

} // namespace tavrix
