#include "DAVev/Screenshot/ToolbarControl.h"

#include "DAVev/Panel/HoverFade.h"

namespace tavrix {

ToolbarControl::ToolbarControl(std::function<void()> action, platform::Scheduler &scheduler, double hoverDuration,
                               QWidget *parent)
    : QAbstractButton(parent), m_hover(new HoverFade(*static_cast<QWidget *>(this), scheduler, hoverDuration)),
      m_press(new HoverFade(*static_cast<QObject *>(this), scheduler, pressDuration))
{
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { m_press->setHovering(true); });
    connect(this, &QAbstractButton::released, this, [this] { m_press->setHovering(false); });
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
    connect(m_press, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

bool ToolbarControl::isHovering() const
{
    return m_hover->hovering();
}

void ToolbarControl::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

} // namespace tavrix
