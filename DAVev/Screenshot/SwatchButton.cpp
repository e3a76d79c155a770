#include "DAVev/Screenshot/SwatchButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Screenshot/ToolbarButtonStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tavrix {

namespace {

constexpr double hoverDuration = 0.1;
constexpr double overhang = ToolbarButtonStyle::overhang;

} // namespace

SwatchButton::SwatchButton(const RGBAColor &color, std::function<void()> action, platform::Scheduler &scheduler,
                           QWidget *parent)
    : ToolbarControl(std::move(action), scheduler, hoverDuration, parent), m_color(color)
{
    setFixedSize(sizeHint());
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
    const double hovered = hover().progress();
    const double grown = hover().mix(1, 1.2);
    const double scale = grown + (0.8 - grown) * press().progress();
    painter.translate(disc.center());
    painter.scale(scale, scale);
    painter.translate(-disc.center());
    if (hovered > 0)
        ToolbarButtonStyle::paintShadow(painter, disc, diameter / 2, 0.25 * hovered, 2, 1);
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, m_color.toQColor());
    const double ringWidth = isSelected() ? 2 : 1;
    const double ringOpacity = isSelected() ? 0.9 : hover().mix(0.25, 0.6);
    painter.setPen(QPen(PanelInk::withOpacity(PanelInk::primary(), ringOpacity), ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
}

} // namespace tavrix
