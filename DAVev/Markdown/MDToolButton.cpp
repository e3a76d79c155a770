#include "DAVev/Markdown/MDToolButton.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tavrix {

MDToolButton::MDToolButton(Style style, QString symbol, platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_symbol(std::move(symbol))
    , m_hover(scheduler, hoverDuration)
    , m_press(scheduler, pressDuration)
    , m_active(scheduler, activeDuration, style.active ? 1 : 0)
{
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
    for (EasedValue *fade : {&m_hover, &m_press, &m_active})
        connect(fade, &EasedValue::changed, this, qOverload<>(&QWidget::update));
}

QSize MDToolButton::sizeHint() const
{
    return {int(std::ceil(m_style.width)), int(std::ceil(m_style.height))};
}

void MDToolButton::setActive(bool active)
{
    m_style.active = active;
    m_active.setTarget(active ? 1 : 0);
}

bool MDToolButton::hitButton(const QPoint &position) const
{
    return PanelShape::continuousRect(QRectF(rect()), m_style.corner).contains(QPointF(position) + QPointF(0.5, 0.5));
}

void MDToolButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (isEnabled())
        m_hover.setTarget(1);
}

void MDToolButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover.setTarget(0);
}

void MDToolButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hover.jumpTo(0);
}

bool MDToolButton::event(QEvent *event)
{
    const bool handled = QAbstractButton::event(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusOut:
        m_press.setTarget(isDown() ? 1 : 0);
        break;
    case QEvent::WindowDeactivate:
        // A dialog the button opened takes the pointer's events: no Leave would come.
        m_hover.setTarget(0);
        break;
    default:
        break;
    }
    return handled;
}

// The looks in their order of precedence: active over pressed over hovering.
QColor MDToolButton::foreground() const
{
    if (!isEnabled())
        return PanelInk::white(0.22);
    const QColor resting = PanelInk::mix(PanelInk::white(0.6), PanelInk::primary(), m_hover.value());
    return PanelInk::mix(resting, PanelInk::accent(), m_active.value());
}

QColor MDToolButton::background() const
{
    const QColor hovered = PanelInk::mix(PanelInk::white(0), PanelInk::white(0.07), m_hover.value());
    const QColor pressed = PanelInk::mix(hovered, PanelInk::white(0.12), m_press.value());
    return PanelInk::mix(pressed, PanelInk::withOpacity(PanelInk::accent(), 0.16), m_active.value());
}

void MDToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double scale = 1 - (1 - pressedScale) * m_press.value();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QRectF body(0, 0, m_style.width, m_style.height);
    painter.fillPath(PanelShape::continuousRect(body, m_style.corner), background());
    if (m_symbol.isEmpty())
        return;
    const QImage icon = SymbolIcon::render(m_symbol, symbolSize, foreground(), devicePixelRatioF());
    painter.drawImage(centre - QPointF(symbolSize / 2, symbolSize / 2), icon);
}

} // namespace tavrix
