#include "DAVev/Screenshot/SwatchButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/ToolbarButtonStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrix {

namespace {

constexpr double hoverDuration = 0.1;
constexpr double pressDuration = 0.07;
constexpr double overhang = ToolbarButtonStyle::overhang;

} // namespace

SwatchButton::SwatchButton(const RGBAColor &color, std::function<void()> action, platform::Scheduler &scheduler,
                           QWidget *parent)
    : QAbstractButton(parent), m_color(color),
      m_hover(new HoverFade(*static_cast<QWidget *>(this), scheduler, hoverDuration)),
      m_press(new HoverFade(*static_cast<QObject *>(this), scheduler, pressDuration))
{
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { m_press->setHovering(true); });
    connect(this, &QAbstractButton::released, this, [this] { m_press->setHovering(false); });
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
    connect(m_press, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

bool SwatchButton::isHovering() const
{
    return m_hover->hovering();
}

void SwatchButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize SwatchButton::sizeHint() const
{
    return QSizeF(diameter + 2 * overhang, diameter + 2 * overhang).toSize();
}

void SwatchButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(overhang, overhang, diameter, diameter);
    const double hover = m_hover->progress();
    const double scale = m_hover->mix(1, 1.2) + (0.8 - m_hover->mix(1, 1.2)) * m_press->progress();
    painter.translate(disc.center());
    painter.scale(scale, scale);
    painter.translate(-disc.center());
    if (hover > 0)
        ToolbarButtonStyle::paintShadow(painter, disc, diameter / 2, 0.25 * hover, 2, 1);
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, m_color.toQColor());
    const double ringWidth = m_selected ? 2 : 1;
    const double ringOpacity = m_selected ? 0.9 : m_hover->mix(0.25, 0.6);
    painter.setPen(QPen(PanelInk::withOpacity(PanelInk::primary(), ringOpacity), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
}

} // namespace tavrix
