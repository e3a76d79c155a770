#include "DAVev/Screenshot/ToolbarButtonStyle.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

namespace tavrix {

namespace {

ToolbarButtonStyle::Look mixed(const ToolbarButtonStyle::Look &from, const ToolbarButtonStyle::Look &to, double t)
{
    return {PanelInk::mix(from.fill, to.fill, t), PanelInk::mix(from.border, to.border, t),
            from.scale + (to.scale - from.scale) * t, from.shadowOpacity + (to.shadowOpacity - from.shadowOpacity) * t};
}

} // namespace

ToolbarButtonStyle::Look ToolbarButtonStyle::look(bool hovering, bool selected, bool pressed)
{
    Look look;
    if (pressed)
        look.fill = PanelInk::withOpacity(PanelInk::accent(), 0.55);
    else if (selected)
        look.fill = PanelInk::withOpacity(PanelInk::accent(), 0.32);
    else if (hovering)
        look.fill = PanelInk::withOpacity(PanelInk::primary(), 0.16);
    else
        look.fill = PanelInk::withOpacity(PanelInk::primary(), 0);
    look.border = PanelInk::withOpacity(PanelInk::accent(), hovering && !selected ? 0.6 : 0);
    look.scale = pressed ? 0.86 : hovering ? 1.07 : 1.0;
    look.shadowOpacity = hovering && !pressed ? 0.22 : 0;
    return look;
}

ToolbarButtonStyle::Look ToolbarButtonStyle::blend(bool selected, double hover, double press)
{
    const Look released = mixed(look(false, selected, false), look(true, selected, false), hover);
    const Look pressed = mixed(look(false, selected, true), look(true, selected, true), hover);
    return mixed(released, pressed, press);
}

void ToolbarButtonStyle::paint(QPainter &painter, const QRectF &frame, const Look &look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = frame.center();
    painter.translate(centre);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre);
    if (look.shadowOpacity > 0)
        paintShadow(painter, frame, radius, look.shadowOpacity, 3, 1);
    painter.fillPath(PanelShape::continuousRect(frame, radius), look.fill);
    if (look.border.alpha() > 0)
        PanelShape::strokeInside(painter, frame, radius, look.border);
    painter.restore();
}

void ToolbarButtonStyle::paintShadow(QPainter &painter, const QRectF &shape, double cornerRadius, double opacity,
                                     double radius, double drop)
{
    // Rings of falling opacity stand in for a blur: the same total darkness, spread over the radius.
    constexpr int rings = 4;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dropped = shape.translated(0, drop);
    for (int ring = rings; ring >= 1; --ring) {
        const double spread = radius * ring / rings;
        painter.fillPath(PanelShape::continuousRect(dropped.adjusted(-spread, -spread, spread, spread), cornerRadius + spread),
                         QColor::fromRgbF(0, 0, 0, float(opacity / rings)));
    }
    painter.restore();
}

} // namespace tavrix
