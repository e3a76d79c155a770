#include "DAVev/Markdown/MDMiniSwitch.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

namespace tavrix {

MDMiniSwitch::MDMiniSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
}

void MDMiniSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillPath(PanelShape::capsule(track), isChecked() ? PanelInk::accent() : PanelInk::white(0.18));
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelInk::white(0.95));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

} // namespace tavrix
